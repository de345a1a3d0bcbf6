// Writing an avatar back: the document as read, with one animation added (a weights
// channel for every node whose mesh the model holds) and, for each pose sculpted in
// Parlimo, an added morph target on the meshes it changes. Everything else of the file
// is tinygltf's own copy of what was read.
//
// [SECTION] weights per frame
// [SECTION] sculpted poses as targets
// [SECTION] save_avatar_scene
#include "avatar/avatar.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <strings.h>

#include "anim/scene.h"
#include "avatar/avatar_file.h"
#include "mesh/file_io.h"
#include "mesh/mesh.h"

namespace {

// [SECTION] weights per frame

// Appends bytes to buffer 0 as a view of their own, four-byte aligned.
int add_view(tinygltf::Model& m, const void* data, size_t bytes) {
    std::vector<unsigned char>& buf = m.buffers[0].data;
    while (buf.size() % 4) buf.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = buf.size();
    view.byteLength = bytes;
    const auto* p = static_cast<const unsigned char*>(data);
    buf.insert(buf.end(), p, p + bytes);
    m.bufferViews.push_back(view);
    return static_cast<int>(m.bufferViews.size() - 1);
}

int add_floats(tinygltf::Model& m, const std::vector<float>& values, int type, size_t count, bool bounds) {
    tinygltf::Accessor a;
    a.bufferView = add_view(m, values.data(), values.size() * sizeof(float));
    a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    a.type = type;
    a.count = count;
    if (bounds && count > 0) {
        const size_t n = values.size() / count;
        a.minValues.assign(n, std::numeric_limits<double>::infinity());
        a.maxValues.assign(n, -std::numeric_limits<double>::infinity());
        for (size_t i = 0; i < values.size(); ++i) {
            a.minValues[i % n] = std::min(a.minValues[i % n], double(values[i]));
            a.maxValues[i % n] = std::max(a.maxValues[i % n], double(values[i]));
        }
    }
    m.accessors.push_back(a);
    return static_cast<int>(m.accessors.size() - 1);
}

// The frames' pose weights, and whether a slot's weight is ever non-zero.
struct Frames {
    std::vector<std::array<double, kPoseSlots>> slot;
    std::array<bool, kPoseSlots> used{};
};

Frames frame_weights() {
    const Scene& s = g_scene;
    Frames f;
    for (int frame = s.rangeStart; frame <= s.rangeEnd; ++frame) {
        const PoseWeights w = pose_weights(frame);
        f.slot.push_back(w.slot);
        for (int k = 0; k < kPoseSlots; ++k) f.used[static_cast<size_t>(k)] = f.used[static_cast<size_t>(k)] || w.slot[static_cast<size_t>(k)] != 0.0;
    }
    return f;
}

// [SECTION] sculpted poses as targets

std::array<double, 9> inverse_linear(const std::array<double, 12>& a) {
    const double m[9] = {a[0], a[1], a[2], a[4], a[5], a[6], a[8], a[9], a[10]};
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
    const double d = det != 0.0 ? 1.0 / det : 0.0;
    return {(m[4] * m[8] - m[5] * m[7]) * d, (m[2] * m[7] - m[1] * m[8]) * d, (m[1] * m[5] - m[2] * m[4]) * d,
            (m[5] * m[6] - m[3] * m[8]) * d, (m[0] * m[8] - m[2] * m[6]) * d, (m[2] * m[3] - m[0] * m[5]) * d,
            (m[3] * m[7] - m[4] * m[6]) * d, (m[1] * m[6] - m[0] * m[7]) * d, (m[0] * m[4] - m[1] * m[3]) * d};
}

// Offsets smaller than this part of the face's size are the rounding of the sums.
float shape_tolerance(const std::vector<Vec3>& rest) {
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const Vec3& p : rest) {
        const float c[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], c[i]), hi[i] = std::max(hi[i], c[i]);
    }
    float size = 0.0f;
    for (int i = 0; i < 3; ++i) size = std::max(size, hi[i] - lo[i]);
    return std::max(size, 1e-6f) * 1e-6f;
}

// A sparse POSITION accessor of the moved vertices (all zero elsewhere).
int add_sparse_offsets(tinygltf::Model& m, size_t count, const std::vector<uint32_t>& at, const std::vector<float>& values) {
    tinygltf::Accessor a;
    a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    a.type = TINYGLTF_TYPE_VEC3;
    a.count = count;
    a.minValues.assign(3, 0.0);
    a.maxValues.assign(3, 0.0);
    for (size_t i = 0; i < values.size(); ++i) {
        a.minValues[i % 3] = std::min(a.minValues[i % 3], double(values[i]));
        a.maxValues[i % 3] = std::max(a.maxValues[i % 3], double(values[i]));
    }
    if (!at.empty()) {
        a.sparse.isSparse = true;
        a.sparse.count = static_cast<int>(at.size());
        a.sparse.indices.bufferView = add_view(m, at.data(), at.size() * sizeof(uint32_t));
        a.sparse.indices.byteOffset = 0;
        a.sparse.indices.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
        a.sparse.values.bufferView = add_view(m, values.data(), values.size() * sizeof(float));
        a.sparse.values.byteOffset = 0;
    }
    m.accessors.push_back(a);
    return static_cast<int>(m.accessors.size() - 1);
}

struct AddedTarget {
    int slot = 0;
    std::map<int, int> indexInMesh;   // glTF mesh -> the added target's index there
};

// Poses of the take that are no longer what the map makes them become targets of their
// own on the meshes they change.
std::vector<AddedTarget> add_sculpted_targets(tinygltf::Model& m, const Frames& frames, AvatarWriteInfo& info) {
    const Avatar& av = g_avatar;
    std::vector<AddedTarget> added;
    const float tol = shape_tolerance(av.restShape);
    std::vector<Vec3> mapped(static_cast<size_t>(av.vertexCount));
    for (int k = 1; k < kPoseSlots; ++k) {
        if (!frames.used[static_cast<size_t>(k)]) continue;
        avatar_mapped_shape(av, av.restShape.data(), k, mapped.data());
        const Vec3* pose = g_poses.slot(k);
        bool sculpted = false;
        for (int v = 0; v < av.vertexCount && !sculpted; ++v)
            sculpted = std::fabs(pose[v].x - mapped[static_cast<size_t>(v)].x) > tol ||
                       std::fabs(pose[v].y - mapped[static_cast<size_t>(v)].y) > tol ||
                       std::fabs(pose[v].z - mapped[static_cast<size_t>(v)].z) > tol;
        if (!sculpted) continue;
        AddedTarget target;
        target.slot = k;
        const std::string name = k == kRestSlot ? "rest" : *pose_name(k) ? pose_name(k) : "pose " + std::to_string(k);
        // Offsets per face mesh, by the POSITION accessor of the first node placing it.
        std::map<int, std::map<int, std::pair<std::vector<uint32_t>, std::vector<float>>>> perMesh;
        for (const AvatarPart& part : av.parts) {
            auto& entry = perMesh[part.mesh];
            if (entry.count(part.position)) continue;
            auto& [at, values] = entry[part.position];
            for (int v = 0; v < part.vertexCount; ++v) {
                const int mv = part.firstVertex + v;
                const Vec3& r = av.restShape[static_cast<size_t>(mv)];
                const double d[3] = {double(pose[mv].x) - r.x, double(pose[mv].y) - r.y, double(pose[mv].z) - r.z};
                if (std::fabs(d[0]) <= tol && std::fabs(d[1]) <= tol && std::fabs(d[2]) <= tol) continue;
                const auto inv = inverse_linear(part.transform.size() == 1 ? part.transform[0] : part.transform[static_cast<size_t>(v)]);
                at.push_back(static_cast<uint32_t>(v));
                for (int row = 0; row < 3; ++row)
                    values.push_back(static_cast<float>(inv[row * 3] * d[0] + inv[row * 3 + 1] * d[1] + inv[row * 3 + 2] * d[2]));
            }
        }
        for (auto& [meshIndex, byPosition] : perMesh) {
            bool moves = false;
            for (auto& [pos, data] : byPosition) moves = moves || !data.first.empty();
            if (!moves) continue;
            tinygltf::Mesh& mesh = m.meshes[static_cast<size_t>(meshIndex)];
            const int index = static_cast<int>(mesh.primitives[0].targets.size());
            for (tinygltf::Primitive& prim : mesh.primitives) {
                const int pos = prim.attributes.at("POSITION");
                const size_t count = m.accessors[static_cast<size_t>(pos)].count;
                const auto it = byPosition.find(pos);
                static const std::vector<uint32_t> kNone;
                static const std::vector<float> kNoValues;
                prim.targets.push_back({{"POSITION", add_sparse_offsets(m, count, it == byPosition.end() ? kNone : it->second.first,
                                                                       it == byPosition.end() ? kNoValues : it->second.second)}});
            }
            if (!mesh.weights.empty()) mesh.weights.push_back(0.0);
            // The name goes where the readers look for target names.
            tinygltf::Value::Object extras = mesh.extras.IsObject() ? mesh.extras.Get<tinygltf::Value::Object>() : tinygltf::Value::Object{};
            tinygltf::Value::Array names;
            if (extras.count("targetNames") && extras["targetNames"].IsArray())
                names = extras["targetNames"].Get<tinygltf::Value::Array>();
            while (names.size() < static_cast<size_t>(index)) names.emplace_back("target " + std::to_string(names.size()));
            names.emplace_back(name);
            extras["targetNames"] = tinygltf::Value(names);
            mesh.extras = tinygltf::Value(extras);
            target.indexInMesh[meshIndex] = index;
        }
        if (!target.indexInMesh.empty()) {
            info.addedTargets.push_back(name);
            added.push_back(std::move(target));
        }
    }
    return added;
}

// The media type of an image from its first bytes, for images whose uri said none.
std::string mime_of(const std::string& bytes) {
    auto starts = [&](const char* magic, size_t at = 0) {
        const size_t n = std::strlen(magic);
        return bytes.size() >= at + n && bytes.compare(at, n, magic) == 0;
    };
    if (starts("\x89PNG")) return "image/png";
    if (starts("RIFF") && starts("WEBP", 8)) return "image/webp";
    if (starts("\xABKTX 20")) return "image/ktx2";
    return "image/jpeg";
}

// Images that came from a uri go back as data URIs of the bytes read, so the file
// written is whole by itself and its images are the ones it had.
struct ImageBytes {
    const tinygltf::Model* model;
    const AvatarFile* file;
};

bool embed_image_bytes(const std::string*, const std::string*, const tinygltf::Image* image, bool, std::string* uri,
                       void* user) {
    const auto* ib = static_cast<const ImageBytes*>(user);
    const size_t i = static_cast<size_t>(image - ib->model->images.data());
    if (i >= ib->file->imageBytes.size() || ib->file->imageBytes[i].empty()) return false;
    const std::string& bytes = ib->file->imageBytes[i];
    const std::string mime = image->mimeType.empty() ? mime_of(bytes) : image->mimeType;
    *uri = "data:" + mime + ";base64," + base64_of(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return true;
}

// tinygltf writes an object that has nothing to say (a node with no name, transform,
// mesh or children, which a file may well hold) as null, which no reader takes: such
// elements of the top-level lists go back to being {}. The GLB container is rebuilt
// around the mended JSON; "" when the writer's output is not what it should be.
std::string with_empty_objects(std::string bytes, bool binary) {
    std::string json = bytes, rest;
    if (binary) {
        if (bytes.size() < 20) return {};
        uint32_t length = 0;
        std::memcpy(&length, bytes.data() + 12, 4);
        if (20 + static_cast<size_t>(length) > bytes.size()) return {};
        json = bytes.substr(20, length);
        rest = bytes.substr(20 + length);
    }
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return {};
    bool mended = false;
    for (auto& [key, list] : doc.items()) {
        if (!list.is_array()) continue;
        for (auto& element : list)
            if (element.is_null()) element = nlohmann::json::object(), mended = true;
    }
    if (!mended) return bytes;
    json = doc.dump(binary ? -1 : 2);
    if (!binary) return json;
    while (json.size() % 4) json += ' ';
    const uint32_t jsonLength = static_cast<uint32_t>(json.size());
    const uint32_t total = static_cast<uint32_t>(20 + json.size() + rest.size());
    std::string out = bytes.substr(0, 8);
    out.append(reinterpret_cast<const char*>(&total), 4);
    out.append(reinterpret_cast<const char*>(&jsonLength), 4);
    out.append("JSON", 4);
    return out + json + rest;
}

}  // namespace

std::vector<double> avatar_target_weights(int frame) {
    const Avatar& av = g_avatar;
    const PoseWeights w = pose_weights(frame);
    std::vector<double> out(av.targets.size(), 0.0);
    for (int k = 1; k < kPoseSlots; ++k)
        for (const auto& [t, tw] : av.slotTargets[static_cast<size_t>(k)]) out[static_cast<size_t>(t)] += w.slot[static_cast<size_t>(k)] * tw;
    return out;
}

// [SECTION] save_avatar_scene

AvatarWriteInfo save_avatar_scene(const char* path) {
    AvatarWriteInfo info;
    const Avatar& av = g_avatar;
    auto refuse = [&](const std::string& why) {
        info.badInput = true;
        info.status = FileStatus::failure(std::string("cannot write ") + path + ": " + why);
        return info;
    };
    if (!avatar_is_current() || !av.file) return refuse("the model is no avatar read from a glTF, GLB or VRM file");
    const Scene& s = g_scene;
    if (s.rangeEnd < s.rangeStart) return refuse("the scene's range is empty");
    info.inputBytes = av.file->bytes;
    const Frames frames = frame_weights();
    info.workingShapeLeftOut = frames.used[kWorkingSlot];
    for (size_t i = 0; i < frames.slot.size(); ++i)
        for (int k = 0; k < kPoseSlots; ++k)
            if (!std::isfinite(frames.slot[i][static_cast<size_t>(k)]))
                return refuse("the weight of pose " + std::to_string(k) + " at frame " +
                              std::to_string(s.rangeStart + static_cast<int>(i)) + " is not a number (a pad position out of range?)");

    // The file's rest shape is what the meshes hold; an edited neutral has no place in
    // it (the poses are written against the file's own).
    const float tol = shape_tolerance(av.restShape);
    for (int v = 0; v < av.vertexCount && !info.neutralEdited; ++v) {
        const Vec3 &a = g_mesh.neutral[static_cast<size_t>(v)], &b = av.restShape[static_cast<size_t>(v)];
        info.neutralEdited = std::fabs(a.x - b.x) > tol || std::fabs(a.y - b.y) > tol || std::fabs(a.z - b.z) > tol;
    }

    tinygltf::Model m = av.file->model;
    if (m.buffers.empty()) m.buffers.resize(1);
    // Every buffer is written into the file: the first as the GLB's own, the others
    // (and all of a JSON file's) as data.
    for (tinygltf::Buffer& b : m.buffers) b.uri.clear();

    const std::vector<AddedTarget> added = add_sculpted_targets(m, frames, info);
    std::map<int, const AddedTarget*> addedBySlot;
    for (const AddedTarget& a : added) addedBySlot[a.slot] = &a;

    // The weight of each target of each face mesh at every frame.
    const double rate = s.frameRate > 0.0f && std::isfinite(s.frameRate) ? s.frameRate : 30.0;
    std::vector<float> times;
    for (size_t i = 0; i < frames.slot.size(); ++i) times.push_back(static_cast<float>(static_cast<double>(i) / rate));
    tinygltf::Animation anim;
    anim.name = "take";
    const int input = add_floats(m, times, TINYGLTF_TYPE_SCALAR, times.size(), true);
    std::set<int> nodes;
    for (const AvatarPart& part : av.parts) nodes.insert(part.node);
    for (int node : nodes) {
        const int meshIndex = m.nodes[static_cast<size_t>(node)].mesh;
        const size_t count = m.meshes[static_cast<size_t>(meshIndex)].primitives[0].targets.size();
        std::vector<float> values;
        values.reserve(count * frames.slot.size());
        std::vector<double> w(count);
        for (const auto& slotWeights : frames.slot) {
            std::fill(w.begin(), w.end(), 0.0);
            for (int k = 1; k < kPoseSlots; ++k) {
                const double sw = slotWeights[static_cast<size_t>(k)];
                if (sw == 0.0) continue;
                if (const auto a = addedBySlot.find(k); a != addedBySlot.end()) {
                    if (const auto at = a->second->indexInMesh.find(meshIndex); at != a->second->indexInMesh.end())
                        w[static_cast<size_t>(at->second)] += sw;
                    continue;
                }
                for (const auto& [t, tw] : av.slotTargets[static_cast<size_t>(k)]) {
                    const AvatarTarget& target = av.targets[static_cast<size_t>(t)];
                    if (target.mesh == meshIndex) w[static_cast<size_t>(target.index)] += sw * tw;
                }
            }
            for (double v : w) {
                // Runtimes clamp weights to [0, 1] anyway; clamped here, every client
                // shows the same face.
                const double c = std::clamp(v, 0.0, 1.0);
                if (c != v && std::fabs(c - v) > 1e-9) ++info.clamped;
                values.push_back(static_cast<float>(c));
            }
        }
        tinygltf::AnimationSampler sampler;
        sampler.input = input;
        sampler.output = add_floats(m, values, TINYGLTF_TYPE_SCALAR, values.size(), false);
        sampler.interpolation = "LINEAR";
        anim.samplers.push_back(sampler);
        tinygltf::AnimationChannel channel;
        channel.sampler = static_cast<int>(anim.samplers.size() - 1);
        channel.target_node = node;
        channel.target_path = "weights";
        anim.channels.push_back(channel);
    }
    info.frames = static_cast<int>(times.size());
    info.channels = static_cast<int>(anim.channels.size());
    m.animations.push_back(anim);
    m.buffers[0].uri.clear();

    const std::string out = path;
    const bool binary = out.size() >= 4 && (strcasecmp(out.c_str() + out.size() - 4, ".glb") == 0 ||
                                            strcasecmp(out.c_str() + out.size() - 4, ".vrm") == 0);
    // A GLB holds its images in its own buffer (a data URI there is legal but frowned
    // on); the bytes are the ones read.
    if (binary)
        for (size_t i = 0; i < m.images.size() && i < av.file->imageBytes.size(); ++i) {
            const std::string& bytes = av.file->imageBytes[i];
            tinygltf::Image& image = m.images[i];
            if (bytes.empty() || image.bufferView >= 0) continue;
            image.bufferView = add_view(m, bytes.data(), bytes.size());
            image.uri.clear();
            if (image.mimeType.empty()) image.mimeType = mime_of(bytes);
        }
    std::ostringstream stream;
    tinygltf::TinyGLTF writer;
    ImageBytes images{&m, av.file.get()};
    writer.SetImageWriter(embed_image_bytes, &images);
    if (!writer.WriteGltfSceneToStream(&m, stream, !binary, binary)) {
        info.status = FileStatus::failure(out + ": the glTF writer failed");
        return info;
    }
    const std::string bytes = with_empty_objects(std::move(stream).str(), binary);
    if (bytes.empty()) {
        info.status = FileStatus::failure(out + ": the glTF writer wrote no glTF");
        return info;
    }
    info.status = write_file_atomically(out, {bytes});
    if (info.status) info.bytes = bytes.size();
    return info;
}

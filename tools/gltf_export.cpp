// glTF export: the loaded model and the scene's range through tinygltf's model and its
// writer (JSON and GLB layout are tinygltf's). The weights per frame are the core's own
// (pose_weights), so a viewer playing the file shows what the model sequence writes.
//
// [SECTION] the model's triangles in glTF's frame
// [SECTION] buffer, views and accessors
// [SECTION] save_gltf_scene
#include "tools/gltf_export.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "anim/scene.h"
#include "mesh/file_io.h"
#include "mesh/mesh.h"

namespace {

// [SECTION] the model's triangles in glTF's frame

// The core's frame has y up and the face toward -z (the OBJ files hold x, z, y, with z
// up and the face toward -y); glTF's has y up and the face toward +z. The change is a
// mirror, so it turns the faces' winding round as well.
std::array<float, 3> to_gltf(const Vec3& p) { return {p.x, p.y, -p.z}; }

struct Topology {
    std::vector<int> coreVertex;                  // glTF vertex -> core vertex
    std::vector<int> gltfVertex;                  // core vertex -> glTF vertex, -1 unused
    std::vector<std::string> materials;           // one per primitive
    std::vector<std::vector<uint32_t>> indices;   // three per triangle, per primitive
    int triangles = 0;
};

// A face of n corners becomes a fan of n - 2 triangles. The corners are counter-clockwise
// seen from outside in the core's frame, so each triangle takes them in reverse.
Topology make_topology() {
    const Mesh& m = g_mesh;
    const int n = std::max(m.vertexCount, 0);
    Topology t;
    // Faces whose group is outside the table (a model without material lines) go where a
    // file written by the editor would put them: the "default" group.
    const int buckets = m.groupCount + 1;
    std::vector<std::vector<uint32_t>> perGroup(static_cast<size_t>(buckets));
    t.gltfVertex.assign(static_cast<size_t>(n), -1);
    for (int f = 0; f < m.faceCount; ++f)
        if (face_size(m, f) >= 3)
            for (int c = m.faceStart[f]; c < m.faceEnd[f]; ++c) t.gltfVertex[m.corners[c]] = 0;
    for (int v = 0; v < n; ++v) {
        if (t.gltfVertex[v] < 0) continue;
        t.gltfVertex[v] = static_cast<int>(t.coreVertex.size());
        t.coreVertex.push_back(v);
    }
    for (int f = 0; f < m.faceCount; ++f) {
        const int first = m.faceStart[f], size = face_size(m, f);
        if (size < 3) continue;
        const int g = m.faceGroup[f];
        std::vector<uint32_t>& out = perGroup[g >= 0 && g < m.groupCount ? g : m.groupCount];
        auto index = [&](int c) { return static_cast<uint32_t>(t.gltfVertex[m.corners[first + c]]); };
        for (int i = 1; i + 1 < size; ++i) {
            out.push_back(index(0));
            out.push_back(index(i + 1));
            out.push_back(index(i));
        }
        t.triangles += size - 2;
    }
    for (int g = 0; g < buckets; ++g) {
        if (perGroup[g].empty()) continue;
        t.materials.push_back(g < m.groupCount ? m.groupNames[g] : "default");
        t.indices.push_back(std::move(perGroup[g]));
    }
    return t;
}

// glTF positions of the used vertices of one shape, three floats each.
std::vector<float> shape_positions(const Topology& t, const Vec3* shape) {
    std::vector<float> out;
    out.reserve(3 * t.coreVertex.size());
    for (int v : t.coreVertex) {
        const auto p = to_gltf(shape[v]);
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// Area-weighted unit normals of the triangles around each vertex. A vertex whose
// triangles have no area gets +Y: a normal must be of unit length in the file.
std::vector<float> vertex_normals(const Topology& t, const std::vector<float>& pos) {
    std::vector<double> sum(pos.size(), 0.0);
    for (const std::vector<uint32_t>& tris : t.indices)
        for (size_t i = 0; i + 2 < tris.size(); i += 3) {
            const float* a = &pos[3 * tris[i]];
            const float* b = &pos[3 * tris[i + 1]];
            const float* c = &pos[3 * tris[i + 2]];
            const double e[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
            const double g[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
            const double cross[3] = {e[1] * g[2] - e[2] * g[1], e[2] * g[0] - e[0] * g[2], e[0] * g[1] - e[1] * g[0]};
            for (uint32_t v : {tris[i], tris[i + 1], tris[i + 2]})
                for (int k = 0; k < 3; ++k) sum[3 * v + k] += cross[k];
        }
    std::vector<float> out(pos.size());
    for (size_t v = 0; v < pos.size(); v += 3) {
        const double len = std::sqrt(sum[v] * sum[v] + sum[v + 1] * sum[v + 1] + sum[v + 2] * sum[v + 2]);
        if (len > 0.0 && std::isfinite(len))
            for (int k = 0; k < 3; ++k) out[v + k] = static_cast<float>(sum[v + k] / len);
        else
            out[v] = 0.0f, out[v + 1] = 1.0f, out[v + 2] = 0.0f;
    }
    return out;
}

std::vector<float> difference(const std::vector<float>& a, const std::vector<float>& b) {
    std::vector<float> out(a.size());
    for (size_t i = 0; i < a.size(); ++i) out[i] = a[i] - b[i];
    return out;
}

// [SECTION] buffer, views and accessors

// Everything goes into buffer 0 (the GLB's binary chunk, or the JSON's embedded data),
// each piece in a view of its own at a four-byte boundary.
struct Builder {
    tinygltf::Model& model;

    int add_view(const void* bytes, size_t size, int target) {
        std::vector<unsigned char>& data = model.buffers[0].data;
        data.resize((data.size() + 3) / 4 * 4, 0);
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = data.size();
        view.byteLength = size;
        view.target = target;
        const auto* p = static_cast<const unsigned char*>(bytes);
        data.insert(data.end(), p, p + size);
        model.bufferViews.push_back(view);
        return static_cast<int>(model.bufferViews.size()) - 1;
    }

    int add_accessor(int view, size_t byteOffset, int componentType, int type, size_t count) {
        tinygltf::Accessor a;
        a.bufferView = view;
        a.byteOffset = byteOffset;
        a.componentType = componentType;
        a.type = type;
        a.count = count;
        model.accessors.push_back(a);
        return static_cast<int>(model.accessors.size()) - 1;
    }

    // Three floats per element; with bounds where the format asks for them (positions).
    int add_vec3(const std::vector<float>& values, bool bounds) {
        const int view = add_view(values.data(), values.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER);
        const int a = add_accessor(view, 0, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, values.size() / 3);
        if (bounds) {
            std::vector<double> lo(3, std::numeric_limits<double>::infinity()), hi(3, -std::numeric_limits<double>::infinity());
            for (size_t i = 0; i < values.size(); ++i) {
                lo[i % 3] = std::min(lo[i % 3], double(values[i]));
                hi[i % 3] = std::max(hi[i % 3], double(values[i]));
            }
            model.accessors[a].minValues = lo;
            model.accessors[a].maxValues = hi;
        }
        return a;
    }

    int add_floats(const std::vector<float>& values, bool bounds) {
        const int view = add_view(values.data(), values.size() * sizeof(float), 0);
        const int a = add_accessor(view, 0, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR, values.size());
        if (bounds && !values.empty()) {
            const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
            model.accessors[a].minValues = {double(*lo)};
            model.accessors[a].maxValues = {double(*hi)};
        }
        return a;
    }
};

// The scene's derived records that evaluating a frame overwrites.
struct DerivedRecords {
    std::array<GroupBlend, kGroupCount> groupBlends;
    int blendFrame;
    std::array<SegmentState, 2> segments;
    static DerivedRecords save() { return {g_scene.groupBlends, g_scene.blendFrame, g_scene.segments}; }
    void restore() const {
        g_scene.groupBlends = groupBlends;
        g_scene.blendFrame = blendFrame;
        g_scene.segments = segments;
    }
};

const char* target_name(int slot) { return slot == kRestSlot ? "rest" : pose_name(slot); }

bool all_finite(const std::vector<float>& values) {
    return std::all_of(values.begin(), values.end(), [](float x) { return std::isfinite(x); });
}

bool rest_differs_from_neutral(const Topology& t) {
    const Vec3* rest = g_poses.slot(kRestSlot);
    for (int v : t.coreVertex) {
        const Vec3 a = rest[v], b = g_mesh.neutral[v];
        if (a.x != b.x || a.y != b.y || a.z != b.z) return true;
    }
    return false;
}

}  // namespace

bool gltf_path_is_binary(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return end == ".glb";
}

// [SECTION] save_gltf_scene

GltfExportInfo save_gltf_scene(const char* path) {
    GltfExportInfo info;
    const Scene& s = g_scene;
    const Topology topo = make_topology();
    if (topo.triangles == 0) {
        info.nothingToWrite = true;
        info.status = FileStatus::failure(std::string("cannot write ") + path + ": the model has no faces to export");
        return info;
    }
    info.vertices = static_cast<int>(topo.coreVertex.size());
    info.triangles = topo.triangles;
    info.primitives = static_cast<int>(topo.indices.size());

    // The weights of every frame the model sequence writes, and the slots they use.
    const DerivedRecords kept = DerivedRecords::save();
    std::vector<PoseWeights> frames;
    for (int f = s.rangeStart; f <= s.rangeEnd; ++f) frames.push_back(pose_weights(f));
    kept.restore();
    std::array<bool, kPoseSlots> weighted{};
    for (const PoseWeights& w : frames)
        for (int k = 0; k < kPoseSlots; ++k) weighted[k] = weighted[k] || w.slot[k] != 0.0;
    info.workingShapeLeftOut = weighted[kWorkingSlot];
    for (int k = 1; k < kPoseSlots; ++k)
        if (weighted[k] && (k != kRestSlot || rest_differs_from_neutral(topo))) info.targetSlots.push_back(k);
    const size_t targets = info.targetSlots.size();
    info.frames = targets > 0 ? static_cast<int>(frames.size()) : 0;

    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "Parlimo";
    model.buffers.resize(1);
    Builder b{model};

    // A pad position of 1e39 in a hand-edited scene, or a "v nan" line, would make the
    // file invalid; nothing can show such a face, so nothing is written.
    auto refuse = [&](const std::string& why) {
        info.notANumber = true;
        info.status = FileStatus::failure(std::string("cannot write ") + path + ": " + why);
        return info;
    };
    const double rate = s.frameRate > 0.0f && std::isfinite(s.frameRate) ? s.frameRate : 30.0;
    for (size_t i = 0; i < frames.size(); ++i)
        for (int slot : info.targetSlots)
            if (!std::isfinite(static_cast<float>(frames[i].slot[slot])))
                return refuse("the weight of pose " + std::string(target_name(slot)) + " at frame " +
                              std::to_string(s.rangeStart + static_cast<int>(i)) +
                              " is not a number (a pad position out of range?)");

    const std::vector<float> basePositions = shape_positions(topo, g_mesh.neutral.data());
    if (!all_finite(basePositions)) return refuse("the model has positions that are not numbers");
    const std::vector<float> baseNormals = vertex_normals(topo, basePositions);
    std::vector<std::map<std::string, int>> targetAttributes;
    tinygltf::Mesh mesh;
    mesh.name = "face";
    tinygltf::Value::Array names;
    for (int slot : info.targetSlots) {
        const std::vector<float> pos = shape_positions(topo, g_poses.slot(slot));
        if (!all_finite(pos)) return refuse("pose " + std::string(target_name(slot)) + " has positions that are not numbers");
        const std::vector<float> normals = vertex_normals(topo, pos);
        targetAttributes.push_back({{"POSITION", b.add_vec3(difference(pos, basePositions), true)},
                                    {"NORMAL", b.add_vec3(difference(normals, baseNormals), false)}});
        names.emplace_back(std::string(target_name(slot)));
    }
    const std::map<std::string, int> attributes = {{"POSITION", b.add_vec3(basePositions, true)},
                                                   {"NORMAL", b.add_vec3(baseNormals, false)}};

    std::vector<uint32_t> allIndices;
    for (const auto& tris : topo.indices) allIndices.insert(allIndices.end(), tris.begin(), tris.end());
    const int indexView =
        b.add_view(allIndices.data(), allIndices.size() * sizeof(uint32_t), TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
    size_t offset = 0;
    for (size_t p = 0; p < topo.indices.size(); ++p) {
        tinygltf::Material material;
        material.name = topo.materials[p];
        material.pbrMetallicRoughness.metallicFactor = 0.0;   // skin, teeth and eyes are no metal
        material.pbrMetallicRoughness.roughnessFactor = 0.6;
        model.materials.push_back(material);

        tinygltf::Primitive prim;
        prim.mode = TINYGLTF_MODE_TRIANGLES;
        prim.material = static_cast<int>(p);
        prim.attributes = attributes;
        prim.targets = targetAttributes;
        prim.indices = b.add_accessor(indexView, offset * sizeof(uint32_t), TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                                      TINYGLTF_TYPE_SCALAR, topo.indices[p].size());
        offset += topo.indices[p].size();
        mesh.primitives.push_back(prim);
    }
    if (targets > 0) {
        mesh.extras = tinygltf::Value(tinygltf::Value::Object{{"targetNames", tinygltf::Value(names)}});
        // A viewer that does not play the animation shows the first frame.
        for (int slot : info.targetSlots) mesh.weights.push_back(static_cast<float>(frames.front().slot[slot]));
    }
    model.meshes.push_back(mesh);

    tinygltf::Node node;
    node.name = "face";
    node.mesh = 0;
    model.nodes.push_back(node);
    tinygltf::Scene scene;
    scene.name = "take";
    scene.nodes = {0};
    model.scenes.push_back(scene);
    model.defaultScene = 0;

    if (info.frames > 0) {
        std::vector<float> times, weights;
        times.reserve(frames.size());
        weights.reserve(frames.size() * targets);
        for (size_t i = 0; i < frames.size(); ++i) {
            times.push_back(static_cast<float>(static_cast<double>(i) / rate));
            for (int slot : info.targetSlots) weights.push_back(static_cast<float>(frames[i].slot[slot]));
        }
        tinygltf::AnimationSampler sampler;
        sampler.input = b.add_floats(times, true);
        sampler.output = b.add_floats(weights, false);
        sampler.interpolation = "LINEAR";
        tinygltf::AnimationChannel channel;
        channel.sampler = 0;
        channel.target_node = 0;
        channel.target_path = "weights";
        tinygltf::Animation animation;
        animation.name = "take";
        animation.samplers.push_back(sampler);
        animation.channels.push_back(channel);
        model.animations.push_back(animation);
    }

    const bool binary = gltf_path_is_binary(path);
    std::ostringstream out;
    tinygltf::TinyGLTF writer;
    if (!writer.WriteGltfSceneToStream(&model, out, !binary, binary)) {
        info.status = FileStatus::failure(std::string("cannot write ") + path + ": the glTF writer failed");
        return info;
    }
    const std::string bytes = std::move(out).str();
    info.status = write_file_atomically(path, {bytes});
    if (info.status) info.bytes = bytes.size();
    return info;
}

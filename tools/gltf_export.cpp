// glTF export: the loaded model and the scene's range as one glTF 2.0 file. The weights
// per frame are the core's own (pose_weights), so a viewer playing the file shows what
// the model sequence writes. The binary buffer is laid out first and made once, each
// piece is written into its place, and the file's header, JSON and binary chunk go to
// the temporary file as they are, without being gathered into one string.
//
// [SECTION] the model's triangles in glTF's frame
// [SECTION] morph targets with weights in 0..1
// [SECTION] the binary buffer
// [SECTION] the JSON document
// [SECTION] the file's bytes
// [SECTION] save_gltf_scene
#include "tools/gltf_export.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <string>
#include <string_view>
#include <vector>

#include "anim/scene.h"
#include "mesh/file_io.h"
#include "mesh/mesh.h"
#include "mesh/parallel.h"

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
    const int n = m.vertexCount;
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

// glTF positions of the used vertices of one shape, three floats each, into `out`.
void shape_positions(const Topology& t, const Vec3* shape, std::vector<float>& out) {
    out.resize(3 * t.coreVertex.size());
    float* p = out.data();
    for (int v : t.coreVertex) {
        const auto q = to_gltf(shape[v]);
        *p++ = q[0];
        *p++ = q[1];
        *p++ = q[2];
    }
}

// Area-weighted unit normals of the triangles around each vertex. A vertex whose
// triangles have no area gets +Y: a normal must be of unit length in the file.
void vertex_normals(const Topology& t, const std::vector<float>& pos, std::vector<double>& sum, std::vector<float>& out) {
    sum.assign(pos.size(), 0.0);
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
    out.resize(pos.size());
    for (size_t v = 0; v < pos.size(); v += 3) {
        const double len = std::sqrt(sum[v] * sum[v] + sum[v + 1] * sum[v + 1] + sum[v + 2] * sum[v + 2]);
        if (len > 0.0 && std::isfinite(len))
            for (int k = 0; k < 3; ++k) out[v + k] = static_cast<float>(sum[v + k] / len);
        else
            out[v] = 0.0f, out[v + 1] = 1.0f, out[v + 2] = 0.0f;
    }
}

bool all_finite(const std::vector<float>& values) {
    return std::all_of(values.begin(), values.end(), [](float x) { return std::isfinite(x); });
}

// [SECTION] morph targets with weights in 0..1

const char* slot_name(int slot) { return slot == kRestSlot ? "rest" : pose_name(slot); }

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

bool rest_differs_from_neutral(const Topology& t) {
    const Vec3* rest = std::as_const(g_poses).slot(kRestSlot);
    for (int v : t.coreVertex) {
        const Vec3 a = rest[v], b = g_mesh.neutral[v];
        if (a.x != b.x || a.y != b.y || a.z != b.z) return true;
    }
    return false;
}

// One morph target: `scale` x (pose - neutral), shown at weight / scale. Blender's
// importer shows a weight outside 0..1 clamped, so a pose whose weights go above 1 is
// scaled by its largest weight, and one whose weights go below 0 gets a second target
// of negative scale for that part; the face, linear in its targets, stays the same.
struct Target {
    int slot = 0;
    double scale = 1.0;
    std::string name;
    float weight(const PoseWeights& w) const { return static_cast<float>(std::max(0.0, w.slot[slot] / scale)); }
};

struct Animation {
    std::vector<PoseWeights> frames;  // every frame the model sequence writes
    std::vector<Target> targets;
    bool workingShapeLeftOut = false;
};

// The weights of every frame of the range, and the targets that carry them.
Animation plan_animation(const Topology& topo) {
    const Scene& s = g_scene;
    Animation a;
    const DerivedRecords kept = DerivedRecords::save();
    for (int f = s.rangeStart; f <= s.rangeEnd; ++f) a.frames.push_back(pose_weights(f));
    kept.restore();
    std::array<double, kPoseSlots> lowest{}, highest{};
    for (const PoseWeights& w : a.frames)
        for (int k = 0; k < kPoseSlots; ++k) {
            lowest[k] = std::min(lowest[k], w.slot[k]);
            highest[k] = std::max(highest[k], w.slot[k]);
        }
    a.workingShapeLeftOut = lowest[kWorkingSlot] != 0.0 || highest[kWorkingSlot] != 0.0;
    const bool restMoves = rest_differs_from_neutral(topo);
    for (int k = 1; k < kPoseSlots; ++k) {
        if (k == kRestSlot && !restMoves) continue;
        if (highest[k] > 0.0) a.targets.push_back({k, std::max(1.0, highest[k]), slot_name(k)});
        if (lowest[k] < 0.0) a.targets.push_back({k, -std::max(1.0, -lowest[k]), std::string(slot_name(k)) + " negative"});
    }
    return a;
}

// Key i of the animation is at i / rate seconds.
float frame_time(size_t i) {
    const Scene& s = g_scene;
    const double rate = s.frameRate > 0.0f && std::isfinite(s.frameRate) ? s.frameRate : 30.0;
    return static_cast<float>(static_cast<double>(i) / rate);
}

// [SECTION] the binary buffer

// Everything goes into buffer 0 (the GLB's binary chunk, or the JSON's embedded data),
// each piece in a view of its own at a four-byte boundary. The views are laid out
// before any byte is written, so the buffer is made once at its size.
struct View {
    size_t offset = 0, length = 0;
    int target = 0;  // ARRAY_BUFFER, ELEMENT_ARRAY_BUFFER or none
};

struct Accessor {
    int view = 0;
    size_t byteOffset = 0;
    int componentType = 0;
    const char* type = "";
    size_t count = 0;
    std::vector<double> min, max;  // where the format asks for bounds
};

constexpr int kFloat = 5126, kUnsignedInt = 5125;
constexpr int kArrayBuffer = 34962, kElementArrayBuffer = 34963;

struct TargetAccessors {
    int position = 0, normal = 0;
};

struct Layout {
    std::vector<View> views;
    std::vector<Accessor> accessors;
    int basePosition = 0, baseNormal = 0;
    std::vector<TargetAccessors> targets;
    std::vector<int> indices;              // accessor per primitive
    int times = -1, weights = -1;          // the animation's input and output
    size_t bytes = 0;

    int add(size_t length, int target) {
        views.push_back({bytes, length, target});
        bytes += (length + 3) / 4 * 4;
        return static_cast<int>(views.size()) - 1;
    }
    int add_accessor(int view, size_t byteOffset, int componentType, const char* type, size_t count) {
        accessors.push_back({view, byteOffset, componentType, type, count, {}, {}});
        return static_cast<int>(accessors.size()) - 1;
    }
    int add_vec3(size_t count) {
        return add_accessor(add(count * 12, kArrayBuffer), 0, kFloat, "VEC3", count);
    }
};

Layout lay_out(const Topology& topo, const Animation& a) {
    Layout l;
    const size_t n = topo.coreVertex.size();
    for (size_t t = 0; t < a.targets.size(); ++t) {
        const int position = l.add_vec3(n);
        l.targets.push_back({position, l.add_vec3(n)});
    }
    l.basePosition = l.add_vec3(n);
    l.baseNormal = l.add_vec3(n);
    size_t indexCount = 0;
    for (const auto& tris : topo.indices) indexCount += tris.size();
    const int indexView = l.add(indexCount * 4, kElementArrayBuffer);
    size_t at = 0;
    for (const auto& tris : topo.indices) {
        l.indices.push_back(l.add_accessor(indexView, at * 4, kUnsignedInt, "SCALAR", tris.size()));
        at += tris.size();
    }
    if (!a.targets.empty() && !a.frames.empty()) {
        l.times = l.add_accessor(l.add(a.frames.size() * 4, 0), 0, kFloat, "SCALAR", a.frames.size());
        const size_t count = a.frames.size() * a.targets.size();
        l.weights = l.add_accessor(l.add(count * 4, 0), 0, kFloat, "SCALAR", count);
    }
    return l;
}

// Writes floats at a view of the buffer.
void put_floats(unsigned char* buffer, const View& view, const float* values, size_t count) {
    std::memcpy(buffer + view.offset, values, count * sizeof(float));
}

void set_vec3_bounds(Accessor& a, const std::vector<float>& values) {
    a.min.assign(3, std::numeric_limits<double>::infinity());
    a.max.assign(3, -std::numeric_limits<double>::infinity());
    for (size_t i = 0; i < values.size(); ++i) {
        a.min[i % 3] = std::min(a.min[i % 3], double(values[i]));
        a.max[i % 3] = std::max(a.max[i % 3], double(values[i]));
    }
}

// Working tables of a shape: positions, normals, the normals' sums, one target's deltas.
struct ShapeScratch {
    std::vector<float> positions, normals, delta;
    std::vector<double> sums;
};

// Working tables handed from target to target, so that each is made once per thread.
class ScratchPool {
public:
    std::unique_ptr<ShapeScratch> take() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (free_.empty()) return std::make_unique<ShapeScratch>();
        std::unique_ptr<ShapeScratch> s = std::move(free_.back());
        free_.pop_back();
        return s;
    }
    void give_back(std::unique_ptr<ShapeScratch> s) {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(std::move(s));
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<ShapeScratch>> free_;
};

// The targets' work, spread over a team when there is enough of it (a small model is
// done before threads would have started).
class TargetWork {
public:
    TargetWork(size_t targets, size_t vertices) : team_(targets * vertices < 200000 ? 1 : members()) {}
    template <class Task>
    void each(size_t targets, Task task) {
        team_.run(static_cast<int>(targets), [&](int t) {
            std::unique_ptr<ShapeScratch> s = pool_.take();
            task(static_cast<size_t>(t), *s);
            pool_.give_back(std::move(s));
        });
    }
    void finish() { team_.finish(); }

private:
    // The cores this process may run on, less one for the file's writer; at most 8.
    static int members() { return std::clamp(hardware_threads() - 1, 1, 8); }

    ThreadTeam team_;
    ScratchPool pool_;
};

View& view_of(Layout& l, int accessor) {
    return l.views[static_cast<size_t>(l.accessors[static_cast<size_t>(accessor)].view)];
}

// The base mesh's positions and normals, for the targets to be measured from.
struct BaseShape {
    ShapeScratch s;
    bool finite = false;
};

BaseShape base_shape(const Topology& topo) {
    BaseShape b;
    shape_positions(topo, g_mesh.neutral.data(), b.s.positions);
    b.finite = all_finite(b.s.positions);
    if (b.finite) vertex_normals(topo, b.s.positions, b.s.sums, b.s.normals);
    return b;
}

// s.delta = scale x (shape - from), in double before the one rounding to float.
void scaled_difference(ShapeScratch& s, double scale, const std::vector<float>& shape, const std::vector<float>& from) {
    s.delta.resize(shape.size());
    for (size_t i = 0; i < shape.size(); ++i) s.delta[i] = static_cast<float>(scale * (double(shape[i]) - double(from[i])));
}

// The first pass, before the document is written: the bounds of every target's position
// deltas (the same floats the second pass writes). Returns why a target cannot be
// stored, or "".
std::string measure_targets(Layout& l, const Topology& topo, const Animation& a, const BaseShape& base,
                            TargetWork& work) {
    std::vector<std::string> problem(a.targets.size());
    work.each(a.targets.size(), [&](size_t t, ShapeScratch& s) {
        const Target& plan = a.targets[t];
        shape_positions(topo, std::as_const(g_poses).slot(plan.slot), s.positions);
        if (!all_finite(s.positions)) {
            problem[t] = "pose " + std::string(slot_name(plan.slot)) + " has positions that are not numbers";
            return;
        }
        scaled_difference(s, plan.scale, s.positions, base.s.positions);
        // A normal's delta is at most 2 x the scale.
        if (!all_finite(s.delta) || !std::isfinite(static_cast<float>(2.0 * plan.scale))) {
            problem[t] = "the weights of pose " + std::string(slot_name(plan.slot)) +
                         " are too large to be stored (a pad position out of range?)";
            return;
        }
        set_vec3_bounds(l.accessors[static_cast<size_t>(l.targets[t].position)], s.delta);
    });
    for (const std::string& why : problem)
        if (!why.empty()) return why;
    return "";
}

// The second pass for one target: its position and normal deltas into its views.
void fill_target(unsigned char* buffer, Layout& l, const Topology& topo, const Target& plan, size_t t,
                 const BaseShape& base, ShapeScratch& s) {
    shape_positions(topo, std::as_const(g_poses).slot(plan.slot), s.positions);
    scaled_difference(s, plan.scale, s.positions, base.s.positions);
    put_floats(buffer, view_of(l, l.targets[t].position), s.delta.data(), s.delta.size());
    vertex_normals(topo, s.positions, s.sums, s.normals);
    scaled_difference(s, plan.scale, s.normals, base.s.normals);
    put_floats(buffer, view_of(l, l.targets[t].normal), s.delta.data(), s.delta.size());
}

// Bounds known before the document is written: the base positions and the times.
void set_base_bounds(Layout& l, const Animation& a, const BaseShape& base) {
    set_vec3_bounds(l.accessors[static_cast<size_t>(l.basePosition)], base.s.positions);
    if (l.times >= 0) {
        Accessor& times = l.accessors[static_cast<size_t>(l.times)];
        times.min = {0.0};
        times.max = {double(frame_time(a.frames.size() - 1))};
    }
}

// The base mesh, the indices and the animation: everything after the targets.
void fill_base_and_animation(unsigned char* buffer, Layout& l, const Topology& topo, const Animation& a,
                             const BaseShape& base) {
    put_floats(buffer, view_of(l, l.basePosition), base.s.positions.data(), base.s.positions.size());
    put_floats(buffer, view_of(l, l.baseNormal), base.s.normals.data(), base.s.normals.size());
    if (!l.indices.empty()) {
        unsigned char* p = buffer + view_of(l, l.indices[0]).offset;
        for (const auto& tris : topo.indices) {
            std::memcpy(p, tris.data(), tris.size() * 4);
            p += tris.size() * 4;
        }
    }
    if (l.times < 0) return;
    std::vector<float> values(a.frames.size());
    for (size_t i = 0; i < a.frames.size(); ++i) values[i] = frame_time(i);
    put_floats(buffer, view_of(l, l.times), values.data(), values.size());
    values.clear();
    for (const PoseWeights& w : a.frames)
        for (const Target& t : a.targets) values.push_back(t.weight(w));
    put_floats(buffer, view_of(l, l.weights), values.data(), values.size());
}

// [SECTION] the JSON document

// A JSON text built by appending; numbers in their shortest form that reads back as the
// same double (a float's bounds read back as that float).
struct Json {
    std::string text;

    Json& raw(std::string_view s) {
        text.append(s);
        return *this;
    }
    Json& number(double v) {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        text.append(buf, r.ptr);
        return *this;
    }
    Json& number(size_t v) {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        text.append(buf, r.ptr);
        return *this;
    }
    Json& number(int v) { return number(static_cast<size_t>(v)); }
    Json& key(std::string_view k) {
        if (!text.empty() && text.back() != '{' && text.back() != '[') text.push_back(',');
        text.push_back('"');
        text.append(k);
        return raw("\":");
    }
    Json& comma() {
        if (!text.empty() && text.back() != '{' && text.back() != '[') text.push_back(',');
        return *this;
    }
    // A string: quotes, backslashes and control characters escaped; bytes that are no
    // UTF-8 (a material name from a file in another encoding) become U+FFFD.
    Json& string(std::string_view s) {
        text.push_back('"');
        for (size_t i = 0; i < s.size();) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c == '"' || c == '\\') {
                text.push_back('\\');
                text.push_back(static_cast<char>(c));
                ++i;
            } else if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                text.append("\\u00");
                text.push_back(hex[c >> 4]);
                text.push_back(hex[c & 15]);
                ++i;
            } else if (c < 0x80) {
                text.push_back(static_cast<char>(c));
                ++i;
            } else {
                const size_t length = utf8_length(s, i);
                if (length == 0) {
                    text.append("\xEF\xBF\xBD");
                    ++i;
                } else {
                    text.append(s.substr(i, length));
                    i += length;
                }
            }
        }
        text.push_back('"');
        return *this;
    }
    Json& numbers(const std::vector<double>& values) {
        text.push_back('[');
        for (size_t i = 0; i < values.size(); ++i) {
            if (i) text.push_back(',');
            number(values[i]);
        }
        return raw("]");
    }

    // Bytes of the well-formed UTF-8 sequence at `i`, 0 when there is none.
    static size_t utf8_length(std::string_view s, size_t i) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t length;
        uint32_t code;
        if (c >= 0xC2 && c <= 0xDF) length = 2, code = c & 0x1Fu;
        else if (c >= 0xE0 && c <= 0xEF) length = 3, code = c & 0x0Fu;
        else if (c >= 0xF0 && c <= 0xF4) length = 4, code = c & 0x07u;
        else return 0;
        if (i + length > s.size()) return 0;
        for (size_t k = 1; k < length; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return 0;
            code = code << 6 | (d & 0x3Fu);
        }
        const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
        return length;
    }
};

void write_target_attributes(Json& j, const Layout& l) {
    j.key("targets").raw("[");
    for (const TargetAccessors& t : l.targets) {
        j.comma().raw("{");
        j.key("NORMAL").number(t.normal).key("POSITION").number(t.position);
        j.raw("}");
    }
    j.raw("]");
}

// The whole document but the buffer's data: `uriHead` is written as the buffer's
// "uri" up to where its data would go, and the document's text after the data is
// returned in `tail` (both empty for a binary file, whose data is the second chunk).
std::string document(const Topology& topo, const Animation& a, const Layout& l, size_t bufferBytes, bool embedded,
                     std::string& tail) {
    Json j;
    j.raw("{");
    j.key("asset").raw("{").key("generator").string("Parlimo").key("version").string("2.0").raw("}");
    j.key("scene").number(0);
    j.key("scenes").raw("[{").key("name").string("take").key("nodes").raw("[0]}]");
    j.key("nodes").raw("[{").key("mesh").number(0).key("name").string("face").raw("}]");

    j.key("materials").raw("[");
    for (const std::string& name : topo.materials) {
        j.comma().raw("{").key("name").string(name);
        // Skin, teeth and eyes are no metal.
        j.key("pbrMetallicRoughness").raw("{").key("metallicFactor").number(0.0).key("roughnessFactor").number(0.6);
        j.raw("}}");
    }
    j.raw("]");

    j.key("meshes").raw("[{").key("name").string("face").key("primitives").raw("[");
    for (size_t p = 0; p < l.indices.size(); ++p) {
        j.comma().raw("{").key("attributes").raw("{");
        j.key("NORMAL").number(l.baseNormal).key("POSITION").number(l.basePosition).raw("}");
        j.key("indices").number(l.indices[p]).key("material").number(p).key("mode").number(4);
        if (!l.targets.empty()) write_target_attributes(j, l);
        j.raw("}");
    }
    j.raw("]");
    if (!a.targets.empty()) {
        // A viewer that does not play the animation shows the first frame.
        std::vector<double> first;
        for (const Target& t : a.targets) first.push_back(a.frames.empty() ? 0.0 : double(t.weight(a.frames.front())));
        j.key("weights").numbers(first);
        j.key("extras").raw("{").key("targetNames").raw("[");
        for (const Target& t : a.targets) j.comma().string(t.name);
        j.raw("]}");
    }
    j.raw("}]");

    j.key("accessors").raw("[");
    for (const Accessor& acc : l.accessors) {
        j.comma().raw("{").key("bufferView").number(acc.view);
        if (acc.byteOffset) j.key("byteOffset").number(acc.byteOffset);
        j.key("componentType").number(acc.componentType).key("count").number(acc.count);
        if (!acc.min.empty()) j.key("max").numbers(acc.max).key("min").numbers(acc.min);
        j.key("type").string(acc.type).raw("}");
    }
    j.raw("]");

    j.key("bufferViews").raw("[");
    for (const View& v : l.views) {
        j.comma().raw("{").key("buffer").number(0).key("byteLength").number(v.length);
        if (v.offset) j.key("byteOffset").number(v.offset);
        if (v.target) j.key("target").number(v.target);
        j.raw("}");
    }
    j.raw("]");

    if (l.times >= 0) {
        j.key("animations").raw("[{").key("channels").raw("[{").key("sampler").number(0);
        j.key("target").raw("{").key("node").number(0).key("path").string("weights").raw("}}]");
        j.key("name").string("take").key("samplers").raw("[{").key("input").number(l.times);
        j.key("interpolation").string("LINEAR").key("output").number(l.weights).raw("}]}]");
    }

    j.key("buffers").raw("[{").key("byteLength").number(bufferBytes);
    if (embedded) {
        j.key("uri").raw("\"data:application/octet-stream;base64,");
        tail = "\"}]}";
    } else {
        j.raw("}]}");
    }
    return std::move(j.text);
}

// [SECTION] the file's bytes

// The buffer and where its bytes are: a binary file's chunk is the buffer itself; an
// embedded buffer is made at its base64 size with the data at its end, and encoded in
// place from the front (each group of four characters lands before the three bytes
// still to be read).
struct FileBuffer {
    unsigned char* bytes = nullptr;
    size_t size = 0;     // bytes made
    size_t dataAt = 0;   // where the binary data starts

    // Fresh pages from the system (huge pages for a large file), so that first use takes
    // few page faults.
    FileBuffer(size_t dataBytes, bool embedded) {
        size = embedded ? (dataBytes + 2) / 3 * 4 : dataBytes;
        bytes = static_cast<unsigned char*>(fresh_zero_pages(std::max<size_t>(size, 1)));
        dataAt = size - dataBytes;
    }
    ~FileBuffer() { release_pages(bytes, std::max<size_t>(size, 1)); }
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;
    unsigned char* data() { return bytes + dataAt; }

    void encode_base64_in_place(size_t dataBytes) {
        static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        unsigned char* out = bytes;
        const unsigned char* in = data();
        size_t i = 0;
        for (; i + 3 <= dataBytes; i += 3) {
            const uint32_t v = uint32_t{in[i]} << 16 | uint32_t{in[i + 1]} << 8 | in[i + 2];
            *out++ = static_cast<unsigned char>(kAlphabet[v >> 18]);
            *out++ = static_cast<unsigned char>(kAlphabet[(v >> 12) & 63]);
            *out++ = static_cast<unsigned char>(kAlphabet[(v >> 6) & 63]);
            *out++ = static_cast<unsigned char>(kAlphabet[v & 63]);
        }
        if (i < dataBytes) {
            const uint32_t b0 = in[i], b1 = i + 1 < dataBytes ? in[i + 1] : 0;
            const uint32_t v = b0 << 16 | b1 << 8;
            const bool two = i + 1 < dataBytes;
            *out++ = static_cast<unsigned char>(kAlphabet[v >> 18]);
            *out++ = static_cast<unsigned char>(kAlphabet[(v >> 12) & 63]);
            *out++ = two ? static_cast<unsigned char>(kAlphabet[(v >> 6) & 63]) : '=';
            *out++ = '=';
        }
    }
};

void put_u32(std::string& s, uint32_t v) {
    for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xFFu));
}

// The GLB's file header and JSON chunk (padded with blanks), and the binary chunk's
// header; the binary chunk's data follows them as it is.
std::string glb_head(std::string json, size_t binaryBytes, std::string& binaryHeader) {
    json.resize((json.size() + 3) / 4 * 4, ' ');
    const size_t total = 12 + 8 + json.size() + 8 + binaryBytes;
    std::string head;
    head.reserve(20 + json.size());
    put_u32(head, 0x46546C67);  // "glTF"
    put_u32(head, 2);
    put_u32(head, static_cast<uint32_t>(total));
    put_u32(head, static_cast<uint32_t>(json.size()));
    put_u32(head, 0x4E4F534A);  // "JSON"
    head.append(json);
    put_u32(binaryHeader, static_cast<uint32_t>(binaryBytes));
    put_u32(binaryHeader, 0x004E4942);  // "BIN\0"
    return head;
}

// The bytes between a view's end and the next four-byte boundary are zero.
void clear_padding(unsigned char* buffer, const Layout& l) {
    for (const View& v : l.views) {
        const size_t end = (v.offset + v.length + 3) / 4 * 4;
        std::fill(buffer + v.offset + v.length, buffer + end, 0);
    }
}

// Which parts of the buffer are made; the writer waits for each in file order.
class Progress {
public:
    explicit Progress(size_t parts) : done_(parts, false) {}
    void mark(size_t i) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_[i] = true;
        }
        changed_.notify_all();
    }
    void mark_all() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            std::fill(done_.begin(), done_.end(), true);
        }
        changed_.notify_all();
    }
    void wait(size_t i) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return bool(done_[i]); });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> done_;
};

// A binary file written while its targets are made: the header and the JSON
// chunk go first, then each target's part of the binary chunk as soon as it and the
// ones before it are made, then the base mesh and the animation.
FileStatus write_glb_while_filling(const char* path, const std::string& head, const std::string& binaryHeader,
                                   unsigned char* buffer, Layout& l, const Topology& topo, const Animation& a,
                                   const BaseShape& base, TargetWork& work) {
    const size_t targets = a.targets.size();
    std::vector<size_t> partStart;
    for (size_t t = 0; t < targets; ++t) partStart.push_back(view_of(l, l.targets[t].position).offset);
    partStart.push_back(view_of(l, l.basePosition).offset);
    partStart.push_back(l.bytes);

    Progress made(targets + 1);
    FileStatus status;
    std::thread writer([&] {
        size_t piece = 0;
        status = write_file_atomically_in_pieces(path, [&]() -> std::string_view {
            const size_t at = piece++;
            if (at == 0) return head;
            if (at == 1) return binaryHeader;
            if (at - 2 > targets) return {};
            const size_t part = at - 2;
            made.wait(part);
            return {reinterpret_cast<const char*>(buffer) + partStart[part], partStart[part + 1] - partStart[part]};
        });
    });
    // Whatever happens here, the writer is let go and waited for.
    struct Join {
        Progress& made;
        std::thread& writer;
        void now() {
            if (!writer.joinable()) return;
            made.mark_all();
            writer.join();
        }
        ~Join() { now(); }
    } join{made, writer};
    work.each(targets, [&](size_t t, ShapeScratch& s) {
        fill_target(buffer, l, topo, a.targets[t], t, base, s);
        made.mark(t);
    });
    work.finish();
    fill_base_and_animation(buffer, l, topo, a, base);
    made.mark(targets);
    join.now();
    return status;
}

// [SECTION] save_gltf_scene

FileStatus cannot_write(const char* path, const std::string& why) {
    return FileStatus::failure(std::string("cannot write ") + path + ": " + why);
}

// A pad position of 1e39 in a hand-edited scene makes a weight that is no number;
// nothing can show such a face, so nothing is written. Returns the reason, or "".
std::string weights_not_numbers(const Animation& a) {
    for (size_t i = 0; i < a.frames.size(); ++i)
        for (const Target& t : a.targets)
            if (!std::isfinite(static_cast<float>(a.frames[i].slot[t.slot])))
                return "the weight of pose " + std::string(slot_name(t.slot)) + " at frame " +
                       std::to_string(g_scene.rangeStart + static_cast<int>(i)) +
                       " is not a number (a pad position out of range?)";
    return "";
}

}  // namespace

bool gltf_path_is_binary(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return end == ".glb";
}

GltfExportInfo save_gltf_scene(const char* path) {
    GltfExportInfo info;
    const Topology topo = make_topology();
    if (topo.triangles == 0) {
        info.nothingToWrite = true;
        info.status = cannot_write(path, "the model has no faces to export");
        return info;
    }
    info.vertices = static_cast<int>(topo.coreVertex.size());
    info.triangles = topo.triangles;
    info.primitives = static_cast<int>(topo.indices.size());

    const Animation animation = plan_animation(topo);
    info.workingShapeLeftOut = animation.workingShapeLeftOut;
    for (const Target& t : animation.targets) {
        info.targetSlots.push_back(t.slot);
        info.targetScales.push_back(t.scale);
    }
    info.frames = animation.targets.empty() ? 0 : static_cast<int>(animation.frames.size());
    auto refuse = [&](const std::string& why) {
        info.notANumber = true;
        info.status = cannot_write(path, why);
        return info;
    };
    if (const std::string why = weights_not_numbers(animation); !why.empty()) return refuse(why);
    const BaseShape base = base_shape(topo);
    if (!base.finite) return refuse("the model has positions that are not numbers");

    Layout layout = lay_out(topo, animation);
    const bool binary = gltf_path_is_binary(path);
    FileBuffer buffer(layout.bytes, !binary);
    clear_padding(buffer.data(), layout);
    TargetWork work(animation.targets.size(), topo.coreVertex.size());
    if (const std::string why = measure_targets(layout, topo, animation, base, work); !why.empty()) return refuse(why);
    set_base_bounds(layout, animation, base);

    std::string tail;
    std::string json = document(topo, animation, layout, layout.bytes, !binary, tail);
    if (binary) {
        std::string binaryHeader;
        const std::string head = glb_head(std::move(json), layout.bytes, binaryHeader);
        info.status = write_glb_while_filling(path, head, binaryHeader, buffer.data(), layout, topo, animation, base, work);
        info.bytes = head.size() + binaryHeader.size() + layout.bytes;
    } else {
        work.each(animation.targets.size(), [&](size_t t, ShapeScratch& s) {
            fill_target(buffer.data(), layout, topo, animation.targets[t], t, base, s);
        });
        fill_base_and_animation(buffer.data(), layout, topo, animation, base);
        buffer.encode_base64_in_place(layout.bytes);
        const std::string_view data(reinterpret_cast<const char*>(buffer.bytes), buffer.size);
        info.status = write_file_atomically(path, {json, data, tail});
        info.bytes = json.size() + data.size() + tail.size();
    }
    if (!info.status) info.bytes = 0;
    return info;
}

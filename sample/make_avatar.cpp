// parlimo-sample-avatar: the sample head as a glTF avatar of the kinds web and game
// pipelines make, its poses as named morph targets: Oculus visemes with ARKit blend
// shapes, ARKit shapes alone under a library's numbered names, or a VRM 1.0 / 0.x avatar
// whose expressions bind several targets. The head is split into three meshes (head with
// a primitive per material, teeth, eyes) under a node hierarchy; the head is skinned to
// a small skeleton; targets are sparse; weights and texture coordinates are normalised
// integers. Reads the sample OBJ files with the core; writes with tinygltf.
//
//   parlimo-sample-avatar --head data/sample/head.obj --names oculus|arkit|vrm1|vrm0 --out FILE
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "anim/scene.h"
#include "mesh/file_io.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"

namespace {

// Morph offsets are scaled by this as well as positions. The core's z is negated for positions,
// normals and offsets in three separate places, so a change of frame has to reach all three. A
// core point (2, 3, 4) becomes (0.02, 0.03, -0.04).
constexpr double kMetresPerUnit = 0.01;   // the sample head is in centimetres

// glTF's frame: +Y up, the face toward +Z, in metres.
std::array<double, 3> gltf_of(const Vec3& p) { return {p.x * kMetresPerUnit, p.y * kMetresPerUnit, -p.z * kMetresPerUnit}; }

// Appends to the model and hands back indices, which stay right because nothing is removed or
// reordered later. The model must outlive the builder and already have buffer 0, where the bytes
// of every view go.
struct Builder {
    tinygltf::Model& m;
    // Padding comes before the offset is taken, so a view starts on a multiple of four as float
    // and 32-bit data need. With 74 bytes in the buffer, two zeros are added and the view starts
    // at 76. The bytes are copied, so the caller's array may go afterwards.
    int view(const void* data, size_t bytes, int target) {
        std::vector<unsigned char>& buf = m.buffers[0].data;
        while (buf.size() % 4) buf.push_back(0);
        tinygltf::BufferView v;
        v.buffer = 0;
        v.byteOffset = buf.size();
        v.byteLength = bytes;
        // Zero stands for data that is neither vertices nor indices, such as the image, the sparse
        // arrays and the bind matrices; the view then names no target.
        if (target) v.target = target;
        const auto* p = static_cast<const unsigned char*>(data);
        buf.insert(buf.end(), p, p + bytes);
        m.bufferViews.push_back(v);
        return static_cast<int>(m.bufferViews.size() - 1);
    }
    int accessor(tinygltf::Accessor a) {
        m.accessors.push_back(a);
        return static_cast<int>(m.accessors.size() - 1);
    }
    // Expects a flat x, y, z list whose length is a multiple of three. Bounds are asked for with
    // POSITION, where glTF requires them, and skipped for normals.
    int vec3(const std::vector<float>& v, bool bounds, int target = TINYGLTF_TARGET_ARRAY_BUFFER) {
        tinygltf::Accessor a;
        a.bufferView = view(v.data(), v.size() * 4, target);
        a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
        a.type = TINYGLTF_TYPE_VEC3;
        a.count = v.size() / 3;
        if (bounds) set_bounds(a, v);
        return accessor(a);
    }
    // Starts from the first vertex rather than from zero, so a range wholly above or below zero
    // stays tight. The list {1, -2, 3, 4, -5, 0} gives minimum {1, -5, 0} and maximum {4, -2, 3};
    // an empty list gives zeros.
    static void set_bounds(tinygltf::Accessor& a, const std::vector<float>& v) {
        a.minValues.assign(3, 0.0), a.maxValues.assign(3, 0.0);
        if (v.empty()) return;
        for (int c = 0; c < 3; ++c) a.minValues[c] = a.maxValues[c] = v[static_cast<size_t>(c)];
        for (size_t i = 0; i < v.size(); ++i)
            a.minValues[i % 3] = std::min(a.minValues[i % 3], double(v[i])), a.maxValues[i % 3] = std::max(a.maxValues[i % 3], double(v[i]));
    }
    // A target's offsets as a sparse accessor of the moved vertices.
    int sparse_offsets(const std::vector<float>& dense) {
        // Filled in rising vertex order, because glTF wants sparse indices strictly increasing.
        std::vector<uint32_t> at;
        std::vector<float> values;
        // The test is for exact zero, so the tiniest movement is kept. Three vertices of which the
        // middle one moves by (0, 0.01, 0) give the index list {1}, three values and an accessor
        // count of 3.
        for (size_t v = 0; v < dense.size() / 3; ++v)
            if (dense[3 * v] != 0.0f || dense[3 * v + 1] != 0.0f || dense[3 * v + 2] != 0.0f) {
                at.push_back(static_cast<uint32_t>(v));
                values.insert(values.end(), {dense[3 * v], dense[3 * v + 1], dense[3 * v + 2]});
            }
        // No buffer view is set on the accessor itself, which in glTF means a base of zeros that
        // the sparse values then overwrite.
        tinygltf::Accessor a;
        a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
        a.type = TINYGLTF_TYPE_VEC3;
        a.count = dense.size() / 3;
        // Bounds come from the dense list, since the vertices left out still read as zero and
        // belong to the range.
        set_bounds(a, dense);
        // When nothing moves, as with viseme_sil, the accessor has neither view nor sparse part
        // and reads as zeros. A sparse part with a count of zero would not be valid glTF.
        if (!at.empty()) {
            a.sparse.isSparse = true;
            a.sparse.count = static_cast<int>(at.size());
            a.sparse.indices.bufferView = view(at.data(), at.size() * 4, 0);
            a.sparse.indices.byteOffset = 0;   // tinygltf leaves both offsets unset
            a.sparse.values.byteOffset = 0;
            a.sparse.indices.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
            a.sparse.values.bufferView = view(values.data(), values.size() * 4, 0);
        }
        return accessor(a);
    }
};

// One mesh of the avatar: the faces of some material groups and the vertices they use.
struct Piece {
    std::string name;
    std::vector<int> groups;            // material groups, one primitive each
    // Its order is the order of the vertex data written out, so positions, normals, weights and
    // morph offsets must all be built by walking this list.
    std::vector<int> vertices;          // core vertex of each of the piece's vertices
    // The inverse of the list above: vertices[local[v]] is v. It lets faces that share a core
    // vertex share the piece's vertex too.
    std::map<int, int> local;           // core vertex -> piece vertex
    // Subtracted from the vertex positions and given back by the node's translation. The head
    // keeps zero, so its vertices stay in world coordinates, which the bind matrices expect.
    std::array<double, 3> origin{};     // world position of the node the piece hangs from
};

// A target: a name and its offsets from the neutral (core frame), per core vertex.
struct Target {
    std::string name;
    // Takes a core vertex number, not a piece's, and computes when called, reading the global mesh
    // and poses at that moment. The result is in core units and the core frame; the caller
    // converts it.
    std::function<Vec3(int vertex)> offset;
};

// Subtracts the neutral from the pose, since morph targets are added to the base mesh. Both must
// be loaded, with v valid in each.
Vec3 delta(int slot, int v) {
    const Vec3 a = g_poses.slot(slot)[v], n = g_mesh.neutral[static_cast<size_t>(v)];
    return {a.x - n.x, a.y - n.y, a.z - n.z};
}
Vec3 scaled(Vec3 d, float s) { return {d.x * s, d.y * s, d.z * s}; }
// The part of a pose on the character's left (+x in glTF's frame) or right, blended over
// the middle 2 cm so that the two halves add up to the pose.
float side_weight(int v, bool left) {
    const float x = g_mesh.neutral[static_cast<size_t>(v)].x;
    // Maps x from -1 to 1 onto 0 to 1, and the next line smooths it so the slope is zero at both
    // ends. At x = 0.5, t is 0.75 and s is 0.84375, so the left gets 0.84375 and the right
    // 0.15625.
    const float t = std::clamp((x + 1.0f) / 2.0f, 0.0f, 1.0f);
    const float s = t * t * (3.0f - 2.0f * t);
    return left ? s : 1.0f - s;
}

// The order of the calls below fixes the order of the targets, and with it the numbers put in the
// names for the arkit choice.
std::vector<Target> arkit_targets() {
    std::vector<Target> t;
    // The stored function outlives this call, so it copies the slot and the scale; capturing them
    // by reference would leave them dangling.
    auto whole = [&](const char* name, int slot, float s = 1.0f) { t.push_back({name, [=](int v) { return scaled(delta(slot, v), s); }}); };
    // Adds two targets, left then right. Their weights sum to one at a vertex, so both at full
    // strength give the scaled pose again.
    auto sides = [&](const char* base, int slot, float s = 1.0f) {
        t.push_back({std::string(base) + "Left", [=](int v) { return scaled(delta(slot, v), s * side_weight(v, true)); }});
        t.push_back({std::string(base) + "Right", [=](int v) { return scaled(delta(slot, v), s * side_weight(v, false)); }});
    };
    // Takes one pose out of another so that the two can be combined without counting the shared
    // part twice. With jawOpen and jawLeft both at 1, the offsets are pose 9 plus (pose 11 minus
    // pose 9), which is pose 11.
    auto difference = [&](const char* name, int a, int b) {
        t.push_back({name, [=](int v) { const Vec3 p = delta(a, v), q = delta(b, v); return Vec3{p.x - q.x, p.y - q.y, p.z - q.z}; }});
    };
    whole("browInnerUp", 2);
    sides("browOuterUp", 1);
    sides("browDown", 3);
    sides("mouthSmile", 5);
    sides("mouthStretch", 6);
    sides("mouthFrown", 7);
    whole("mouthPucker", 8);
    whole("jawOpen", 9);
    difference("jawLeft", 11, 9);
    difference("jawRight", 10, 9);
    whole("mouthClose", 12);
    sides("eyeWide", 13);
    sides("eyeBlink", 14);
    sides("eyeSquint", 15);
    sides("cheekSquint", 17);
    whole("cheekPuff", 18);
    // One pose serves two names here, so each gets half and the pair at full strength adds up to
    // the pose. Slot 27 is shared the same way, and slot 28 further down among four targets, two
    // names with two sides each.
    whole("mouthRollLower", 26, 0.5f);
    whole("mouthRollUpper", 26, 0.5f);
    whole("mouthShrugLower", 27, 0.5f);
    whole("mouthShrugUpper", 27, 0.5f);
    sides("noseSneer", 23);
    sides("mouthPress", 25);
    sides("mouthUpperUp", 28, 0.5f);
    sides("mouthLowerDown", 28, 0.5f);
    whole("mouthLeft", 31);
    whole("mouthRight", 32);
    whole("mouthFunnel", 36);
    return t;
}

std::vector<Target> viseme_targets() {
    std::vector<Target> t;
    // A target that moves nothing, present so that the name exists for programs that look it up.
    t.push_back({"viseme_sil", [](int) { return Vec3{}; }});
    // A slot may serve more than one viseme: viseme_kk and viseme_CH both use 41, so these two
    // have equal offsets.
    const std::pair<const char*, int> kVisemes[] = {{"viseme_PP", 47}, {"viseme_FF", 46}, {"viseme_TH", 39}, {"viseme_DD", 38},
                                                    {"viseme_kk", 41}, {"viseme_CH", 41}, {"viseme_SS", 40}, {"viseme_nn", 44},
                                                    {"viseme_RR", 42}, {"viseme_aa", 33}, {"viseme_E", 48}, {"viseme_I", 37},
                                                    {"viseme_O", 36}, {"viseme_U", 35}};
    // The slot is copied under its own name because C++17 does not let a lambda capture a
    // structured binding directly.
    for (const auto& [name, slot] : kVisemes) t.push_back({name, [slot = slot](int v) { return delta(slot, v); }});
    return t;
}

// These names are looked up again by the expression table in main, so a target renamed here has to
// be renamed there too.
std::vector<Target> vrm_targets() {
    std::vector<Target> t;
    const std::pair<const char*, int> kWhole[] = {{"Fcl_MTH_A", 33}, {"Fcl_MTH_I", 37}, {"Fcl_MTH_U", 35}, {"Fcl_MTH_E", 48},
                                                  {"Fcl_MTH_O", 36}, {"Fcl_ALL_Joy", 5}, {"Fcl_ALL_Angry", 3},
                                                  {"Fcl_ALL_Sorrow", 2}, {"Fcl_ALL_Surprised", 13}, {"Fcl_BRW_Surprised", 1}};
    for (const auto& [name, slot] : kWhole) t.push_back({name, [slot = slot](int v) { return delta(slot, v); }});
    // Slot 14 is split by side, so the blink expression gets the whole pose back by binding both
    // halves at 1.0.
    t.push_back({"Fcl_EYE_Close_L", [](int v) { return scaled(delta(14, v), side_weight(v, true)); }});
    t.push_back({"Fcl_EYE_Close_R", [](int v) { return scaled(delta(14, v), side_weight(v, false)); }});
    return t;
}

// Returns the first match, or -1 if the name is absent. One index serves the three meshes because
// each is given the full target list in the same order.
int target_index(const std::vector<Target>& t, const char* name) {
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].name == name) return static_cast<int>(i);
    return -1;
}

// The pair type matches the map's own element type, so a braced list can be passed straight on.
// Members are stored sorted by key, and a repeated key keeps its first value.
tinygltf::Value object(std::initializer_list<std::pair<const std::string, tinygltf::Value>> members) {
    return tinygltf::Value(tinygltf::Value::Object(members));
}

}  // namespace

// Exit codes are 64 for a bad command line, 2 for input that cannot be read and 1 for output that
// cannot be made.
int main(int argc, char** argv) {
    std::string head = "data/sample/head.obj", names = "oculus", out;
    // Words are taken in pairs of option and value, and a last word without a partner is not
    // looked at. A bare --out therefore leaves the path empty and ends in the usage message.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--head")) head = argv[i + 1];
        else if (!std::strcmp(argv[i], "--names")) names = argv[i + 1];
        else if (!std::strcmp(argv[i], "--out")) out = argv[i + 1];
        else { std::fprintf(stderr, "parlimo-sample-avatar: unknown option %s\n", argv[i]); return 64; }
    }
    if (out.empty() || (names != "oculus" && names != "arkit" && names != "vrm1" && names != "vrm0")) {
        std::fprintf(stderr, "usage: parlimo-sample-avatar [--head HEAD.obj] --names oculus|arkit|vrm1|vrm0 --out FILE\n");
        return 64;
    }
    start_up_core();
    if (ModelLoadInfo info = load_model(head.c_str()); !info.status) {
        std::fprintf(stderr, "parlimo-sample-avatar: %s\n", info.status.message.c_str());
        return 2;
    }
    std::filesystem::path folder = std::filesystem::path(head).remove_filename();
    // A bare file name such as head.obj has no folder part, so the poses are sought under the
    // current folder.
    if (folder.empty()) folder = ".";
    const std::string poses = (folder / "poses/head.0001.obj").string();
    // A partly loaded sequence is refused as well, because the target tables pick fixed slots, up
    // to 48. The offsets are first evaluated further down, after both loads have succeeded.
    if (PoseSequenceInfo info = load_pose_sequence(poses.c_str()); !info.status || info.loaded != kPoseCount) {
        std::fprintf(stderr, "parlimo-sample-avatar: cannot read the fifty poses beside %s\n", head.c_str());
        return 2;
    }
    const Mesh& mesh = g_mesh;

    std::vector<Target> targets;
    if (names == "oculus") {
        // The fifteen visemes come first and the forty ARKit shapes follow, so the ARKit indices
        // here start at 15.
        targets = viseme_targets();
        for (Target& t : arkit_targets()) targets.push_back(std::move(t));
    } else if (names == "arkit") {
        targets = arkit_targets();
        // A library's numbered names: "AK_07_JawOpen".
        for (size_t i = 0; i < targets.size(); ++i) {
            std::string n = targets[i].name;
            // The cast keeps a negative char from reaching toupper, for which that would be
            // undefined. The first target, browInnerUp, comes out as AK_01_BrowInnerUp.
            n[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(n[0])));
            char buf[32];
            std::snprintf(buf, sizeof buf, "AK_%02zu_", i + 1);
            targets[i].name = buf + n;
        }
    } else {
        targets = vrm_targets();
    }

    // The pieces: teeth and eyes hang from the head joint; the rest is the skinned head.
    std::vector<Piece> pieces(3);
    pieces[0].name = "Head";
    pieces[1].name = "Teeth";
    pieces[2].name = "Eyes";
    for (int g = 0; g < mesh.groupCount; ++g) {
        const std::string& n = mesh.groupNames[static_cast<size_t>(g)];
        // A group without faces gets no primitive, though it still gets a material later, so
        // material numbers stay equal to group numbers.
        if (!mesh.groupHasFaces[static_cast<size_t>(g)]) continue;
        (n == "teeth" ? pieces[1] : n == "eyes" ? pieces[2] : pieces[0]).groups.push_back(g);
    }
    // World position in glTF's frame and metres. The node translations and the bind matrices
    // further down repeat this height, so they have to change together.
    const std::array<double, 3> headJoint = {0.0, 0.02, 0.0};
    pieces[1].origin = headJoint;
    // World position (0, 0.05, 0.01), a little above and in front of the head joint.
    pieces[2].origin = {headJoint[0], headJoint[1] + 0.03, headJoint[2] + 0.01};

    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "parlimo-sample-avatar";
    model.asset.copyright = "CC0 1.0, the Parlimo project";
    // Must come before the first view is added, as the builder writes to buffer 0 without creating
    // it.
    model.buffers.resize(1);
    Builder b{model};

    // Nodes: 0 Armature (root), 1 Hips, 2 Neck, 3 HeadJoint, 4 Head mesh (skinned, a
    // root of its own), 5 Teeth, 6 Eyes (children of the head joint).
    auto node = [&](const std::string& name) {
        // Nodes are referred to by index, not by reference, because adding another may move the
        // vector's storage.
        tinygltf::Node n;
        n.name = name;
        model.nodes.push_back(n);
        return static_cast<int>(model.nodes.size() - 1);
    };
    // Declarators run from left to right, so the indices follow the order written here.
    const int armature = node("Armature"), hips = node("Hips"), neck = node("Neck"), headJ = node("HeadJoint");
    const int headNode = node("Head"), teethNode = node("Teeth"), eyesNode = node("Eyes");
    model.nodes[armature].children = {hips};
    model.nodes[hips].translation = {0.0, -0.2, 0.0};
    model.nodes[hips].children = {neck};
    model.nodes[neck].translation = {0.0, 0.12, 0.0};
    model.nodes[neck].children = {headJ};
    // The neck is at -0.2 + 0.12 = -0.08 in the world, so adding 0.08 cancels it and leaves the
    // head joint at its own world height.
    model.nodes[headJ].translation = {headJoint[0], headJoint[1] + 0.08, headJoint[2]};   // world (0, 0.02, 0)
    model.nodes[headJ].children = {teethNode, eyesNode};
    // A node's translation is relative to its parent, hence the subtraction. It comes to zero for
    // the teeth and to (0, 0.03, 0.01) for the eyes, whose vertices had the full world origin
    // taken off.
    model.nodes[teethNode].translation = {pieces[1].origin[0] - headJoint[0], pieces[1].origin[1] - headJoint[1], pieces[1].origin[2] - headJoint[2]};
    model.nodes[eyesNode].translation = {pieces[2].origin[0] - headJoint[0], pieces[2].origin[1] - headJoint[1], pieces[2].origin[2] - headJoint[2]};
    // Must keep the order of the pieces, since the mesh built from piece p is hung on entry p.
    const int pieceNodes[3] = {headNode, teethNode, eyesNode};

    // One material per group, including groups without faces, so that a primitive can use its
    // group number as its material index.
    for (int g = 0; g < mesh.groupCount; ++g) {
        tinygltf::Material mat;
        mat.name = mesh.groupNames[static_cast<size_t>(g)];
        static const std::map<std::string, std::array<double, 4>> kColour = {
            {"skin", {0.80, 0.58, 0.47, 1}}, {"scalp", {0.25, 0.17, 0.12, 1}}, {"brows", {0.22, 0.15, 0.10, 1}},
            {"lips", {0.70, 0.36, 0.36, 1}}, {"mouth", {0.45, 0.15, 0.17, 1}}, {"teeth", {0.95, 0.93, 0.88, 1}},
            {"tongue", {0.75, 0.35, 0.38, 1}}, {"eyes", {0.95, 0.95, 0.95, 1}}};
        const auto c = kColour.find(mat.name);
        // A group whose name is not in the table gets a plain light grey.
        const std::array<double, 4> colour = c == kColour.end() ? std::array<double, 4>{0.7, 0.7, 0.7, 1} : c->second;
        mat.pbrMetallicRoughness.baseColorFactor.assign(colour.begin(), colour.end());
        mat.pbrMetallicRoughness.metallicFactor = 0.0;
        mat.pbrMetallicRoughness.roughnessFactor = 0.6;
        model.materials.push_back(mat);
    }

    // The irises: a 2 x 2 PNG in a buffer view, the eyes' base colour texture.
    {
        static const unsigned char kIris[] = {
            0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
            0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00, 0x11, 0x49,
            0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xb0, 0x89, 0xea, 0xf9, 0x0f, 0xc2, 0x0c, 0x30, 0x06, 0x00, 0x47, 0xc0, 0x08,
            0x85, 0x13, 0xfa, 0xf1, 0xf1, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
        tinygltf::Image image;
        image.name = "iris";
        image.mimeType = "image/png";
        image.bufferView = b.view(kIris, sizeof kIris, 0);
        model.images.push_back(image);
        tinygltf::Sampler sampler;
        // Nearest filtering keeps the few texels sharp-edged when magnified instead of blending
        // them together.
        sampler.magFilter = TINYGLTF_TEXTURE_FILTER_NEAREST;
        model.samplers.push_back(sampler);
        tinygltf::Texture texture;
        texture.source = 0;
        texture.sampler = 0;
        model.textures.push_back(texture);
        // Runs after the materials are made. Index 0 is right because this is the first and only
        // texture in the model.
        for (tinygltf::Material& mat : model.materials)
            if (mat.name == "eyes") mat.pbrMetallicRoughness.baseColorTexture.index = 0;
    }

    for (size_t p = 0; p < pieces.size(); ++p) {
        Piece& piece = pieces[p];
        // One index list per primitive, in the order of the piece's groups; the lists all point
        // into the piece's one set of vertices.
        std::vector<std::vector<uint32_t>> indices(piece.groups.size());
        for (int f = 0; f < mesh.faceCount; ++f) {
            const auto g = std::find(piece.groups.begin(), piece.groups.end(), mesh.faceGroup[f]);
            // Faces of other pieces and those with fewer than three corners are dropped before
            // their corners are looked at, so they add no vertices.
            if (g == piece.groups.end() || face_size(mesh, f) < 3) continue;
            // The face is cut into a fan around its first corner, which suits convex faces.
            // Corners 0, 1, 2, 3 give the triangles (0, 2, 1) and (0, 3, 2), the last two swapped
            // in each because negating z reverses the winding.
            std::vector<uint32_t> corner;
            for (int c = mesh.faceStart[f]; c < mesh.faceEnd[f]; ++c) {
                const int v = mesh.corners[static_cast<size_t>(c)];
                // The number offered is the list's current size, so a new vertex gets the next
                // free one and a known vertex keeps its own. Corners 7, 9, 7 give piece vertices
                // 0, 1, 0.
                auto [it, fresh] = piece.local.try_emplace(v, static_cast<int>(piece.vertices.size()));
                if (fresh) piece.vertices.push_back(v);
                corner.push_back(static_cast<uint32_t>(it->second));
            }
            // Counter-clockwise in the core's frame; glTF's mirror turns the winding.
            for (size_t i = 1; i + 1 < corner.size(); ++i)
                indices[static_cast<size_t>(g - piece.groups.begin())].insert(indices[static_cast<size_t>(g - piece.groups.begin())].end(),
                                                                              {corner[0], corner[i + 1], corner[i]});
        }
        std::vector<float> pos, normals, zero;
        std::vector<uint16_t> uv;
        for (int v : piece.vertices) {
            const auto w = gltf_of(g_mesh.neutral[static_cast<size_t>(v)]);
            // Positions are stored relative to the piece's node, while w stays in world
            // coordinates for the texture projection below.
            for (int c = 0; c < 3; ++c) pos.push_back(static_cast<float>(w[static_cast<size_t>(c)] - piece.origin[static_cast<size_t>(c)]));
            const Vec3 n = g_mesh.normals[static_cast<size_t>(v)];
            // glTF asks for normals of unit length. One of length zero cannot be scaled to that,
            // so it is replaced by straight up rather than divided by zero.
            const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            if (len > 0.0f) normals.insert(normals.end(), {n.x / len, n.y / len, -n.z / len});
            else normals.insert(normals.end(), {0.0f, 1.0f, 0.0f});
            // A front projection as texture coordinates, normalised to 0-65535.
            uv.push_back(static_cast<uint16_t>(std::clamp(0.5 + w[0] / 0.3, 0.0, 1.0) * 65535.0 + 0.5));
            // The sign is turned because v grows downward in glTF. A height of 0 gives 32768; at
            // -0.15 m or lower the sum is 65535.5, which truncates to 65535, so the added half
            // rounds without overflowing.
            uv.push_back(static_cast<uint16_t>(std::clamp(0.5 - w[1] / 0.3, 0.0, 1.0) * 65535.0 + 0.5));
        }
        std::map<std::string, int> attributes;
        attributes["POSITION"] = b.vec3(pos, true);
        attributes["NORMAL"] = b.vec3(normals, false);
        tinygltf::Accessor uvAccessor;
        uvAccessor.bufferView = b.view(uv.data(), uv.size() * 2, TINYGLTF_TARGET_ARRAY_BUFFER);
        uvAccessor.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
        uvAccessor.normalized = true;
        uvAccessor.type = TINYGLTF_TYPE_VEC2;
        uvAccessor.count = piece.vertices.size();
        attributes["TEXCOORD_0"] = b.accessor(uvAccessor);
        // The teeth and eyes need no joints or weights, as they follow the head joint through the
        // node tree.
        if (p == 0) {
            // Skinned to the neck and head joints; weights as normalised bytes.
            std::vector<uint8_t> joints, weights;
            for (int v : piece.vertices) {
                const double y = gltf_of(g_mesh.neutral[static_cast<size_t>(v)])[1];
                // The share of the head joint rises from 0 at y = -0.10 to 255 at y = -0.02, and
                // the neck takes the rest. At y = -0.04 it is 0.75 * 255 = 191.25, rounded to 191,
                // which leaves 64 for the neck. Joint numbers count within the skin's list, where
                // 1 is the neck and 2 the head joint.
                const int toHead = static_cast<int>(std::lround(std::clamp((y + 0.10) / 0.08, 0.0, 1.0) * 255.0));
                // A joint of zero weight is named 0, as the validator asks.
                if (toHead == 0 || toHead == 255) joints.insert(joints.end(), {static_cast<uint8_t>(toHead ? 2 : 1), 0, 0, 0});
                else joints.insert(joints.end(), {1, 2, 0, 0});
                // Subtracting from 255 makes the bytes sum to exactly 255, so the normalised
                // weights sum to one. At either end a single joint has the full weight.
                if (toHead == 0 || toHead == 255) weights.insert(weights.end(), {255, 0, 0, 0});
                else weights.insert(weights.end(), {static_cast<uint8_t>(255 - toHead), static_cast<uint8_t>(toHead), 0, 0});
            }
            tinygltf::Accessor j, w;
            j.bufferView = b.view(joints.data(), joints.size(), TINYGLTF_TARGET_ARRAY_BUFFER);
            j.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
            j.type = TINYGLTF_TYPE_VEC4;
            j.count = piece.vertices.size();
            // Copies type and count, then replaces the view. Weights are marked normalised, joint
            // numbers are not, since they must be read as whole numbers.
            w = j;
            w.bufferView = b.view(weights.data(), weights.size(), TINYGLTF_TARGET_ARRAY_BUFFER);
            w.normalized = true;
            attributes["JOINTS_0"] = b.accessor(j);
            attributes["WEIGHTS_0"] = b.accessor(w);
        }
        std::vector<std::map<std::string, int>> morph;
        tinygltf::Value::Array targetNames;
        // Targets that leave this piece still are written too. Dropping them would shift the
        // indices between meshes and break both the name list and the expression binds.
        for (const Target& t : targets) {
            std::vector<float> d;
            for (int v : piece.vertices) {
                const Vec3 o = t.offset(v);
                // An offset is a difference of two positions, so it takes the scale and the turned
                // z but not the piece's origin.
                d.insert(d.end(), {static_cast<float>(o.x * kMetresPerUnit), static_cast<float>(o.y * kMetresPerUnit),
                                   static_cast<float>(-o.z * kMetresPerUnit)});
            }
            morph.push_back({{"POSITION", b.sparse_offsets(d)}});
            targetNames.emplace_back(t.name);
        }
        tinygltf::Mesh gm;
        gm.name = piece.name;
        for (size_t g = 0; g < piece.groups.size(); ++g) {
            tinygltf::Primitive prim;
            prim.mode = TINYGLTF_MODE_TRIANGLES;
            prim.material = piece.groups[g];
            // Primitives share the same attribute and target accessors; only the indices and the
            // material differ between them.
            prim.attributes = attributes;
            prim.targets = morph;
            tinygltf::Accessor ia;
            ia.bufferView = b.view(indices[g].data(), indices[g].size() * 4, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
            ia.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
            ia.type = TINYGLTF_TYPE_SCALAR;
            ia.count = indices[g].size();
            prim.indices = b.accessor(ia);
            gm.primitives.push_back(prim);
        }
        // glTF has no field of its own for target names; listing them in the mesh's extras is the
        // usual convention. The list runs in step with the targets.
        gm.extras = object({{"targetNames", tinygltf::Value(targetNames)}});
        // One zero per target, so the avatar rests in the neutral pose; the count has to match the
        // number of targets.
        gm.weights.assign(targets.size(), 0.0);
        model.meshes.push_back(gm);
        // Pieces are added in order, so mesh p is piece p. The VRM 0.x binds below rely on these
        // mesh numbers.
        model.nodes[static_cast<size_t>(pieceNodes[p])].mesh = static_cast<int>(p);
    }

    // The skin: joints Hips, Neck, HeadJoint at rest are their bind pose.
    {
        // World heights of the three joints, summed from the node translations: -0.2, then -0.2 +
        // 0.12 = -0.08, then -0.08 + 0.10 = 0.02. They must follow any change to those nodes, or
        // the head is deformed at rest.
        const double worldY[3] = {-0.2, -0.08, 0.02};
        std::vector<float> ibm;
        for (double y : worldY) {
            // glTF matrices are stored by column, so the translation sits in elements 12 to 14.
            // The joints are only shifted, not turned, so the inverse is the shift negated.
            const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, static_cast<float>(-y), 0, 1};
            ibm.insert(ibm.end(), m, m + 16);
        }
        tinygltf::Accessor a;
        a.bufferView = b.view(ibm.data(), ibm.size() * 4, 0);
        a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
        a.type = TINYGLTF_TYPE_MAT4;
        a.count = 3;
        tinygltf::Skin skin;
        skin.name = "HeadRig";
        // Same order as the heights above, and the order that the joint numbers 1 and 2 in the
        // vertex data refer to.
        skin.joints = {hips, neck, headJ};
        skin.skeleton = hips;
        skin.inverseBindMatrices = b.accessor(a);
        model.skins.push_back(skin);
        model.nodes[static_cast<size_t>(headNode)].skin = 0;
    }
    tinygltf::Scene scene;
    scene.name = "Scene";
    scene.nodes = {armature, headNode};   // a skinned mesh's node is a root
    model.scenes.push_back(scene);
    model.defaultScene = 0;

    if (names == "vrm1" || names == "vrm0") {
        // Keyed by the VRM 1.0 preset names, with weights from 0 to 1; the 0.x branch translates
        // both.
        const std::pair<const char*, std::vector<std::pair<const char*, double>>> kExpressions[] = {
            {"aa", {{"Fcl_MTH_A", 1.0}}}, {"ih", {{"Fcl_MTH_I", 1.0}}}, {"ou", {{"Fcl_MTH_U", 1.0}}},
            {"ee", {{"Fcl_MTH_E", 1.0}}}, {"oh", {{"Fcl_MTH_O", 1.0}}},
            {"blink", {{"Fcl_EYE_Close_L", 1.0}, {"Fcl_EYE_Close_R", 1.0}}},
            {"blinkLeft", {{"Fcl_EYE_Close_L", 1.0}}}, {"blinkRight", {{"Fcl_EYE_Close_R", 1.0}}},
            {"happy", {{"Fcl_ALL_Joy", 1.0}}}, {"angry", {{"Fcl_ALL_Angry", 1.0}}}, {"sad", {{"Fcl_ALL_Sorrow", 1.0}}},
            {"surprised", {{"Fcl_ALL_Surprised", 1.0}, {"Fcl_BRW_Surprised", 0.5}}}};
        // Every expression binds its targets on each of the three meshes.
        if (names == "vrm1") {
            tinygltf::Value::Object preset;
            for (const auto& [name, binds] : kExpressions) {
                tinygltf::Value::Array list;
                // VRM 1.0 binds by node number. The blink expression has two targets on three
                // nodes, so it gets six binds.
                for (const auto& [target, weight] : binds)
                    for (int n : pieceNodes)
                        list.push_back(object({{"node", tinygltf::Value(n)}, {"index", tinygltf::Value(target_index(targets, target))},
                                               {"weight", tinygltf::Value(weight)}}));
                preset[name] = object({{"morphTargetBinds", tinygltf::Value(list)}, {"isBinary", tinygltf::Value(false)}});
            }
            // glTF requires an extension that appears in the file to be listed here by name.
            model.extensionsUsed.push_back("VRMC_vrm");
            model.extensions["VRMC_vrm"] = object({
                {"specVersion", tinygltf::Value(std::string("1.0"))},
                {"meta", object({{"name", tinygltf::Value(std::string("Parlimo sample head"))},
                                 {"version", tinygltf::Value(std::string("1"))},
                                 {"authors", tinygltf::Value(tinygltf::Value::Array{tinygltf::Value(std::string("the Parlimo project"))})},
                                 {"licenseUrl", tinygltf::Value(std::string("https://creativecommons.org/publicdomain/zero/1.0/"))}})},
                {"humanoid", object({{"humanBones", object({{"hips", object({{"node", tinygltf::Value(hips)}})},
                                                            {"neck", object({{"node", tinygltf::Value(neck)}})},
                                                            {"head", object({{"node", tinygltf::Value(headJ)}})}})}})},
                {"expressions", object({{"preset", tinygltf::Value(preset)}})}});
        } else {
            // Needs an entry for each expression in the table above, as the lookup with at()
            // throws on a missing one. VRM 0.x has no preset for surprise, so that group is marked
            // unknown and told apart by its own name.
            static const std::map<std::string, std::string> kPreset = {{"aa", "a"}, {"ih", "i"}, {"ou", "u"}, {"ee", "e"},
                {"oh", "o"}, {"blink", "blink"}, {"blinkLeft", "blink_l"}, {"blinkRight", "blink_r"}, {"happy", "joy"},
                {"angry", "angry"}, {"sad", "sorrow"}, {"surprised", "unknown"}};
            tinygltf::Value::Array groups;
            for (const auto& [name, binds] : kExpressions) {
                tinygltf::Value::Array list;
                // VRM 0.x binds by mesh number instead of node and counts weights to 100, so the
                // 0.5 of the surprised brows becomes 50.
                for (const auto& [target, weight] : binds)
                    for (int meshIndex = 0; meshIndex < 3; ++meshIndex)
                        list.push_back(object({{"mesh", tinygltf::Value(meshIndex)}, {"index", tinygltf::Value(target_index(targets, target))},
                                               {"weight", tinygltf::Value(weight * 100.0)}}));
                groups.push_back(object({{"name", tinygltf::Value(std::string(name))},
                                         {"presetName", tinygltf::Value(kPreset.at(name))},
                                         {"binds", tinygltf::Value(list)}, {"isBinary", tinygltf::Value(false)}}));
            }
            model.extensionsUsed.push_back("VRM");
            // Unlike 1.0, where bones are members keyed by name, VRM 0.x lists them as an array
            // whose entries carry the bone's name.
            model.extensions["VRM"] = object({
                {"exporterVersion", tinygltf::Value(std::string("parlimo-sample-avatar"))},
                {"specVersion", tinygltf::Value(std::string("0.0"))},
                {"meta", object({{"title", tinygltf::Value(std::string("Parlimo sample head"))},
                                 {"author", tinygltf::Value(std::string("the Parlimo project"))},
                                 {"licenseName", tinygltf::Value(std::string("CC0"))}})},
                {"humanoid", object({{"humanBones", tinygltf::Value(tinygltf::Value::Array{
                                                        object({{"bone", tinygltf::Value(std::string("hips"))}, {"node", tinygltf::Value(hips)}}),
                                                        object({{"bone", tinygltf::Value(std::string("neck"))}, {"node", tinygltf::Value(neck)}}),
                                                        object({{"bone", tinygltf::Value(std::string("head"))}, {"node", tinygltf::Value(headJ)}})})}})},
                {"blendShapeMaster", object({{"blendShapeGroups", tinygltf::Value(groups)}})}});
        }
    }

    // The ending decides the container, and case matters: .glb and .vrm give the binary form,
    // anything else indented JSON. A name that is nothing but the ending does not count as binary.
    const bool binary = out.size() > 4 && (out.compare(out.size() - 4, 4, ".glb") == 0 || out.compare(out.size() - 4, 4, ".vrm") == 0);
    // The whole file is built in memory first, so a failure in the glTF writer leaves the output
    // path untouched.
    std::ostringstream stream;
    tinygltf::TinyGLTF writer;
    if (!writer.WriteGltfSceneToStream(&model, stream, !binary, binary)) {
        std::fprintf(stderr, "parlimo-sample-avatar: the glTF writer failed\n");
        return 1;
    }
    if (FileStatus s = write_file_atomically(out, {stream.str()}); !s) {
        std::fprintf(stderr, "parlimo-sample-avatar: %s\n", s.message.c_str());
        return 1;
    }
    std::fprintf(stderr, "wrote %s: %zu targets on 3 meshes\n", out.c_str(), targets.size());
    return 0;
}

// The glTF export, read back with tinygltf's loader and checked by the Khronos validator:
// the frame and winding of the mesh, its primitives and targets, the animation's times,
// the face it shows at every frame against the model sequence, and the batch tool's
// errors. Every file exported here goes through the validator.
#include "tests/core/core_fixture.h"

#include <tiny_gltf.h>

#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "anim/model_sequence.h"
#include "tests/run_command.h"
#include "anim/scene_file.h"
#include "tools/gltf_export.h"
#include "mesh/base_name.h"

#ifndef PARLIMO_CLI
#error "PARLIMO_CLI must name the batch tool"
#endif
#ifndef PARLIMO_GLTF_VALIDATE
#error "PARLIMO_GLTF_VALIDATE must name the validator's command"
#endif

namespace {

using CliRun = CommandRun;

CliRun run(const std::string& command) { return run_command(command); }

CliRun run_cli(const std::string& args) { return run(std::string(PARLIMO_CLI) + " " + args); }

// The Khronos validator passes the file with no error and no warning.
void expect_valid(const std::string& path) {
    const CliRun r = run(std::string(PARLIMO_GLTF_VALIDATE) + " '" + path + "'");
    EXPECT_EQ(r.status, 0) << "the glTF validator on " << path << ":\n" << r.output;
    EXPECT_NE(r.output.find(" 0 errors, 0 warnings"), std::string::npos) << r.output;
}

using P3 = std::array<double, 3>;

// A closed box of unit volume with two five-cornered sides, in the core's frame (y up),
// its corners counter-clockwise seen from outside, moved to (10, 20, 30); a vertex no
// face uses; a two-corner face. Written as the editor writes OBJ: x, z, y.
const P3 kBox[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1},
                   {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0.5, 1, 1}, {5, 5, 5}};
constexpr int kBoxVertices = 10;
constexpr int kUnusedVertex = 9;
const char* kBoxFaces =
    "usemtl skin\nf 1 4 3 2\nf 5 6 7 9 8\nf 1 2 6 5\nf 1 2\nf 4 8 9 7 3\n"
    "usemtl lips\nf 1 5 8 4\nf 2 3 7 6\n";

P3 core_position(int v, double dx = 0, double dy = 0, double dz = 0) {
    return {kBox[v][0] + 10 + dx, kBox[v][1] + 20 + dy, kBox[v][2] + 30 + dz};
}

std::string obj_text(const std::vector<P3>& core, bool materials = true) {
    std::string text;
    char line[128];
    for (const P3& p : core) {
        std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", p[0], p[2], p[1]);
        text += line;
    }
    std::string faces = kBoxFaces;
    if (!materials)
        for (size_t at; (at = faces.find("usemtl")) != std::string::npos;) faces.erase(at, faces.find('\n', at) - at + 1);
    return text + faces;
}

// Pose k moves every vertex by its own amount, so that each pose changes the normals too.
std::vector<P3> pose_shape(int k) {
    std::vector<P3> shape;
    for (int v = 0; v < kBoxVertices; ++v) {
        const double d = 0.01 * k * (v + 1);
        shape.push_back(core_position(v, d, -0.5 * d, 0.25 * d * (v % 3)));
    }
    return shape;
}

// Pads of the brow group (links 1-4) moving over the range, keys on both tracks.
const char* kScene =
    "chan 0 3 0.5 0.5 1 2 3 4\nchan 0 5 -0.8 0.2 1 2 3 4\nchan 0 7 0.1 -0.9 1 2 3 4\nchan 0 9 0.9 0.9 1 2 3 4\n"
    "p 2 33\np 6 40\np 9 35\np2 4 50\nrange 3 12\nspeed pal\n";
// The spline between keys swings below 0 before and after each key of track 1, so each
// of its poses gets a negated target as well; track 2's single key and the pads stay
// at or above 0.
const std::vector<std::string> kSceneTargets = {"0001", "0002", "0003", "0004", "AH", "AH negative",
                                                "OO/W", "OO/W negative", "SS", "SS negative", "Spare"};
constexpr int kStart = 3, kEnd = 12;
constexpr double kRate = 25;

// [SECTION] reading the file back

tinygltf::Model load(const std::string& path) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string err, warn;
    const bool binary = gltf_path_is_binary(path);
    const bool ok = binary ? loader.LoadBinaryFromFile(&model, &err, &warn, path)
                           : loader.LoadASCIIFromFile(&model, &err, &warn, path);
    EXPECT_TRUE(ok) << path << ": " << err;
    EXPECT_EQ(warn, "") << path;
    return model;
}

template <class T>
std::vector<T> elements(const tinygltf::Model& m, int accessor) {
    const tinygltf::Accessor& a = m.accessors.at(accessor);
    const tinygltf::BufferView& view = m.bufferViews.at(a.bufferView);
    const size_t per = a.type == TINYGLTF_TYPE_VEC3 ? 3 : 1;
    const unsigned char* data = m.buffers.at(view.buffer).data.data() + view.byteOffset + a.byteOffset;
    std::vector<T> out(a.count * per);
    std::memcpy(out.data(), data, out.size() * sizeof(T));
    return out;
}

std::vector<P3> points(const tinygltf::Model& m, int accessor) {
    const std::vector<float> f = elements<float>(m, accessor);
    std::vector<P3> out;
    for (size_t i = 0; i + 2 < f.size(); i += 3) out.push_back({f[i], f[i + 1], f[i + 2]});
    return out;
}

// The vertices of an OBJ file that a face of three or more corners uses, in the glTF
// frame: (x, z, -y) of the "v" line.
std::vector<P3> obj_points_gltf(const std::string& text) {
    std::vector<P3> v;
    std::vector<bool> used;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        if (tag == "v") {
            double x, y, z;
            words >> x >> y >> z;
            v.push_back({x, z, -y});
        } else if (tag == "f") {
            std::vector<int> corners;
            for (int c; words >> c;) corners.push_back(c - 1);
            if (corners.size() < 3) continue;
            used.resize(v.size());
            for (int c : corners) used[c] = true;
        }
    }
    std::vector<P3> out;
    for (size_t i = 0; i < v.size(); ++i)
        if (i < used.size() && used[i]) out.push_back(v[i]);
    return out;
}

double distance(const P3& a, const P3& b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// Largest distance from a point of either set to the nearest point of the other.
double point_set_distance(const std::vector<P3>& a, const std::vector<P3>& b) {
    auto one_way = [](const std::vector<P3>& from, const std::vector<P3>& to) {
        double worst = 0;
        for (const P3& p : from) {
            double best = INFINITY;
            for (const P3& q : to) best = std::min(best, distance(p, q));
            worst = std::max(worst, best);
        }
        return worst;
    };
    return std::max(one_way(a, b), one_way(b, a));
}

// Everything the file says about one frame: the base mesh plus each target at its
// weight, with the weights taken from the animation at keyframe `key`.
std::vector<P3> shape_at(const tinygltf::Model& m, size_t key) {
    const tinygltf::Primitive& prim = m.meshes[0].primitives[0];
    std::vector<P3> shape = points(m, prim.attributes.at("POSITION"));
    const std::vector<float> weights = elements<float>(m, m.animations[0].samplers[0].output);
    const size_t targets = prim.targets.size();
    for (size_t t = 0; t < targets; ++t) {
        const std::vector<P3> d = points(m, prim.targets[t].at("POSITION"));
        for (size_t v = 0; v < shape.size(); ++v)
            for (int c = 0; c < 3; ++c) shape[v][c] += weights[key * targets + t] * d[v][c];
    }
    return shape;
}

double signed_volume(const tinygltf::Model& m) {
    double volume = 0;
    for (const tinygltf::Primitive& prim : m.meshes[0].primitives) {
        const std::vector<P3> p = points(m, prim.attributes.at("POSITION"));
        const std::vector<uint32_t> idx = elements<uint32_t>(m, prim.indices);
        for (size_t i = 0; i + 2 < idx.size(); i += 3) {
            const P3 &a = p[idx[i]], &b = p[idx[i + 1]], &c = p[idx[i + 2]];
            volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                       a[2] * (b[0] * c[1] - b[1] * c[0])) / 6.0;
        }
    }
    return volume;
}

std::vector<std::string> target_names(const tinygltf::Model& m) {
    std::vector<std::string> names;
    const tinygltf::Value& extras = m.meshes.at(0).extras;
    if (!extras.Has("targetNames")) return names;
    const tinygltf::Value& list = extras.Get("targetNames");
    for (size_t i = 0; i < list.ArrayLen(); ++i) names.push_back(list.Get(static_cast<int>(i)).Get<std::string>());
    return names;
}

}  // namespace

class Gltf : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        std::vector<P3> neutral;
        for (int v = 0; v < kBoxVertices; ++v) neutral.push_back(core_position(v));
        write_file(dir / "box.obj", obj_text(neutral));
        fs::create_directories(dir / "poses");
        for (int k = 1; k <= kPoseCount; ++k)
            write_file(numbered_file_name((dir / "poses" / "box").string(), k), obj_text(pose_shape(k)));
        write_file(dir / "take.scene", kScene);
    }
    std::string inputs() const {
        return "--model " + path("box.obj") + " --poses " + path("poses/box.0001.obj") + " --scene " + path("take.scene");
    }
    // GET Model, Poses and Scene in process, as the editor does them.
    void load_in_process() {
        testing::internal::CaptureStdout();
        load_model(path("box.obj").c_str());
        build_edge_list();
        load_pose_sequence(path("poses/box.0001.obj").c_str());
        read_scene(path("take.scene").c_str());
        testing::internal::GetCapturedStdout();
        rebuild_key_lists();
    }
};

TEST_F(Gltf, TheFileShowsTheModelSequenceAtEveryFrame) {
    fs::create_directories(dir / "seq");
    CliRun r = run_cli("sequence " + inputs() + " --out " + path("seq/take.obj"));
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* name : {"take.glb", "take.gltf"}) {
        SCOPED_TRACE(name);
        r = run_cli("gltf " + inputs() + " --out " + path(name));
        ASSERT_EQ(r.status, 0) << r.output;
        expect_valid(path(name));
        const tinygltf::Model m = load(path(name));
        ASSERT_EQ(m.meshes.size(), 1u);
        const tinygltf::Mesh& mesh = m.meshes[0];

        // One primitive per material group with faces, sharing the vertices; the group
        // "default" that every file written by the editor carries has none.
        ASSERT_EQ(mesh.primitives.size(), 2u);
        EXPECT_EQ(m.materials.at(mesh.primitives[0].material).name, "skin");
        EXPECT_EQ(m.materials.at(mesh.primitives[1].material).name, "lips");
        EXPECT_EQ(elements<uint32_t>(m, mesh.primitives[0].indices).size(), 3u * (2 + 3 + 2 + 3));
        EXPECT_EQ(elements<uint32_t>(m, mesh.primitives[1].indices).size(), 3u * (2 + 2));

        // glTF's frame: the OBJ line "v 11 31 21" (core 11, 21, 31) is at (11, 21, -31);
        // the vertex no face uses is left out.
        const std::vector<P3> base = points(m, mesh.primitives[0].attributes.at("POSITION"));
        EXPECT_EQ(base.size(), static_cast<size_t>(kBoxVertices - 1));
        double nearest = INFINITY;
        for (const P3& p : base) nearest = std::min(nearest, distance(p, {11, 21, -31}));
        EXPECT_LT(nearest, 1e-6);
        for (const P3& p : base) EXPECT_GT(distance(p, {15, 25, -35}), 1.0) << "the unused vertex is in the file";

        // Counter-clockwise seen from outside: the box's volume counts positive, and each
        // vertex's normal points away from the box's middle.
        EXPECT_NEAR(signed_volume(m), 1.0, 1e-4);
        const std::vector<P3> normals = points(m, mesh.primitives[0].attributes.at("NORMAL"));
        for (size_t v = 0; v < base.size(); ++v) {
            const P3 out{base[v][0] - 10.5, base[v][1] - 20.5, base[v][2] + 30.5};
            EXPECT_GT(out[0] * normals[v][0] + out[1] * normals[v][1] + out[2] * normals[v][2], 0.0) << v;
        }

        // The poses the scene uses, in slot order, named as the pose table names them.
        EXPECT_EQ(target_names(m), kSceneTargets);
        EXPECT_EQ(mesh.primitives[0].targets.size(), kSceneTargets.size());
        EXPECT_EQ(mesh.primitives[1].targets, mesh.primitives[0].targets);

        // One weights channel, linear, a key per frame of the range at (f - start) / rate.
        ASSERT_EQ(m.animations.size(), 1u);
        const tinygltf::Animation& anim = m.animations[0];
        ASSERT_EQ(anim.channels.size(), 1u);
        EXPECT_EQ(anim.channels[0].target_path, "weights");
        EXPECT_EQ(anim.samplers[0].interpolation, "LINEAR");
        const std::vector<float> times = elements<float>(m, anim.samplers[0].input);
        ASSERT_EQ(times.size(), static_cast<size_t>(kEnd - kStart + 1));
        EXPECT_EQ(times[0], 0.0f);
        EXPECT_FLOAT_EQ(times[1], 0.04f);
        EXPECT_FLOAT_EQ(times.back(), 0.36f);

        // Every weight within 0..1, which is what Blender shows unclamped.
        const std::vector<float> weights = elements<float>(m, anim.samplers[0].output);
        ASSERT_EQ(weights.size(), times.size() * kSceneTargets.size());
        for (float w : weights) EXPECT_TRUE(w >= 0.0f && w <= 1.0f) << w;

        for (int f = kStart; f <= kEnd; ++f) {
            const std::string obj = read_file(numbered_file_name(path("seq/take"), f));
            const double apart = point_set_distance(shape_at(m, static_cast<size_t>(f - kStart)), obj_points_gltf(obj));
            EXPECT_LT(apart, 1e-5) << "frame " << f;
        }
    }
}

TEST_F(Gltf, RestShapeAndWorkingShapeAsTargets) {
    load_in_process();
    // The rest shape apart from the neutral (as after Replace Neutral): its weight, which
    // the empty stretches of the tracks give, then moves the face.
    clear_phoneme_tracks();
    g_scene.tracks[0][6] = 40;
    for (int v = 0; v < kBoxVertices; ++v) g_poses.slot(kRestSlot)[v].y += 0.1f * static_cast<float>(v);
    rebuild_key_lists();
    GltfExportInfo info = save_gltf_scene(path("rest.glb").c_str());
    ASSERT_TRUE(info.status) << info.status.message;
    expect_valid(path("rest.glb"));
    EXPECT_EQ(target_names(load(path("rest.glb"))),
              (std::vector<std::string>{"0001", "0002", "0003", "0004", "SS", "rest"}));
    EXPECT_FALSE(info.workingShapeLeftOut);

    // A link to slot 0 (from a hand-edited file) blends the working shape, which changes
    // with every frame: no target can hold it.
    g_scene.groups[0].links = {0, 2, 3, 4};
    info = save_gltf_scene(path("working.glb").c_str());
    ASSERT_TRUE(info.status) << info.status.message;
    expect_valid(path("working.glb"));
    EXPECT_TRUE(info.workingShapeLeftOut);
    EXPECT_EQ(info.targetSlots, (std::vector<int>{2, 3, 4, 40, kRestSlot}));
}

// A square facing up (core y), its pose turned to face the viewer (core -z): in glTF's
// frame the normal goes from (0, 1, 0) to (0, 0, 1). The pad at (1, 0) gives pose 1
// the weight 1.3 x 0.5 = 0.65, at (1, 1) the weight 1.3, which the file holds as a
// target of 1.3 x the difference at weight 1.
TEST_F(Gltf, SquareTurnedToTheViewerHasExactTargetDeltas) {
    write_file(dir / "square.obj", "v 0 0 0\nv 1 0 0\nv 1 -1 0\nv 0 -1 0\nusemtl skin\nf 1 2 3 4\n");
    const Vec3 facing[] = {{0, 0, 0}, {1, 0, 0}, {1, -1, 0}, {0, -1, 0}};
    struct Case {
        const char* pad;
        float weight, scale;
    } cases[] = {{"1 0", 0.65f, 1.0f}, {"1 1", 1.0f, 1.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pad);
        start_up_quiet();
        testing::internal::CaptureStdout();
        load_model(path("square.obj").c_str());
        build_edge_list();
        testing::internal::GetCapturedStdout();
        std::copy(std::begin(facing), std::end(facing), g_poses.slot(1));
        write_file(dir / "square.scene", "chan 0 1 " + std::string(c.pad) + " 1 2 3 4\nchan 0 2 " + c.pad +
                                             " 1 2 3 4\nrange 1 2\n");
        testing::internal::CaptureStdout();
        read_scene(path("square.scene").c_str());
        testing::internal::GetCapturedStdout();
        rebuild_key_lists();
        const GltfExportInfo info = save_gltf_scene(path("square.glb").c_str());
        ASSERT_TRUE(info.status) << info.status.message;
        expect_valid(path("square.glb"));
        const tinygltf::Model m = load(path("square.glb"));
        const tinygltf::Primitive& prim = m.meshes.at(0).primitives.at(0);
        ASSERT_EQ(target_names(m).at(0), "0001");
        const std::vector<P3> normals = points(m, prim.targets.at(0).at("NORMAL"));
        const std::vector<P3> moves = points(m, prim.targets.at(0).at("POSITION"));
        ASSERT_EQ(normals.size(), 4u);
        for (size_t v = 0; v < 4; ++v) {
            EXPECT_EQ(normals[v], (P3{0, -c.scale, c.scale})) << v;
            // glTF (x, y, -z): up (0, 0, z) becomes (0, -z, 0) facing the viewer.
            const double z = v >= 2 ? -1.0 : 0.0;
            EXPECT_EQ(moves[v], (P3{0, c.scale * z, c.scale * z})) << v;
        }
        const std::vector<float> weights = elements<float>(m, m.animations.at(0).samplers.at(0).output);
        ASSERT_EQ(weights.size(), 2u * prim.targets.size());
        EXPECT_EQ(weights[0], c.weight);
        EXPECT_EQ(weights[prim.targets.size()], c.weight);
    }
}

TEST_F(Gltf, TheExportLeavesTheEditorsStateAsItWas) {
    load_in_process();
    g_scene.currentFrame = 7;
    evaluate_frame(7);
    const std::vector<Vec3> working(g_poses.working(), g_poses.working() + kBoxVertices);
    const int blendFrame = g_scene.blendFrame;
    const auto segments = g_scene.segments;
    const auto blends = g_scene.groupBlends;
    ASSERT_TRUE(save_gltf_scene(path("state.glb").c_str()).status);
    expect_valid(path("state.glb"));
    EXPECT_EQ(g_scene.currentFrame, 7);
    EXPECT_EQ(g_scene.blendFrame, blendFrame);
    EXPECT_EQ(g_scene.segments[0].segment, segments[0].segment);
    EXPECT_EQ(g_scene.segments[0].t, segments[0].t);
    EXPECT_EQ(g_scene.groupBlends[0].weights, blends[0].weights);
    for (int v = 0; v < kBoxVertices; ++v) EXPECT_TRUE(same(working_at(v), working[v])) << v;
}

TEST_F(Gltf, ShortRangesAndModelsWithoutMaterials) {
    // Files hold only ranges that end above their start; the range in the editor is set
    // directly here: a single frame, and a start after the end (no frame at all).
    struct Case {
        const char* name;
        std::string scene;
        bool materials;
        int start, end;         // the range set after loading; 0, 0: the file's
        size_t keys;            // keyframes of the animation, 0: none
        const char* material;   // of the first primitive
    } cases[] = {
        {"one-frame.glb", kScene, true, 5, 5, 1, "skin"},
        {"no-frame.glb", kScene, true, 9, 4, 0, "skin"},
        {"nothing-moves.gltf", "range 1 4\n", true, 0, 0, 0, "skin"},
        {"no-materials.glb", kScene, false, 0, 0, kEnd - kStart + 1, "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_up_quiet();
        write_file(dir / "take.scene", c.scene);
        std::vector<P3> neutral;
        for (int v = 0; v < kBoxVertices; ++v) neutral.push_back(core_position(v));
        write_file(dir / "box.obj", obj_text(neutral, c.materials));
        load_in_process();
        if (c.start || c.end) {
            g_scene.rangeStart = c.start;
            g_scene.rangeEnd = c.end;
        }
        const GltfExportInfo info = save_gltf_scene(path(c.name).c_str());
        ASSERT_TRUE(info.status) << info.status.message;
        expect_valid(path(c.name));
        const tinygltf::Model m = load(path(c.name));
        EXPECT_EQ(m.materials.at(m.meshes.at(0).primitives.at(0).material).name, c.material);
        EXPECT_NEAR(signed_volume(m), 1.0, 1e-4);
        if (c.keys == 0) {
            EXPECT_TRUE(m.animations.empty());
            continue;
        }
        ASSERT_EQ(m.animations.size(), 1u);
        EXPECT_EQ(elements<float>(m, m.animations[0].samplers[0].input).size(), c.keys);
    }
}

TEST_F(Gltf, BatchToolUsageBadInputsAndFailedWrites) {
    CliRun r = run_cli("gltf --help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("usage: parlimo-cli gltf --model NEUTRAL.obj --poses ANY_POSE_FILE.obj --scene TAKE.scene "
                            "--out FILE.glb|FILE.gltf"), std::string::npos) << r.output;
    EXPECT_NE(run_cli("--help").output.find("parlimo-cli gltf --model"), std::string::npos);
    EXPECT_EQ(run_cli("gltf " + inputs()).status, 64);                                   // no --out
    EXPECT_EQ(run_cli("gltf " + inputs() + " --out " + path("take.obj")).status, 64);     // neither .glb nor .gltf
    EXPECT_FALSE(fs::exists(dir / "take.obj"));

    write_file(dir / "faceless.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n");
    write_file(dir / "wild.scene", std::string(kScene) + "chan 0 8 1e39 0 1 2 3 4\n");
    // A weight of 1.3 x 1.3e19 x 1.3e19: twice it, the most a normal moves, is past a float.
    write_file(dir / "huge.scene", std::string(kScene) + "chan 0 8 2.6e19 2.6e19 1 2 3 4\n");
    struct Case {
        std::string args, named;
    } bad[] = {
        {"--model " + path("absent.obj") + " --poses " + path("poses/box.0001.obj") + " --scene " + path("take.scene"),
         "absent.obj"},
        {"--model " + path("box.obj") + " --poses " + path("poses/none.0001.obj") + " --scene " + path("take.scene"),
         "none.0001.obj"},
        {"--model " + path("box.obj") + " --poses " + path("poses/box.0001.obj") + " --scene " + path("absent.scene"),
         "absent.scene"},
        {"--model " + path("faceless.obj") + " --poses " + path("poses/box.0001.obj") + " --scene " + path("take.scene"),
         "no faces"},
        {"--model " + path("box.obj") + " --poses " + path("poses/box.0001.obj") + " --scene " + path("wild.scene"),
         "wild.scene line 11: the pad position \"1e39\" is no finite number"},   // refused at reading
        {"--model " + path("box.obj") + " --poses " + path("poses/box.0001.obj") + " --scene " + path("huge.scene"),
         "are too large to be stored"},
    };
    for (const Case& c : bad) {
        r = run_cli("gltf " + c.args + " --out " + path("bad.glb"));
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.named), std::string::npos) << r.output;
    }
    EXPECT_FALSE(fs::exists(dir / "bad.glb"));

    // A folder that does not exist, and a name taken by a folder: exit 1 naming the file,
    // nothing half-written left behind, the folder as it was.
    r = run_cli("gltf " + inputs() + " --out " + path("no/such/folder/take.glb"));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("no/such/folder/take.glb"), std::string::npos) << r.output;
    fs::create_directories(dir / "taken.glb" / "inside");
    r = run_cli("gltf " + inputs() + " --out " + path("taken.glb"));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("taken.glb"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::is_directory(dir / "taken.glb" / "inside"));
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();

    // A good file stays good when the next export of the same name fails, before writing
    // or half-way (a full disk: a file-size limit, which binds root too, with the signal
    // it raises ignored so that the write fails instead).
    ASSERT_EQ(run_cli("gltf " + inputs() + " --out " + path("kept.glb")).status, 0);
    const std::string kept = read_file(dir / "kept.glb");
    ASSERT_GT(kept.size(), 2048u);
    r = run_cli("gltf --model " + path("faceless.obj") + " --poses " + path("poses/box.0001.obj") + " --scene " +
                path("take.scene") + " --out " + path("kept.glb"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(read_file(dir / "kept.glb"), kept);
    r = run("trap '' XFSZ; ulimit -f 1; " + std::string(PARLIMO_CLI) + " gltf " + inputs() + " --out " + path("kept.glb"));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("kept.glb"), std::string::npos) << r.output;
    EXPECT_EQ(read_file(dir / "kept.glb"), kept);
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
    expect_valid(path("kept.glb"));
}

// Avatars: the sample head made by parlimo-sample-avatar as glTF avatars of four kinds
// (Oculus visemes with ARKit shapes, ARKit under numbered names, VRM 1.0, VRM 0.x),
// read as the model and poses and compared with the sample's own OBJ files; refusals;
// the take written back and read by tinygltf (everything of the input kept), the
// Khronos validator and Blender 3.4; sculpted poses as added targets; lipsync's cues.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "anim/scene.h"
#include "anim/scene_file.h"
#include "avatar/avatar.h"
#include "avatar/target_map.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"
#include "tests/run_command.h"

namespace {

// Ends in a slash so that file names can be appended directly. PARLIMO_SOURCE_DIR is a macro that
// the build has to define as a string literal, as it must for the paths of the tools run below.
const std::string kSample = std::string(PARLIMO_SOURCE_DIR) + "/data/sample/";

// Opened in binary mode so that the bytes arrive unchanged. A file that cannot be opened gives an
// empty string and no error, so callers check first that the command writing it succeeded.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces a file that exists already. The stream is closed when the function returns, so a loader
// or command started next sees the complete text.
void write_all(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The test avatars, made once by the sample generator into a folder of their own.
class Avatars : public ::testing::Test {
public:
    // Set once for the suite and read by path(). The tests share this folder for their own output
    // too, so a new test needs file names that no other test writes.
    static std::string dir;
    // Runs once before the first test of the suite. A failed ASSERT leaves the function at once,
    // so the kinds after it are not generated.
    static void SetUpTestSuite() {
        // mkdtemp replaces the six X in place, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/parlimo-avatar-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        for (const char* kind : {"oculus", "arkit", "vrm1", "vrm0"}) {
            const std::string cmd = std::string(PARLIMO_SAMPLE_AVATAR) + " --head " + kSample + "head.obj --names " + kind +
                                    " --out " + path(kind) + " 2>/dev/null";
            // std::system gives 0 when the shell and the generator both end well. The generator's
            // stderr is discarded, so the command line is printed to let a failure be repeated by
            // hand.
            ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        }
    }
    // Removes the folder with whatever the tests wrote into it. To look at an output after a
    // failure, this line has to be disabled.
    static void TearDownTestSuite() { std::system(("rm -rf " + dir).c_str()); }
    // The first three letters decide the extension: "vrm1" becomes dir/vrm1.vrm and "oculus"
    // becomes dir/oculus.glb. Needs dir to be set, so it cannot be used before SetUpTestSuite has
    // made the folder.
    static std::string path(const std::string& kind) {
        return dir + "/" + kind + (kind.compare(0, 3, "vrm") == 0 ? ".vrm" : ".glb");
    }
    // Model, poses and scene are globals that outlive a test, so the core is started anew before
    // each one. Tests that load several avatars call it again inside their loops.
    void SetUp() override { start_up_core(); }
};
std::string Avatars::dir;

// The sample OBJ head and its fifty poses, in metres like the avatars.
struct SampleHead {
    // Both fields use the vertex order of the OBJ file: neutral[v] and poses[slot][v] are the same
    // vertex, which is what lets differences be taken index by index.
    std::vector<Vec3> neutral;
    // Entry 0 exists but stays empty, so that slot numbers index the vector without an offset.
    std::vector<std::vector<Vec3>> poses;   // index = slot (1-50)
};

// Loads the head on the first call and keeps copies, since the loaders fill the global model and
// poses. That first call therefore replaces whatever was loaded: call it before load_avatar, as
// the test below does.
const SampleHead& sample_head() {
    static SampleHead head = [] {
        SampleHead h;
        start_up_core();
        // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
        // lambda that returns a SampleHead. A failure here is reported in whichever test calls
        // first.
        EXPECT_TRUE(load_model((kSample + "head.obj").c_str()).status.ok);
        // Naming the first file is enough for the loader to go through the numbered sequence; the
        // count shows that no pose of it is missing.
        EXPECT_EQ(load_pose_sequence((kSample + "poses/head.0001.obj").c_str()).loaded, kPoseCount);
        // The OBJ files are in centimetres and glTF in metres, so a coordinate of 12 becomes 0.12.
        // The points are copied before they are scaled, which leaves the global arrays untouched.
        auto metres = [](const Vec3* p, int n) {
            std::vector<Vec3> out(p, p + n);
            for (Vec3& v : out) v = {v.x * 0.01f, v.y * 0.01f, v.z * 0.01f};
            return out;
        };
        h.neutral = metres(g_mesh.neutral.data(), g_mesh.vertexCount);
        h.poses.resize(kPoseCount + 1);
        for (int k = 1; k <= kPoseCount; ++k) h.poses[static_cast<size_t>(k)] = metres(g_poses.slot(k), g_mesh.vertexCount);
        // Starts the core again so that the OBJ head does not stay behind as the current model of
        // the calling test.
        start_up_core();
        return h;
    }();
    return head;
}

// For each avatar vertex the sample vertex at the same rest position (-1 where two sample
// vertices share a position, so that the match would be a guess).
std::vector<int> match_vertices(const std::vector<Vec3>& sample, const Vec3* avatar, int n) {
    std::map<std::tuple<long, long, long>, int> at;
    // Rounds to the nearest grid step, so 0.0299999 and 0.03 both give 3000. Truncating would put
    // them in 2999 and 3000. Two close values on either side of a rounding limit still differ,
    // which is why the callers accept a share of unmatched vertices.
    auto key = [](const Vec3& p) {
        return std::make_tuple(std::lround(p.x * 1e5), std::lround(p.y * 1e5), std::lround(p.z * 1e5));
    };
    for (size_t v = 0; v < sample.size(); ++v) {
        // try_emplace leaves an existing entry alone and reports it through fresh. The second
        // vertex at a place turns the entry into -1, and a third one leaves it so.
        auto [it, fresh] = at.try_emplace(key(sample[v]), static_cast<int>(v));
        if (!fresh) it->second = -1;
    }
    std::vector<int> match(static_cast<size_t>(n), -1);
    for (int v = 0; v < n; ++v)
        if (const auto it = at.find(key(avatar[v])); it != at.end()) match[static_cast<size_t>(v)] = it->second;
    return match;
}

// Coordinates are subtracted as floats and squared as doubles. Equal positions give exactly 0.0,
// on which the check for neutral poses below relies.
double distance(const Vec3& a, const Vec3& b) {
    return std::sqrt(double(a.x - b.x) * (a.x - b.x) + double(a.y - b.y) * (a.y - b.y) + double(a.z - b.z) * (a.z - b.z));
}

TEST(TargetKey, NamesAvatarLibrariesGiveOneShapeMatch) {
    // Covers letter case, numbered prefixes such as "AA_VI_10_" and "AK_25_", and a side written
    // as "_L", ".R", "Left" or "Right".
    const std::vector<std::pair<std::string, std::string>> same = {
        {"viseme_aa", "Viseme_AA"}, {"viseme_aa", "AA_VI_10_aa"}, {"jawOpen", "AK_25_JawOpen"}, {"jawOpen", "JAWOPEN"},
        {"mouthSmile_L", "mouthSmileLeft"}, {"eyeBlink.R", "eyeBlinkRight"}, {"viseme_sil", "VISEME_SIL"}};
    for (const auto& [a, b] : same) EXPECT_EQ(target_key(a), target_key(b)) << a << " / " << b;
    // The other direction: the key must not fold so much that shapes merge. "viseme_E" and
    // "viseme_I" differ in the last letter alone, and the two eyelids in the side alone.
    const std::vector<std::pair<std::string, std::string>> differ = {
        {"viseme_E", "viseme_I"}, {"eyeBlinkLeft", "eyeBlinkRight"}, {"viseme_O", "viseme_U"}, {"mouthLeft", "mouthRight"}};
    for (const auto& [a, b] : differ) EXPECT_NE(target_key(a), target_key(b)) << a << " / " << b;
}

TEST(TargetMapFile, ParsesPosesWeightsAndRefusesWithTheLine) {
    TargetMap map;
    // Five lines of text give three map lines: the comment is dropped and the silence line goes to
    // its own field. A pose may be given by a name, even one with a space, or by number, so "0014"
    // is slot 14. A number after a target is its weight.
    ASSERT_TRUE(parse_target_map("# comment\nsilence viseme_sil\nBIG AH viseme_aa 1.3\n0014 eyeBlinkLeft eyeBlinkRight\nMM\n",
                                 "x.txt", &map).ok);
    ASSERT_EQ(map.lines.size(), 3u);
    EXPECT_EQ(map.lines[0].slot, 45);
    ASSERT_EQ(map.lines[0].terms.size(), 1u);
    EXPECT_FLOAT_EQ(map.lines[0].terms[0].weight, 1.3f);
    EXPECT_EQ(map.lines[1].slot, 14);
    EXPECT_EQ(map.lines[1].terms.size(), 2u);
    EXPECT_EQ(map.lines[2].slot, 43);
    // A pose named without a target is accepted and kept with no terms, unlike a pose line whose
    // first word after the pose is a weight.
    EXPECT_TRUE(map.lines[2].terms.empty());
    EXPECT_EQ(map.silence, "viseme_sil");
    // Lines count from 1, and a pose mapped twice is reported at its second line. The last case
    // has no line number, because the fault is in the text as a whole.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"XX viseme_aa\n", "x.txt:1: \"XX\" is no pose slot"},
        {"AH viseme_aa\nAH viseme_O\n", "x.txt:2: pose AH is mapped twice"},
        {"AH 0.5 viseme_aa\n", "x.txt:1: weight 0.5 follows no target"},
        {"99 viseme_aa\n", "x.txt:1: \"99\" is no pose slot"},
        {"# nothing\n", "no pose line"}};
    for (const auto& [text, why] : bad) {
        const FileStatus s = parse_target_map(text, "x.txt", &map);
        EXPECT_FALSE(s.ok) << text;
        EXPECT_NE(s.message.find(why), std::string::npos) << s.message;
    }
}

// A map is named after its file without the folder and without a last ".txt" (only
// that, in that case): the name info and the status line show.
TEST(TargetMapFile, IsNamedAfterItsFileName) {
    // No file of these names is opened: the parser receives the text directly and uses the path
    // for the name. The ending is matched in lower case alone and is kept when removing it would
    // leave nothing, so ".txt" stays while "..txt" becomes ".".
    const std::pair<const char*, const char*> cases[] = {
        {"data/target_maps/oculus.txt", "oculus"},
        {"oculus.txt", "oculus"},
        {"maps/arkit", "arkit"},
        {"maps/my.face.txt", "my.face"},
        {"maps/face.txt.bak", "face.txt.bak"},
        {"maps/face.TXT", "face.TXT"},
        {"maps/.txt", ".txt"},
        {"maps/..txt", "."},
        {"a//b/vrm.txt", "vrm"},
        {"K\u00f6pfe/M\u00fcnder.txt", "M\u00fcnder"},
    };
    for (const auto& [path, name] : cases) {
        TargetMap map;
        ASSERT_TRUE(parse_target_map("AH viseme_aa\n", path, &map).ok) << path;
        EXPECT_EQ(map.name, name) << path;
        // The path is kept as it was given, with the folder and the ending that the name loses.
        EXPECT_EQ(map.path, path);
    }
}

TEST_F(Avatars, EachKindGetsItsMapAndFillsItsPoses) {
    // targets counts over the three face meshes together, so an avatar with 55 shapes on each mesh
    // reports 165. filled is the number of pose slots that the map could fill from those shapes.
    struct Case { const char* kind; const char* map; int filled; int targets; };
    // Both VRM versions use one map, and their 12 shapes reach 27 of the 50 slots. A change to a
    // map file or to the generator's shapes has to be followed in these numbers.
    for (const Case& c : {Case{"oculus", "oculus", 50, 3 * 55}, Case{"arkit", "arkit", 50, 3 * 40},
                          Case{"vrm1", "vrm", 27, 3 * 12}, Case{"vrm0", "vrm", 27, 3 * 12}}) {
        start_up_core();
        const AvatarLoadInfo info = load_avatar(path(c.kind).c_str());
        ASSERT_TRUE(info.status.ok) << c.kind << ": " << info.status.message;
        EXPECT_EQ(info.mapName, c.map) << c.kind;
        EXPECT_EQ(info.slotsFilled, c.filled) << c.kind;
        EXPECT_EQ(info.targets, c.targets) << c.kind;
        EXPECT_EQ(info.faceMeshes, 3) << c.kind;
        EXPECT_EQ(g_mesh.vertexCount, 8741) << c.kind;
        // The head's six materials, the teeth, the eyes.
        std::vector<std::string> groups(g_mesh.groupNames.begin(), g_mesh.groupNames.begin() + g_mesh.groupCount);
        EXPECT_EQ(groups, (std::vector<std::string>{"Head skin", "Head scalp", "Head brows", "Head lips", "Head mouth",
                                                    "Head tongue", "Teeth", "Eyes"})) << c.kind;
        // The Oculus and ARKit maps must find each shape they name. For the VRM kinds nothing is
        // claimed here about missing names.
        if (std::string(c.kind) != "vrm1" && std::string(c.kind) != "vrm0") {
            EXPECT_TRUE(info.missingTargets.empty()) << c.kind;
        }
    }
}

// The face as the file places it at rest (the skinned head at its bind pose, teeth and
// eyes through the node hierarchy) is the sample head; the poses are the sample's poses
// in the combinations the maps and the generator give.
TEST_F(Avatars, RestShapeAndPosesAreTheSampleHeadsThroughTransformsAndExpressions) {
    const SampleHead& head = sample_head();
    // Builds the neutral shape plus the sum of w times (pose minus neutral). With the terms {13,
    // 0.4} and {1, 0.2} a vertex moves by 0.4 of its way in pose 13 and 0.2 of its way in pose 1.
    // A weight of 1.3 goes beyond the pose.
    auto combo = [&](std::vector<std::pair<int, float>> terms) {
        std::vector<Vec3> out = head.neutral;
        for (auto [slot, w] : terms)
            for (size_t v = 0; v < out.size(); ++v) {
                // Offsets are taken from the untouched neutral shape and not from out, so the
                // order of the terms does not change what each one adds.
                const Vec3 p = head.poses[static_cast<size_t>(slot)][v], n = head.neutral[v];
                out[v].x += w * (p.x - n.x), out[v].y += w * (p.y - n.y), out[v].z += w * (p.z - n.z);
            }
        return out;
    };
    struct Check { int slot; std::vector<std::pair<int, float>> expected; };
    struct Case { const char* kind; std::vector<Check> checks; };
    // Each check pairs an avatar slot with the sample poses it should equal. In the Oculus avatar
    // slot 45 is pose 33 at 1.3, and slot 43 shows the shape of pose 47; in VRM 1.0 slot 16 is
    // half of pose 14. These values follow from the map files and the generator and change with
    // them.
    const std::vector<Case> cases = {
        {"oculus", {{33, {{33, 1.0f}}}, {45, {{33, 1.3f}}}, {43, {{47, 1.0f}}}, {14, {{14, 1.0f}}}, {9, {{9, 1.0f}}}}},
        {"arkit", {{9, {{9, 1.0f}}}, {14, {{14, 1.0f}}}, {8, {{8, 1.0f}}}}},
        {"vrm1", {{33, {{33, 1.0f}}}, {37, {{48, 1.0f}}}, {14, {{14, 1.0f}}}, {16, {{14, 0.5f}}}, {13, {{13, 0.4f}, {1, 0.2f}}}}},
        {"vrm0", {{33, {{33, 1.0f}}}, {37, {{48, 1.0f}}}, {14, {{14, 1.0f}}}, {5, {{5, 1.0f}}}}},
    };
    for (const Case& c : cases) {
        start_up_core();
        ASSERT_TRUE(load_avatar(path(c.kind).c_str()).status.ok) << c.kind;
        const int n = g_mesh.vertexCount;
        // Matching by rest position is itself the test of the rest shape: a wrong node transform
        // or skin would move vertices off their places and leave them unmatched.
        const std::vector<int> match = match_vertices(head.neutral, g_mesh.neutral.data(), n);
        const long matched = std::count_if(match.begin(), match.end(), [](int m) { return m >= 0; });
        // With 8741 vertices the limit is 7866, so at least 7867 must be found. Without it, the
        // loop below could pass by skipping nearly everything.
        EXPECT_GT(matched, n * 9 / 10) << c.kind << ": too few vertices found at the sample head's places";
        for (const Check& check : c.checks) {
            const std::vector<Vec3> expected = combo(check.expected);
            // worst is the largest error against the expected shape, and moved is how far that
            // expected shape is from neutral. The second guards the first: a pose that moves
            // nothing would match without proving anything.
            double worst = 0.0, moved = 0.0;
            for (int v = 0; v < n; ++v) {
                const int m = match[static_cast<size_t>(v)];
                if (m < 0) continue;
                worst = std::max(worst, distance(g_poses.slot(check.slot)[v], expected[static_cast<size_t>(m)]));
                moved = std::max(moved, distance(expected[static_cast<size_t>(m)], head.neutral[static_cast<size_t>(m)]));
            }
            // The limits are in metres: the error must stay under two thousandths of a millimetre,
            // and the pose must move some vertex by more than one millimetre.
            EXPECT_LT(worst, 2e-6) << c.kind << " pose " << check.slot;
            EXPECT_GT(moved, 1e-3) << c.kind << " pose " << check.slot << " does not move the face";
        }
    }
}

// A tiny glTF: one triangle, with `targets` morph targets, written by tinygltf.
std::string triangle_gltf(int targets, const std::string& required = "") {
    tinygltf::Model m;
    m.asset.version = "2.0";
    // Three corners of three floats, 36 bytes in all. The refusal test writes an outside file of
    // the same length.
    const float data[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    tinygltf::Buffer b;
    b.data.assign(reinterpret_cast<const unsigned char*>(data), reinterpret_cast<const unsigned char*>(data) + sizeof data);
    m.buffers.push_back(b);
    tinygltf::BufferView v;
    v.buffer = 0;
    v.byteLength = sizeof data;
    m.bufferViews.push_back(v);
    tinygltf::Accessor a;
    a.bufferView = 0;
    a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    a.type = TINYGLTF_TYPE_VEC3;
    a.count = 3;
    // glTF requires the bounds of a POSITION accessor, and they must agree with the data above.
    a.minValues = {0, 0, 0};
    a.maxValues = {1, 1, 0};
    m.accessors.push_back(a);
    tinygltf::Primitive p;
    p.attributes["POSITION"] = 0;
    p.mode = TINYGLTF_MODE_TRIANGLES;
    // The targets reuse the accessor of the base positions. What they would do to the triangle
    // does not matter here, just how many there are.
    for (int t = 0; t < targets; ++t) p.targets.push_back({{"POSITION", 0}});
    tinygltf::Mesh mesh;
    mesh.primitives.push_back(p);
    m.meshes.push_back(mesh);
    tinygltf::Node node;
    node.mesh = 0;
    m.nodes.push_back(node);
    m.scenes.push_back({});
    m.scenes[0].nodes = {0};
    // glTF wants a required extension to be listed among the used ones too, so both lists get the
    // name.
    if (!required.empty()) m.extensionsUsed = m.extensionsRequired = {required};
    std::ostringstream out;
    tinygltf::TinyGLTF w;
    // The two flags turn off pretty printing and the binary container, so the result is the text
    // form.
    w.WriteGltfSceneToStream(&m, out, false, false);
    return out.str();
}

TEST_F(Avatars, RefusalsNameTheFileAndLeaveTheModelAsItWas) {
    // A good avatar is loaded first, so that there is something a refused load could damage.
    ASSERT_TRUE(load_avatar(path("oculus").c_str()).status.ok);
    g_scene.modelName = path("oculus");
    // One vertex of pose AH serves as a witness: if a refused load had written into the poses
    // before failing, its height would probably differ.
    const Vec3 before = g_poses.slot(33)[100];
    struct Case { const char* name; std::string bytes; const char* why; };
    // Each input should fail for one reason. The Draco file has a morph target, so it cannot be
    // refused for lacking one, and "still.gltf" is well formed apart from having none. Empty bytes
    // mean that the file is not written at all.
    const std::vector<Case> cases = {
        {"text.glb", "v 1 2 3\nf 1 2 3\n", "is no glTF file"},
        {"broken.gltf", "{\"asset\": {\"version\": \"2.0\"}, \"meshes\": [", "is no readable glTF file"},
        {"still.gltf", triangle_gltf(0), "has no morph targets: its meshes cannot move"},
        {"draco.gltf", triangle_gltf(1, "KHR_draco_mesh_compression"), "KHR_draco_mesh_compression"},
        {"missing.glb", "", "missing.glb"},
    };
    for (const Case& c : cases) {
        const std::string p = dir + "/" + c.name;
        if (!c.bytes.empty()) write_all(p, c.bytes);
        const AvatarLoadInfo info = load_avatar(p.c_str());
        EXPECT_FALSE(info.status.ok) << c.name;
        // The message has to carry the full path as well as the reason, since it is what the user
        // gets to see.
        EXPECT_NE(info.status.message.find(p), std::string::npos) << info.status.message;
        EXPECT_NE(info.status.message.find(c.why), std::string::npos) << info.status.message;
        EXPECT_EQ(g_mesh.vertexCount, 8741) << c.name;
        EXPECT_TRUE(avatar_is_current()) << c.name;
        EXPECT_EQ(g_poses.slot(33)[100].y, before.y) << c.name;
    }
    // A buffer named outside the avatar's folder is not read (nor copied into a file
    // written back).
    const std::string inner = dir + "/inner";
    ASSERT_EQ(std::system(("mkdir -p " + inner).c_str()), 0);
    std::string escaping = triangle_gltf(1);
    const size_t uri = escaping.find("data:application/octet-stream;base64,");
    ASSERT_NE(uri, std::string::npos);
    // Replaces the data URI up to its closing quote with a relative path, and leaves the rest of
    // the JSON as it was.
    escaping.replace(uri, escaping.find('"', uri) - uri, "../outside.bin");
    // The file exists and has the 36 bytes the buffer declares, so it could be loaded. The refusal
    // can then come from its place alone.
    write_all(dir + "/outside.bin", std::string(36, '\0'));
    write_all(inner + "/escaping.gltf", escaping);
    const AvatarLoadInfo escaped = load_avatar((inner + "/escaping.gltf").c_str());
    EXPECT_FALSE(escaped.status.ok);
    EXPECT_NE(escaped.status.message.find("which is not inside the avatar's folder"), std::string::npos) << escaped.status.message;
    EXPECT_EQ(g_mesh.vertexCount, 8741);
    // The batch tool says the same and exits 2.
    const CommandRun r = run_command(std::string(PARLIMO_CLI) + " info --model " + dir + "/still.gltf");
    // The scripts that call the tool can tell this from a usage error, which exits with 64, and
    // from output that cannot be written, which exits with 1.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("has no morph targets"), std::string::npos) << r.output;
}

TEST_F(Avatars, MapNamingTargetsTheFileLacksNamesThemAndTheNeutralPoses) {
    const std::string map = dir + "/partial.txt";
    // One pose of each sort: AH is found, OH has just an unknown target, and OO/W mixes a known
    // target with an unknown one. A pose counts as filled when one of its targets is found, hence
    // 2 filled and OH alone neutral.
    write_all(map, "AH viseme_aa\nOH noSuchShape\nOO/W viseme_U 0.5 alsoMissing\n");
    const AvatarLoadInfo info = load_avatar(path("oculus").c_str(), map);
    ASSERT_TRUE(info.status.ok) << info.status.message;
    EXPECT_EQ(info.missingTargets, (std::vector<std::string>{"noSuchShape", "alsoMissing"}));
    EXPECT_EQ(info.neutralPoses, (std::vector<std::string>{"OH"}));
    EXPECT_EQ(info.slotsFilled, 2);
    // Slot 36 is OH. The distance must be exactly zero: the slot holds the neutral shape itself
    // and nothing left from an earlier pose.
    for (int v = 0; v < g_mesh.vertexCount; ++v) ASSERT_EQ(distance(g_poses.slot(36)[v], g_mesh.neutral[static_cast<size_t>(v)]), 0.0);
    const CommandRun r = run_command(std::string(PARLIMO_CLI) + " info --model " + path("oculus") + " --target-map " + map);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("missing targets 2: noSuchShape alsoMissing"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("neutral poses 1: OH"), std::string::npos) << r.output;
}

// The extension chooses the reader: ".gltf" is text, and anything else, ".vrm" included, is read
// as the binary container. The length is tested first because the subtraction would wrap round on
// a shorter path. A failed read is reported but still returns the model, so later checks may fail
// as well.
tinygltf::Model read_gltf(const std::string& path) {
    tinygltf::Model m;
    tinygltf::TinyGLTF loader;
    std::string err, warn;
    const bool ok = path.size() > 5 && path.substr(path.size() - 5) == ".gltf" ? loader.LoadASCIIFromFile(&m, &err, &warn, path)
                                                                               : loader.LoadBinaryFromFile(&m, &err, &warn, path);
    EXPECT_TRUE(ok) << path << ": " << err;
    return m;
}

// Errors and warnings of the Khronos validator's report on a file.
std::pair<int, int> validator_findings(const std::string& path) {
    const CommandRun r = run_command(std::string(PARLIMO_GLTF_VALIDATE) + " " + path);
    // Starting at -1 separates a validator that did not run from one that found nothing. The
    // counts are read after the first ": " of the output, so a path containing that pair of
    // characters would break the parsing.
    int errors = -1, warnings = -1;
    const size_t at = r.output.find(": ");
    if (at != std::string::npos) std::sscanf(r.output.c_str() + at + 2, "%d errors, %d warnings", &errors, &warnings);
    EXPECT_GE(errors, 0) << "the validator did not run: " << r.output;
    return {errors, warnings};
}

// A take of the jaw and lids pads whose weights stay inside [0, 1]: frames 1-60.
std::string write_pad_take(const std::string& path) {
    Scene& s = g_scene;
    s.rangeStart = 1;
    s.rangeEnd = 60;
    s.frameRate = 30.0f;
    s.rateMode = RateVideo;
    s.groups[2].enabled = true;
    // The links are the four pose slots that the pad drives: 9 to 12 for the jaw and 13 to 16 for
    // the lids.
    s.groups[2].links = {9, 10, 11, 12};
    s.groups[3].enabled = true;
    s.groups[3].links = {13, 14, 15, 16};
    for (int f = 0; f < kPadFrames; ++f) {
        const double a = f * 0.21;
        // The jaw pad runs on a circle of radius 0.55, one lap in about 30 frames, as 0.21 times
        // 30 is close to two pi. The sum of the sizes of x and y then peaks near 0.78. The lids
        // stay within 0.3 on both axes, so raising these numbers may bring clamping into tests
        // that expect none.
        s.groups[2].padX[static_cast<size_t>(f)] = static_cast<float>(0.55 * std::cos(a));
        s.groups[2].padY[static_cast<size_t>(f)] = static_cast<float>(0.55 * std::sin(a));
        s.groups[3].padX[static_cast<size_t>(f)] = static_cast<float>(0.3 * std::sin(a * 0.5));
        s.groups[3].padY[static_cast<size_t>(f)] = 0.3f;
    }
    EXPECT_TRUE(write_scene(path.c_str()).ok);
    return path;
}

TEST_F(Avatars, WrittenBackEveryPartOfTheInputIsKeptAndTheValidatorFindsNoMore) {
    for (const char* kind : {"oculus", "vrm0", "vrm1"}) {
        start_up_core();
        const std::string scene = write_pad_take(dir + "/pads.scene");
        // Oculus goes out as text and the VRM kinds in the binary container, so both ways of
        // writing are covered.
        const std::string out = dir + "/kept_" + kind + (std::string(kind) == "oculus" ? ".gltf" : ".vrm");
        const CommandRun r = run_command(std::string(PARLIMO_CLI) + " gltf --model " + path(kind) + " --scene " + scene +
                                            " --out " + out);
        ASSERT_EQ(r.status, 0) << r.output;
        // The take stays within range by construction, so a word about clamping would mean that
        // weights were computed wrongly.
        EXPECT_EQ(r.output.find("clamped"), std::string::npos) << r.output;
        const tinygltf::Model in = read_gltf(path(kind)), got = read_gltf(out);
        // tinygltf compares these by value, including the indices they hold. An element that was
        // renumbered or moved fails here even if the file would still look the same.
        EXPECT_TRUE(in.nodes == got.nodes) << kind;
        EXPECT_TRUE(in.meshes == got.meshes) << kind;
        EXPECT_TRUE(in.skins == got.skins) << kind;
        EXPECT_TRUE(in.materials == got.materials) << kind;
        EXPECT_TRUE(in.textures == got.textures) << kind;
        EXPECT_TRUE(in.samplers == got.samplers) << kind;
        EXPECT_TRUE(in.scenes == got.scenes) << kind;
        EXPECT_TRUE(in.extensions == got.extensions) << kind;
        EXPECT_EQ(in.extensionsUsed, got.extensionsUsed) << kind;
        EXPECT_TRUE(in.asset == got.asset) << kind;
        ASSERT_EQ(in.images.size(), got.images.size());
        for (size_t i = 0; i < in.images.size(); ++i) {
            // Compares the encoded image as stored in the buffer and not the decoded pixels, so
            // compressing it anew is caught as well. This needs the image to have a buffer view,
            // as the generated avatars do.
            const auto bytes = [](const tinygltf::Model& m, const tinygltf::Image& im) {
                const tinygltf::BufferView& v = m.bufferViews[static_cast<size_t>(im.bufferView)];
                const auto& d = m.buffers[static_cast<size_t>(v.buffer)].data;
                return std::vector<unsigned char>(d.begin() + static_cast<long>(v.byteOffset),
                                                  d.begin() + static_cast<long>(v.byteOffset + v.byteLength));
            };
            EXPECT_EQ(bytes(in, in.images[i]), bytes(got, got.images[i])) << kind << " image " << i;
        }
        // Every accessor of the input reads the same bytes.
        ASSERT_GE(got.accessors.size(), in.accessors.size());
        for (size_t a = 0; a < in.accessors.size(); ++a) EXPECT_TRUE(in.accessors[a] == got.accessors[a]) << kind << " accessor " << a;
        // New data may be added behind the old but not between it: the old bytes have to be the
        // start of the new buffer, so that the offsets of the input stay valid.
        ASSERT_GE(got.buffers[0].data.size(), in.buffers[0].data.size());
        EXPECT_TRUE(std::equal(in.buffers[0].data.begin(), in.buffers[0].data.end(), got.buffers[0].data.begin())) << kind;
        // The one animation: a weights channel on the three face nodes, 60 keys.
        ASSERT_EQ(got.animations.size(), in.animations.size() + 1);
        const tinygltf::Animation& anim = got.animations.back();
        ASSERT_EQ(anim.channels.size(), 3u);
        for (const tinygltf::AnimationChannel& c : anim.channels) {
            EXPECT_EQ(c.target_path, "weights");
            const tinygltf::AnimationSampler& sm = anim.samplers[static_cast<size_t>(c.sampler)];
            EXPECT_EQ(got.accessors[static_cast<size_t>(sm.input)].count, 60u);
            const size_t targets = got.meshes[static_cast<size_t>(got.nodes[static_cast<size_t>(c.target_node)].mesh)].primitives[0].targets.size();
            // A weights channel stores one number per target for each key: 60 keys with 55 targets
            // make 3300 values, and 12 targets make 720.
            EXPECT_EQ(got.accessors[static_cast<size_t>(sm.output)].count, 60u * targets);
        }
        const auto [inErrors, inWarnings] = validator_findings(path(kind));
        const auto [outErrors, outWarnings] = validator_findings(out);
        EXPECT_EQ(inErrors, 0) << kind;
        EXPECT_EQ(outErrors, 0) << kind;
        // Compared with the input and not with zero, so that a warning the avatar brought along
        // does not count against the writer.
        EXPECT_LE(outWarnings, inWarnings) << kind;
    }
}

// A .gltf whose buffer and image are files beside it: the avatar written is whole by
// itself and shows the same image.
TEST_F(Avatars, GltfWithFilesBesideItIsWrittenWholeWithItsImage) {
    tinygltf::Model m = read_gltf(path("oculus"));
    ASSERT_EQ(m.images.size(), 1u);
    const tinygltf::BufferView view = m.bufferViews[static_cast<size_t>(m.images[0].bufferView)];
    // Takes the encoded PNG out of the binary buffer so that it can stand as a file of its own.
    const std::string png(m.buffers[0].data.begin() + static_cast<long>(view.byteOffset),
                          m.buffers[0].data.begin() + static_cast<long>(view.byteOffset + view.byteLength));
    const std::string folder = dir + "/beside";
    ASSERT_EQ(std::system(("mkdir -p " + folder).c_str()), 0);
    write_all(folder + "/iris.png", png);
    // An image refers either to a buffer view or to a uri. Clearing the first makes the uri count.
    m.images[0].bufferView = -1;
    m.images[0].uri = "iris.png";
    m.buffers[0].uri = "avatar.bin";
    tinygltf::TinyGLTF writer;
    // Replaces tinygltf's own image writer, which would encode the picture again. This one just
    // reports the name of the file written above.
    writer.SetImageWriter([](const std::string*, const std::string*, const tinygltf::Image*, bool, std::string* uri, void*) {
        *uri = "iris.png";   // the file is there already
        return true;
    }, nullptr);
    // Neither images nor buffers are embedded, so the .gltf depends on iris.png and avatar.bin
    // beside it. The last flag selects the text form.
    ASSERT_TRUE(writer.WriteGltfSceneToFile(&m, folder + "/avatar.gltf", false, false, true, false));
    const std::string scene = write_pad_take(dir + "/beside.scene");
    const std::string out = dir + "/beside_take.glb";
    const CommandRun r = run_command(std::string(PARLIMO_CLI) + " gltf --model " + folder + "/avatar.gltf --scene " + scene +
                                     " --out " + out);
    ASSERT_EQ(r.status, 0) << r.output;
    // Read from another folder, so that nothing beside it can be found.
    const std::string alone = dir + "/alone.glb";
    ASSERT_EQ(std::system(("cp " + out + " " + alone).c_str()), 0);
    const tinygltf::Model in = read_gltf(folder + "/avatar.gltf"), got = read_gltf(alone);
    ASSERT_EQ(got.images.size(), 1u);
    EXPECT_EQ(got.images[0].width, in.images[0].width);
    EXPECT_EQ(got.images[0].height, in.images[0].height);
    // Here the decoded pixels are compared, because the image has moved from a file into the
    // container and its storage differs.
    EXPECT_EQ(got.images[0].image, in.images[0].image);
    EXPECT_TRUE(in.nodes == got.nodes);
    EXPECT_TRUE(in.meshes == got.meshes);
    EXPECT_TRUE(in.materials == got.materials);
    const auto [errors, warnings] = validator_findings(alone);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(warnings, 0) << run_command(std::string(PARLIMO_GLTF_VALIDATE) + " " + alone).output;
}

// A node with nothing in it ({}) is kept as one: tinygltf alone would write it as null.
TEST_F(Avatars, AnEmptyNodeIsWrittenBackAsAnEmptyNode) {
    const std::string in = std::string(PARLIMO_SOURCE_DIR) + "/fuzz/corpus/avatar_reader/empty-node.gltf";
    ASSERT_TRUE(load_avatar(in.c_str()).status.ok);
    // The scene is edited directly here and not through a command, so the key lists are rebuilt
    // before saving, as in the sculpting test.
    g_scene.modelName = in;
    g_scene.rangeStart = 1;
    g_scene.rangeEnd = 3;
    rebuild_key_lists();
    for (const char* name : {"/empty.glb", "/empty.gltf"}) {
        const std::string out = dir + name;
        ASSERT_TRUE(save_avatar_scene(out.c_str()).status.ok) << name;
        const tinygltf::Model got = read_gltf(out);
        // The count comes first because the empty node is at index 2: a writer that dropped it
        // would otherwise lead to a read past the end.
        ASSERT_EQ(got.nodes.size(), 3u) << name;
        EXPECT_TRUE(got.nodes[2] == tinygltf::Node{}) << name;
        EXPECT_EQ(validator_findings(out).first, 0) << name;
    }
}

TEST_F(Avatars, SculptedPoseIsWrittenAsATargetOfItsOwnAndReadsBackAsSculpted) {
    ASSERT_TRUE(load_avatar(path("oculus").c_str()).status.ok);
    g_scene.modelName = path("oculus");
    // Sculpt AH: lift every vertex of the lips a little (teeth and eyes stay).
    const int lips = find_group("Head lips");
    ASSERT_GE(lips, 0);
    // Works on a copy that is kept for the comparison at the end, since start_up_core and the
    // second load replace the global poses.
    std::vector<Vec3> sculpted(g_poses.slot(33), g_poses.slot(33) + g_mesh.vertexCount);
    for (int v = 0; v < g_mesh.vertexCount; ++v)
        if (g_mesh.vertexGroup[static_cast<size_t>(v)] == lips) sculpted[static_cast<size_t>(v)].y += 0.002f;
    std::copy(sculpted.begin(), sculpted.end(), g_poses.slot(33));
    Scene& s = g_scene;
    s.rangeStart = 1;
    s.rangeEnd = 30;
    // The value on the track is the number of the pose slot and the second index is the frame,
    // here inside the range of 1 to 30.
    s.tracks[0][5] = 33;   // AH
    s.tracks[0][20] = 45;  // BIG AH: viseme_aa at 1.3 is clamped
    rebuild_key_lists();
    const std::string out = dir + "/sculpted.glb";
    const AvatarWriteInfo info = save_avatar_scene(out.c_str());
    ASSERT_TRUE(info.status.ok) << info.status.message;
    // The sculpted pose alone gets a target. BIG AH is used in the take too, but its shape was not
    // touched, so it still goes through viseme_aa.
    EXPECT_EQ(info.addedTargets, std::vector<std::string>{"AH"});
    EXPECT_GT(info.clamped, 0);

    const tinygltf::Model got = read_gltf(out);
    // AH opens the jaw: the pose changes the head and the teeth, not the eyes.
    for (const tinygltf::Mesh& mesh : got.meshes) {
        const auto& names = mesh.extras.Get("targetNames");
        const bool changed = mesh.name == "Head" || mesh.name == "Teeth";
        // A mesh that the pose moves has the 55 original targets and one more. The teeth were not
        // sculpted yet get the new target too, since it holds the whole pose and not just the
        // change made by sculpting.
        EXPECT_EQ(mesh.primitives[0].targets.size(), changed ? 56u : 55u) << mesh.name;
        // The new name must come last, so that the indices of the original targets do not shift. A
        // mesh without the addition still ends in its own last name.
        EXPECT_EQ(names.Get(static_cast<int>(names.ArrayLen() - 1)).Get<std::string>(), changed ? "AH" : "mouthFunnel") << mesh.name;
        // glTF demands the same number of targets on the primitives of one mesh, so a material
        // that the pose leaves still needs the added target as well.
        for (const tinygltf::Primitive& p : mesh.primitives) EXPECT_EQ(p.targets.size(), mesh.primitives[0].targets.size());
    }
    const auto [errors, warnings] = validator_findings(out);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(warnings, 0);

    // Read back with a map that takes AH from the added target: the sculpted shape.
    const std::string map = dir + "/ah.txt";
    // The first AH is the pose and the second is the name of the added target.
    write_all(map, "AH AH\n");
    start_up_core();
    ASSERT_TRUE(load_avatar(out.c_str(), map).status.ok);
    // Matches the posed shapes and not the rest shapes. A vertex that came back in the wrong place
    // finds no partner, so a wrong shape shows mainly as too few compared vertices, and the small
    // distance limit then tests the rest more finely than the grid does.
    const std::vector<int> match = match_vertices(std::vector<Vec3>(sculpted.begin(), sculpted.end()), g_poses.slot(33), g_mesh.vertexCount);
    double worst = 0.0;
    int compared = 0;
    for (int v = 0; v < g_mesh.vertexCount; ++v)
        if (match[static_cast<size_t>(v)] >= 0) {
            worst = std::max(worst, distance(g_poses.slot(33)[v], sculpted[static_cast<size_t>(match[static_cast<size_t>(v)])]));
            ++compared;
        }
    EXPECT_GT(compared, g_mesh.vertexCount * 9 / 10);
    EXPECT_LT(worst, 1e-6);
}

TEST_F(Avatars, BlenderShowsTheTakeOnTheFaceMeshesAsTheModelSequence) {
    const std::string scene = write_pad_take(dir + "/blender.scene");
    const std::string take = dir + "/blender.glb", seq = dir + "/seq";
    const std::string cli = PARLIMO_CLI;
    ASSERT_EQ(run_command(cli + " gltf --model " + path("oculus") + " --scene " + scene + " --out " + take).status, 0);
    ASSERT_EQ(std::system(("mkdir -p " + seq).c_str()), 0);
    // The OBJ sequence comes from the same model and scene through the other export, one file per
    // frame, and serves as the reference for what Blender shows.
    ASSERT_EQ(run_command(cli + " sequence --model " + path("oculus") + " --scene " + scene + " --out " + seq + "/take.obj").status, 0);
    // The middle frame is not the rest shape: the comparison sees the animation.
    ASSERT_NE(read_all(seq + "/take.0030.obj"), read_all(seq + "/take.0001.obj"));
    // Blender runs without a window and without the user's settings. --python-exit-code makes an
    // exception in the script fail the run, which would otherwise end with status 0; what follows
    // "--" is left for the script.
    const CommandRun r = run_command(std::string(PARLIMO_BLENDER) + " -b --factory-startup --python-exit-code 1 --python " +
                                        PARLIMO_SOURCE_DIR + "/tests/avatar/blender_avatar_check.py -- " + take + " " + seq +
                                        "/take 1 60 30");
    // Blender prints a lot, so a failure shows just the last 3000 characters.
    EXPECT_EQ(r.status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    // The status alone does not prove that the script reached its end, so its closing line is
    // required as well.
    EXPECT_NE(r.output.find("\nOK\n"), std::string::npos) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    EXPECT_NE(r.output.find("meshes Eyes Head Teeth"), std::string::npos);
}

TEST_F(Avatars, LipsyncWritesTheAvatarTheCuesAndTheScene) {
    // Uses the avatar stored in the sample folder, not the generated ones. The fixture supplies
    // the folder for the output.
    const std::string out = dir + "/line1.glb", cues = dir + "/line1.json", scene = dir + "/line1.scene";
    const CommandRun r = run_command(std::string(PARLIMO_CLI) + " lipsync --model " + kSample + "head.glb --audio " + kSample +
                                        "line1.wav --text " + kSample + "line1.txt --out " + out + " --cues " + cues +
                                        " --scene " + scene);
    ASSERT_EQ(r.status, 0) << r.output;
    const auto [errors, warnings] = validator_findings(out);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(warnings, 0);
    const nlohmann::json j = nlohmann::json::parse(read_all(cues));
    // line1.wav: 8.4 s of speech with 0.4 s of silence at each end, 22,050 Hz.
    const double duration = j["metadata"]["duration"].get<double>();
    EXPECT_NEAR(duration, 8.45, 0.05);
    EXPECT_EQ(j["metadata"]["soundFile"].get<std::string>(), kSample + "line1.wav");
    const tinygltf::Model avatar = read_gltf(kSample + "head.glb");
    std::vector<std::string> names;
    // glTF has no field of its own for target names; by convention they are in the extras of the
    // mesh. The cues must use exactly these names for a player to find the shapes.
    for (const auto& n : avatar.meshes[0].extras.Get("targetNames").Get<tinygltf::Value::Array>()) names.push_back(n.Get<std::string>());
    const auto& list = j["mouthCues"];
    ASSERT_GT(list.size(), 20u);
    // Together with the loop below this shows that the cues cover the sound from 0 to its end with
    // neither gap nor overlap.
    EXPECT_EQ(list.front()["start"].get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(list.back()["end"].get<double>(), duration);
    std::map<std::string, int> seen;
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_LT(list[i]["start"].get<double>(), list[i]["end"].get<double>()) << i;
        if (i > 0) {
            EXPECT_EQ(list[i]["start"].get<double>(), list[i - 1]["end"].get<double>()) << i;
            // Neighbouring cues with the same shape have to be joined into one, so a repeated
            // value means that the joining failed.
            EXPECT_NE(list[i]["value"], list[i - 1]["value"]) << i;
        }
        const std::string v = list[i]["value"].get<std::string>();
        EXPECT_NE(std::find(names.begin(), names.end(), v), names.end()) << v << " is no target of the avatar";
        ++seen[v];
    }
    // A spoken line opens and closes the mouth on many shapes; the lips close in the pauses.
    EXPECT_GE(seen.size(), 8u);
    EXPECT_GT(seen["viseme_PP"], 2);
    EXPECT_EQ(list.front()["value"].get<std::string>(), "viseme_PP") << "the line starts with the mouth closed (MM)";
    const auto& frames = j["frames"];
    EXPECT_EQ(frames.size(), 252u);   // the range GET "Audio file" sets: info --audio prints "range 1 252"
    for (const auto& f : frames)
        for (const auto& [name, w] : f["weights"].items()) {
            // BIG AH asks for more than 1, so the range shows that the weights in the cue file are
            // limited too.
            EXPECT_GE(w.get<double>(), 0.0);
            EXPECT_LE(w.get<double>(), 1.0);
        }
    // The scene names the avatar as its model.
    EXPECT_NE(read_all(scene).find("head.glb"), std::string::npos);
}

// three.js in Chromium plays the written avatar and drives its targets from the cues.
TEST_F(Avatars, WebPlayerPlaysTheAnimationAndTheCues) {
    const std::string out = dir + "/web.glb", cues = dir + "/web.json", pictures = dir + "/pictures";
    // The folder is made before the player starts and is passed to it as its third argument.
    ASSERT_EQ(std::system(("mkdir -p " + pictures).c_str()), 0);
    const CommandRun r = run_command(std::string(PARLIMO_CLI) + " lipsync --model " + kSample + "head.glb --audio " + kSample +
                                     "line1.wav --text " + kSample + "line1.txt --out " + out + " --cues " + cues);
    ASSERT_EQ(r.status, 0) << r.output;
    const CommandRun web = run_command(std::string(PARLIMO_NODE) + " " + PARLIMO_SOURCE_DIR + "/tests/avatar/web/play_avatar.mjs " +
                                       out + " " + cues + " " + pictures);
    EXPECT_EQ(web.status, 0) << web.output;
    // As with Blender, the script's closing line is asked for in addition to a status of 0.
    EXPECT_NE(web.output.find("\nOK\n"), std::string::npos) << web.output;
}

// A plain TEST without the fixture, since these commands use files of the sample folder and need
// no generated avatar.
TEST(AvatarCli, UsageAndBadInputExitCodes) {
    const std::string cli = PARLIMO_CLI;
    // Status 64 is for a command that cannot be meant so: an OBJ name for the avatar to write, or
    // in the next line an OBJ file as the avatar. Both are told by the kind of file.
    EXPECT_EQ(run_command(cli + " lipsync --model " + kSample + "head.glb --audio " + kSample + "line1.wav --out /tmp/x.obj").status, 64);
    EXPECT_EQ(run_command(cli + " lipsync --model " + kSample + "head.obj --audio " + kSample + "line1.wav --out /tmp/x.glb").status, 64);
    // The command is well formed here, but the model does not exist: that is bad input and exits
    // with 2. With good input and a folder that does not exist for the output, the next line
    // expects 1.
    EXPECT_EQ(run_command(cli + " lipsync --model /nonexistent/a.glb --audio " + kSample + "line1.wav --out /tmp/x.glb").status, 2);
    EXPECT_EQ(run_command(cli + " gltf --model " + kSample + "head.glb --scene " + kSample + "take1.scene --out /nonexistent/x.glb").status, 1);
    const CommandRun help = run_command(cli + " --help");
    EXPECT_NE(help.output.find("parlimo-cli lipsync --model AVATAR"), std::string::npos);
}

}  // namespace

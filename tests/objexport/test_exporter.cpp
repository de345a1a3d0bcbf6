// meshout in the substitute host: the file for small scenes written out by hand (quads
// over hidden diagonals, corner orders, mirrored nodes, numbering, materials), the quad
// search against the pairwise search, failed and cancelled exports, and the sample
// head's round trip into the editor's core.
#include "tests/minihost/host_fixture.h"

#include <cmath>
#include <csignal>
#include <cstring>
#include <cstdint>
#include <random>
#include <sys/resource.h>

#include <tiny_obj_loader.h>

#include "mesh/mesh.h"
#include "mesh/obj_read.h"
#include "anim/scene.h"
#include "minihost/obj_import.h"
#include "objexport/quad_pairs.h"

namespace {

// One Face to build: corners as zero-based indices into the node's verts, and an edge mask in
// which bit 1 stands for a-b, 2 for b-c and 4 for c-a. Material IDs are zero-based too, so with
// sub-materials {"Eye", "Lid"} an ID of 1 names Lid.
struct TrianglePlan {
    uint32_t a, b, c;
    int visible;  // edge bits
    int material = 0;
};

// A scene is a flat list of these in the order the exporter is expected to write them; add_nodes
// turns the list into a tree.
struct NodePlan {
    std::string name;
    std::vector<Point3> verts;
    std::vector<TrianglePlan> faces{};
    Matrix3 transform{};
    std::vector<std::string> subMaterials{};  // a multi-material with these
    std::string plainMaterial{};              // or a plain one
    int children = 0;                         // the next nodes hang under this one
};

// 3 is 1 + 2, which leaves c-a hidden. Two triangles can become a quad only over that edge, so a
// plan must give its corners in an order that puts the diagonal between c and a.
constexpr int kAll = 7, kNoDiagonal = 3;

const std::vector<Point3> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// An object that is geometry but of the class the exporter passes over.
class PassedOverObject final : public Object {
public:
    Class_ID ClassID() override { return Class_ID(0x1020, 0); }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    int CanConvertToType(Class_ID) override { return 1; }
    Object* ConvertToType(TimeValue, Class_ID) override { return nullptr; }
    int NumPoints() override { return 0; }
    Point3 GetPoint(int) override { return {}; }
    void SetPoint(int, const Point3&) override {}
    ReferenceTarget* Clone(RemapDir&) override { return new PassedOverObject; }
};

// A plan named "passed-over" gets the unconvertible object and nothing else: its verts, faces,
// transform and materials are ignored. For other plans, subMaterials win over plainMaterial when
// both are set, and with neither the node has no material.
std::unique_ptr<HostNode> make_node(const NodePlan& plan) {
    auto node = std::make_unique<HostNode>(plan.name);
    if (plan.name == "passed-over") {
        node->base = std::make_unique<PassedOverObject>();
        return node;
    }
    auto tri = std::make_unique<TriObject>();
    tri->mesh.verts = plan.verts;
    for (const TrianglePlan& t : plan.faces) {
        Face f;
        f.v[0] = t.a;
        f.v[1] = t.b;
        f.v[2] = t.c;
        f.setEdgeVisFlags(t.visible & 1, t.visible & 2, t.visible & 4);
        f.setMatID(t.material);
        tri->mesh.faces.push_back(f);
    }
    node->base = std::move(tri);
    node->transform = plan.transform;
    if (!plan.subMaterials.empty()) {
        node->material = std::make_unique<HostMaterial>(plan.name + " multi");
        for (const std::string& n : plan.subMaterials)
            node->material->subs.push_back(std::make_unique<HostMaterial>(n));
    } else if (!plan.plainMaterial.empty()) {
        node->material = std::make_unique<HostMaterial>(plan.plainMaterial);
    }
    return node;
}

// Walks the list depth first. `next` is shared by the whole recursion, so a plan taken as a child
// is not taken again by the level above. For {first with children 1, second} the root call asks
// for 2 nodes: it takes first, the inner call takes second, and the root loop then ends because
// the list is used up. Callers can therefore pass plans.size() as the root's count although some
// of those plans are nested deeper.
void add_nodes(HostNode& parent, const std::vector<NodePlan>& plans, size_t& next, size_t count) {
    for (size_t k = 0; k < count && next < plans.size(); ++k) {
        const NodePlan& plan = plans[next++];
        auto node = make_node(plan);
        add_nodes(*node, plans, next, static_cast<size_t>(plan.children));
        parent.children.push_back(std::move(node));
    }
}

// The plugin is loaded once and kept for the life of the process; a failed load is tried again at
// the next call. Returns null when the plugin does not load or holds no scene exporter class, and
// only the failed load is recorded as a test failure here. The caller owns the object.
SceneExport* new_exporter() {
    static LoadedPlugin plugin;
    std::string error;
    if (!plugin.handle && !load_plugin(MESHOUT_SO, &plugin, &error)) ADD_FAILURE() << error;
    ClassDesc* desc = plugin.handle ? find_class(plugin, SCENE_EXPORT_CLASS_ID) : nullptr;
    return desc ? static_cast<SceneExport*>(desc->Create(0)) : nullptr;
}

// Gives -1 when there is no exporter to run, which keeps that case apart from the exporter's own
// results as the tests expect them: 1 for done, 0 for failed. Each call uses a fresh exporter, so
// no state in that object carries over from one export to the next.
int export_scene(HostInterface& ip, const std::string& out) {
    SceneExport* e = new_exporter();
    if (!e) return -1;
    ExpInterface ei;
    const int r = e->DoExport(out.c_str(), &ei, &ip, 1);
    delete e;
    return r;
}

// The corners come in kSquare's order: (x0,0), (x1,0), (x1,1), (x0,1). The x values are passed as
// text so that the expected file holds literal digits instead of numbers formatted by the test.
std::string square_v_lines(const char* x0, const char* x1) {
    return std::string("v  ") + x0 + " 0.000000 0.000000\nv  " + x1 + " 0.000000 0.000000\nv  " + x1 +
           " 1.000000 0.000000\nv  " + x0 + " 1.000000 0.000000\n";
}

const std::string kSquareV = square_v_lines("0.000000", "1.000000");

}  // namespace

class Exporter : public HostTest {};

TEST_F(Exporter, WritesSmallScenesAsWorkedOutByHand) {
    const Matrix3 mirrorX = ScaleMatrix({-1, 1, 1});
    // The left factor applies first. (1,0,0) is scaled to (2,0,0) and moved to (3,2,3), as the
    // expected text has it; with the factors swapped it would be moved to (2,2,3) and scaled to
    // (4,4,6).
    const Matrix3 moved = ScaleMatrix({2, 2, 2}) * TransMatrix({1, 2, 3});
    // The two triangles run along the shared edge in opposite directions: corner a of each is
    // corner c of the other (0 and 2, then 2 and 0). The quad 0 1 2 3 is written reversed and
    // counted from one, hence "f  4 3 2 1".
    const std::vector<TrianglePlan> pair = {{0, 1, 2, kNoDiagonal}, {2, 3, 0, kNoDiagonal}};
    // Expected texts are whole files. MATERIAL_COUNT counts a multi-material as one, and each
    // multi-material adds its own NUMSUBMTLS line: felt, Skin/Lips and Eye/Lid give 3 and two
    // lines. In names a double quote becomes a backslash, while spaces, tabs and the bytes outside
    // ASCII become an underscore each, so the two bytes of the accented letter and the tab after
    // it give the three in "caf___tab". An ID past the table writes no usemtl, so its face stays
    // under the name written last.
    struct Case {
        const char* what;
        std::vector<NodePlan> nodes;
        std::string expected;
    } cases[] = {
        {"two triangles over a hidden diagonal are one quad",
         {{"quad", kSquare, pair}},
         "## MATERIAL_COUNT 0\n\ng  quad\n" + kSquareV + "\nf  4 3 2 1\n"},
        {"a diagonal seen in one of them keeps two triangles",
         {{"two", kSquare, {{0, 1, 2, kNoDiagonal}, {2, 3, 0, kAll}}}},
         "## MATERIAL_COUNT 0\n\ng  two\n" + kSquareV + "\nf  3 2 1\nf  1 4 3\n"},
        {"a lone triangle has its corners reversed",
         {{"tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, kAll}}}},
         "## MATERIAL_COUNT 0\n\ng  tri\nv  0.000000 0.000000 0.000000\nv  1.000000 0.000000 0.000000\n"
         "v  0.000000 1.000000 0.000000\n\nf  3 2 1\n"},
        {"a mirrored node keeps the host's corner order",
         {{"mirrored", kSquare, {{0, 1, 2, kNoDiagonal}, {2, 3, 0, kNoDiagonal}, {0, 1, 3, kAll}}, mirrorX}},
         "## MATERIAL_COUNT 0\n\ng  mirrored\n" + square_v_lines("0.000000", "-1.000000") + "\nf  4 1 2 3\nf  1 2 4\n"},
        {"world positions: scaled, then moved",
         {{"moved", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2, kAll}}, moved}},
         "## MATERIAL_COUNT 0\n\ng  moved\nv  3.000000 2.000000 3.000000\nv  1.000000 4.000000 3.000000\n"
         "v  1.000000 2.000000 5.000000\n\nf  3 2 1\n"},
        {"vertex numbers run on across objects, children after their parent",
         {{"first", kSquare, pair, Matrix3(), {}, "", 1}, {"second", kSquare, pair}},
         "## MATERIAL_COUNT 0\n\ng  first\n" + kSquareV + "\nf  4 3 2 1\ng  second\n" + kSquareV + "\nf  8 7 6 5\n"},
        {"plain materials are counted and give no usemtl lines",
         {{"a", kSquare, pair, Matrix3(), {}, "red"}, {"b", kSquare, pair, Matrix3(), {}, "blue"}},
         "## MATERIAL_COUNT 2\n\ng  a\n" + kSquareV + "\nf  4 3 2 1\ng  b\n" + kSquareV + "\nf  8 7 6 5\n"},
        {"one usemtl line per run of faces",
         {{"runs",
           kSquare,
           {{0, 1, 2, kAll, 0}, {0, 2, 3, kAll, 0}, {1, 2, 3, kAll, 1}, {0, 1, 3, kAll, 1}, {0, 1, 2, kAll, 0}},
           Matrix3(),
           {"skin", "lips"}}},
         "## MATERIAL_COUNT 1\n## NUMSUBMTLS 2\n\ng  runs\n" + kSquareV +
             "\nusemtl skin\nf  3 2 1\nf  4 3 1\nusemtl lips\nf  4 3 2\nf  4 2 1\nusemtl skin\nf  3 2 1\n"},
        {"sub-material names cleaned and cut to 31 characters; IDs beyond the table get no line",
         {{"names",
           kSquare,
           {{0, 1, 2, kAll, 0}, {0, 2, 3, kAll, 1}, {1, 2, 3, kAll, 2}, {0, 1, 3, kAll, 7}},
           Matrix3(),
           {"Skin \"A\" 2", std::string(40, 'x'), "caf\xc3\xa9\ttab"}}},
         "## MATERIAL_COUNT 1\n## NUMSUBMTLS 3\n\ng  names\n" + kSquareV + "\nusemtl Skin_\\A\\_2\nf  3 2 1\nusemtl " +
             std::string(31, 'x') + "\nf  4 3 1\nusemtl caf___tab\nf  4 3 2\nf  4 2 1\n"},
        {"each node's faces are named from its own material; a plain material names none",
         {{"hat", kSquare, {{0, 1, 2, kAll, 0}}, Matrix3(), {}, "felt"},
          {"head", kSquare, {{0, 1, 2, kAll, 0}, {0, 2, 3, kAll, 1}}, Matrix3(), {"Skin", "Lips"}},
          {"eyes", kSquare, {{0, 1, 2, kAll, 1}, {0, 2, 3, kAll, 0}}, Matrix3(), {"Eye", "Lid"}},
          {"band", kSquare, {{0, 1, 2, kAll, 0}}}},
         "## MATERIAL_COUNT 3\n## NUMSUBMTLS 2\n## NUMSUBMTLS 2\n\ng  hat\n" + kSquareV + "\nf  3 2 1\ng  head\n" +
             kSquareV + "\nusemtl Skin\nf  7 6 5\nusemtl Lips\nf  8 7 5\ng  eyes\n" + kSquareV +
             "\nusemtl Lid\nf  11 10 9\nusemtl Eye\nf  12 11 9\ng  band\n" + kSquareV + "\nf  15 14 13\n"},
        {"objects of the passed-over class are not written",
         {{"passed-over", {}, {}}, {"kept", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, kAll}}}},
         "## MATERIAL_COUNT 0\n\ng  kept\nv  0.000000 0.000000 0.000000\nv  1.000000 0.000000 0.000000\n"
         "v  0.000000 1.000000 0.000000\n\nf  3 2 1\n"},
    };
    // A new host and a `next` back at zero for each case keep the scenes apart. The checks are
    // EXPECTs, so one wrong case does not hide the ones after it.
    for (const Case& c : cases) {
        HostInterface ip;
        size_t next = 0;
        add_nodes(ip.root, c.nodes, next, c.nodes.size());
        const std::string out = path("out.obj");
        EXPECT_EQ(export_scene(ip, out), 1) << c.what;
        EXPECT_EQ(slurp(out), c.expected) << c.what;
    }
}

// Numbers of every size and rounding case, through a mirroring, scaling transform (so
// that the mirrored corner order and large face numbers are written too): the file is
// byte for byte what the exporter wrote when it formatted with fprintf, kept as a
// fixture (fixtures/meshout_numbers.obj).
TEST_F(Exporter, NumbersAreWrittenByteForByteAsBefore) {
    std::vector<Point3> verts = {{0, -0.0f, 1e-7f},          {-1e-7f, 5e-7f, -5e-7f},  {0.0000015f, 0.0000025f, 0.1f},
                                 {1.0f / 3, -2.0f / 3, 0.5f}, {123456.789f, -98765.4321f, 1e10f},
                                 {3.4e38f, -3.4e38f, 1e-38f},  {1e-45f, 999999.9999f, 0.0000005f},
                                 {2.5f, -2.5f, 0.1234565f}};
    // The standard fixes the output of mt19937 but not that of the library's distributions, so the
    // values are made from raw draws. Adding, dropping or reordering a draw changes the vertices
    // after it, and the text no longer matches the fixture.
    std::mt19937 rng(2027);  // a fixed sequence: the fixture holds its text
    while (verts.size() < 400) {
        float v[3];
        for (float& x : v) {
            do {
                // Random bits taken as a float spread the values over all exponents, very small
                // ones included. Infinities, NaNs and magnitudes above 1e30 are drawn again. Three
                // in four of the rest keep only their fraction, scaled by a power of two from -4
                // to 7, which puts them below 128 in magnitude; a float too large to have a
                // fraction becomes zero.
                const uint32_t bits = static_cast<uint32_t>(rng());
                std::memcpy(&x, &bits, sizeof x);
            } while (!std::isfinite(x) || std::fabs(x) > 1e30f);
            // Most points at the sizes a head has, the rest anywhere.
            if (rng() % 4 != 0) x = std::ldexp(std::fmod(x, 1.0f), static_cast<int>(rng() % 12) - 4);
        }
        verts.push_back({v[0], v[1], v[2]});
    }
    std::vector<TrianglePlan> faces;
    // The 400 vertices give 100 groups of four with no vertex in common, so a triangle can pair
    // only within its group. Groups starting at a multiple of 8 show the diagonal in their second
    // triangle and stay two triangles; the others become quads. Each node thus writes 100
    // triangles and 50 quads.
    for (uint32_t i = 0; i + 3 < verts.size(); i += 4) {
        faces.push_back({i, i + 1, i + 2, kNoDiagonal});
        faces.push_back({i + 2, i + 3, i, i % 8 == 0 ? kAll : kNoDiagonal});
    }
    // Three nodes of 400 vertices number up to 1200. Only the middle one is scaled by a negative
    // x, so the mirrored corner order is written between two nodes that have the ordinary one.
    std::vector<NodePlan> nodes;
    for (int k = 0; k < 3; ++k)  // face numbers past a thousand
        nodes.push_back({"n" + std::to_string(k), verts, faces, k == 1 ? ScaleMatrix({-1.5f, 2, 1}) : Matrix3()});
    HostInterface ip;
    size_t next = 0;
    add_nodes(ip.root, nodes, next, nodes.size());
    ASSERT_EQ(export_scene(ip, path("out.obj")), 1);
    const std::string fixture = slurp(fs::path(HOST_FIXTURES) / "meshout_numbers.obj");
    // Stops at an absent or cut-off fixture, which would otherwise show up as a difference in the
    // exporter's text.
    ASSERT_GT(fixture.size(), 40000u);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both long texts when they differ.
    EXPECT_TRUE(slurp(path("out.obj")) == fixture) << "the text differs from the fixture's";
}

// The pairwise search as the exporter's makers wrote it: every face against every later one.
std::vector<int> pairwise_quad_pairs(const std::vector<Face>& faces, int a, int c) {
    const int n = static_cast<int>(faces.size());
    std::vector<int> mate(faces.size(), -1);
    std::vector<bool> used(faces.size(), false);
    for (int i = 0; i < n; ++i) {
        if (used[i]) continue;
        for (int j = i + 1; j < n && !used[i]; ++j) {
            if (used[j]) continue;
            const Face &fi = faces[i], &fj = faces[j];
            // The faces must run along the diagonal in opposite directions, and both must hide
            // edge 2. For corners 0 1 2 and 2 3 0 with a = 0 and c = 2, 0 matches 0 and 2 matches
            // 2. Swapping a and c only swaps the two comparisons, so both orders give the same
            // partners.
            if (fi.v[a] == fj.v[c] && fj.v[a] == fi.v[c] && !fi.getEdgeVis(2) && !fj.getEdgeVis(2)) {
                mate[i] = j;
                mate[j] = i;
                used[i] = used[j] = true;
            }
        }
        used[i] = true;
    }
    return mate;
}

TEST(QuadSearch, PairsTheSameFacesAsThePairwiseSearch) {
    // A new seed each run covers new meshes over time. The trace prints it with a failure, and
    // putting that number in place of the random one repeats the run.
    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    int pairs = 0;
    for (int round = 0; round < 300; ++round) {
        // Few vertices, so that diagonals repeat and faces compete for the same partner.
        const uint32_t vertices = 3 + static_cast<uint32_t>(rng() % 10);
        // Up to 120 faces share 3 to 12 vertices. Corners may repeat within a face, so a diagonal
        // can also begin and end at the same vertex. The flags are drawn from 0 to 7, the three
        // edge bits, which hides edge 2 in about half the faces.
        std::vector<Face> faces(1 + rng() % 120);
        for (Face& f : faces) {
            for (uint32_t& v : f.v) v = static_cast<uint32_t>(rng() % vertices);
            f.flags = static_cast<uint32_t>(rng() % 8);
        }
        for (const auto& [a, c] : {std::pair{0, 2}, std::pair{2, 0}}) {
            const std::vector<int> want = pairwise_quad_pairs(faces, a, c);
            ASSERT_EQ(find_quad_pairs(faces.data(), static_cast<int>(faces.size()), a, c), want) << "round " << round;
            // Counts a pair once, at its earlier face: the later face's partner has a lower index,
            // and -1 is never above i.
            for (size_t i = 0; i < want.size(); ++i) pairs += want[i] > static_cast<int>(i);
        }
    }
    EXPECT_GT(pairs, 1000);  // the meshes made the search choose, not only reject
}

TEST_F(Exporter, ExportThatCannotCompleteLeavesThePreviousFile) {
    HostInterface ip;
    std::vector<NodePlan> nodes;
    // Each node takes about 140 to 150 bytes of text, so 400 of them come to well over 50 KB, far
    // beyond the 16 KiB limit set below.
    for (int k = 0; k < 400; ++k)
        nodes.push_back({"n" + std::to_string(k), kSquare, {{0, 1, 2, kNoDiagonal}, {2, 3, 0, kNoDiagonal}}});
    size_t next = 0;
    add_nodes(ip.root, nodes, next, nodes.size());

    // A missing folder is a failed export; the exporter must not create it.
    EXPECT_EQ(export_scene(ip, path("no-such-folder/out.obj")), 0);
    EXPECT_FALSE(fs::exists(path("no-such-folder")));

    const std::string out = path("out.obj");
    spill(out, "previous\n");
    // The disk fills up after 16 KiB.
    struct rlimit previous;
    getrlimit(RLIMIT_FSIZE, &previous);
    struct rlimit small = previous;
    // Only the soft limit is lowered, since a process may raise that again up to its hard limit
    // without special rights.
    small.rlim_cur = 16 * 1024;
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with an error instead, and that is what the exporter has to notice.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = export_scene(ip, out);
    // The limit holds for every file this process writes, so it is lifted before any check can
    // report. The signal goes back to its old handling only after that, while no write can run
    // into the small limit.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(slurp(out), "previous\n");
    // The one regular file expected is out.obj itself with its old text. A second would be a
    // leftover of the failed export.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1) << "no partial file stays behind";

    // With room, the same scene is written whole.
    EXPECT_EQ(export_scene(ip, out), 1);
    // Being larger than the limit, the file shows that the limit is what stopped the earlier
    // attempt.
    EXPECT_GT(fs::file_size(out), 16u * 1024);
}

TEST_F(Exporter, CancelStopsAtTheNextNodeAndKeepsWhatWasWritten) {
    HostInterface ip;
    const std::vector<NodePlan> nodes = {{"a", kSquare, {{0, 1, 2, kAll}}}, {"b", kSquare, {{0, 1, 2, kAll}}}};
    size_t next = 0;
    add_nodes(ip.root, nodes, next, nodes.size());
    ip.cancelAfter = 2;  // the loop's check, then node a's own check; node b sees the cancel
    // A cancel counts as done, not as failed: the result is 1 and the file holds node a whole,
    // whereas a failed write gives 0 and leaves the earlier file.
    EXPECT_EQ(export_scene(ip, path("out.obj")), 1);
    EXPECT_EQ(slurp(path("out.obj")), "## MATERIAL_COUNT 0\n\ng  a\n" + kSquareV + "\nf  3 2 1\n");
}

// The sample head through the host and meshout reads back into the editor's core as it
// was, and replayed on the exported head the take lands where the batch tool puts it.
TEST_F(Exporter, SampleHeadRoundTrip) {
    const std::string out = path("exported.obj");
    const CommandRun r =
        run(std::string(MINIHOST) + " export --plugin " + MESHOUT_SO + " --out " + out + " head=" + kHead);
    ASSERT_EQ(r.status, 0) << r.output;

    struct Model {
        std::vector<Vec3> neutral;
        std::vector<std::vector<int>> faces;
        std::vector<std::string> faceGroups;
    };
    // The core loads into the global g_mesh, so everything compared later is copied out before the
    // next load replaces it. Group names are copied instead of group indices, which makes the
    // comparison independent of how each load numbers its groups. The load is checked with
    // EXPECT_TRUE because a gtest ASSERT cannot be used in a function that returns a value.
    auto read_model = [](const std::string& file) {
        start_up_core();
        EXPECT_TRUE(load_model(file.c_str()).status) << file;
        Model m;
        // Only the first vertexCount entries are taken as the model's vertices; the array's own
        // size is not relied on.
        m.neutral.assign(g_mesh.neutral.begin(), g_mesh.neutral.begin() + g_mesh.vertexCount);
        for (int f = 0; f < g_mesh.faceCount; ++f) {
            // A face's corners are the half-open range from faceStart to faceEnd in the shared
            // corner array.
            m.faces.emplace_back(g_mesh.corners.begin() + g_mesh.faceStart[f],
                                 g_mesh.corners.begin() + g_mesh.faceEnd[f]);
            m.faceGroups.push_back(g_mesh.groupNames[static_cast<size_t>(g_mesh.faceGroup[f])]);
        }
        return m;
    };
    const Model original = read_model(kHead), exported = read_model(out);
    ASSERT_EQ(exported.neutral.size(), 8741u);
    // The loop below indexes both models by the original's size, so a difference in length has to
    // stop the test here.
    ASSERT_EQ(exported.neutral.size(), original.neutral.size());
    for (size_t v = 0; v < original.neutral.size(); ++v) {
        // No tolerance: each coordinate must come back as the very same float after passing
        // through the host and the exported text.
        EXPECT_EQ(exported.neutral[v].x, original.neutral[v].x) << v;
        EXPECT_EQ(exported.neutral[v].y, original.neutral[v].y) << v;
        EXPECT_EQ(exported.neutral[v].z, original.neutral[v].z) << v;
    }
    // Compares the corner lists as they stand, so a quad that came back starting from another
    // corner would fail even though its shape is the same.
    EXPECT_EQ(exported.faces, original.faces);
    EXPECT_EQ(exported.faceGroups, original.faceGroups);
    size_t quads = 0;
    for (const auto& f : exported.faces) quads += f.size() == 4;
    EXPECT_EQ(quads, 8410u);

    // A reader no one here wrote sees the same head: its vertices, faces and quads.
    tinyobj::ObjReaderConfig config;
    // tinyobj triangulates by default; left on, it would report every face with three corners and
    // oracleQuads would be 0.
    config.triangulate = false;
    config.mtl_search_path = dir.string();
    tinyobj::ObjReader oracle;
    ASSERT_TRUE(oracle.ParseFromFile(out, config)) << oracle.Error();
    // The array is flat, three floats to a vertex.
    EXPECT_EQ(oracle.GetAttrib().vertices.size(), 3u * 8741);
    // tinyobj divides the faces among shapes, so the totals are summed over all of them.
    size_t oracleFaces = 0, oracleQuads = 0;
    for (const tinyobj::shape_t& shape : oracle.GetShapes())
        for (unsigned char n : shape.mesh.num_face_vertices) {
            ++oracleFaces;
            oracleQuads += n == 4;
        }
    EXPECT_EQ(oracleFaces, original.faces.size());
    EXPECT_EQ(oracleQuads, 8410u);

    SampleTake& take = SampleTake::get();
    // The exported file is both the object to deform and the model for the replay, so a changed
    // vertex order would show in the result. Host frame 14 is held against take.frame(15): the two
    // numberings are one apart.
    const CommandRun replay =
        run(std::string(MINIHOST) + " modify --plugin " + PARLIMOD_SO + " --object " + out + " --scene " + take.scene +
            " --model " + out + " --poses " + kPoses + " --frames 14:14 --out " + path("replay"));
    ASSERT_EQ(replay.status, 0) << replay.output;
    EXPECT_LT(max_difference(v_lines(path("replay.0014.obj")), take.frame(15)), 2e-6);
}

// The host's triangles of an imported polygon: a quad over its diagonal p2-p0, larger
// polygons fanned from p0; only the polygon's own edges are visible.
TEST(HostTriangulation, PolygonsBecomeTrianglesWithTheirInnerEdgesHidden) {
    // In the pentagon the first triangle shows 0-1 and 1-2 (bits 1 + 2 = 3), the middle one only
    // 2-3 (2), the last 3-4 and 4-0 (2 + 4 = 6). The quad's second triangle starts at corner 2 so
    // that the diagonal is edge 2 in both halves, where the quad search looks. Triangles of a fan
    // all start at the same corner, so their ends do not match crosswise and they stay triangles.
    // Two corners make no face.
    struct Case {
        std::vector<uint32_t> polygon;
        std::vector<std::array<uint32_t, 4>> triangles;  // corners and the visible-edge bits
    } cases[] = {
        {{0, 1, 2}, {{0, 1, 2, 7}}},
        {{0, 1, 2, 3}, {{0, 1, 2, 3}, {2, 3, 0, 3}}},
        {{0, 1, 2, 3, 4}, {{0, 1, 2, 3}, {0, 2, 3, 2}, {0, 3, 4, 6}}},
        {{5, 6}, {}},
    };
    for (const Case& c : cases) {
        TriMesh mesh;
        // The last argument is the material ID, which every triangle of the polygon must carry.
        add_polygon(mesh, c.polygon, 3);
        ASSERT_EQ(mesh.faces.size(), c.triangles.size()) << c.polygon.size() << " corners";
        for (size_t k = 0; k < c.triangles.size(); ++k) {
            const Face& f = mesh.faces[k];
            // The mask keeps the three edge bits, so whatever else flags holds does not enter the
            // comparison.
            EXPECT_EQ((std::array<uint32_t, 4>{f.v[0], f.v[1], f.v[2], f.flags & 7u}), c.triangles[k]);
            EXPECT_EQ(f.getMatID(), 3);
        }
    }
}

// The file's faces reach the host with their corners reversed, which meshout's own
// reversal undoes.
TEST_F(Exporter, ImportedFacesComeBackAsTheFileHadThem) {
    spill(path("in.obj"), "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nf 1 2 3 4\nf 2 5 3\nf 1 2 5 3 4\n");
    ImportedObject in = import_obj(path("in.obj"));
    ASSERT_EQ(in.error, "");
    const std::vector<Face>& faces = in.mesh->mesh.faces;
    // Two triangles for the quad, one for the triangle and three for the pentagon.
    ASSERT_EQ(faces.size(), 6u);
    // The quad 1 2 3 4 is, from zero and reversed, 3 2 1 0. It is split into 3 2 1 and 1 0 3, and
    // the exporter joins and reverses them to 1 2 3 4. The pentagon becomes 3 2 4 1 0, fanned from
    // 3; its first triangle 3 2 4 is written as 5 3 4.
    EXPECT_EQ((std::array<uint32_t, 3>{faces[0].v[0], faces[0].v[1], faces[0].v[2]}), (std::array<uint32_t, 3>{3, 2, 1}));
    EXPECT_EQ((std::array<uint32_t, 3>{faces[1].v[0], faces[1].v[1], faces[1].v[2]}), (std::array<uint32_t, 3>{1, 0, 3}));
    const CommandRun r = run(std::string(MINIHOST) + " export --plugin " + MESHOUT_SO + " --out " + path("out.obj") +
                             " in=" + path("in.obj"));
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string out = slurp(path("out.obj"));
    // The pentagon is fanned from its last corner in the file, each triangle in the file's order.
    EXPECT_NE(out.find("\nf  1 2 3 4\nf  2 5 3\nf  5 3 4\nf  2 5 4\nf  1 2 4\n"), std::string::npos) << out;
}

// The host's import reads each number as the C library does (strtof, correctly rounded),
// whatever follows it in its word; a word that is no finite float of range is refused
// with the line named.
TEST_F(Exporter, ImportReadsNumbersAsTheCLibraryDoes) {
    const char* const numbers[] = {"1",  "-2.5", "+3.25", "1e-3", "1.5E+2", ".5", "5.", "0.1", "-0",
                                   "3.4028234e38", "1.17549435e-38", "123456789", "0.30000001192092896",
                                   "1.5abc", "2/3"};
    for (const char* word : numbers) {
        spill(path("n.obj"), std::string("v ") + word + " 0 0\n");
        const ImportedObject in = import_obj(path("n.obj"));
        ASSERT_EQ(in.error, "") << word;
        ASSERT_EQ(in.mesh->mesh.verts.size(), 1u);
        // strtof stops at the first character that does not fit, so "1.5abc" is expected as 1.5
        // and "2/3" as 2.
        const float want = std::strtof(word, nullptr);
        // Comparing the bytes also tells -0 from 0, which == would treat as equal.
        EXPECT_EQ(std::memcmp(&in.mesh->mesh.verts[0].x, &want, sizeof want), 0)
            << word << ": " << in.mesh->mesh.verts[0].x << ", strtof " << want;
    }
    // 1e39 is beyond the largest float, about 3.4e38. "nan" and "inf" are refused although strtof
    // accepts them, and the empty word leaves the line with only two numbers. The valid first line
    // makes the expected line number 2, so the count is tested as well.
    for (const char* word : {"abc", "1e39", "-1e39", "nan", "inf", "--1", "+-1", "", "x1"}) {
        spill(path("n.obj"), std::string("v 0 0 0\nv 1 ") + word + " 0\n");
        EXPECT_EQ(import_obj(path("n.obj")).error, path("n.obj") + ":2: a vertex needs three numbers") << word;
    }
}

// The OBJ readers: line classes, coordinates, corners, groups, reload rules, poses.
#include "tests/core/core_fixture.h"

#include "mesh/base_name.h"

namespace {

const char* kTriangle = "v 1 2 3\nv 4 5 6\nv 7 8 9\nusemtl skin\nf 1 2 3\n";

std::vector<int> corners_of(int f) {
    return {g_mesh.corners.begin() + g_mesh.faceStart[f], g_mesh.corners.begin() + g_mesh.faceEnd[f]};
}

}  // namespace

using ObjRead = CoreTest;

TEST_F(ObjRead, VertexLinesSwapYAndZAndSkipNormalsAndTextureCoordinates) {
    load_text("v 1 2 3\nvn 0 0 1\nvt 0.5 0.5\nvp 7 8 9\nv 4\n# v 5 5 5\n");
    ASSERT_EQ(g_mesh.vertexCount, 3);  // v, vp and the short v line
    EXPECT_TRUE(same(working_at(0), {1, 3, 2}));
    EXPECT_TRUE(same(working_at(1), {7, 9, 8}));
    EXPECT_TRUE(same(working_at(2), {4, 0, 0}));  // missing numbers stay as they were (zero)
    EXPECT_TRUE(same(g_mesh.neutral[0], {1, 3, 2}));
}

TEST_F(ObjRead, FaceCornersInEveryForm) {
    struct Case {
        const char* face;
        std::vector<int> corners;
    } cases[] = {
        {"f 1 2 3", {0, 1, 2}},
        {"f 1/4/7 2/5/8 3/6/9", {0, 1, 2}},
        {"f 1//7 2//8 3//9", {0, 1, 2}},
        {"f 3/1 2/1 1/1", {2, 1, 0}},
        {"f -1 -2 -3", {3, 2, 1}},     // counted back from the vertices read so far (4)
        {"f 1 2 5", {0, 1, 4}},        // a forward number: vertex 5 comes later in the file
        {"f 1 0 2 6 -9 3", {0, 1, 2}}, // 0, beyond the last vertex and before the first: dropped
        {"f\t1 2 3", {1, 2}},          // tabs do not separate: the keyword swallows a corner
    };
    for (const Case& c : cases) {
        start_up_quiet();
        load_text(std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nusemtl a\n") + c.face + "\nv 1 1 1\n");
        ASSERT_EQ(g_mesh.vertexCount, 5) << c.face;
        ASSERT_EQ(g_mesh.faceCount, 1) << c.face;
        EXPECT_EQ(corners_of(0), c.corners) << c.face;
    }
}

TEST_F(ObjRead, FacesWithoutCornersAreDroppedWithANote) {
    static std::vector<std::string> notes;
    notes.clear();
    g_core_hooks.print_line = [](const char* t) { notes.emplace_back(t); };
    testing::internal::CaptureStdout();
    ModelLoadInfo info = load_text("v 0 0 0\nv 1 0 0\nv 0 1 0\nf\nf 7 8 9\nf 1 2 3\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the core prints nothing itself
    EXPECT_EQ(notes, (std::vector<std::string>{"0 vert face!", "0 vert face!"}));
    EXPECT_EQ(info.emptyFaces, 2);
    EXPECT_EQ(info.droppedCorners, 3);
    ASSERT_EQ(g_mesh.faceCount, 1);
    EXPECT_EQ(corners_of(0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(g_mesh.cornerCount, 3);
}

TEST_F(ObjRead, MaterialsAreGroupsAndRepeatedNamesShareOne) {
    load_text("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
              "f 1 2 3\n"            // before any material: group 0, the first named later
              "usemtl a\nf 1 2 3\n"
              "usemtl b/x\nf 2 3 4\n" // a name ends at "/"
              "usemtl a\nf 1 3 4\n"
              "usemtl\nf 1 2 4\n");  // no name: ignored, a stays current
    ASSERT_EQ(g_mesh.groupCount, 2);
    EXPECT_EQ(g_mesh.groupNames[0], "a");
    EXPECT_EQ(g_mesh.groupNames[1], "b");
    EXPECT_EQ(find_group("b"), 1);
    EXPECT_EQ(find_group("B"), -1);
    EXPECT_EQ(std::vector<int>(g_mesh.faceGroup.begin(), g_mesh.faceGroup.begin() + 5), (std::vector<int>{0, 0, 1, 0, 0}));
    // A vertex belongs to the group of the last face that uses it.
    EXPECT_EQ(std::vector<int>(g_mesh.vertexGroup.begin(), g_mesh.vertexGroup.begin() + 4), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(g_mesh.groupHasFaces[0], 1);
    EXPECT_EQ(g_mesh.groupHasFaces[1], 1);
}

TEST_F(ObjRead, FacesBeforeTheFirstMaterialGiveGroupZeroFaces) {
    // Group 0 is named only after its faces; the faces still count for it.
    load_text("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nusemtl a\nusemtl b\nf 2 3 4\n");
    ASSERT_EQ(g_mesh.groupCount, 2);
    EXPECT_EQ(g_mesh.groupHasFaces[0], 1);
    EXPECT_EQ(g_mesh.groupHasFaces[1], 1);
}

TEST_F(ObjRead, MoreMaterialsThanTheTableHoldsStayInTheCurrentGroup) {
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int g = 0; g < kMaxGroups + 5; ++g) text += "usemtl m" + std::to_string(g) + "\nf 1 2 3\n";
    load_text(text);
    EXPECT_EQ(g_mesh.groupCount, kMaxGroups);
    EXPECT_EQ(g_mesh.faceGroup[g_mesh.faceCount - 1], kMaxGroups - 1);
}

TEST_F(ObjRead, StatusTextsOfALoad) {
    static std::vector<std::string> texts;
    texts.clear();
    g_core_hooks.show_status = [](const char* t) { texts.emplace_back(t); };
    load_text(kTriangle, "head.obj");
    EXPECT_EQ(texts, (std::vector<std::string>{"Loading head.obj.", "Loading head.obj.", "Loading skin. --> new group :",
                                               "totalverts = 3 totalfaces = 1 totalfverts = 3"}));
}

TEST_F(ObjRead, SameVertexCountKeepsNeutralAndPosesAnotherCountResetsThem) {
    load_text(kTriangle);
    g_poses.slot(7)[0] = {9, 9, 9};
    int changed = 0;
    static int* counter = &changed;
    g_core_hooks.poses_changed = [] { ++*counter; };

    load_text("v 10 20 30\nv 4 5 6\nv 7 8 9\nusemtl lips\nf 3 2 1\n");
    EXPECT_EQ(changed, 0);
    EXPECT_TRUE(same(g_poses.slot(7)[0], {9, 9, 9}));
    EXPECT_TRUE(same(g_mesh.neutral[0], {1, 3, 2}));
    EXPECT_TRUE(same(working_at(0), {10, 30, 20}));  // only the working shape is new
    EXPECT_EQ(g_mesh.groupNames[0], "lips");
    EXPECT_EQ(corners_of(0), (std::vector<int>{2, 1, 0}));

    load_text("v 1 1 1\nv 2 2 2\nv 3 3 3\nv 4 4 4\nf 1 2 3 4\n");
    EXPECT_EQ(changed, 1);
    for (int k = 0; k < kPoseSlots; ++k) ASSERT_TRUE(same(g_poses.slot(k)[3], {4, 4, 4})) << k;
}

TEST_F(ObjRead, AMissingFileLeavesTheModelAsItWasAndSaysWhy) {
    load_text(kTriangle);
    g_poses.slot(7)[1] = {9, 9, 9};
    ModelLoadInfo info = load_model(path("absent.obj").c_str());
    EXPECT_FALSE(info.status.ok);
    EXPECT_NE(info.status.message.find("absent.obj"), std::string::npos);
    EXPECT_EQ(g_mesh.vertexCount, 3);
    EXPECT_EQ(g_mesh.faceCount, 1);
    EXPECT_EQ(g_mesh.groupCount, 1);
    EXPECT_TRUE(same(g_poses.slot(7)[1], {9, 9, 9}));
}

TEST_F(ObjRead, ALoadedModelHasNormalsAndIsFitted) {
    static int fits = 0;
    fits = 0;
    g_core_hooks.fit_view = [] { ++fits; };
    // In the file the triangle lies in y = 0; inside, y and z are exchanged.
    load_text("v 0 0 0\nv 1 0 0\nv 0 0 1\nusemtl a\nf 1 2 3\n");
    EXPECT_EQ(fits, 1);
    for (int v = 0; v < 3; ++v) EXPECT_TRUE(same(g_mesh.normals[v], {0, 0, 1})) << v;
}

TEST_F(ObjRead, PoseShapeReadsVertexLinesOnly) {
    load_text(kTriangle);
    PoseLoadInfo info = load_pose_shape_text("g x\nv 5 6 7\nf 1 2 3\nv 8 9 10\n", 29);
    EXPECT_EQ(info.vertexLines, 2);
    EXPECT_TRUE(same(working_at(0), {5, 7, 6}));
    EXPECT_TRUE(same(working_at(1), {8, 10, 9}));
    EXPECT_TRUE(same(working_at(2), {7, 9, 8}));  // fewer lines: the rest stays
    info = load_pose_shape_text("v 1 1 1\nv 1 1 1\nv 1 1 1\nv 2 2 2\n", 32);
    EXPECT_EQ(info.vertexLines, 4);  // lines beyond the model are counted, not stored
}

TEST_F(ObjRead, PoseSequenceRepeatsTheLastPoseForMissingFiles) {
    load_text(kTriangle);
    fs::create_directories(dir / "my.poses");
    for (int k = 1; k <= 10; ++k)
        write_file(numbered_file_name((dir / "my.poses" / "head").string(), k),
                   "v " + std::to_string(k) + " 0 0\nv 0 0 0\nv 0 0 0\n");
    // Any file of the sequence names it; the dot in the folder name does not cut the path.
    PoseSequenceInfo info = load_pose_sequence((dir / "my.poses" / "head.0004.obj").string().c_str());
    EXPECT_EQ(info.loaded, 10);
    EXPECT_EQ(info.missing, 40);
    EXPECT_EQ(info.mismatched, 0);
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(g_poses.slot(k)[0].x, static_cast<float>(k)) << k;
    for (int k = 11; k <= 50; ++k) EXPECT_EQ(g_poses.slot(k)[0].x, 10.0f) << k;
    EXPECT_TRUE(same(working_at(0), g_mesh.neutral[0]));  // the neutral is shown afterwards
    EXPECT_TRUE(same(g_poses.slot(kRestSlot)[0], g_mesh.neutral[0]));
}

TEST(BaseName, CutsTheFileNameAndKeepsTheFolder) {
    struct Case {
        const char* path;
        const char* separators;
        const char* base;
    } cases[] = {
        {"c:/anim/face.obj", kNumberedSeparators, "c:/anim/face"},
        {"c:/my.files/face.obj", kNumberedSeparators, "c:/my.files/face"},
        {"./poses/head.0001.obj", ".", "./poses/head"},
        {"/tmp/a b/my head.obj", kSingleModelSeparators, "/tmp/a b/my"},
        {"/tmp/a b/my head.obj", kNumberedSeparators, "/tmp/a b/my head"},
        {".hidden.obj", ".", "hidden"},
        {"dir/..x.obj", ".", "dir/x"},
        {"noext", ".", "noext"},
        {"dir/", ".", "dir/"},
        // No folder, several dots, a dot-file alone, a doubled '/', the root, nothing.
        {"face.obj", kNumberedSeparators, "face"},
        {"take.v2.final.obj", kNumberedSeparators, "take"},
        {"dir/.obj", kNumberedSeparators, "dir/obj"},
        {".obj", kSingleModelSeparators, "obj"},
        {"a//b.c.obj", kNumberedSeparators, "a//b"},
        {"/face.obj", kNumberedSeparators, "/face"},
        {"/", kNumberedSeparators, "/"},
        {"", kNumberedSeparators, ""},
        {"dir/sub/", kSingleModelSeparators, "dir/sub/"},
        // UTF-8 names are bytes like any other; a blank ends a single model's name only.
        {"K\u00f6pfe/Gesicht \u00fc.0001.obj", kNumberedSeparators, "K\u00f6pfe/Gesicht \u00fc"},
        {"K\u00f6pfe/Gesicht \u00fc.0001.obj", kSingleModelSeparators, "K\u00f6pfe/Gesicht"},
        {"d\u00e9j\u00e0.vu/t\u00eate.obj", kNumberedSeparators, "d\u00e9j\u00e0.vu/t\u00eate"},
        {"dir/\tface.obj", kNumberedSeparators, "dir/face"},
    };
    for (const Case& c : cases) EXPECT_EQ(base_name(c.path, c.separators), c.base) << c.path;
    EXPECT_EQ(numbered_file_name("a/b", 7), "a/b.0007.obj");
    EXPECT_EQ(numbered_file_name("a/b", 0), "a/b.0000.obj");
}

namespace {

// A picture whose bytes happen to hold a vertex and a face line, as a PNG may.
std::string picture_bytes() {
    const char bytes[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\nv 1 2 3\nv 4 5 6\nv 7 8 9\nf 1 2 3\n\xff\xd8";
    return std::string(bytes, sizeof bytes - 1);
}

// Everything of the model a user can have changed since it was loaded.
struct Kept {
    int vertexCount, faceCount, groupCount;
    std::vector<int32_t> corners;
    std::string group0;
    Vec3 working, pose7, neutral;
    int32_t state0;

    static Kept now() {
        return {g_mesh.vertexCount, g_mesh.faceCount, g_mesh.groupCount, {g_mesh.corners.begin(), g_mesh.corners.begin() + g_mesh.cornerCount},
                g_mesh.groupNames[0], g_poses.working()[1], g_poses.slot(7)[1], g_mesh.neutral[1], g_mesh.groupState[0]};
    }
    bool operator==(const Kept& o) const {
        return vertexCount == o.vertexCount && faceCount == o.faceCount && groupCount == o.groupCount && corners == o.corners &&
               group0 == o.group0 && same(working, o.working) && same(pose7, o.pose7) && same(neutral, o.neutral) &&
               state0 == o.state0;
    }
};

}  // namespace

// A file that is no model (a binary file, or text without a vertex line) is refused with
// the reason, and the model, its poses, its groups and the view stay as they were.
TEST_F(ObjRead, AFileThatIsNoModelIsRefusedAndNothingChanges) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"a picture", picture_bytes(), "is no OBJ model: it holds NUL bytes"},
        {"a model with a NUL byte", std::string("v 1 2 3\nv 4 5 6\n\0v 7 8 9\nf 1 2 3\n", 33), "holds NUL bytes"},
        {"comments only", "# nothing here\n", "is no OBJ model: it has no vertex lines"},
        {"faces only", "usemtl lips\nf 1 2 3\n", "has no vertex lines"},
        {"empty", "", "has no vertex lines"},
    };
    static int hooks = 0;
    for (const Case& c : cases) {
        start_up_quiet();
        load_text(kTriangle);
        g_poses.working()[1] = {5, 5, 5};
        g_poses.slot(7)[1] = {7, 7, 7};
        g_mesh.groupState[0] = GroupLocked;
        const Kept before = Kept::now();
        hooks = 0;
        g_core_hooks.fit_view = [] { ++hooks; };
        g_core_hooks.poses_changed = [] { ++hooks; };
        write_file(dir / "chosen.obj", c.bytes);
        for (int chunks : {1, 3}) {
            set_obj_reader_threads(chunks);
            const ModelLoadInfo info = load_model(path("chosen.obj").c_str());
            set_obj_reader_threads(0);
            EXPECT_FALSE(info.status.ok) << c.what;
            EXPECT_NE(info.status.message.find("chosen.obj"), std::string::npos) << c.what << ": " << info.status.message;
            EXPECT_NE(info.status.message.find(c.reason), std::string::npos) << c.what << ": " << info.status.message;
            EXPECT_TRUE(Kept::now() == before) << c.what << ", " << chunks << " chunks";
            EXPECT_EQ(hooks, 0) << c.what;
        }
    }
}

// The pose readers refuse the same files; a picture chosen as the pose files loads
// nothing, and a picture among the fifty counts as refused and repeats the pose before.
TEST_F(ObjRead, AFileThatIsNoPoseFileIsRefusedAndThePosesStay) {
    load_text(kTriangle);
    g_poses.working()[0] = {5, 5, 5};
    write_file(dir / "shot.png", picture_bytes());
    PoseLoadInfo pose = load_pose_shape(path("shot.png").c_str());
    EXPECT_FALSE(pose.status.ok);
    EXPECT_TRUE(pose.refused);
    EXPECT_NE(pose.status.message.find("shot.png is no pose file: it holds NUL bytes"), std::string::npos) << pose.status.message;
    EXPECT_TRUE(same(working_at(0), {5, 5, 5}));
    pose = load_pose_shape_text("# no vertices\nf 1 2 3\n", 22, "notes.obj");
    EXPECT_TRUE(pose.refused);
    EXPECT_NE(pose.status.message.find("notes.obj is no pose file: it has no vertex lines"), std::string::npos);
    EXPECT_TRUE(same(working_at(0), {5, 5, 5}));

    for (int k = 1; k <= kPoseCount; ++k) g_poses.slot(k)[0] = {static_cast<float>(k), 0, 0};
    PoseSequenceInfo info = load_pose_sequence(path("shot.png").c_str());
    EXPECT_FALSE(info.status.ok);
    EXPECT_NE(info.status.message.find("shot.png"), std::string::npos);
    for (int k = 1; k <= kPoseCount; ++k) ASSERT_EQ(g_poses.slot(k)[0].x, static_cast<float>(k)) << k;
    EXPECT_TRUE(same(working_at(0), {5, 5, 5}));

    for (int k = 1; k <= 4; ++k)
        write_file(numbered_file_name(path("head"), k), "v " + std::to_string(10 * k) + " 0 0\nv 0 0 0\nv 0 0 0\n");
    write_file(numbered_file_name(path("head"), 3), picture_bytes());
    info = load_pose_sequence(numbered_file_name(path("head"), 1).c_str());
    EXPECT_TRUE(info.status.ok);
    EXPECT_EQ(info.loaded, 3);
    EXPECT_EQ(info.refused, 1);
    EXPECT_EQ(info.missing, 46);
    EXPECT_NE(info.firstRefusal.find("head.0003.obj is no pose file"), std::string::npos) << info.firstRefusal;
    EXPECT_EQ(g_poses.slot(2)[0].x, 20.0f);
    EXPECT_EQ(g_poses.slot(3)[0].x, 20.0f);  // the pose before it
    EXPECT_EQ(g_poses.slot(4)[0].x, 40.0f);
}

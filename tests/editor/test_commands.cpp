// Menu commands with scripted dialog answers: each dialog's title, filter and extension;
// loading the sample head, its poses and a scene; saving each kind of file and comparing
// it byte for byte with the batch tool's; cancelled dialogs; failures said plainly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "anim/scene.h"
#include "editor/commands.h"
#include "editor/editor_state.h"
#include "editor/timeline.h"
#include "editor/transport.h"
#include "mesh/mesh.h"
#include "platform/keys.h"
#include "platform/test_backend.h"
#include "render/draw.h"
#include "render/viewport.h"
#include "tests/editor/driver.h"

namespace fs = std::filesystem;

namespace {

// An empty string stands for a getcwd that failed. Tests compare the result with the folder a
// dialog opened in, so such a failure shows up there as a mismatch.
std::string cwd() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? buf : "";
}

// rfind with position 0 tries a match at the very start and nowhere else, so a long text is not
// searched through. An empty prefix matches any text.
bool starts_with(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}

std::string status_text() {
    return g_status.lastMessage;
}

// Pixels of the view box that are not its empty grey.
int view_pixels_drawn(GlBuffer b) {
    // The corners are virtual coordinates, turned into pixels before the size is taken. Both edge
    // columns and edge rows belong to the box, hence the + 1 on each side: pixels 10 to 12 are
    // three columns. A row too many here would make an empty view report drawn pixels, and the
    // sample head test begins by expecting exactly 0.
    const int area = (virtual_to_pixel_x(740) - virtual_to_pixel_x(110) + 1) * (virtual_to_pixel_y(940) - virtual_to_pixel_y(270) + 1);
    return area - driver::count_colour(b, 110, 270, 740, 940, kViewBackground);
}

// The sample head and the first of its numbered pose files. Naming that one file is enough, since
// the poses command and the batch tool both find the others from it.
struct SampleFiles {
    std::string model, poses;
};
SampleFiles sample() {
    std::string f = sample_folder();
    return {f + "/head.obj", f + "/poses/head.0001.obj"};
}

// A folder whose path has exactly `length` characters once "/" + a name of
// `nameLength` characters is added.
std::string folder_for_path_of(int length, int nameLength) {
    // The folder is made longer by nested parts of the letter d until the wanted length is
    // reached. For a path of 499 with a 10 character name and a temp folder of 40, 499 - 10 - 1 -
    // 40 = 448 characters are left; parts of 200, 200 and 45, each with its slash, use up 201 +
    // 201 + 46 = 448. If the temp folder is already too long the loop does not run and the path
    // comes out longer than asked, which the callers notice by its length.
    std::string dir = temp_folder("long");
    int left = length - nameLength - 1 - static_cast<int>(dir.size());
    while (left > 0) {
        // One character of what is left goes to the slash. The cap of 200 keeps each part below
        // the 255 bytes Linux file systems commonly allow for one name. With 202 left, a part of
        // 200 would leave a single character, so 199 is taken and the next round adds a slash and
        // one letter.
        int part = std::min(left - 1, 200);
        if (left - (part + 1) == 1) part -= 1;   // a lone "/" cannot end the folder
        dir += "/" + std::string(static_cast<size_t>(part), 'd');
        left -= part + 1;
    }
    fs::create_directories(dir);
    return dir;
}

}  // namespace

// Walks through the file commands of GET and PUT and cancels each dialog, so that what was asked
// for is checked without any file being read or written. Item numbers count from 0 within their
// menu, so a new entry in the middle of a menu shifts the rows below it.
TEST_F(UiTest, EachCommandShowsItsOwnDialog) {
    struct Case {
        int menu, item;
        const char *title, *filter, *pattern, *extension;
        bool load;
    };
    // The bracketed patterns match an ending in either case, as in HEAD.OBJ. The extension is a
    // separate value from the filter: the model sequence filters on obj and yet adds lwo, which
    // PutModelSequenceWritesWhatTheBatchToolWrites relies on.
    const Case cases[] = {
        {MenuGet, 0, "Open Model File", "Wavefront OBJ files *.obj", "*.[oO][bB][jJ]", "obj", true},
        {MenuGet, 1, "Open Pose Files", "Wavefront OBJ files *.obj", "*.[oO][bB][jJ]", "obj", true},
        {MenuGet, 2, "Open Audio File", "Wave WAV files *.wav", "*.[wW][aA][vV]", "wav", true},
        {MenuGet, 3, "Open Scene File", "Parlimo Animation files *.scene", "*.[sS][cC][eE][nN][eE]", "scene", true},
        {MenuPut, 0, "Save Model Seq", "Wavefront OBJ files *.obj", "*.[oO][bB][jJ]", "lwo", false},
        {MenuPut, 1, "Save Pose Model Files (0001-0050)", "Wavefront OBJ files *.obj", "*.[oO][bB][jJ]", "obj", false},
        {MenuPut, 2, "Save Scene Files", "Parlimo Scene Files *.scene", "*.[sS][cC][eE][nN][eE]", "scene", false},
        {MenuPut, 3, "Save Single Model", "Lightwave OBJ files *.obj", "*.[oO][bB][jJ]", "obj", false},
        {MenuPut, 4, "Save glTF Files", "glTF binary *.glb", "*.[gG][lL][bB]", "glb", false},
    };
    for (const Case& c : cases) {
        // The log grows with each dialog shown, so it is emptied for each row; otherwise entry 0
        // would stay the first row's dialog and the size would not be 1. The answer is queued
        // before the command is chosen, because the dialog takes it while the command runs.
        dialog_script_reset();
        dialog_script_cancel();
        driver::choose(c.menu, c.item);
        ASSERT_EQ(dialog_script_log().size(), 1u) << c.title;
        const DialogShown& d = dialog_script_log()[0];
        EXPECT_EQ(d.title, c.title);
        EXPECT_EQ(d.filterText, c.filter) << c.title;
        EXPECT_EQ(d.pattern, c.pattern) << c.title;
        EXPECT_EQ(d.defaultExtension, c.extension) << c.title;
        EXPECT_EQ(d.mustExist, c.load) << c.title;
        // Load and save are exact opposites in this table: a dialog that loads demands an existing
        // file, one that saves does not.
        EXPECT_EQ(d.save, !c.load) << c.title;
        EXPECT_EQ(d.folder, cwd()) << c.title << ": no folder given opens the current one";
        EXPECT_TRUE(d.ownedByWindow) << c.title;
        EXPECT_FALSE(d.unanswered) << c.title;
        // Back in the idle state means the menu and the dialog have both let go, so the next row
        // can start from the same place.
        EXPECT_EQ(g_app.state, AppState::Idle) << c.title;
    }
}

TEST_F(UiTest, GetModelLoadsTheSampleHeadAndShowsIt) {
    // The baseline for the pixel counts further down: with no model the view box holds nothing but
    // its background colour.
    ASSERT_EQ(view_pixels_drawn(BufferBack), 0);
    const SampleFiles s = sample();
    get_model(s.model);
    ASSERT_EQ(dialog_script_answers_left(), 0);
    EXPECT_EQ(dialog_script_log().at(0).chosen, s.model);
    EXPECT_GT(g_mesh.vertexCount, 1000);
    EXPECT_EQ(g_mesh.edgeCount > 0, true) << "the line segments are built";
    EXPECT_EQ(g_mesh.visibleEdgeCount, g_mesh.edgeCount);
    // A sample of the vertices, 0, 97, 194 and so on, is enough to tell a copied shape from one
    // that was not copied.
    for (int v = 0; v < g_mesh.vertexCount; v += 97) {
        EXPECT_EQ(g_mesh.backup[v].x, g_poses.working()[v].x) << "backup copy, vertex " << v;
        EXPECT_EQ(g_mesh.backup[v].z, g_poses.working()[v].z) << "backup copy, vertex " << v;
    }
    // Both buffers are checked, since a head drawn into just one of them would vanish or flicker
    // at the next swap.
    for (GlBuffer b : {BufferBack, BufferFront}) EXPECT_GT(view_pixels_drawn(b), 20000) << "the head in the view";
    EXPECT_EQ(g_command_flags.getModel, 0);
    EXPECT_GT(group_button_rows(), 1);
}

// The steps after the dialog run whether or not a file was chosen. The edge count is set to 0 and
// a vertex is moved by hand, so both results can come from nothing but the cancelled command. The
// fixture is two cubes: 2 x 8 = 16 vertices and 2 x 12 = 24 edges.
TEST_F(UiTest, CancelledGetModelStillBuildsSegmentsAndTheBackup) {
    Fixture f = make_fixture("cancel-model");
    get_model(f.model);
    ASSERT_EQ(g_mesh.vertexCount, 16);
    g_poses.working()[3].x += 5.0f;
    g_mesh.edgeCount = 0;
    dialog_script_cancel();
    driver::choose(MenuGet, 0);
    EXPECT_EQ(g_mesh.vertexCount, 16);
    EXPECT_EQ(g_mesh.edgeCount, 24);
    // The backup follows the shape on screen with its moved vertex, not the shape in the model
    // file.
    EXPECT_EQ(g_mesh.backup[3].x, g_poses.working()[3].x);
}

TEST_F(UiTest, AModelThatCannotBeLoadedKeepsTheModelAndSaysWhy) {
    Fixture f = make_fixture("bad-model");
    const std::string notObj = f.folder + "/notes.obj";
    write_text(notObj, "this is\nno model at all\n");
    // Exists, opens, and cannot be read.
    const std::string unreadable = f.folder + "/unreadable.obj";
    // On Linux this file opens, but reading from its start fails, as nothing is mapped at address
    // 0. Taking away the read permission would not do: the open itself would then fail, or succeed
    // altogether for root.
    fs::create_symlink("/proc/self/mem", unreadable);
    struct Case {
        std::string path, statusStart;
    };
    const Case cases[] = {
        {notObj, notObj + " is no OBJ model"},
        {unreadable, "cannot read " + unreadable + ": "},
    };
    get_model(f.model);
    ASSERT_EQ(g_mesh.vertexCount, 16);
    // A value no pose of the fixture has at this place. If a failed load cleared or refilled the
    // pose slots before it found the file unusable, the mark would be gone.
    g_poses.slot(7)[2].y = 42.0f;
    for (const Case& c : cases) {
        get_model(c.path);
        EXPECT_TRUE(starts_with(status_text(), c.statusStart)) << c.path << ": status \"" << status_text() << "\"";
        EXPECT_EQ(g_mesh.vertexCount, 16) << c.path;
        EXPECT_EQ(g_mesh.groupCount, 2) << c.path;
        EXPECT_EQ(g_mesh.edgeCount, 24) << c.path;
        EXPECT_EQ(g_poses.slot(7)[2].y, 42.0f) << "the poses stay too: " << c.path;
    }
}

TEST_F(UiTest, GetPosesReadsTheFiftyFilesOfTheChosenOne) {
    Fixture f = make_fixture("poses");
    get_model(f.model);
    // The chosen file is number 17 on purpose: its number does not decide where loading starts.
    // The fixture's vertex 0 carries the pose number, so slot 17 must hold x 0.17 and y 17, and a
    // shift by one file would show in each slot.
    get_poses(f.folder + "/poses/cube.0017.obj");
    EXPECT_EQ(g_scene.targetName, f.folder + "/poses/cube.0017.obj");
    for (int k = 1; k <= 50; ++k) {
        EXPECT_NEAR(g_poses.slot(k)[0].x, static_cast<float>(k) / 100.0f, 1e-6) << "pose " << k;
        EXPECT_NEAR(g_poses.slot(k)[0].y, static_cast<float>(k), 1e-6) << "pose " << k;
    }
    EXPECT_EQ(g_poses.working()[0].y, g_mesh.neutral[0].y) << "the view shows the neutral again";
    EXPECT_EQ(g_command_flags.getPoses, 0);
}

// GET "Poses" draws the fifty pictures again and nothing else of the screen: a mark
// painted over the phoneme strip stays in both buffers while the buttons show the new
// poses. The view is drawn again when loading took another shape than the neutral out
// of it.
TEST_F(UiTest, GetPosesDrawsThePicturesAndNothingElse) {
    Fixture f = make_fixture("get-poses-pictures");
    get_model(f.model);
    // Two pictures from before the command: the panel of pose buttons, which must change, and the
    // view with the neutral in it, which must come back.
    const std::vector<unsigned char> panel = driver::read_box(BufferFront, 759, 250, 1273, 957);
    const std::vector<unsigned char> neutralView = driver::read_box(BufferFront, 100, 256, 747, 952);
    // Halving x gives the view a shape other than the neutral, the case in which loading poses has
    // to draw the view again.
    for (int v = 0; v < g_poses.vertexCount; ++v) g_poses.working()[v].x *= 0.5f;
    set_main_view();
    draw_main_view(view_mode());
    set_main_view();
    draw_main_view(view_mode());
    // Without this difference the last two comparisons would hold even if the command never
    // touched the view.
    ASSERT_NE(driver::read_box(BufferFront, 100, 256, 747, 952), neutralView);
    const Rgb mark{1, 2, 3};
    // The mark goes into both buffers, and the 2D projection and the colour are set again after
    // each switch. Afterwards the back buffer is selected again, so the command draws where it
    // would in normal use.
    for (int b = 0; b < 2; ++b) {
        if (b == 0) select_front_buffer();
        else select_back_buffer();
        reset_2d();
        set_color(mark.r, mark.g, mark.b);
        fill_rect(10, 130, 1260, 235);
    }
    select_back_buffer();
    // The command itself: the menu's closing composes the editing frame over it anyway.
    EXPECT_EQ(open_pose_files(f.poseFirst), "");
    // The count stays one unit inside the painted box on each side, which leaves 1248 x 103 =
    // 128544. Nine tenths of that, 115689, must still have the mark's colour; the slack allows for
    // differences at the edges, while a redrawn strip would fall far below it.
    const int strip = (1260 - 10 - 2) * (235 - 130 - 2);
    EXPECT_GT(driver::count_colour(BufferFront, 11, 131, 1259, 234, mark), strip * 9 / 10) << "the strip was drawn again";
    EXPECT_GT(driver::count_colour(BufferBack, 11, 131, 1259, 234, mark), strip * 9 / 10) << "the strip was drawn again";
    EXPECT_NE(driver::read_box(BufferFront, 759, 250, 1273, 957), panel) << "the pictures still show the neutral";
    EXPECT_EQ(driver::read_box(BufferFront, 759, 250, 1273, 957), driver::read_box(BufferBack, 759, 250, 1273, 957));
    EXPECT_EQ(driver::read_box(BufferFront, 100, 256, 747, 952), neutralView) << "the view does not show the neutral";
    EXPECT_EQ(driver::read_box(BufferBack, 100, 256, 747, 952), neutralView);
}

// Two different gaps: first no model at all, where the name is stored but no poses can be built,
// then a model with one of its fifty files gone.
TEST_F(UiTest, GetPosesSaysWhatIsMissing) {
    Fixture f = make_fixture("poses-missing");
    get_poses(f.poseFirst);
    EXPECT_EQ(g_scene.targetName, f.poseFirst) << "the name is kept even with no model";
    EXPECT_TRUE(starts_with(status_text(), "no model loaded")) << status_text();

    get_model(f.model);
    // Pose 30 of the fixture would have y 30 at vertex 0. With its file gone the slot takes the
    // shape of pose 29, hence the 29 expected below. The status counts the missing files and names
    // the first.
    fs::remove(f.folder + "/poses/cube.0030.obj");
    get_poses(f.poseFirst);
    EXPECT_TRUE(starts_with(status_text(), "1 of the 50 pose files are missing, first " + f.folder + "/poses/cube.0030.obj"))
        << status_text();
    EXPECT_NEAR(g_poses.slot(30)[0].y, 29.0f, 1e-6) << "a missing pose repeats the one before it";
}

// Reads the fixture's scene and checks it in three places that must agree: the scene itself, the
// speed flags behind the menu, and the label on the timeline.
TEST_F(UiTest, GetSceneReadsTracksRangeRateAndNames) {
    Fixture f = make_fixture("scene");
    get_scene(f.scene);
    EXPECT_EQ(g_scene.rangeStart, 1);
    EXPECT_EQ(g_scene.rangeEnd, 40);
    EXPECT_EQ(g_scene.tracks[0][10], 35);
    EXPECT_EQ(g_scene.tracks[1][5], 40);
    EXPECT_EQ(g_scene.groups[2].name, "jaw");
    EXPECT_TRUE(g_scene.groups[2].enabled);
    EXPECT_FLOAT_EQ(g_scene.frameRate, 24.0f);
    EXPECT_EQ(g_command_flags.film, 1);
    EXPECT_EQ(g_command_flags.video, 0);
    EXPECT_STREQ(g_timeline.widgets[TlRangeEnd].label, "0040") << "the timeline shows the new range";
    EXPECT_EQ(status_text(), "scene: " + f.scene + ", range 1\u201340 at 24 fps");
    // The SPEED menu shows the scene's rate, and a rate change starts from it.
    driver::choose(MenuSpeed, 1);
    // The range keeps its length in time, so its end moves with the rate: 40 x 30 / 24 = 50. Had
    // the menu started from a rate other than the scene's 24, the end would come out differently.
    EXPECT_EQ(g_scene.rangeEnd, 50);
}

TEST_F(UiTest, AFileThatIsNoSceneLeavesTheSceneAsItWas) {
    Fixture f = make_fixture("no-scene");
    // A good scene comes first, so that there are keys and a range to lose.
    get_scene(f.scene);
    const std::string notScene = f.folder + "/notes.scene";
    write_text(notScene, "hello\nworld\n");
    get_scene(notScene);
    EXPECT_TRUE(starts_with(status_text(), notScene + " is no scene file")) << status_text();
    EXPECT_EQ(g_scene.tracks[0][10], 35) << "the keys survive";
    EXPECT_EQ(g_scene.rangeEnd, 40);
}

TEST_F(UiTest, PutSceneWritesWhatTheBatchToolWrites) {
    Fixture f = make_fixture("put-scene");
    std::vector<std::string> scenes = {f.scene};
    const std::string take = std::string(PARLIMO_SOURCE_DIR) + "/data/sample/take1.scene";
    if (fs::exists(take)) scenes.push_back(take);   // the sample's take, once it is there
    for (const std::string& in : scenes) {
        // Each scene starts from a fresh editor. Names, keys or groups left from the scene before
        // would otherwise be saved along and differ from the batch tool, which reads its input
        // alone.
        driver::reset();
        get_scene(in);
        const std::string mine = f.folder + "/mine.scene", theirs = f.folder + "/theirs.scene";
        dialog_script_type(mine);
        // From the second scene on the file of the round before is in the way and the save dialog
        // asks about it. The answer is queued just for that case, as an unasked one would stay in
        // the script.
        if (fs::exists(mine)) dialog_script_answer(true);   // Replace
        driver::choose(MenuPut, 2);
        ASSERT_EQ(run_cli({"scene", "--scene", in, "--out", theirs}), 0) << in;
        ASSERT_TRUE(fs::exists(mine)) << in;
        EXPECT_EQ(read_bytes(mine), read_bytes(theirs)) << in;
        EXPECT_EQ(status_text(), "saved scene: " + mine);
    }
}

TEST_F(UiTest, PutSingleModelWritesWhatTheBatchToolWrites) {
    const SampleFiles s = sample();
    get_model(s.model);
    std::string out = temp_folder("single");
    dialog_script_type(out + "/mine");   // no extension typed: "obj" is added
    driver::choose(MenuPut, 3);
    ASSERT_EQ(run_cli({"model", "--model", s.model, "--out", out + "/theirs.obj"}), 0);
    ASSERT_TRUE(fs::exists(out + "/mine.obj"));
    EXPECT_EQ(read_bytes(out + "/mine.obj"), read_bytes(out + "/theirs.obj"));
}

TEST_F(UiTest, PutPosesWritesWhatTheBatchToolWrites) {
    const SampleFiles s = sample();
    get_model(s.model);
    get_poses(s.poses);
    std::string out = temp_folder("put-poses");
    dialog_script_type(out + "/mine.obj");
    driver::choose(MenuPut, 1);
    ASSERT_EQ(run_cli({"poses", "--model", s.model, "--poses", s.poses, "--out", out + "/theirs.obj"}), 0);
    for (int k = 1; k <= 50; ++k) {
        char mine[32], theirs[32];
        std::snprintf(mine, sizeof mine, "/mine.%04d.obj", k);
        std::snprintf(theirs, sizeof theirs, "/theirs.%04d.obj", k);
        ASSERT_TRUE(fs::exists(out + mine)) << mine;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole model files into
        // the test output; the pose number is what is shown instead.
        EXPECT_TRUE(read_bytes(out + mine) == read_bytes(out + theirs)) << "pose " << k;
    }
    EXPECT_EQ(g_command_flags.putPoses, 0);
}

// One file is written for each frame of the scene's range, 1 to 40, so frame 41 must not exist.
// Model, poses and scene are loaded in that order, and the batch tool is given the same three
// files.
TEST_F(UiTest, PutModelSequenceWritesWhatTheBatchToolWrites) {
    const SampleFiles s = sample();
    Fixture f = make_fixture("sequence-scene");
    get_model(s.model);
    get_poses(s.poses);
    get_scene(f.scene);
    std::string out = temp_folder("sequence");
    dialog_script_type(out + "/take");   // "lwo" is added, and cut off again by the writer
    driver::choose(MenuPut, 0);
    EXPECT_EQ(dialog_script_log().back().chosen, out + "/take.lwo");
    ASSERT_EQ(run_cli({"sequence", "--model", s.model, "--poses", s.poses, "--scene", f.scene, "--out", out + "/ref.obj"}), 0);
    for (int frame = 1; frame <= 40; ++frame) {
        char mine[32], theirs[32];
        std::snprintf(mine, sizeof mine, "/take.%04d.obj", frame);
        std::snprintf(theirs, sizeof theirs, "/ref.%04d.obj", frame);
        ASSERT_TRUE(fs::exists(out + mine)) << mine;
        EXPECT_TRUE(read_bytes(out + mine) == read_bytes(out + theirs)) << "frame " << frame;
    }
    EXPECT_FALSE(fs::exists(out + "/take.0041.obj"));
    EXPECT_FALSE(fs::exists(out + "/take.lwo"));
    EXPECT_NE(read_bytes(out + "/take.0001.obj"), read_bytes(out + "/take.0010.obj")) << "the face moves";
}

TEST_F(UiTest, PutGltfSceneWritesWhatTheBatchToolWrites) {
    const SampleFiles s = sample();
    Fixture f = make_fixture("gltf-scene");
    get_model(s.model);
    get_poses(s.poses);
    get_scene(f.scene);
    // A shape sculpted on screen and not yet stored is still there after the export.
    g_poses.working()[10].x += 0.5f;
    const std::vector<Vec3> sculpted(g_poses.working(), g_poses.working() + g_mesh.vertexCount);
    std::string out = temp_folder("gltf");
    dialog_script_type(out + "/take");   // no extension typed: "glb" is added
    driver::choose(MenuPut, 4);
    EXPECT_EQ(dialog_script_log().back().chosen, out + "/take.glb");
    EXPECT_TRUE(std::equal(sculpted.begin(), sculpted.end(), g_poses.working(),
                           [](const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }));
    ASSERT_EQ(run_cli({"gltf", "--model", s.model, "--poses", s.poses, "--scene", f.scene, "--out", out + "/ref.glb"}), 0);
    ASSERT_TRUE(fs::exists(out + "/take.glb"));
    EXPECT_TRUE(read_bytes(out + "/take.glb") == read_bytes(out + "/ref.glb"));
    // Equal files could both be wrong in the same way, so the validator also has to accept the
    // result, with exit status 0.
    EXPECT_EQ(std::system((std::string(PARLIMO_GLTF_VALIDATE) + " " + out + "/take.glb").c_str()), 0);
    EXPECT_EQ(status_text(), "saved glTF scene: " + out + "/take.glb");

    dialog_script_type("/nonexistent-parlimo-folder/take.glb");
    driver::choose(MenuPut, 4);
    EXPECT_TRUE(starts_with(status_text(), "cannot write /nonexistent-parlimo-folder/take.glb: ")) << status_text();
}

// The folder does not exist, so each write fails. With poses all 50 files fail, and the one status
// line names the first and counts the other 49.
TEST_F(UiTest, FailedSavesSaySoPlainly) {
    const std::string missing = "/nonexistent-parlimo-folder";
    Fixture f = make_fixture("save-fail");
    get_model(f.model);
    dialog_script_type(missing + "/x.scene");
    driver::choose(MenuPut, 2);
    EXPECT_TRUE(starts_with(status_text(), "cannot write " + missing + "/x.scene: ")) << status_text();
    dialog_script_type(missing + "/p.obj");
    driver::choose(MenuPut, 1);
    EXPECT_TRUE(starts_with(status_text(), "cannot write " + missing + "/p.0001.obj: ")) << status_text();
    EXPECT_NE(status_text().find("(and 49 more files)"), std::string::npos) << status_text();
}

TEST_F(UiTest, APathLongerThanTheCommandsHoldIsRefusedNotCut) {
    // The longest path accepted, the shortest one refused, and one well beyond. The folder exists
    // in each case, so a refusal comes from the length and not from a missing folder.
    for (int length : {499, 500, 620}) {
        const std::string name = "take.scene";
        std::string dir = folder_for_path_of(length, static_cast<int>(name.size()));
        std::string path = dir + "/" + name;
        ASSERT_EQ(static_cast<int>(path.size()), length);
        dialog_script_type(path);
        driver::choose(MenuPut, 2);
        if (length <= 499) {
            EXPECT_TRUE(fs::exists(path)) << length;
        } else {
            EXPECT_FALSE(fs::exists(path)) << length;
            EXPECT_TRUE(starts_with(status_text(), "path too long: " + std::to_string(length) + " characters, at most 499"))
                << status_text();
            // Nothing was written under a cut name either.
            EXPECT_TRUE(fs::is_empty(dir)) << length;
        }
    }
    // A load is refused the same way, and keeps the model.
    Fixture f = make_fixture("long-load");
    get_model(f.model);
    // The 8 is the length of the name cube.obj, which brings the full path to 530. The file is
    // really there and is a good model, so length is the sole reason to refuse it.
    std::string dir = folder_for_path_of(530, 8);
    fs::copy_file(f.model, dir + "/cube.obj");
    get_model(dir + "/cube.obj");
    EXPECT_TRUE(starts_with(status_text(), "path too long: 530 characters")) << status_text();
    EXPECT_EQ(g_mesh.vertexCount, 16);
}

TEST_F(UiTest, TypedNamesGetTheDefaultExtensionInTheCurrentFolder) {
    const std::string old = cwd();
    const std::string here = temp_folder("cwd");
    ASSERT_EQ(chdir(here.c_str()), 0);
    // No scene used yet: the dialog opens in the current folder.
    g_scene.tracks[0][10] = 35;
    dialog_script_type("take");
    driver::choose(MenuPut, 2);
    EXPECT_EQ(dialog_script_log().back().folder, here);
    EXPECT_TRUE(fs::exists(here + "/take.scene"));
    // The key is taken out again, with -1 for a frame without one, so that finding 35 there
    // afterwards proves the file was read.
    g_scene.tracks[0][10] = -1;
    get_scene("take");
    EXPECT_EQ(dialog_script_log().back().chosen, here + "/take.scene");
    EXPECT_EQ(g_scene.tracks[0][10], 35);
    // The working folder belongs to the whole process and not to one test, so it is put back for
    // the tests that run after this one.
    ASSERT_EQ(chdir(old.c_str()), 0);
}

// Each dialog opens in the folder of the file last used of its kind, whatever the
// working folder: the take's, the model's, the sound's.
TEST_F(UiTest, DialogsOpenWhereTheirKindWasLastUsed) {
    Fixture f = make_fixture("dialog-folders");
    const std::string takes = temp_folder("dialog-folders-takes"), sounds = temp_folder("dialog-folders-sounds");
    fs::copy_file(f.scene, takes + "/take.scene");
    write_text(sounds + "/line.wav", "");
    get_model(f.model);
    get_scene(takes + "/take.scene");
    struct Case {
        int menu, item;
        std::string folder;
    };
    // The rows show the order of choice: a kind that has been used opens in its own folder, poses
    // fall back on the model's, and sound and model sequence on the scene's. Cancelling leaves
    // these folders as they are, so the rows do not affect one another.
    const Case cases[] = {
        {MenuGet, 0, f.folder},           // GET Model: the model's
        {MenuGet, 1, f.folder},           // GET Poses: beside the model, none loaded yet
        {MenuGet, 3, takes},              // GET Scene: the take's
        {MenuPut, 2, takes},              // PUT Scene
        {MenuGet, 2, takes},              // GET Audio file: beside the take, no sound yet
        {MenuPut, 0, takes},              // PUT Model sequence: beside the take
    };
    for (const Case& c : cases) {
        dialog_script_cancel();
        driver::choose(c.menu, c.item);
        EXPECT_EQ(dialog_script_log().back().folder, c.folder) << "menu " << c.menu << " item " << c.item;
    }
    // A save counts as use just as a load does: the GET dialog that follows opens where the scene
    // was last written.
    dialog_script_type(f.folder + "/other.scene");
    driver::choose(MenuPut, 2);
    dialog_script_cancel();
    driver::choose(MenuGet, 3);
    EXPECT_EQ(dialog_script_log().back().folder, f.folder) << "the take saved last";
}

TEST_F(UiTest, ALoadDialogRefusesAFileThatDoesNotExistAndAsksAgain) {
    Fixture f = make_fixture("must-exist");
    dialog_script_type(f.folder + "/nothere.obj");
    dialog_script_type(f.folder + "/cube");   // and then the right one, without extension
    driver::choose(MenuGet, 0);
    // Two answers but one dialog: the missing file is refused inside it and it stays open for the
    // second name. That name, cube, gets its obj ending before the check for existence, and so is
    // found.
    ASSERT_EQ(dialog_script_log().size(), 1u);
    EXPECT_EQ(dialog_script_log()[0].refused.size(), 1u);
    EXPECT_EQ(g_mesh.vertexCount, 16);
}

TEST_F(UiTest, ADialogThatCannotBeShownSaysWhy) {
    Fixture f = make_fixture("unavailable");
    get_model(f.model);
    // A changed vertex tells whether the backup was taken again after the dialog failed, as it is
    // after a cancelled one.
    g_poses.working()[0].x = 9.0f;
    dialog_script_unavailable("no file dialog: GTK cannot open the display");
    driver::choose(MenuGet, 0);
    EXPECT_EQ(status_text(), "no file dialog: GTK cannot open the display");
    EXPECT_EQ(g_mesh.backup[0].x, 9.0f) << "the command's other steps still run";
}

TEST_F(UiTest, ViewCommands) {
    Fixture f = make_fixture("view");
    get_model(f.model);
    // Loading the model fits the view to it, so these values serve as the reference for both zoom
    // commands.
    const float fitted = g_view.scale;
    const Vec3 fittedOffset = g_view.offset;

    g_view.solid = 0;
    driver::choose(MenuView, 1);
    // The menu entry flips the preference and the current drawing mode together. Both are checked
    // in both directions, as either could be left behind.
    EXPECT_EQ(g_view.preferSolid, 1);
    EXPECT_EQ(g_view.solid, 1);
    driver::choose(MenuView, 1);
    EXPECT_EQ(g_view.preferSolid, 0);
    EXPECT_EQ(g_view.solid, 0);

    // Moves the scale well away from the fitted one, so that the command has something to restore.
    g_view.scale = fitted * 3;
    driver::choose(MenuView, 3);   // zoom extents
    EXPECT_FLOAT_EQ(g_view.scale, fitted);

    // Vertices 8 to 15 are the second of the two cubes. Fitting to half of the model has to move
    // the centre of the view, which shows in the offset.
    for (int v = 8; v < 16; ++v) g_mesh.selectWeight[v] = 1.0f;   // the eyes cube
    driver::choose(MenuView, 2);   // zoom select
    EXPECT_NE(g_view.offset.x, fittedOffset.x) << "fitted to the selection only";

    g_view.fullDetail = 1;
    driver::choose(MenuView, 0);   // refresh poses
    EXPECT_EQ(g_view.fullDetail, 0) << "full detail only for the one redraw";
}

TEST_F(UiTest, ClearPhonemesEmptiesBothTracksAndLeavesTheFaceAsItIs) {
    Fixture f = make_fixture("clear");
    get_model(f.model);
    get_poses(f.poseFirst);
    // Phoneme keys only: with no performance group the face between keys is the
    // neutral plus the phoneme poses, and the neutral alone once the keys are gone.
    const std::string scene = f.folder + "/phonemes.scene";
    write_text(scene, "p 1 33\np 10 35\np 20 47\nrange 1 40\n");
    get_scene(scene);
    // Evaluation works from the key lists and not from the tracks, so the lists are built first.
    // Frame 11 lies just after the key at 10 and so shows a phoneme's shape.
    rebuild_key_lists();
    evaluate_frame(11);
    ASSERT_NE(g_poses.working()[0].x, g_mesh.neutral[0].x) << "the keys shape frame 11";
    const int keysBefore = g_scene.keyLists[0].length;
    // A track without keys still gives a list of 2 entries, as the end of this test shows. More
    // than 2 therefore means that real keys are in it.
    ASSERT_GT(keysBefore, 2);
    // A shape the user has on screen but has not stored (a fetched pose, say).
    g_poses.working()[0].x = 42.0f;
    driver::choose(MenuEdit, 3);
    for (int frame = 1; frame < 10000; ++frame) {
        ASSERT_EQ(g_scene.tracks[0][frame], -1) << frame;
        ASSERT_EQ(g_scene.tracks[1][frame], -1) << frame;
    }
    EXPECT_EQ(g_poses.working()[0].x, 42.0f) << "the face was evaluated again";
    EXPECT_EQ(g_scene.keyLists[0].length, keysBefore) << "the key lists wait for the next rebuild";
    // The next step rebuilds them, and the face is the scene's without phonemes.
    g_scene.currentFrame = 10;   // pose 35 was keyed here
    driver::move_to(600, 600);
    driver::tap(kScanRight);
    EXPECT_EQ(g_scene.keyLists[0].length, 2);
    EXPECT_EQ(g_scene.currentFrame, 11);
    EXPECT_FLOAT_EQ(g_poses.working()[0].x, g_mesh.neutral[0].x) << "no phoneme shows any more";
}

TEST_F(UiTest, GetAudioCancelledKeepsTheSound) {
    // The flag is set by hand and no sound is loaded, which is enough here: a cancelled dialog
    // must leave the flag, the current frame and the command's own flag as though nothing had been
    // asked.
    g_audio.loaded = 1;
    g_scene.currentFrame = 7;
    dialog_script_cancel();
    driver::choose(MenuGet, 2);
    EXPECT_EQ(g_audio.loaded, 1);
    EXPECT_EQ(g_scene.currentFrame, 7) << "no file, no new range";
    EXPECT_EQ(g_command_flags.getAudio, 0);
}

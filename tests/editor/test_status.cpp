// What the status line says when a command completes, through the menus with scripted
// dialogs: what each load read and each save wrote, what the pose commands did, and a
// later success replacing an earlier failure's reason.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "anim/scene.h"
#include "editor/editor_state.h"
#include "render/draw.h"
#include "render/render_state.h"
#include "tests/editor/driver.h"

namespace {

// Runs commands one after another on a single editor and compares the whole status text the latest
// one left, read afresh from g_status on each call. The steps of the first test share the loaded
// model, poses and scene, so later ones rely on what earlier ones did. The second test makes a
// load fail, checks that the text names the path, then expects the next good load to leave nothing
// but its own message.
std::string said() { return g_status.lastMessage; }

}  // namespace

TEST_F(UiTest, EveryLoadSaveAndPoseCommandSaysWhatItDid) {
    Fixture f = make_fixture("status");
    const std::string out = temp_folder("status-out");
    struct Step {
        const char* what;
        std::function<void()> run;
        std::string expected;
    };
    // The order matters. GET Scene brings the range 1 to 40 that gives PUT Model sequence its 40
    // frames, the first Replace Neutral makes the second answer "already", and Edit Neutral puts
    // the neutral in the view, so Deform Poses has no difference to pass on.
    const Step steps[] = {
        {"GET Model", [&] { get_model(f.model); }, "model: " + f.model + ", 16 vertices, 12 faces"},
        {"GET Poses", [&] { get_poses(f.poseFirst); },
         "poses: " + f.folder + "/poses/cube.0001.obj \u2026 cube.0050.obj"},
        {"GET Scene", [&] { get_scene(f.scene); }, "scene: " + f.scene + ", range 1\u201340 at 24 fps"},
        {"PUT Scene", [&] { dialog_script_type(out + "/take.scene"); driver::choose(MenuPut, 2); },
         "saved scene: " + out + "/take.scene"},
        {"PUT Poses", [&] { dialog_script_type(out + "/head.obj"); driver::choose(MenuPut, 1); },
         "saved 50 poses: " + out + "/head.0001.obj \u2026 head.0050.obj"},
        {"PUT Single Model", [&] { dialog_script_type(out + "/one.obj"); driver::choose(MenuPut, 3); },
         "saved model: " + out + "/one.obj"},
        {"PUT Model sequence", [&] { dialog_script_type(out + "/take"); driver::choose(MenuPut, 0); },
         "saved 40 frames: " + out + "/take.0001.obj \u2026 take.0040.obj"},
        {"fetch pose 6, store pose 5", [] { driver::click(795, 578); driver::click(910, 578); },
         "stored the view's shape into pose 5 (0005): ctrl+Z takes it back"},
        {"Replace Neutral", [] { driver::choose(MenuEdit, 1); }, "Replace Neutral: the view's shape is the neutral now"},
        {"Replace Neutral again", [] { driver::choose(MenuEdit, 1); },
         "Replace Neutral: the view's shape is the neutral already"},
        {"Edit Neutral", [] { driver::choose(MenuEdit, 0); }, "Edit Neutral: the neutral is in the view, to be sculpted"},
        {"Deform Poses", [] { driver::choose(MenuEdit, 2); }, "Deform Poses: the view's shape is the neutral: no pose changed"},
        {"clear phonemes", [] { driver::choose(MenuEdit, 3); }, "cleared both phoneme tracks: ctrl+Z brings them back"},
    };
    for (const Step& s : steps) {
        // A command that says nothing leaves this text, which no step expects, so an earlier
        // message can't stand in for a missing one.
        show_status("before");
        s.run();
        EXPECT_EQ(said(), s.expected) << s.what;
    }
}

TEST_F(UiTest, ALoadThatSucceedsReplacesTheReasonAnEarlierOneFailed) {
    Fixture f = make_fixture("status-after-failure");
    const std::string notModel = f.folder + "/notes.obj";
    // The name ends in .obj but no line holds a vertex. The scene loader is given the same file
    // further down.
    write_text(notModel, "no vertex here\n");
    get_model(notModel);
    // Asserted, because the check after the good load shows a replacement only if a failure was
    // reported first.
    ASSERT_NE(said().find(notModel), std::string::npos) << said();
    get_model(f.model);
    EXPECT_EQ(said(), "model: " + f.model + ", 16 vertices, 12 faces");
    get_scene(notModel);
    ASSERT_NE(said().find(notModel), std::string::npos) << said();
    get_scene(f.scene);
    EXPECT_EQ(said(), "scene: " + f.scene + ", range 1\u201340 at 24 fps");
}

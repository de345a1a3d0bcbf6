// Work that could be lost, through the menus with scripted dialog answers: a save that
// would replace files asks first (a scene, fifty pose files made from a new name), the
// unsaved changes per kind of file in the window title, and the question before GET
// "Model", "Poses", "Scene" or EXIT "Really" throws them away.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "anim/scene.h"
#include "editor/editor_state.h"
#include "editor/unsaved.h"
#include "mesh/mesh.h"
#include "parlimo_version.h"
#include "platform/keys.h"
#include "platform/test_backend.h"
#include "platform/window.h"
#include "render/render_state.h"
#include "tests/editor/driver.h"
#include "tools/history.h"

namespace fs = std::filesystem;

namespace {


std::string title() { return window_title(g_shell.window); }

// The left arrow of pose 6 or 7 fetches it into the view, the right arrow of pose 5
// stores the view's shape there: one change of the poses.
void fetch_pose_6() { driver::click(795, 578); }
void fetch_pose_7() { driver::click(870, 503); }
void store_pose_5() { driver::click(910, 578); }
// The lower part of pose 35: a key at the current frame, one change of the scene.
void key_pose_35() { driver::click(1150, 440); }

std::string pose_file(const std::string& folder, const char* base, int k) {
    char name[64];
    std::snprintf(name, sizeof name, "/%s.%04d.obj", base, k);
    return folder + name;
}

enum PutItem { PutModelSequence = 0, PutPoses = 1, PutScene = 2 };
enum GetItem { GetModel = 0, GetPoses = 1, GetScene = 3 };

}  // namespace

TEST_F(UiTest, PutSceneOntoAnExistingFileAsksBeforeReplacingIt) {
    Fixture f = make_fixture("replace-scene");
    const std::string target = f.folder + "/kept.scene";
    write_text(target, "not a take\n");
    // Cancel goes back to the dialog; cancelled there too, nothing is written.
    dialog_script_type(target);
    dialog_script_answer(false);
    dialog_script_cancel();
    driver::choose(MenuPut, PutScene);
    ASSERT_EQ(dialog_script_log().size(), 1u);
    ASSERT_EQ(dialog_script_log()[0].asked.size(), 1u);
    EXPECT_EQ(dialog_script_log()[0].asked[0], "A file named \"kept.scene\" already exists. Do you want to replace it?");
    EXPECT_EQ(read_bytes(target), "not a take\n");
    // Replace writes it.
    dialog_script_type(target);
    dialog_script_answer(true);
    driver::choose(MenuPut, PutScene);
    EXPECT_EQ(dialog_script_answers_left(), 0);
    EXPECT_NE(read_bytes(target), "not a take\n");
    // A new name asks nothing.
    dialog_script_type(f.folder + "/new.scene");
    driver::choose(MenuPut, PutScene);
    EXPECT_TRUE(dialog_script_log().back().asked.empty());
    EXPECT_TRUE(fs::exists(f.folder + "/new.scene"));
}

// The chosen name "head.obj" does not exist, the fifty files it makes do.
TEST_F(UiTest, PutPosesAsksBeforeReplacingTheNumberedFiles) {
    Fixture f = make_fixture("replace-poses");
    get_model(f.model);
    get_poses(f.poseFirst);
    const std::string out = temp_folder("replace-poses-out");
    for (int k = 1; k <= 50; k += 7) write_text(pose_file(out, "head", k), "old\n");
    dialog_script_type(out + "/head.obj");
    dialog_script_answer(false);
    dialog_script_cancel();
    driver::choose(MenuPut, PutPoses);
    ASSERT_EQ(dialog_script_log().back().asked.size(), 1u);
    EXPECT_EQ(dialog_script_log().back().asked[0],
              "8 of the 50 files head.0001.obj \u2026 head.0050.obj already exist. Do you want to replace them?");
    EXPECT_EQ(read_bytes(pose_file(out, "head", 8)), "old\n");
    EXPECT_FALSE(fs::exists(pose_file(out, "head", 2))) << "nothing is written after Cancel";
    dialog_script_type(out + "/head.obj");
    dialog_script_answer(true);
    driver::choose(MenuPut, PutPoses);
    EXPECT_NE(read_bytes(pose_file(out, "head", 8)), "old\n");
    EXPECT_TRUE(fs::exists(pose_file(out, "head", 2)));
}

TEST_F(UiTest, TheTitleShowsWhatIsUnsavedPerKind) {
    Fixture f = make_fixture("title");
    EXPECT_EQ(title(), "PARLIMO " PARLIMO_VERSION);
    get_model(f.model);
    get_poses(f.poseFirst);
    get_scene(f.scene);
    EXPECT_EQ(title(), "PARLIMO " PARLIMO_VERSION);
    fetch_pose_6();
    EXPECT_EQ(title(), "PARLIMO " PARLIMO_VERSION) << "a fetched pose is no change of a file";
    store_pose_5();
    EXPECT_EQ(title(), "PARLIMO " PARLIMO_VERSION " *poses");
    key_pose_35();
    EXPECT_EQ(title(), "PARLIMO " PARLIMO_VERSION " *poses *scene");
    driver::choose(MenuEdit, 1);   // Replace Neutral
    EXPECT_EQ(title(), "PARLIMO " PARLIMO_VERSION " *model *poses *scene");
    EXPECT_EQ(unsaved_changes(UnsavedScene), 1);
    EXPECT_EQ(unsaved_changes(UnsavedPoses), 1);
    // Undone, it is as the file has it again.
    driver::ctrl_z(false);
    EXPECT_EQ(title(), "PARLIMO " PARLIMO_VERSION " *poses *scene");
    const std::string out = temp_folder("title-out");
    dialog_script_type(out + "/pose.obj");
    driver::choose(MenuPut, PutPoses);
    EXPECT_EQ(title(), "PARLIMO " PARLIMO_VERSION " *scene");
    dialog_script_type(out + "/take.scene");
    driver::choose(MenuPut, PutScene);
    EXPECT_EQ(title(), "PARLIMO " PARLIMO_VERSION);
    // After the save an undo is a change the file does not hold.
    driver::ctrl_z(false);
    EXPECT_EQ(title(), "PARLIMO " PARLIMO_VERSION " *scene");
    driver::ctrl_z(false);
    EXPECT_EQ(title(), "PARLIMO " PARLIMO_VERSION " *poses *scene");
    driver::ctrl_z(true);
    driver::ctrl_z(true);
    EXPECT_EQ(title(), "PARLIMO " PARLIMO_VERSION) << "redone to the saved state";
    // Another rate is a change of the scene (the SPEED items are in the rate modes' order).
    driver::choose(MenuSpeed, (g_scene.rateMode + 1) % 3);
    EXPECT_EQ(title(), "PARLIMO " PARLIMO_VERSION " *scene");
}

TEST_F(UiTest, GetModelOfAnotherVertexCountAsksBeforeResettingUnsavedPoses) {
    Fixture f = make_fixture("reset-poses");
    get_model(f.model);
    get_poses(f.poseFirst);
    const int count = g_mesh.vertexCount;
    fetch_pose_6();
    store_pose_5();
    fetch_pose_7();
    store_pose_5();
    ASSERT_EQ(unsaved_changes(UnsavedPoses), 2);
    const std::string pose5(reinterpret_cast<const char*>(g_poses.slot(5)), sizeof(Vec3) * static_cast<size_t>(count));
    const size_t entries = history_undo_count();

    dialog_script_type(sample_folder() + "/head.obj");
    dialog_script_answer(false);
    driver::choose(MenuGet, GetModel);
    ASSERT_EQ(dialog_script_questions().size(), 1u);
    EXPECT_EQ(dialog_script_questions()[0].text,
              "The fifty poses will be reset to the new model and 2 unsaved changes lost. Open anyway?");
    EXPECT_EQ(dialog_script_questions()[0].title, "Unsaved Changes");
    EXPECT_TRUE(dialog_script_questions()[0].ownedByWindow);
    // Cancel keeps everything: the model, the poses, the history.
    EXPECT_EQ(g_mesh.vertexCount, count);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_poses.slot(5)), pose5.size()), pose5);
    EXPECT_EQ(history_undo_count(), entries);
    EXPECT_EQ(unsaved_changes(UnsavedPoses), 2);

    // The same vertex count keeps the poses: nothing is asked.
    get_model(f.model);
    EXPECT_EQ(dialog_script_questions().size(), 1u);
    EXPECT_EQ(g_mesh.vertexCount, count);
    EXPECT_EQ(unsaved_changes(UnsavedPoses), 2) << "the changes outlive the emptied history";

    dialog_script_type(sample_folder() + "/head.obj");
    dialog_script_answer(true);
    driver::choose(MenuGet, GetModel);
    EXPECT_EQ(dialog_script_questions().size(), 2u);
    EXPECT_EQ(g_mesh.vertexCount, 8741);
    EXPECT_EQ(title(), "PARLIMO " PARLIMO_VERSION);
    // Nothing unsaved: no question.
    get_model(f.model);
    EXPECT_EQ(dialog_script_questions().size(), 2u);
    EXPECT_EQ(g_mesh.vertexCount, count);
}

// An avatar replaces the model and fills the poses from its targets, whatever its vertex
// count: unsaved work in them is asked about first.
TEST_F(UiTest, GetModelOfAnAvatarAsksBeforeReplacingUnsavedPoses) {
    get_model(sample_folder() + "/head.obj");
    get_poses(sample_folder() + "/poses/head.0001.obj");
    ASSERT_EQ(g_mesh.vertexCount, 8741);
    fetch_pose_6();
    store_pose_5();
    ASSERT_EQ(unsaved_changes(UnsavedPoses), 1);
    const std::string pose5(reinterpret_cast<const char*>(g_poses.slot(5)), sizeof(Vec3) * 8741);

    dialog_script_type(sample_folder() + "/head.glb");
    dialog_script_answer(false);
    driver::choose(MenuGet, GetModel);
    ASSERT_EQ(dialog_script_questions().size(), 1u);
    EXPECT_EQ(dialog_script_questions()[0].text,
              "The model and the fifty poses will be replaced by the avatar's and 1 unsaved change lost. Open anyway?");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_poses.slot(5)), pose5.size()), pose5);
    EXPECT_EQ(g_scene.modelName, sample_folder() + "/head.obj") << "the avatar is not opened";
    EXPECT_EQ(unsaved_changes(UnsavedPoses), 1);

    dialog_script_type(sample_folder() + "/head.glb");
    dialog_script_answer(true);
    driver::choose(MenuGet, GetModel);
    EXPECT_EQ(dialog_script_questions().size(), 2u);
    EXPECT_EQ(g_scene.modelName, sample_folder() + "/head.glb");
    EXPECT_EQ(unsaved_changes(UnsavedPoses), 0);
    // Nothing unsaved: opened without a question.
    get_model(sample_folder() + "/head.glb");
    EXPECT_EQ(dialog_script_questions().size(), 2u);
}

TEST_F(UiTest, GetPosesAndGetSceneAskBeforeReplacingUnsavedChanges) {
    Fixture f = make_fixture("replace-unsaved");
    get_model(f.model);
    get_poses(f.poseFirst);
    get_scene(f.scene);
    fetch_pose_6();
    store_pose_5();
    key_pose_35();
    const int key = g_scene.tracks[0][g_scene.currentFrame];
    ASSERT_EQ(key, 35);

    dialog_script_type(f.poseFirst);
    dialog_script_answer(false);
    driver::choose(MenuGet, GetPoses);
    ASSERT_EQ(dialog_script_questions().size(), 1u);
    EXPECT_EQ(dialog_script_questions()[0].text, "The fifty poses will be replaced and 1 unsaved change lost. Open anyway?");
    EXPECT_EQ(unsaved_changes(UnsavedPoses), 1);

    dialog_script_type(f.scene);
    dialog_script_answer(false);
    driver::choose(MenuGet, GetScene);
    ASSERT_EQ(dialog_script_questions().size(), 2u);
    EXPECT_EQ(dialog_script_questions()[1].text, "The scene will be replaced and 1 unsaved change lost. Open anyway?");
    EXPECT_EQ(g_scene.tracks[0][g_scene.currentFrame], 35) << "Cancel keeps the key";

    dialog_script_type(f.scene);
    dialog_script_answer(true);
    driver::choose(MenuGet, GetScene);
    EXPECT_NE(g_scene.tracks[0][g_scene.currentFrame], 35);
    EXPECT_EQ(title(), "PARLIMO " PARLIMO_VERSION " *poses");
}

TEST_F(UiTest, ReallyAsksFirstWhenWorkIsUnsaved) {
    Fixture f = make_fixture("quit-unsaved");
    get_model(f.model);
    get_poses(f.poseFirst);
    fetch_pose_6();
    store_pose_5();
    dialog_script_answer(false);
    driver::choose(MenuExit, 0);
    ASSERT_EQ(dialog_script_questions().size(), 1u);
    EXPECT_EQ(dialog_script_questions()[0].text, "1 unsaved change will be lost. Quit anyway?");
    EXPECT_EQ(dialog_script_questions()[0].goAhead, "_Quit");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dialog_script_answer(true);
            driver::choose(MenuExit, 0);
        },
        ::testing::ExitedWithCode(1), "");
}

// The model and pose names a saved scene holds, through the menus: relative to the
// scene's own folder when the files lie below it, absolute otherwise, and read back
// against the scene's folder first, so that a take and its head open after the folder
// moved and from any working folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "anim/scene.h"
#include "editor/command_line.h"
#include "editor/commands.h"
#include "mesh/mesh.h"
#include "tests/editor/driver.h"

namespace fs = std::filesystem;

namespace {

// The line of `text` that starts with `keyword` and a blank, without them.
std::string line_of(const std::string& text, const std::string& keyword) {
    const size_t at = text.find("\n" + keyword + " ");
    if (at == std::string::npos) return "(none)";
    const size_t from = at + keyword.size() + 2;
    return text.substr(from, text.find('\n', from) - from);
}

// Runs in another working folder and goes back at the end.
struct InFolder {
    explicit InFolder(const std::string& folder) : before(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(before); }
    fs::path before;
};

void put_scene(const std::string& path) {
    dialog_script_type(path);
    driver::choose(MenuPut, 2);
}

}  // namespace

TEST_F(UiTest, ASavedSceneNamesItsFilesFromItsOwnFolder) {
    Fixture f = make_fixture("scene-names");
    const std::string elsewhere = temp_folder("scene-names-elsewhere");
    {
        // The model opened by a name relative to the working folder, as the command
        // line gives it.
        InFolder in(fs::path(f.folder).parent_path().string());
        const std::string relative = fs::path(f.folder).filename().string();
        ASSERT_EQ(open_model_file(relative + "/cube.obj"), "");
        ASSERT_EQ(open_pose_files(relative + "/poses/cube.0001.obj"), "");
        put_scene(f.folder + "/take2.scene");
        put_scene(elsewhere + "/take2.scene");
    }
    const std::string below = read_bytes(f.folder + "/take2.scene");
    EXPECT_EQ(line_of(below, "modelname"), "cube.obj");
    EXPECT_EQ(line_of(below, "targetname"), "poses/cube.0001.obj");
    const std::string apart = read_bytes(elsewhere + "/take2.scene");
    EXPECT_EQ(line_of(apart, "modelname"), f.folder + "/cube.obj");
    EXPECT_EQ(line_of(apart, "targetname"), f.folder + "/poses/cube.0001.obj");

    // The folder moved, and the editor started somewhere else: the scene's names are
    // the files beside it.
    const std::string moved = temp_folder("scene-names-moved") + "/project";
    fs::copy(f.folder, moved, fs::copy_options::recursive);
    fs::remove_all(f.folder);
    InFolder in(elsewhere);
    driver::reset();
    ASSERT_EQ(open_start_files(StartFiles{"", "", moved + "/take2.scene", ""}), "");
    EXPECT_EQ(g_mesh.vertexCount, 16);
    EXPECT_EQ(g_scene.modelName, moved + "/cube.obj");
    EXPECT_EQ(g_scene.targetName, moved + "/poses/cube.0001.obj");
    // Saved again beside the first, the names are relative again.
    put_scene(moved + "/take3.scene");
    EXPECT_EQ(line_of(read_bytes(moved + "/take3.scene"), "modelname"), "cube.obj");
}

// A relative name with no such file beside the scene is taken as it is: relative to
// the working folder, as before.
TEST_F(UiTest, ARelativeNameNotBesideTheSceneIsTakenAsItIs) {
    Fixture f = make_fixture("scene-names-cwd");
    const std::string other = temp_folder("scene-names-other");
    write_text(other + "/take.scene", "p 1 33\nrange 1 40\nmodelname cube.obj\ntargetname poses/cube.0001.obj\n");
    InFolder in(f.folder);
    get_scene(other + "/take.scene");
    EXPECT_EQ(g_scene.modelName, "cube.obj");
    EXPECT_EQ(g_scene.targetName, "poses/cube.0001.obj");
}

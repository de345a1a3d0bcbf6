// Avatars on the editing screen with scripted dialog answers: GET "Model" offers and
// opens a glTF avatar (the status line names its map), PUT "glTF scene" writes what the
// batch tool writes, a pose sculpted and stored becomes a target of its own, PUT "Scene"
// names the avatar and GET "Scene" of that file opens it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "anim/scene.h"
#include "avatar/avatar.h"
#include "editor/editor_state.h"
#include "mesh/mesh.h"
#include "render/draw.h"
#include "render/render_state.h"
#include "tests/editor/driver.h"

namespace fs = std::filesystem;

namespace {

std::string avatar_file() { return sample_folder() + "/head.glb"; }

}  // namespace

TEST_F(UiTest, GetModelOffersAvatarsAndOpensOne) {
    get_model(avatar_file());
    ASSERT_EQ(dialog_script_log().size(), 1u);
    const DialogShown& d = dialog_script_log()[0];
    EXPECT_EQ(d.filterText, "Wavefront OBJ files *.obj");
    EXPECT_EQ(d.extraFilterText, "glTF and VRM *.glb *.gltf *.vrm");
    EXPECT_EQ(d.extraPatterns.size(), 3u);
    EXPECT_EQ(g_mesh.vertexCount, 8741);
    EXPECT_GT(g_mesh.edgeCount, 0);
    EXPECT_TRUE(avatar_is_current());
    EXPECT_EQ(g_status.lastMessage, "head.glb: target map oculus filled 50 of the 50 poses");
    // The mouth poses are the avatar's: AH opens the mouth, MM does not.
    double ah = 0.0;
    for (int v = 0; v < g_mesh.vertexCount; ++v) {
        const Vec3 a = g_poses.slot(33)[v], n = g_mesh.neutral[static_cast<size_t>(v)];
        ah = std::max(ah, double(std::fabs(a.y - n.y)));
    }
    EXPECT_GT(ah, 0.005) << "AH moves the jaw by more than 5 mm";
}

TEST_F(UiTest, PutGltfSceneOnAnAvatarWritesWhatTheBatchToolWrites) {
    const std::string scene = sample_folder() + "/take1.scene";
    get_model(avatar_file());
    get_scene(scene);
    const std::string out = temp_folder("avatar-gltf");
    dialog_script_type(out + "/take.glb");
    driver::choose(MenuPut, 4);
    ASSERT_TRUE(fs::exists(out + "/take.glb")) << g_status.lastMessage;
    EXPECT_EQ(g_status.lastMessage.rfind("saved " + out + "/take.glb: 252 frames", 0), 0u) << g_status.lastMessage;
    ASSERT_EQ(run_cli({"gltf", "--model", avatar_file(), "--scene", scene, "--out", out + "/ref.glb"}), 0);
    EXPECT_TRUE(read_bytes(out + "/take.glb") == read_bytes(out + "/ref.glb"));

    // AH sculpted on screen and stored: no longer the avatar's viseme, a target of its own.
    fetch_pose(33);
    for (int v = 0; v < g_mesh.vertexCount; v += 3) g_poses.working()[v].y += 0.001f;
    store_pose(33);
    dialog_script_type(out + "/sculpted.glb");
    driver::choose(MenuPut, 4);
    EXPECT_NE(g_status.lastMessage.find("1 sculpted poses as targets"), std::string::npos) << g_status.lastMessage;
}

TEST_F(UiTest, PutSceneNamesTheAvatarAndOpeningTheSceneOpensIt) {
    get_model(avatar_file());
    const std::string out = temp_folder("avatar-scene");
    dialog_script_type(out + "/take.scene");
    driver::choose(MenuPut, 2);
    ASSERT_NE(read_bytes(out + "/take.scene").find("modelname " + avatar_file()), std::string::npos);
    // Another model, then the scene: the avatar comes back with it.
    get_model(sample_folder() + "/head.obj");
    ASSERT_FALSE(avatar_is_current());
    get_scene(out + "/take.scene");
    EXPECT_TRUE(avatar_is_current());
    EXPECT_EQ(g_scene.modelName, avatar_file());
    EXPECT_EQ(g_mesh.vertexCount, 8741);
}

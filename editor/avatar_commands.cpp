// Avatars in the editor: opening one as the model (status line: the target map and the
// poses it filled), writing the take back into it, and a scene naming one opening it.
#include "editor/avatar_commands.h"

#include <filesystem>
#include <memory>
#include <string>

#include "anim/scene.h"
#include "anim/scene_file.h"
#include "avatar/avatar.h"
#include "editor/command_line.h"
#include "render/draw.h"

namespace {

// What the last avatar load said, for the status line after the edge count.
std::string g_last_avatar_status;

}  // namespace

extern const char* const kAvatarFilterText = "glTF and VRM *.glb *.gltf *.vrm";
extern const char* const kAvatarPatterns[] = {"*.glb", "*.gltf", "*.vrm", nullptr};

bool is_avatar_file(const std::string& path) { return is_avatar_path(path); }

std::string load_avatar_model(const std::string& path) {
    const AvatarLoadInfo info = load_avatar(path.c_str());
    if (!info.status) return info.status.message;
    std::string text = std::filesystem::path(path).filename().string() + ": target map " + info.mapName + " filled " +
                       std::to_string(info.slotsFilled) + " of the 50 poses";
    if (!info.missingTargets.empty()) text += "; " + std::to_string(info.missingTargets.size()) + " of its targets missing";
    g_last_avatar_status = text;
    return {};
}

void show_avatar_status() {
    if (!g_last_avatar_status.empty()) show_status(g_last_avatar_status.c_str());
}

bool put_avatar_scene(const std::string& path) {
    if (!avatar_is_current()) return false;
    show_status(("saving " + path + ".").c_str());
    const AvatarWriteInfo info = save_avatar_scene(path.c_str());
    std::string text;
    if (!info.status) text = info.status.message;
    else {
        text = "saved " + path + ": " + std::to_string(info.frames) + " frames";
        if (!info.addedTargets.empty()) text += ", " + std::to_string(info.addedTargets.size()) + " sculpted poses as targets";
        if (info.clamped > 0) text += ", " + std::to_string(info.clamped) + " weights clamped to 0-1";
        if (info.workingShapeLeftOut) text += ", without pose 0";
        if (info.neutralEdited) text += "; the file keeps its own neutral";
    }
    show_status(text.c_str());
    return true;
}

std::string avatar_of_scene(const std::string& scenePath) {
    auto peek = std::make_unique<Scene>(g_scene);
    const SceneReadInfo info = read_scene(scenePath.c_str(), *peek);
    if (!info.status || !is_avatar_path(peek->modelName)) return {};
    const std::string avatar = find_named_file(peek->modelName, scenePath);
    std::error_code ec;
    // A scene moved away from its avatar is still read; only an avatar that is there opens.
    if (!std::filesystem::is_regular_file(avatar, ec)) return {};
    if (avatar_is_current() && std::filesystem::equivalent(g_scene.modelName, avatar, ec)) return {};
    return avatar;
}

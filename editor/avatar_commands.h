// The editor's side of avatars: GET "Model" on a glTF, GLB or VRM file, PUT "glTF
// scene" writing the take back into the avatar, and a scene that names an avatar
// opening it. The menu commands (editor/commands.cpp) call these.
#pragma once

#include <string>

// Patterns of the avatar files GET "Model" offers after the OBJ filter (null-ended).
extern const char* const kAvatarFilterText;
extern const char* const kAvatarPatterns[];

// True when `path` names an avatar rather than an OBJ model.
bool is_avatar_file(const std::string& path);

// Reads the avatar as the model and its poses; returns why it was not, or "".
std::string load_avatar_model(const std::string& path);

// The status line after an avatar was opened: its map and how many poses it filled.
void show_avatar_status();

// PUT "glTF scene" while the model is an avatar: the avatar written again with the take;
// false (nothing done) when the model is no avatar.
bool put_avatar_scene(const std::string& path);

// The avatar a scene file names as its model when it is not the model loaded, found as
// the command line finds a scene's files; "" otherwise.
std::string avatar_of_scene(const std::string& scenePath);

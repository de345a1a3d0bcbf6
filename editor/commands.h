// The menu commands: one operation per item of the seven menus, their state flags, the
// file dialogs of the load and save commands and the frame-rate change. The work itself
// is done by the core (mesh/, anim/), the viewport and the parts that own each command;
// the dialogs come from the platform layer (platform/file_dialog.h).
#pragma once

#include <string>

#include "editor/editor_state.h"

void reset_command_flags();
// Rate flags from the scene's rate mode (a scene file may have changed it).
void sync_rate_flags();

// The TOOL menu's flags from the sculpting tool (g_sculpt.tool), and choosing a tool as
// the menu does: the tool, then its flags.
void sync_tool_flags();
void choose_tool(SculptTool tool);

// Longest path the commands take: the dialogs' buffer of 500 characters holds 499 and
// the terminating NUL.
constexpr int kDialogPathCapacity = 500;

// Which dialog a command shows (title, filter, default extension, must exist).
enum DialogKind : int {
    DialogOpenModel = 0, DialogOpenPoses, DialogOpenAudio, DialogOpenScene,
    DialogSaveModelSequence, DialogSavePoses, DialogSaveScene, DialogSaveSingleModel,
    DialogSaveGltf, DialogSaveMovie,
    DialogKindCount
};
// Runs that dialog owned by the editor window. Returns the chosen path, or "" when it
// was cancelled, could not be shown, or the path is too long for the commands; the last
// two say so on the status line and, when `problem` is given, there too.
std::string choose_file(DialogKind kind, std::string* problem = nullptr);

// Rescales the range end from the old rate to `rate` (24, 25 or 30) and sets the rate.
void change_rate(int rate);

// GET "Audio file": the dialog, then the audio loader (render/audio.h), which sets the
// range from the sound's length or says on the status line why the file did not open.
void open_audio_command();

// What the GET commands do with the chosen file, for the menu and the command line.
// Each leaves what it could not load as it was, says why on the status line and returns
// the reason ("" when loaded). The model's path becomes the scene's model name, the pose
// file's its target name.
std::string open_model_file(const std::string& path);
std::string open_pose_files(const std::string& path);
std::string open_audio_file(const std::string& path);
std::string open_scene_file(const std::string& path);
// GET "Model" after its dialog: `path` "" (cancelled) still rebuilds the segments and
// redraws; `problem` holds a dialog failure on entry and the load's reason on return.
void open_model_or_keep(const std::string& path, std::string* problem);

// [SECTION] the items' commands
void cmd_exit_really(Menu& menu);
void cmd_refresh_poses(Menu& menu);
void cmd_toggle_solid(Menu& menu);
void cmd_zoom_select(Menu& menu);
void cmd_zoom_extents(Menu& menu);
void cmd_create_preview(Menu& menu);
void cmd_put_model_sequence(Menu& menu);
void cmd_put_poses(Menu& menu);
void cmd_put_scene(Menu& menu);
void cmd_put_single_model(Menu& menu);
void cmd_put_gltf_scene(Menu& menu);
void cmd_get_model(Menu& menu);
void cmd_get_poses(Menu& menu);
void cmd_get_audio(Menu& menu);
void cmd_get_scene(Menu& menu);
void cmd_tool_translate(Menu& menu);
void cmd_tool_inflate(Menu& menu);
void cmd_tool_to_neutral(Menu& menu);
void cmd_tool_sharpen_smooth(Menu& menu);
void cmd_edit_neutral(Menu& menu);
void cmd_replace_neutral(Menu& menu);
void cmd_deform_poses(Menu& menu);
void cmd_clear_phonemes(Menu& menu);
// Proposes keys from the loaded dialogue (and the .txt beside it) onto the active track
// over the range, as one change of the edit history.
void cmd_auto_phonemes(Menu& menu);
void cmd_clear_performances(Menu& menu);
void cmd_stabilize_poses(Menu& menu);
void cmd_undo(Menu& menu);
void cmd_rate_film(Menu& menu);
void cmd_rate_video(Menu& menu);
void cmd_rate_pal(Menu& menu);

// The menu commands (editor/commands.h): each item's work, the file dialogs, the rate
// change and the plain status texts of failed loads and saves. Runs inside close_menu
// while the state is MenuOpen.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "anim/audio_time.h"
#include "anim/model_sequence.h"
#include "anim/scene.h"
#include "anim/scene_file.h"
#include "editor/avatar_commands.h"
#include "editor/commands.h"
#include "editor/editor_state.h"
#include "editor/pads.h"
#include "editor/pose_panel.h"
#include "editor/preview_capture.h"
#include "editor/screen.h"
#include "editor/shell.h"
#include "editor/timeline.h"
#include "editor/tools.h"
#include "editor/transport.h"
#include "editor/unsaved.h"
#include "mesh/allocation_failure.h"
#include "mesh/base_name.h"
#include "mesh/core_hooks.h"
#include "mesh/data_folders.h"
#include "mesh/file_io.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"
#include "mesh/obj_write.h"
#include "mesh/state.h"
#include "platform/file_dialog.h"
#include "platform/process.h"
#include "platform/question.h"
#include "platform/wave_player.h"
#include "render/draw.h"
#include "render/render_state.h"
#include "render/viewport.h"
#include "tools/autokey.h"
#include "tools/autokey_line.h"
#include "tools/edits.h"
#include "tools/gltf_export.h"
#include "tools/history.h"
#include "tools/tools_state.h"


namespace {

struct DialogRow {
    const char* title;
    const char* filterText;
    const char* pattern;
    const char* defaultExtension;
    bool load;
};

// Indexed by DialogKind.
constexpr DialogRow kDialogs[DialogKindCount] = {
    {"Open Model File", "Wavefront OBJ files *.obj", "*.obj", "obj", true},
    {"Open Pose Files", "Wavefront OBJ files *.obj", "*.obj", "obj", true},
    {"Open Audio File", "Wave WAV files *.wav", "*.wav", "wav", true},
    {"Open Scene File", "Parlimo Animation files *.scene", "*.scene", "scene", true},
    {"Save Model Seq", "Wavefront OBJ files *.obj", "*.obj", "lwo", false},
    {"Save Pose Model Files (0001-0050)", "Wavefront OBJ files *.obj", "*.obj", "obj", false},
    {"Save Scene Files", "Parlimo Scene Files *.scene", "*.scene", "scene", false},
    {"Save Single Model", "Lightwave OBJ files *.obj", "*.obj", "obj", false},
    {"Save glTF Files", "glTF binary *.glb", "*.glb", "glb", false},
    {"Save Movie Files", "MP4 movie *.mp4", "*.mp4", "mp4", false},
};

void status(const std::string& text) {
    show_status(text.c_str());
}

// The first failure of a save, and how many more files failed after it.
void report_save(const SaveInfo& info) {
    if (info.status) return;
    std::string text = info.status.message;
    if (info.failed > 1) text += " (and " + std::to_string(info.failed - 1) + " more files)";
    status(text);
}

void copy_working_to_backup() {
    int n = g_mesh.vertexCount;
    if (static_cast<int>(g_mesh.backup.size()) < n) g_mesh.backup.resize(static_cast<size_t>(n));
    std::copy_n(g_poses.working(), n, g_mesh.backup.begin());
}

// Loads the model; the load takes a file only when it was read and is a model, so one
// that is not leaves the model, its poses and its groups as they were. A model of
// another vertex count, or an avatar, resets the poses: with unsaved changes in them or
// in the neutral it asks first, and a cancel (`declined`) keeps everything. Returns why it was not
// loaded, or "".
std::string load_model_keeping_on_failure(const std::string& path, bool* newCount, bool* declined) {
    if (is_avatar_file(path)) {
        // An avatar brings its own neutral and fills the poses from its targets.
        *newCount = true;
        if (!go_ahead_losing(unsaved_bit(UnsavedModel) | unsaved_bit(UnsavedPoses),
                             "The model and the fifty poses will be replaced by the avatar's and", "Open", "_Open")) {
            *declined = true;
            return {};
        }
        return load_avatar_model(path);
    }
    StagedModel& staged = g_spare_model;
    const ModelLoadInfo info = read_model(path.c_str(), staged);
    *newCount = staged.newCount;
    if (info.status && staged.newCount &&
        !go_ahead_losing(unsaved_bit(UnsavedModel) | unsaved_bit(UnsavedPoses),
                         "The fifty poses will be reset to the new model and", "Open", "_Open")) {
        *declined = true;
    } else if (info.status) {
        commit_model(staged);
    }
    // What a load of another vertex count replaced (the whole old model) is not kept,
    // what one of the same count replaced is kept for the next load.
    if (staged.newCount) staged = StagedModel{};
    return info.status ? std::string() : info.status.message;
}

// Reads the scene; the read takes the file only when it is a scene file, so one that is
// not leaves the scene as it was. Returns why it was not read, or what of it was not
// taken (a range that does not end above its start), or "".
std::string read_scene_keeping_on_failure(const std::string& path) {
    SceneReadInfo info = read_scene(path.c_str());
    return info.status ? info.note : info.status.message;
}

// The question a save asks before it replaces `files` that exist, "" when none does.
std::string replace_files_question(const std::vector<std::string>& files) {
    int existing = 0;
    for (const std::string& f : files) existing += is_existing_file(f) ? 1 : 0;
    if (existing == 0) return "";
    auto file_name = [](const std::string& path) { return std::filesystem::path(path).filename().string(); };
    if (files.size() == 1) return "A file named \"" + file_name(files[0]) + "\" already exists. Do you want to replace it?";
    return std::to_string(existing) + " of the " + std::to_string(files.size()) + " files " + file_name(files.front()) +
           " \u2026 " + file_name(files.back()) + " already exist. Do you want to replace them?";
}

std::string replace_single_model(const std::string& chosen) {
    return replace_files_question({base_name(chosen, kSingleModelSeparators) + ".obj"});
}

std::string replace_poses(const std::string& chosen) {
    std::vector<std::string> files;
    const std::string base = base_name(chosen, kNumberedSeparators);
    for (int k = 1; k <= kPoseCount; ++k) files.push_back(numbered_file_name(base, k));
    return replace_files_question(files);
}

std::string replace_model_sequence(const std::string& chosen) {
    std::vector<std::string> files;
    const std::string base = base_name(chosen, kNumberedSeparators);
    for (int f = g_scene.rangeStart; f <= g_scene.rangeEnd; ++f) files.push_back(numbered_file_name(base, f));
    return replace_files_question(files);
}

// The first file of a numbered family in full and the last by its name:
// "/a/head.0001.obj … head.0050.obj".
std::string family_text(const std::string& base, int first, int last) {
    const std::string b = numbered_file_name(base, last);
    return numbered_file_name(base, first) + " \u2026 " + std::filesystem::path(b).filename().string();
}

// "range 1–252" (an en dash, as the status line draws it).
std::string range_text() {
    return "range " + std::to_string(g_scene.rangeStart) + "\u2013" + std::to_string(g_scene.rangeEnd);
}

// The folder of the file last used of the kind the dialog is for, else of a file the
// kind goes with (the poses beside the model, the sound beside the take); "" for none.
std::string start_folder(DialogKind kind) {
    const std::string& model = g_scene.modelName;
    const std::string& poses = g_scene.targetName;
    const std::string& audio = g_audio.loaded ? g_audio.path : std::string();
    const std::string& scene = g_last_files.scene;
    std::vector<std::string> order;
    switch (kind) {
    case DialogOpenModel: case DialogSaveSingleModel: order = {model, poses, scene}; break;
    case DialogOpenPoses: case DialogSavePoses: order = {poses, model, scene}; break;
    case DialogOpenAudio: order = {audio, scene, model}; break;
    case DialogOpenScene: case DialogSaveScene: order = {scene, audio, model}; break;
    case DialogSaveModelSequence: order = {g_last_files.sequence, scene, model}; break;
    default: order = {g_last_files.gltf, scene, model}; break;
    }
    for (const std::string& file : order) {
        if (file.empty()) continue;
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::absolute(file, ec).lexically_normal().parent_path();
        if (!ec && std::filesystem::is_directory(folder, ec)) return folder.string();
    }
    return "";
}

void show_twice_with_circle() {
    for (int i = 0; i < 2; ++i) {
        g_view.circlePending = 1;
        set_main_view();
        draw_main_view(view_mode());
    }
}

}  // namespace

// [SECTION] flags, tools and rates

void reset_command_flags() {
    g_command_flags = CommandFlags{};
    sync_rate_flags();
    sync_tool_flags();
}

void sync_rate_flags() {
    CommandFlags& f = g_command_flags;
    f.film = g_scene.rateMode == RateFilm ? 1 : 0;
    f.video = g_scene.rateMode == RateVideo ? 1 : 0;
    f.pal = g_scene.rateMode == RatePal ? 1 : 0;
}

void sync_tool_flags() {
    for (int t = 0; t < kToolCount; ++t) g_command_flags.tool[t] = t == g_sculpt.tool ? 1 : 0;
}

void choose_tool(SculptTool tool) {
    select_tool(tool);
    sync_tool_flags();
}

void change_rate(int rate) {
    Scene& s = g_scene;
    CommandFlags& f = g_command_flags;
    // A range that ends on the sound's last frame ends on it at the new rate too: the
    // rescaled end would fall a frame short at every change, as truncation goes.
    const bool onSoundEnd = g_audio.loaded && s.rangeEnd == g_audio.lengthFrames;
    // close_menu has flipped the chosen rate's flag already: with the old rate's flag
    // still set too the end is rescaled from the old rate; choosing the current rate
    // again has just cleared its flag and changes nothing.
    if (f.video) s.rangeEnd = s.rangeEnd * rate / 30;
    if (f.pal) s.rangeEnd = s.rangeEnd * rate / 25;
    if (f.film) s.rangeEnd = s.rangeEnd * rate / 24;
    if (s.rangeEnd > 9999) s.rangeEnd = 9999;
    // The sound's last frame at the new rate, not at the one it was loaded at.
    audio_rate_changed(static_cast<float>(rate));
    if (onSoundEnd || (g_audio.loaded && s.rangeEnd > g_audio.lengthFrames)) s.rangeEnd = g_audio.lengthFrames;
    // A shrunk end can fall to or below the start; the range fields' own rules keep
    // the range whole.
    if (s.rangeEnd <= 1) s.rangeEnd = 2;
    if (s.rangeEnd < s.rangeStart) s.rangeStart = s.rangeEnd - 1;
    set_rate_mode(s, rate_mode_of(static_cast<float>(rate)));
    sync_rate_flags();
}

// [SECTION] file dialogs

std::string choose_file(DialogKind kind, std::string* problem) {
    const DialogRow& d = kDialogs[kind];
    FileDialogRequest request;
    request.title = d.title;
    request.filterText = d.filterText;
    request.pattern = d.pattern;
    request.defaultExtension = d.defaultExtension;
    request.mustExist = d.load;
    request.save = !d.load;
    // The writers make these names from the chosen one.
    if (kind == DialogSaveSingleModel) request.replaceQuestion = replace_single_model;
    if (kind == DialogSavePoses) request.replaceQuestion = replace_poses;
    if (kind == DialogSaveModelSequence) request.replaceQuestion = replace_model_sequence;
    if (kind == DialogOpenAudio) {
        // The wave player reads more than WAV: these are offered after the WAV filter.
        static const char* const kAudioPatterns[] = {"*.wav", "*.flac", "*.ogg", "*.aiff", "*.aif", nullptr};
        request.extraFilterText = "Audio files";
        request.extraPatterns = kAudioPatterns;
    }
    if (kind == DialogOpenModel) {
        request.extraFilterText = kAvatarFilterText;
        request.extraPatterns = kAvatarPatterns;
    }
    // The sample character that came with the program is one click away in every dialog.
    static const std::string sampleFolder = shared_data_folder() + "/sample";
    if (std::filesystem::is_directory(sampleFolder)) request.placeFolder = sampleFolder.c_str();
    const std::string folder = start_folder(kind);
    if (!folder.empty()) request.initialFolder = folder.c_str();
    std::string path;
    DialogOutcome outcome = run_file_dialog(g_shell.window, request, &path);
    if (outcome == DialogUnavailable) {
        if (problem) *problem = file_dialog_failure();
        status(file_dialog_failure());
        return "";
    }
    if (outcome != DialogChosen) return "";
    if (static_cast<int>(path.size()) >= kDialogPathCapacity) {
        // Cutting the path would load or overwrite some other file.
        char text[160];
        std::snprintf(text, sizeof text, "path too long: %d characters, at most %d fit: %.40s...",
                      static_cast<int>(path.size()), kDialogPathCapacity - 1, path.c_str());
        if (problem) *problem = text;
        status(text);
        return "";
    }
    return path;
}

void open_audio_command() {
    std::string path = choose_file(DialogOpenAudio);
    if (!path.empty()) {
        open_audio_file(path);
    } else {
        // Cancelled: the sound loaded before stays.
        g_command_flags.getAudio = 0;
        redraw_screen_full();
    }
}

// [SECTION] opening files, for the GET commands and the command line

void open_model_or_keep(const std::string& path, std::string* problem) {
    bool newCount = false, declined = false;
    if (!path.empty()) {
        *problem = load_model_keeping_on_failure(path, &newCount, &declined);
        if (declined) status("kept the model and the poses: " + path + " not opened");
    }
    if (!path.empty() && !declined && problem->empty()) {
        // The scene names the model it is played on: the next scene saved says which.
        g_scene.modelName = path;
        // A new model: no selection, and nothing of the old one to undo.
        sculpt_model_loaded();
        // Another vertex count replaced the neutral and reset the poses to it; with the
        // same count both stay as they were.
        if (newCount) {
            mark_saved(UnsavedModel);
            mark_saved(UnsavedPoses);
        }
    }
    build_edge_list();
    // After the segment count that build_edge_list reports, so that it stays visible.
    if (!problem->empty()) status(*problem);
    else if (is_avatar_file(path)) show_avatar_status();
    else if (!path.empty() && !declined)
        status("model: " + path + ", " + std::to_string(g_mesh.vertexCount) + " vertices, " +
               std::to_string(g_mesh.faceCount) + " faces");
    redraw_screen_full();
    copy_working_to_backup();
}

static std::string open_pose_files_now(const std::string& path);
static std::string open_audio_file_now(const std::string& path);
static std::string open_scene_file_now(const std::string& path);

// Runs a load of `path`; memory that runs out during it refuses the load before
// anything was replaced, and the status line says why.
template <class Load>
std::string refusing_when_too_large(const std::string& path, Load&& load) {
    try {
        return load();
    } catch (const std::bad_alloc&) {
        const std::string why = too_large_message(path);
        status(why);
        redraw_screen_full();
        return why;
    }
}

std::string open_model_file(const std::string& path) {
    return refusing_when_too_large(path, [&] {
        std::string problem;
        open_model_or_keep(path, &problem);
        return problem;
    });
}

std::string open_pose_files(const std::string& path) {
    return refusing_when_too_large(path, [&] { return open_pose_files_now(path); });
}

std::string open_pose_files_now(const std::string& path) {
    std::string problem;
    // Loading puts the neutral into the view's shape: the view is drawn again only when
    // it showed another shape.
    const bool viewShowedNeutral =
        std::equal(g_mesh.neutral.begin(), g_mesh.neutral.begin() + g_mesh.vertexCount, g_poses.working(),
                   [](const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; });
    if (g_mesh.vertexCount > 0) {
        PoseSequenceInfo info = load_pose_sequence(path.c_str());
        if (info.status) g_scene.targetName = path;
        if (info.status) mark_saved(UnsavedPoses);
        if (!info.status)
            problem = info.status.message;
        else if (info.refused > 0)
            problem = std::to_string(info.refused) + " of the 50 pose files are no pose files, first " + info.firstRefusal +
                      ": each repeats the pose before it";
        else if (info.missing > 0)
            problem = std::to_string(info.missing) + " of the 50 pose files are missing, first " + info.firstMissing +
                      ": each repeats the pose before it";
        else if (info.mismatched > 0)
            problem = std::to_string(info.mismatched) + " pose files have another vertex count than the model, first " +
                      info.firstMismatched;
    } else {
        g_scene.targetName = path;
        problem = "no model loaded: poses are read into a model, load one first";
    }
    if (!problem.empty()) status(problem);
    else status("poses: " + family_text(base_name(path, kNumberedSeparators), 1, kPoseCount));
    redraw_pose_pictures();
    if (!viewShowedNeutral) {
        set_main_view();
        draw_main_view(view_mode());
        set_main_view();
        draw_main_view(view_mode());
    }
    return problem;
}

std::string open_audio_file(const std::string& path) {
    return refusing_when_too_large(path, [&] { return open_audio_file_now(path); });
}

std::string open_audio_file_now(const std::string& path) {
    // The range the sound sets is no change of a scene that had none.
    const bool sceneSaved = unsaved_changes(UnsavedScene) == 0;
    // The loader says on the status line why a file did not open, and keeps the sound
    // loaded before.
    const bool deviceNoted = g_audio.deviceNoted;
    const bool loaded = audio_load(path.c_str());
    if (sceneSaved) mark_saved(UnsavedScene);
    std::string problem = loaded ? "" : g_status.lastMessage;
    if (loaded) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", wave_length_ms() / 1000.0);
        std::string said = "audio: " + std::string(seconds) + " s, " + range_text();
        // The missing sound device, said once, stays said.
        if (g_audio.deviceNoted != deviceNoted) said += "; " + g_status.lastMessage;
        status(said);
    }
    if (loaded) g_scene.currentFrame = 1;
    refresh_timeline();
    g_command_flags.getAudio = 0;
    redraw_screen_full();
    return problem;
}

std::string open_scene_file(const std::string& path) {
    return refusing_when_too_large(path, [&] { return open_scene_file_now(path); });
}

std::string open_scene_file_now(const std::string& path) {
    // A scene played on an avatar opens the avatar with it.
    std::string avatarProblem;
    if (const std::string avatar = avatar_of_scene(path); !avatar.empty()) avatarProblem = open_model_file(avatar);
    // As the model readers do, so that the status line says which take is in.
    status("Loading " + path + ".");
    // The names of a model and poses that are loaded stay: a scene saved next names the
    // files it was played on. With no model loaded the scene's own names are kept.
    const std::string modelName = g_scene.modelName, targetName = g_scene.targetName;
    std::string problem = read_scene_keeping_on_failure(path);
    if (problem.empty()) mark_saved(UnsavedScene);
    if (problem.empty()) g_last_files.scene = path;
    if (problem.empty() && g_mesh.vertexCount > 0) {
        if (!modelName.empty()) g_scene.modelName = modelName;
        if (!targetName.empty()) g_scene.targetName = targetName;
    }
    if (problem.empty()) problem = avatarProblem;
    if (!problem.empty()) status(problem);
    else status("scene: " + path + ", " + range_text() + " at " + std::to_string(static_cast<int>(g_scene.frameRate)) + " fps");
    sync_rate_flags();
    redraw_screen_full();
    return problem;
}

// [SECTION] EXIT and VIEW

void cmd_exit_really(Menu&) {
    g_command_flags.plain = 0;
    if (!go_ahead_losing(unsaved_bit(UnsavedModel) | unsaved_bit(UnsavedPoses) | unsaved_bit(UnsavedScene), "", "Quit",
                         "_Quit"))
        return;
    exit_process(1);
}

void cmd_refresh_poses(Menu&) {
    g_app.resizeMarker = 1;
    g_view.fullDetail = 1;
    redraw_screen_full();
    g_view.fullDetail = 0;
    g_command_flags.plain = 0;
}

void cmd_toggle_solid(Menu&) {
    g_view.preferSolid = g_view.solid == 1 ? 0 : 1;
    g_view.solid = g_view.preferSolid;
    g_command_flags.plain = 0;
}

void cmd_zoom_select(Menu&) {
    fit_view(true);
    show_twice_with_circle();
    g_command_flags.plain = 0;
}

void cmd_zoom_extents(Menu&) {
    fit_view(false);
    show_twice_with_circle();
    g_command_flags.plain = 0;
}

void cmd_create_preview(Menu&) {
    // The menu's closing redraw then shows the preview screen (or the editing screen
    // again when Esc stopped the capture).
    preview_command();
    g_command_flags.plain = 0;
}

// [SECTION] PUT

void cmd_put_model_sequence(Menu&) {
    std::string path = choose_file(DialogSaveModelSequence);
    redraw_screen_full();
    rebuild_key_lists();
    if (!path.empty()) {
        const SaveInfo info = save_model_sequence(path.c_str());
        report_save(info);
        g_last_files.sequence = path;
        if (info.status)
            status("saved " + std::to_string(g_scene.rangeEnd - g_scene.rangeStart + 1) + " frames: " +
                   family_text(base_name(path, kNumberedSeparators), g_scene.rangeStart, g_scene.rangeEnd));
    }
    g_command_flags.putModelSequence = 0;
}

void cmd_put_poses(Menu&) {
    std::string path = choose_file(DialogSavePoses);
    if (!path.empty()) {
        const SaveInfo info = save_pose_models(path.c_str());
        report_save(info);
        if (info.status) mark_saved(UnsavedPoses);
        if (info.status)
            status("saved " + std::to_string(kPoseCount) + " poses: " +
                   family_text(base_name(path, kNumberedSeparators), 1, kPoseCount));
    }
    redraw_screen_full();
    g_command_flags.putPoses = 0;
}

void cmd_put_scene(Menu&) {
    std::string path = choose_file(DialogSaveScene);
    if (!path.empty()) {
        status("saving " + path + ".");
        FileStatus written = write_scene(path.c_str());
        if (!written) status(written.message);
        else mark_saved(UnsavedScene);
        if (written) status("saved scene: " + path);
        if (written) g_last_files.scene = path;
    }
    g_command_flags.plain = 0;
}

void cmd_put_single_model(Menu&) {
    std::string path = choose_file(DialogSaveSingleModel);
    redraw_screen_full();
    if (!path.empty()) {
        const SaveInfo info = save_single_model(path.c_str());
        report_save(info);
        // The view's shape is the model's file when it is the neutral (after Edit Neutral
        // or Replace Neutral).
        const size_t bytes = sizeof(Vec3) * static_cast<size_t>(g_mesh.vertexCount);
        if (info.status && std::memcmp(g_poses.working(), g_mesh.neutral.data(), bytes) == 0) mark_saved(UnsavedModel);
        if (info.status) status("saved model: " + base_name(path, kSingleModelSeparators) + ".obj");
    }
    g_command_flags.plain = 0;
}

void cmd_put_gltf_scene(Menu&) {
    std::string path = choose_file(DialogSaveGltf);
    redraw_screen_full();
    if (!path.empty()) {
        // The export reads the key lists, which clear phonemes leaves as they were; a
        // shape sculpted on screen and not yet stored stays on screen.
        rebuild_key_lists_keeping_shape();
        if (put_avatar_scene(path)) {
            g_command_flags.plain = 0;
            return;
        }
        status("saving " + path + ".");
        const GltfExportInfo info = save_gltf_scene(path.c_str());
        g_last_files.gltf = path;
        if (!info.status) status(info.status.message);
        else if (info.workingShapeLeftOut)
            status("saved " + path + " without pose 0: the working shape cannot be a morph target");
        else
            status("saved glTF scene: " + path);
    }
    g_command_flags.plain = 0;
}

// [SECTION] GET

void cmd_get_model(Menu&) {
    std::string problem;
    std::string path = choose_file(DialogOpenModel, &problem);
    open_model_or_keep(path, &problem);
    g_command_flags.getModel = 0;
}

void cmd_get_poses(Menu&) {
    std::string path = choose_file(DialogOpenPoses);
    if (!path.empty() && !go_ahead_losing(unsaved_bit(UnsavedPoses), "The fifty poses will be replaced and", "Open", "_Open")) {
        status("kept the poses: " + path + " not opened");
        path.clear();
    }
    if (!path.empty()) open_pose_files(path);
    else redraw_screen_full();
    g_command_flags.getPoses = 0;
}

void cmd_get_audio(Menu&) {
    open_audio_command();
}

void cmd_get_scene(Menu&) {
    std::string path = choose_file(DialogOpenScene);
    if (!path.empty() && !go_ahead_losing(unsaved_bit(UnsavedScene), "The scene will be replaced and", "Open", "_Open")) {
        status("kept the scene: " + path + " not opened");
        path.clear();
    }
    if (!path.empty()) open_scene_file(path);
    else redraw_screen_full();
    g_command_flags.plain = 0;
}

// [SECTION] TOOL

void cmd_tool_translate(Menu&) { choose_tool(SculptTranslate); }
void cmd_tool_inflate(Menu&) { choose_tool(SculptInflate); }
void cmd_tool_to_neutral(Menu&) { choose_tool(SculptToNeutral); }
void cmd_tool_sharpen_smooth(Menu&) { choose_tool(SculptSharpenSmooth); }

// [SECTION] EDIT

// The neutral and pose commands, each one change of the edit history.

void cmd_edit_neutral(Menu&) {
    edit_neutral_command();
    status("Edit Neutral: the neutral is in the view, to be sculpted");
    report_unkept_change();
    g_command_flags.editNeutral = 0;
}

void cmd_replace_neutral(Menu&) {
    const uint64_t serial = g_history.serials;
    replace_neutral_command();
    status(g_history.serials != serial ? "Replace Neutral: the view's shape is the neutral now"
                                           : "Replace Neutral: the view's shape is the neutral already");
    report_unkept_change();
    g_command_flags.replaceNeutral = 0;
}

void cmd_deform_poses(Menu&) {
    const uint64_t serial = g_history.serials;
    deform_poses_command();
    // The poses' pictures are rendered again from the new poses.
    g_app.resizeMarker = 1;
    redraw_screen_full();
    status(g_history.serials != serial ? "Deform Poses: the neutral's change is carried into the 50 poses"
                                           : "Deform Poses: the view's shape is the neutral: no pose changed");
    report_unkept_change();
    g_command_flags.deformPoses = 0;
}

void cmd_clear_phonemes(Menu&) {
    // The key lists and the face stay as they are until the next operation that rebuilds
    // the lists: a fetched pose that was not stored is still there to be stored.
    const bool opened = begin_feature_change("clear phonemes");
    history_capture_track(0);
    history_capture_track(1);
    clear_phoneme_tracks();
    end_feature_change(opened);
    status("cleared both phoneme tracks: ctrl+Z brings them back");
    g_command_flags.plain = 0;
}

void cmd_auto_phonemes(Menu&) {
    g_command_flags.plain = 0;
    if (!g_audio.loaded || g_audio.path.empty()) {
        show_status("auto phonemes: no audio loaded (GET Audio file first)");
        return;
    }
    show_status("auto phonemes: loading the speech model");
    DialogueLine line;
    // The range's sound and a second for its last sound to end: no key goes further.
    const int64_t usableMs = int64_t{ms_of_frame(g_scene.rangeEnd + 1, g_scene.frameRate)} + 1000;
    FileStatus s = prepare_dialogue_line({g_audio.path, dialogue_text_beside(g_audio.path), "", "", usableMs}, &line);
    Scene& sc = g_scene;
    PhoneProposal proposal;
    if (s)
        s = recognise_dialogue_line(line, sc.rangeStart, sc.rangeEnd, sc.frameRate, &proposal, [](int done, int total) {
            if (done < total) core_status("auto phonemes: recognising piece %d of %d", done + 1, total);
        });
    if (!s) {
        show_status(("auto phonemes: " + s.message).c_str());
        return;
    }
    const std::vector<ProposedKey> keys = place_keys(proposal.phones, line.map, sc.frameRate, sc.rangeStart, sc.rangeEnd);
    const int track = g_phonemes.activeTrack == 2 ? 1 : 0;
    const bool opened = begin_feature_change("auto phonemes");
    history_capture_track(track);
    write_keys_to_track(sc.tracks[static_cast<size_t>(track)], keys, sc.rangeStart, sc.rangeEnd);
    end_feature_change(opened);
    rebuild_key_lists();
    redraw_screen_full();
    // The status line is short: the method per piece says what fell back; the words
    // unknown to the dictionary and the words heard are named.
    std::string said = autokey_methods_summary(proposal) + "; language " + line.language;
    const std::string unknownNote = "words unknown to the dictionary, matched as free phones: ";
    for (const std::string& note : proposal.notes)
        if (note.rfind(unknownNote, 0) == 0) said += "; unknown: " + note.substr(unknownNote.size());
        else if (note.find("dropped") != std::string::npos) said += "; " + note;
    if (!proposal.heardText.empty()) said += "; heard: " + proposal.heardText;
    core_status("auto phonemes: %zu keys on track %d, %s", keys.size(), track + 1, said.c_str());
}

void cmd_clear_performances(Menu&) {
    clear_performance();
    g_command_flags.plain = 0;
}

void cmd_stabilize_poses(Menu&) {
    // Without an anchor to align on, say why rather than nothing.
    if (!stabilize_poses_command(g_sculpt.anchor)) {
        show_status(g_sculpt.anchor == 0 ? "stabilize poses does not align on vertex 0: select around another vertex"
                                         : "no anchor vertex: select with both mouse buttons first");
    } else {
        // Every pose moved: their pictures are rendered again.
        g_app.resizeMarker = 1;
        redraw_screen_full();
        status("stabilize poses: the 50 poses aligned on vertex " + std::to_string(g_sculpt.anchor) +
               " where the view has it");
        report_unkept_change();
    }
    g_command_flags.plain = 0;
}

void cmd_undo(Menu&) {
    undo_tool_command();
    g_command_flags.plain = 0;
}

// [SECTION] SPEED

void cmd_rate_film(Menu&) { change_rate(24); }
void cmd_rate_video(Menu&) { change_rate(30); }
void cmd_rate_pal(Menu&) { change_rate(25); }

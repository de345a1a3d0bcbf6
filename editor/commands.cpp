// The menu commands (editor/commands.h): each item's work, the file dialogs, the rate
// change and the plain status texts of failed loads and saves. Runs inside close_menu
// while the state is MenuOpen.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "anim/scene.h"
#include "anim/scene_file.h"
#include "editor/editor_state.h"
#include "editor/commands.h"
#include "editor/pads.h"
#include "editor/preview_capture.h"
#include "editor/screen.h"
#include "editor/shell.h"
#include "editor/timeline.h"
#include "editor/tools.h"
#include "mesh/data_folders.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"
#include "anim/model_sequence.h"
#include "tools/gltf_export.h"
#include "mesh/obj_write.h"
#include "platform/file_dialog.h"
#include "platform/process.h"
#include "render/audio.h"
#include "render/draw.h"
#include "render/viewport.h"
#include "mesh/core_hooks.h"
#include "render/render_state.h"
#include "tools/autokey.h"
#include "tools/edits.h"
#include "tools/history.h"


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
    int n = std::max(g_mesh.vertexCount, 0);
    if (static_cast<int>(g_mesh.backup.size()) < n) g_mesh.backup.resize(static_cast<size_t>(n));
    std::copy_n(g_poses.working(), n, g_mesh.backup.begin());
}

// Loads the model; the load takes a file only when it was read and is a model, so one
// that is not leaves the model, its poses and its groups as they were. Returns why it
// was not loaded, or "".
std::string load_model_keeping_on_failure(const std::string& path) {
    ModelLoadInfo info = load_model(path.c_str());
    return info.status ? std::string() : info.status.message;
}

// Reads the scene; the read takes the file only when it is a scene file, so one that is
// not leaves the scene as it was. Returns why it was not read, or what of it was not
// taken (a range that does not end above its start), or "".
std::string read_scene_keeping_on_failure(const std::string& path) {
    SceneReadInfo info = read_scene(path.c_str());
    return info.status ? info.note : info.status.message;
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
    // close_menu has flipped the chosen rate's flag already: with the old rate's flag
    // still set too the end is rescaled from the old rate; choosing the current rate
    // again has just cleared its flag and changes nothing.
    if (f.video) s.rangeEnd = s.rangeEnd * rate / 30;
    if (f.pal) s.rangeEnd = s.rangeEnd * rate / 25;
    if (f.film) s.rangeEnd = s.rangeEnd * rate / 24;
    if (s.rangeEnd > 9999) s.rangeEnd = 9999;
    // The sound's last frame at the new rate, not at the one it was loaded at.
    audio_rate_changed(static_cast<float>(rate));
    if (g_audio.loaded && s.rangeEnd > g_audio.lengthFrames) s.rangeEnd = g_audio.lengthFrames;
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
    if (kind == DialogOpenAudio) {
        // The wave player reads more than WAV: these are offered after the WAV filter.
        static const char* const kAudioPatterns[] = {"*.wav", "*.flac", "*.ogg", "*.aiff", "*.aif", nullptr};
        request.extraFilterText = "Audio files";
        request.extraPatterns = kAudioPatterns;
    }
    // The sample character that came with the program is one click away in every dialog.
    static const std::string sampleFolder = shared_data_folder() + "/sample";
    if (std::filesystem::is_directory(sampleFolder)) request.placeFolder = sampleFolder.c_str();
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
        // Cancelling turns the sound off as well.
        g_audio.loaded = 0;
        g_command_flags.getAudio = 0;
        redraw_screen_full();
    }
}

// [SECTION] opening files, for the GET commands and the command line

void open_model_or_keep(const std::string& path, std::string* problem) {
    if (!path.empty()) {
        *problem = load_model_keeping_on_failure(path);
        // The scene names the model it is played on: the next scene saved says which.
        if (problem->empty()) g_scene.modelName = path;
        // A new model: no selection, and nothing of the old one to undo.
        if (problem->empty()) sculpt_model_loaded();
    }
    build_edge_list();
    // After the segment count that build_edge_list reports, so that it stays visible.
    if (!problem->empty()) status(*problem);
    redraw_screen_full();
    copy_working_to_backup();
}

std::string open_model_file(const std::string& path) {
    std::string problem;
    open_model_or_keep(path, &problem);
    return problem;
}

std::string open_pose_files(const std::string& path) {
    std::string problem;
    if (g_mesh.vertexCount > 0) {
        PoseSequenceInfo info = load_pose_sequence(path.c_str());
        if (info.status) g_scene.targetName = path;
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
    redraw_screen_full();
    return problem;
}

std::string open_audio_file(const std::string& path) {
    g_audio.loaded = 0;
    audio_load(path.c_str());
    // The loader says on the status line why a file did not open.
    std::string problem = g_audio.loaded ? "" : g_status.lastMessage;
    g_scene.currentFrame = 1;
    refresh_timeline();
    g_command_flags.getAudio = 0;
    redraw_screen_full();
    return problem;
}

std::string open_scene_file(const std::string& path) {
    // As the model readers do, so that the status line says which take is in.
    status("Loading " + path + ".");
    // The names of a model and poses that are loaded stay: a scene saved next names the
    // files it was played on. With no model loaded the scene's own names are kept.
    const std::string modelName = g_scene.modelName, targetName = g_scene.targetName;
    std::string problem = read_scene_keeping_on_failure(path);
    if (problem.empty() && g_mesh.vertexCount > 0) {
        if (!modelName.empty()) g_scene.modelName = modelName;
        if (!targetName.empty()) g_scene.targetName = targetName;
    }
    if (!problem.empty()) status(problem);
    sync_rate_flags();
    redraw_screen_full();
    return problem;
}

// [SECTION] EXIT and VIEW

void cmd_exit_really(Menu&) {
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
    if (!path.empty()) report_save(save_model_sequence(path.c_str()));
    g_command_flags.putModelSequence = 0;
}

void cmd_put_poses(Menu&) {
    std::string path = choose_file(DialogSavePoses);
    if (!path.empty()) report_save(save_pose_models(path.c_str()));
    redraw_screen_full();
    g_command_flags.putPoses = 0;
}

void cmd_put_scene(Menu&) {
    std::string path = choose_file(DialogSaveScene);
    if (!path.empty()) {
        status("saving " + path + ".");
        FileStatus written = write_scene(path.c_str());
        if (!written) status(written.message);
    }
    g_command_flags.plain = 0;
}

void cmd_put_single_model(Menu&) {
    std::string path = choose_file(DialogSaveSingleModel);
    redraw_screen_full();
    if (!path.empty()) report_save(save_single_model(path.c_str()));
    g_command_flags.plain = 0;
}

void cmd_put_gltf_scene(Menu&) {
    std::string path = choose_file(DialogSaveGltf);
    redraw_screen_full();
    if (!path.empty()) {
        // The export reads the key lists, which clear phonemes leaves as they were; a
        // shape sculpted on screen and not yet stored stays on screen.
        rebuild_key_lists_keeping_shape();
        status("saving " + path + ".");
        const GltfExportInfo info = save_gltf_scene(path.c_str());
        if (!info.status) status(info.status.message);
        else if (info.workingShapeLeftOut)
            status("saved " + path + " without pose 0: the working shape cannot be a morph target");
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
    if (!path.empty()) open_pose_files(path);
    else redraw_screen_full();
    g_command_flags.getPoses = 0;
}

void cmd_get_audio(Menu&) {
    open_audio_command();
}

void cmd_get_scene(Menu&) {
    std::string path = choose_file(DialogOpenScene);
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
    report_unkept_change();
    g_command_flags.editNeutral = 0;
}

void cmd_replace_neutral(Menu&) {
    replace_neutral_command();
    report_unkept_change();
    g_command_flags.replaceNeutral = 0;
}

void cmd_deform_poses(Menu&) {
    deform_poses_command();
    // The poses' pictures are rendered again from the new poses.
    g_app.resizeMarker = 1;
    redraw_screen_full();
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
    g_command_flags.plain = 0;
}

// The dialogue's text: the file beside the audio with the same name and ".txt".
static std::string text_beside(const std::string& audioPath) {
    const size_t slash = audioPath.find_last_of('/');
    const size_t dot = audioPath.find_last_of('.');
    const std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? audioPath.substr(0, dot)
                                 : audioPath;
    std::FILE* f = std::fopen((base + ".txt").c_str(), "rb");
    if (!f) return {};
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    return text.find('\0') == std::string::npos ? text : std::string();
}

void cmd_auto_phonemes(Menu&) {
    g_command_flags.plain = 0;
    if (!g_audio.loaded || g_audio.path.empty()) {
        show_status("auto phonemes: no audio loaded (GET Audio file first)");
        return;
    }
    show_status("auto phonemes: loading the speech model");
    FileStatus s = autokey_load_model();
    PhoneMap map;
    const std::string mapPath = find_default_phone_map();
    if (s && mapPath.empty()) s = FileStatus::failure("cannot find phone_map.txt beside the program");
    if (s) s = read_phone_map(mapPath, autokey_model_phones(), &map);
    SpeechAudio audio;
    if (s) {
        show_status(("auto phonemes: reading " + g_audio.path).c_str());
        s = read_speech_audio(g_audio.path, &audio).status;
    }
    if (!s) {
        show_status(("auto phonemes: " + s.message).c_str());
        return;
    }
    const std::string text = text_beside(g_audio.path);
    PhoneProposal proposal;
    s = recognise_dialogue(audio, text, &proposal, [](int done, int total) {
        if (done < total) core_status("auto phonemes: recognising piece %d of %d", done + 1, total);
    });
    if (!s) {
        show_status(("auto phonemes: " + s.message).c_str());
        return;
    }
    Scene& sc = g_scene;
    const std::vector<ProposedKey> keys = place_keys(proposal.phones, map, sc.frameRate, sc.rangeStart, sc.rangeEnd);
    const int track = g_phonemes.activeTrack == 2 ? 1 : 0;
    const bool opened = begin_feature_change("auto phonemes");
    history_capture_track(track);
    write_keys_to_track(sc.tracks[static_cast<size_t>(track)], keys, sc.rangeStart, sc.rangeEnd);
    end_feature_change(opened);
    rebuild_key_lists();
    redraw_screen_full();
    core_status("auto phonemes: %zu keys on track %d, %s", keys.size(), track + 1,
                text.empty() ? "no text beside the audio: a rough draft" : autokey_method_name(proposal.method));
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

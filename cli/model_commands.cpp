// The commands on an OBJ model (cli/model_commands.h): GET "Model", "Poses" and "Scene"
// for the options given, then the command's PUT; info prints what a model or a sound
// file holds.
#include "cli/model_commands.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

#include "anim/audio_time.h"
#include "anim/scene.h"
#include "anim/scene_file.h"
#include "cli/cli_common.h"
#include "cli/cli_state.h"
#include "cli/exit_codes.h"
#include "cli/movie_command.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"
#include "sound/sound_file.h"
#include "tools/gltf_export.h"

namespace {

// GET "Model": load, line segments, backup copy, the scene's model name.
int get_model(const char* path) {
    // Noted before the load starts, so that if memory runs out partway, the bad_alloc handler in
    // main can name this file as too large.
    g_cli_reading = path;
    ModelLoadInfo info = load_model(path);
    if (!info.status) return fail_input(info.status.message);
    build_edge_list();
    // copy_n does not grow its target: backup must already hold vertexCount elements when the load
    // returns.
    std::copy_n(g_poses.working(), g_mesh.vertexCount, g_mesh.backup.begin());
    // Set once the load has succeeded; get_scene reads it back to keep this name when a scene is
    // read afterwards.
    g_scene.modelName = path;
    if (info.droppedCorners > 0)
        std::fprintf(stderr, "parlimo-cli: warning: %s: %d face corners name no vertex of the file and were dropped\n",
                     path, info.droppedCorners);
    return 0;
}

// GET "Poses": the pose files of the sequence that `path` belongs to.
int get_poses(const char* path) {
    g_cli_reading = path;
    // The file named must itself be readable, or the command ends as bad input; gaps elsewhere in
    // the sequence bring just the warnings below.
    if (access(path, R_OK) != 0) return fail_input(std::string("cannot open ") + path + ": " + std::strerror(errno));
    g_scene.targetName = path;
    // Without a model there are no vertices for poses to move, so the files are not loaded: the
    // name alone is kept and the command goes on.
    if (g_mesh.vertexCount == 0) return 0;
    PoseSequenceInfo info = load_pose_sequence(path);
    if (!info.status) return fail_input(info.status.message);
    // The three counts from here on are warnings: get_poses still returns 0 and the command's
    // output goes ahead.
    if (info.refused > 0)
        std::fprintf(stderr, "parlimo-cli: warning: %d of the 50 pose files are no pose files (first: %s); each repeats the pose before it\n",
                     info.refused, info.firstRefusal.c_str());
    if (info.missing > 0)
        std::fprintf(stderr, "parlimo-cli: warning: %d of the 50 pose files are missing (first: %s); each repeats the pose before it\n",
                     info.missing, info.firstMissing.c_str());
    if (info.mismatched > 0)
        std::fprintf(stderr, "parlimo-cli: warning: %d pose files have another vertex count than the model (first: %s)\n",
                     info.mismatched, info.firstMismatched.c_str());
    return 0;
}

// GET "Scene": the names of a loaded model and poses stay, as in the editor.
int get_scene(const char* path) {
    g_cli_reading = path;
    // Copies, not references, because read_scene may replace both names in g_scene.
    const std::string modelName = g_scene.modelName, targetName = g_scene.targetName;
    SceneReadInfo info = read_scene(path);
    if (!info.status) return fail_input(info.status.message);
    if (!info.note.empty()) std::fprintf(stderr, "parlimo-cli: warning: %s\n", info.note.c_str());
    // A name is put back where an earlier GET set one. With --model and --scene but no --poses,
    // modelName returns to the --model path, while targetName stays as read_scene left it.
    if (g_mesh.vertexCount > 0) {
        if (!modelName.empty()) g_scene.modelName = modelName;
        if (!targetName.empty()) g_scene.targetName = targetName;
    }
    return 0;
}

// The GETs of the files given, model first: 0, or the exit status of the first that failed.
int get_inputs(CommandOptions& opt) {
    int rc = 0;
    // The order matters: get_poses loads nothing while the mesh is empty, and get_scene must find
    // the names the other two have set. The assignment inside each condition is intended: a
    // nonzero rc is the exit status and ends the chain.
    if (opt.count("--model") && (rc = get_model(opt["--model"].c_str()))) return rc;
    if (opt.count("--poses") && (rc = get_poses(opt["--poses"].c_str()))) return rc;
    if (opt.count("--scene") && (rc = get_scene(opt["--scene"].c_str()))) return rc;
    return 0;
}

// PUT "glTF scene".
int put_gltf(const char* path) {
    rebuild_key_lists();
    GltfExportInfo info = save_gltf_scene(path);
    // These two refusals lie in the input, so they go out through fail_input, ahead of the test
    // for an export that failed in some other way.
    if (info.nothingToWrite || info.notANumber) return fail_input(info.status.message);
    if (info.workingShapeLeftOut)
        std::fprintf(stderr, "parlimo-cli: warning: the scene blends pose 0, the working shape, which no morph target "
                             "can hold: it is left out of %s\n", path);
    if (!info.status) return put_result(info.status, 1);
    std::fprintf(stderr, "wrote %s: %d vertices, %d triangles in %d primitives, %zu morph targets, %d frames, %zu bytes\n",
                 path, info.vertices, info.triangles, info.primitives, info.targetSlots.size(), info.frames, info.bytes);
    return 0;
}

// The length of a sound file and the range its length gives, as GET "Audio file" sets it.
int print_audio_info(const char* path, float rate) {
    // Decoded as GET "Audio file" decodes it, as far as the editor reads a sound.
    SoundRequest request;
    // A range of the same number of frames lasts longest at the slowest scene rate, so this limit
    // covers the faster scene rates too.
    request.maxMs = usable_sound_ms(kSlowestSceneRate);
    request.keepSamples = false;
    DecodedSound sound;
    std::string problem;
    if (!read_sound_file(path, request, &sound, &problem)) return fail_input(problem);
    const int64_t lengthMs = sound_length_ms(sound.info);
    if (sound.info.cut)
        std::fprintf(stderr, "parlimo-cli: note: %s goes on past %lld ms, as far as a range can use; it was read that far\n",
                     path, static_cast<long long>(lengthMs));
    // Results go to standard output and notes to standard error, so a pipeline can read these two
    // lines alone. The length is held to 1 << 30 ms, about 12 days, before the cast to int;
    // length_ms prints the 64-bit value.
    std::printf("length_ms %lld\nrange 1 %d\n", static_cast<long long>(lengthMs),
                range_end_of_length(static_cast<int>(std::min<int64_t>(lengthMs, 1 << 30)), rate));
    return 0;
}

// "--fps F": a positive number of frames per second, "." as decimal point.
bool parse_rate(const std::string& text, float* rate) {
    float value = 0.0f;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "25.5" passes, "30fps" stops at "f" and is refused. Written
    // as !(value > 0) the test also refuses NaN, which from_chars accepts. On failure *rate keeps
    // the caller's value.
    if (err != std::errc() || end != text.data() + text.size() || !(value > 0.0f) || value > 1000.0f) return false;
    *rate = value;
    return true;
}

}  // namespace

// Inputs first, then the PUT, so a GET that fails ends the command before output starts.
// opt["--out"] yields an empty path when the option is absent, so the command's row has to require
// it.
int run_sequence(const CliCommand&, CommandOptions& opt) {
    if (int rc = get_inputs(opt)) return rc;
    return put_model_sequence(opt["--out"]);
}

// write_scene is given just the path: the content is the global scene as the GETs left it,
// including the names get_scene put back.
int run_scene(const CliCommand&, CommandOptions& opt) {
    if (int rc = get_inputs(opt)) return rc;
    return put_result(write_scene(opt["--out"].c_str()), 1);
}

int run_model(const CliCommand&, CommandOptions& opt) {
    if (int rc = get_inputs(opt)) return rc;
    return put_single_model(opt["--out"]);
}

int run_poses(const CliCommand&, CommandOptions& opt) {
    if (int rc = get_inputs(opt)) return rc;
    return put_pose_models(opt["--out"]);
}

int run_gltf(const CliCommand& c, CommandOptions& opt) {
    const std::string& out = opt["--out"];
    // Letter case is ignored, and the size test keeps the pointer inside the string: "walk.GLTF"
    // has 9 characters, so the comparison starts at offset 4. The ending is checked before the
    // inputs are loaded, so a mistyped name fails at once.
    const bool json = out.size() >= 5 && strcasecmp(out.c_str() + out.size() - 5, ".gltf") == 0;
    if (!json && !gltf_path_is_binary(out)) return usage_error(c, "--out must end in .glb or .gltf: " + out);
    if (int rc = get_inputs(opt)) return rc;
    return put_gltf(opt["--out"].c_str());
}

int run_info(const CliCommand& c, CommandOptions& opt) {
    const bool model = opt.count("--model") > 0, audio = opt.count("--audio") > 0;
    // The two flags are equal when both options or neither were given, and both cases are refused.
    if (model == audio || (opt.count("--fps") && !audio))
        return usage_error(c, "give either --model or --audio (--fps goes with --audio)");
    if (audio) {
        float rate = 30.0f;
        if (opt.count("--fps") && !parse_rate(opt["--fps"], &rate)) {
            std::fprintf(stderr, "parlimo-cli info: --fps wants a positive number of frames per second, not \"%s\"\n",
                         opt["--fps"].c_str());
            return kExitUsage;
        }
        return print_audio_info(opt["--audio"].c_str(), rate);
    }
    if (int rc = get_inputs(opt)) return rc;
    print_model_counts();
    const Mesh& m = g_mesh;
    if (m.groupCount == 0 && m.faceCount > 0) std::printf("  (no material lines: %d faces without a group)\n", m.faceCount);
    return 0;
}

// The option check comes before the loading, so a bad --size costs no wait. In a build without the
// movie command that check refuses every call, and run_movie is not reached.
int run_movie_command(const CliCommand& c, CommandOptions& opt) {
    if (int rc = check_movie_options(c, opt)) return rc;
    if (int rc = get_inputs(opt)) return rc;
    return run_movie(opt);
}

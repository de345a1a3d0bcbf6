// parlimo-cli: the editor's file operations for pipelines, without a window. Each
// command runs the same core calls as the editor's menu commands, in the same order,
// so the files it writes are byte for byte the editor's.
//
// Exit status: 0 done, 1 a file could not be written, 2 an input file is missing,
// unreadable or not what it claims, 64 bad usage.
#include <algorithm>
#include <charconv>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <strings.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "anim/audio_time.h"
#include "anim/model_sequence.h"
#include "anim/scene.h"
#include "anim/scene_file.h"
#include "cli/avatar_commands.h"
#include "cli/batch.h"
#include "cli/cli_state.h"
#include "cli/exit_codes.h"
#include "cli/movie_command.h"
#include "cli/phonemes.h"
#include "mesh/allocation_failure.h"
#include "mesh/core_hooks.h"
#include "mesh/file_io.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"
#include "mesh/obj_write.h"
#include "mesh/options.h"
#include "parlimo_version.h"
#include "sound/sound_file.h"
#include "tools/autokey.h"
#include "tools/gltf_export.h"

SequenceProgress g_sequence_progress;
std::string g_cli_reading;

namespace {

struct Command {
    const char* name;
    const char* synopsis;
    const char* help;
    std::vector<const char*> required;
    std::vector<const char*> optional;
    std::vector<const char*> flags = {};   // options without a value
};

const Command kCommands[] = {
    {"sequence", "sequence --model NEUTRAL.obj [--poses ANY_POSE_FILE.obj] [--scene TAKE.scene] --out PATH",
     "Loads the neutral model, the fifty pose files numbered like ANY_POSE_FILE and the scene,\n"
     "then writes one OBJ model per frame of the scene's range as <base>.%04d.obj, <base>\n"
     "being PATH with its file name cut at the first \".\".",
     {"--model", "--out"}, {"--poses", "--scene"}},
    {"scene", "scene --scene IN.scene --out OUT.scene",
     "Reads a scene file and writes it again as the editor saves it.", {"--scene", "--out"}, {}},
    {"model", "model --model IN.obj --out PATH",
     "Loads a model and writes it as a single model <base>.obj, <base> being PATH with its\n"
     "file name cut at the first \".\" or blank.",
     {"--model", "--out"}, {}},
    {"poses", "poses --model NEUTRAL.obj --poses ANY_POSE_FILE.obj --out PATH",
     "Loads the neutral model and its fifty poses and writes them as <base>.0001.obj ...\n"
     "<base>.0050.obj.",
     {"--model", "--poses", "--out"}, {}},
    {"gltf", "gltf --model NEUTRAL.obj --poses ANY_POSE_FILE.obj --scene TAKE.scene --out FILE.glb|FILE.gltf",
     "Loads the neutral model, the fifty pose files numbered like ANY_POSE_FILE and the scene,\n"
     "then writes the scene's range as one glTF 2.0 file: the neutral as the mesh (one\n"
     "primitive per material group), each pose the scene uses as a morph target, and one\n"
     "animation of the target weights with a key at every frame. FILE.glb is binary;\n"
     "FILE.gltf is JSON with the binary data embedded. Coordinates are glTF's: +Y up, the\n"
     "face toward +Z.",
     {"--model", "--poses", "--scene", "--out"}, {}},
    {"phonemes",
     "phonemes --audio W [--text T] [--language CODE] [--scene IN] [--fps F] [--track 1|2] [--map FILE] [--print-text] --out OUT.scene",
     "Proposes phoneme keys from the dialogue: recognises the sounds of the audio W (any file\n"
     "libsndfile reads; best at 16 kHz or more) with the help of its text T when given (a\n"
     "plain text file), and keys the mouth pose of each sound on the track (1 by default) at\n"
     "the frame where the sound starts. Without a text the words are recognised first and\n"
     "aligned as a text would be (--print-text prints them, to correct into a text file).\n"
     "--language CODE (espeak-ng's voice names: de, es, fr, it, ...; English by default, or\n"
     "the text's first line \"#language CODE\") takes the text's phonemes from the espeak-ng\n"
     "program; another language without a text is a rough draft. The keys replace those of\n"
     "the track over the scene's range. Writes the scene IN with these keys, or a new scene\n"
     "with the range GET \"Audio file\" sets for the audio (as info --audio prints it) at F\n"
     "frames per second (24, 25 or 30; 30 by default).\n"
     "The poses of the sounds come from the phone map shipped beside the program\n"
     "(phone_map.txt; espeak_phone_map.txt for another language) or from FILE, in the same\n"
     "format.",
     {"--audio", "--out"}, {"--text", "--scene", "--fps", "--track", "--map", "--language"}, {"--print-text"}},
    {"batch", "batch --manifest LINES.csv [--jobs N] [--shard I/N] [--resume] [--report REPORT.csv]",
     "Keys every line of a manifest as phonemes does, N lines at a time (N: the processor cores\n"
     "by default). The manifest is CSV with a header naming its columns: audio, text (may be\n"
     "empty), language, out (a .scene), optional fps; paths are relative to the manifest.\n"
     "--shard I/N takes every N-th line from line I (0 <= I < N), for array jobs on a cluster.\n"
     "--resume skips lines whose output is newer than their inputs and removes the temporary\n"
     "files a stopped run left. --report writes per line the method, the keys, the seconds taken\n"
     "and the error of a line that failed. Exit status 1 when a line failed.",
     {"--manifest"}, {"--jobs", "--shard", "--report"}, {"--resume"}},
    {"lipsync", kLipsyncSynopsis, kLipsyncHelp, {}, {}},
    {"info", "info --model IN.obj | info --audio SOUND [--fps F]",
     "With --model: loads a model and prints its vertex, face, corner and edge counts and its\n"
     "groups. With --audio: reads a sound file (WAV, FLAC, Ogg/Vorbis, AIFF, ...) and prints\n"
     "its length in milliseconds and the frame range GET \"Audio file\" sets at F frames per\n"
     "second (30 when not given): lines \"length_ms N\" and \"range 1 R\".",
     {}, {"--model", "--audio", "--fps"}},
    {"movie",
     "movie --model M [--poses P] --scene S [--audio W] --out OUT.mp4 [--size WxH] [--view front|three-quarter] [--no-overlay]",
     "Renders every frame of the scene's range with the editor's shaded view, offscreen (no\n"
     "display needed), and writes an MP4 movie: H.264 at the scene's rate, with the dialogue W\n"
     "over the range as AAC when given. 1280x720 unless --size says otherwise (even sizes); the\n"
     "head seen from the front or a three-quarter view; in the top-left corner the scene's\n"
     "name, the frame and its time and the pose keyed last on each phoneme track, unless\n"
     "--no-overlay. Frames done and the time left go to standard error.",
     {"--model", "--scene", "--out"}, {"--poses", "--audio", "--size", "--view"}, {"--no-overlay"}},
};

void print_usage(FILE* to) {
    std::fputs("Usage: parlimo-cli COMMAND [OPTIONS]\n"
               "Runs the Parlimo editor's file commands without a window; the files written are\n"
               "byte for byte the editor's.\n\nCommands:\n",
               to);
    for (const Command& c : kCommands) std::fprintf(to, "  parlimo-cli %s\n", c.synopsis);
    std::fputs("\nparlimo-cli COMMAND --help describes a command; parlimo-cli --version shows the version.\n"
               "Progress goes to standard error.\n"
               "Exit status: 0 done, 1 a file could not be written, 2 an input file is missing,\n"
               "unreadable or not what it claims, 64 bad usage.\n",
               to);
}

// Status texts go to standard error; while a sequence is written they carry a frame count.

void status_to_stderr(const char* text) {
    constexpr char kSaving[] = "saving ";
    SequenceProgress& p = g_sequence_progress;
    if (p.frames > 0 && std::strncmp(text, kSaving, sizeof kSaving - 1) == 0)
        std::fprintf(stderr, "[%d/%d] %s\n", ++p.written, p.frames, text);
    else
        std::fprintf(stderr, "%s\n", text);
}

// The editor's state at start-up.
void start_up() {
    start_up_core();
    g_core_hooks.show_status = status_to_stderr;
    // The readers' notes go to standard output, as the editor prints them.
    g_core_hooks.print_line = [](const char* text) { std::puts(text); };
}

int fail_input(const std::string& message) {
    std::fprintf(stderr, "parlimo-cli: %s\n", message.c_str());
    return kExitBadInput;
}

// GET "Model": load, line segments, backup copy, the scene's model name.
int get_model(const char* path) {
    g_cli_reading = path;
    ModelLoadInfo info = load_model(path);
    if (!info.status) return fail_input(info.status.message);
    build_edge_list();
    std::copy_n(g_poses.working(), g_mesh.vertexCount, g_mesh.backup.begin());
    g_scene.modelName = path;
    if (info.droppedCorners > 0)
        std::fprintf(stderr, "parlimo-cli: warning: %s: %d face corners name no vertex of the file and were dropped\n",
                     path, info.droppedCorners);
    return 0;
}

// GET "Poses": the pose files of the sequence that `path` belongs to.
int get_poses(const char* path) {
    g_cli_reading = path;
    if (access(path, R_OK) != 0) return fail_input(std::string("cannot open ") + path + ": " + std::strerror(errno));
    g_scene.targetName = path;
    if (g_mesh.vertexCount == 0) return 0;
    PoseSequenceInfo info = load_pose_sequence(path);
    if (!info.status) return fail_input(info.status.message);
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
    const std::string modelName = g_scene.modelName, targetName = g_scene.targetName;
    SceneReadInfo info = read_scene(path);
    if (!info.status) return fail_input(info.status.message);
    if (!info.note.empty()) std::fprintf(stderr, "parlimo-cli: warning: %s\n", info.note.c_str());
    if (g_mesh.vertexCount > 0) {
        if (!modelName.empty()) g_scene.modelName = modelName;
        if (!targetName.empty()) g_scene.targetName = targetName;
    }
    return 0;
}

int put_result(const FileStatus& status, int failed) {
    if (status) return 0;
    std::fprintf(stderr, "parlimo-cli: %s", status.message.c_str());
    if (failed > 1) std::fprintf(stderr, " (and %d more files)", failed - 1);
    std::fputc('\n', stderr);
    return kExitWriteFailed;
}

// PUT "glTF scene".
int put_gltf(const char* path) {
    rebuild_key_lists();
    GltfExportInfo info = save_gltf_scene(path);
    if (info.nothingToWrite || info.notANumber) return fail_input(info.status.message);
    if (info.workingShapeLeftOut)
        std::fprintf(stderr, "parlimo-cli: warning: the scene blends pose 0, the working shape, which no morph target "
                             "can hold: it is left out of %s\n", path);
    if (!info.status) return put_result(info.status, 1);
    std::fprintf(stderr, "wrote %s: %d vertices, %d triangles in %d primitives, %zu morph targets, %d frames, %zu bytes\n",
                 path, info.vertices, info.triangles, info.primitives, info.targetSlots.size(), info.frames, info.bytes);
    return 0;
}

int run_info() {
    const Mesh& m = g_mesh;
    std::printf("vertices %d\nfaces %d\ncorners %d\nedges %d\ngroups %d\n", m.vertexCount, m.faceCount,
                m.cornerCount, m.edgeCount, m.groupCount);
    std::vector<int> faces(kMaxGroups, 0);
    for (int f = 0; f < m.faceCount; ++f) ++faces[m.faceGroup[f]];
    for (int g = 0; g < m.groupCount; ++g) std::printf("  group %d %s: %d faces\n", g, m.groupNames[g].c_str(), faces[g]);
    if (m.groupCount == 0 && m.faceCount > 0) std::printf("  (no material lines: %d faces without a group)\n", m.faceCount);
    return 0;
}

// The length of a sound file and the range its length gives, as GET "Audio file" sets it.
int run_audio_info(const char* path, float rate) {
    // Decoded as GET "Audio file" decodes it, as far as the editor reads a sound.
    SoundRequest request;
    request.maxMs = usable_sound_ms(kSlowestSceneRate);
    request.keepSamples = false;
    DecodedSound sound;
    std::string problem;
    if (!read_sound_file(path, request, &sound, &problem)) return fail_input(problem);
    const int64_t lengthMs = sound_length_ms(sound.info);
    if (sound.info.cut)
        std::fprintf(stderr, "parlimo-cli: note: %s goes on past %lld ms, as far as a range can use; it was read that far\n",
                     path, static_cast<long long>(lengthMs));
    std::printf("length_ms %lld\nrange 1 %d\n", static_cast<long long>(lengthMs),
                range_end_of_length(static_cast<int>(std::min<int64_t>(lengthMs, 1 << 30)), rate));
    return 0;
}

// "--fps F": a positive number of frames per second, "." as decimal point.
bool parse_rate(const std::string& text, float* rate) {
    float value = 0.0f;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (err != std::errc() || end != text.data() + text.size() || !(value > 0.0f) || value > 1000.0f) return false;
    *rate = value;
    return true;
}

int run(const Command& c, std::map<std::string, std::string>& opt) {
    auto has = [&](const char* k) { return opt.count(k) > 0; };
    auto get = [&](const char* k) { return opt[k].c_str(); };
    int rc = 0;
    const std::string name = c.name;
    if (name == "phonemes") return run_phonemes_command(c.synopsis, {opt.begin(), opt.end()});
    if (name == "batch") return run_batch_command(c.synopsis, {opt.begin(), opt.end()});
    if (name == "movie" && (rc = check_movie_options(c.synopsis, opt))) return rc;
    if (name == "info") {
        if (has("--model") == has("--audio") || (has("--fps") && !has("--audio"))) {
            std::fprintf(stderr, "parlimo-cli info: give either --model or --audio (--fps goes with --audio)\nusage: parlimo-cli %s\n",
                         c.synopsis);
            return kExitUsage;
        }
        if (has("--audio")) {
            float rate = 30.0f;
            if (has("--fps") && !parse_rate(opt["--fps"], &rate)) {
                std::fprintf(stderr, "parlimo-cli info: --fps wants a positive number of frames per second, not \"%s\"\n",
                             get("--fps"));
                return kExitUsage;
            }
            return run_audio_info(get("--audio"), rate);
        }
    }
    if (has("--model") && (rc = get_model(get("--model")))) return rc;
    if (has("--poses") && (rc = get_poses(get("--poses")))) return rc;
    if (has("--scene") && (rc = get_scene(get("--scene")))) return rc;
    if (name == "info") return run_info();
    if (name == "scene") return put_result(write_scene(get("--out")), 1);
    if (name == "model") {
        SaveInfo info = save_single_model(get("--out"));
        return put_result(info.status, info.failed);
    }
    if (name == "gltf") return put_gltf(get("--out"));
    if (name == "movie") return run_movie(opt);
    if (name == "poses") {
        SaveInfo info = save_pose_models(get("--out"));
        return put_result(info.status, info.failed);
    }
    // PUT "Model sequence"
    rebuild_key_lists();
    g_sequence_progress.frames = std::max(g_scene.rangeEnd - g_scene.rangeStart + 1, 0);
    SaveInfo info = save_model_sequence(get("--out"));
    return put_result(info.status, info.failed);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        print_usage(stderr);
        return kExitUsage;
    }
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
        print_usage(stdout);
        return 0;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::puts("parlimo-cli " PARLIMO_VERSION);
        return 0;
    }
    // A write past the file-size limit fails ("File too large") instead of killing the
    // program with its temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    // Any command on a glTF, GLB or VRM avatar, and lipsync.
    try {
        if (int rc = 0; run_avatar_command(argc, argv, &rc)) return rc;
    } catch (const std::bad_alloc&) {
        return fail_input(too_large_message(g_cli_reading));
    }
    const Command* command = nullptr;
    for (const Command& c : kCommands)
        if (!std::strcmp(argv[1], c.name)) command = &c;
    if (!command) {
        std::fprintf(stderr, "parlimo-cli: unknown command \"%s\"\n\n", argv[1]);
        print_usage(stderr);
        return kExitUsage;
    }
    std::vector<OptionSpec> specs = {{"--help", nullptr}, {"-h", nullptr}};
    for (const char* k : command->flags) specs.push_back({k, nullptr});
    for (auto* list : {&command->required, &command->optional})
        for (const char* k : *list) specs.push_back({k, std::strcmp(k, "--fps") && std::strcmp(k, "--track") ? "file" : "value"});
    const ParsedOptions parsed = parse_options(argc, argv, 2, specs);
    if (parsed.has("--help") || parsed.has("-h")) {
        std::printf("usage: parlimo-cli %s\n\n%s\n", command->synopsis, command->help);
        return 0;
    }
    std::string problem = parsed.problem;
    if (problem.empty() && !parsed.operands.empty()) problem = "unexpected argument " + parsed.operands.front();
    if (!problem.empty()) {
        std::fprintf(stderr, "parlimo-cli %s: %s\nusage: parlimo-cli %s\n", command->name, problem.c_str(),
                     command->synopsis);
        return kExitUsage;
    }
    std::map<std::string, std::string> options(parsed.given.begin(), parsed.given.end());
    for (const char* k : command->required)
        if (!options.count(k)) {
            std::fprintf(stderr, "parlimo-cli %s: %s is required\nusage: parlimo-cli %s\n", command->name, k,
                         command->synopsis);
            return kExitUsage;
        }
    if (!std::strcmp(command->name, "gltf")) {
        const std::string out = options["--out"];
        const bool json = out.size() >= 5 && strcasecmp(out.c_str() + out.size() - 5, ".gltf") == 0;
        if (!json && !gltf_path_is_binary(out)) {
            std::fprintf(stderr, "parlimo-cli gltf: --out must end in .glb or .gltf: %s\nusage: parlimo-cli %s\n",
                         out.c_str(), command->synopsis);
            return kExitUsage;
        }
    }
    start_up();
    try {
        return run(*command, options);
    } catch (const std::bad_alloc&) {
        // Memory ran out reading a file: it is too large for this machine, bad input.
        return fail_input(too_large_message(g_cli_reading));
    }
}

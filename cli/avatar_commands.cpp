// parlimo-cli with an avatar: the glTF, GLB or VRM file read as the model (its morph
// targets as the poses, through a target map), and the take written back into it.
// `lipsync` runs the automatic phoneme keys on the avatar's poses and writes the
// animated avatar, the mouth cues and the scene in one go.
#include "cli/avatar_commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include "anim/audio_time.h"
#include "anim/model_sequence.h"
#include "anim/scene.h"
#include "anim/scene_file.h"
#include "avatar/avatar.h"
#include "cli/cli_state.h"
#include "cli/exit_codes.h"
#include "mesh/core_hooks.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"
#include "mesh/obj_write.h"
#include "mesh/options.h"
#include "tools/autokey.h"
#include "tools/autokey_line.h"

namespace {

struct AvatarCommand {
    const char* name;
    const char* synopsis;
    const char* help;
    std::vector<const char*> required;
    std::vector<const char*> optional;
};

}  // namespace

extern const char* const kLipsyncSynopsis =
    "lipsync --model AVATAR --audio W [--text T] [--language CODE] [--fps F] [--target-map FILE] --out OUT.glb "
    "[--cues OUT.json] [--scene OUT.scene]";
extern const char* const kLipsyncHelp =
    "The whole lip-sync job on a glTF, GLB or VRM avatar: reads the avatar (its morph targets\n"
    "or VRM expressions as the poses, through the target map chosen by its target names or\n"
    "FILE), proposes phoneme keys from the dialogue W (and its text T, in the language CODE)\n"
    "as `phonemes` does, on\n"
    "a new scene whose range GET \"Audio file\" sets at F frames per second (24, 25 or 30;\n"
    "30 by default), and writes the avatar again as OUT with the take added as one\n"
    "animation of its targets' weights; everything else of the file is kept. --cues writes\n"
    "the mouth cues web players read (JSON), --scene the scene.";

namespace {

const AvatarCommand kLipsync = {
    "lipsync", kLipsyncSynopsis, kLipsyncHelp,
    {"--model", "--audio", "--out"},
    {"--text", "--language", "--fps", "--target-map", "--cues", "--scene", "--map"}};

// The ordinary commands with an avatar as the model, and their options.
const AvatarCommand kWithModel[] = {
    {"sequence", "sequence --model AVATAR [--target-map FILE] [--poses ANY_POSE_FILE.obj] [--scene TAKE.scene] --out PATH",
     "Reads the avatar as the model (its targets as the poses, through the target map chosen\n"
     "by its target names or FILE) and writes one OBJ model per frame of the scene's range.", {"--model", "--out"}, {"--poses", "--scene", "--target-map"}},
    {"model", "model --model AVATAR [--target-map FILE] --out PATH",
     "Reads the avatar's face meshes at rest as one model and writes it as <base>.obj.", {"--model", "--out"}, {"--target-map"}},
    {"poses", "poses --model AVATAR [--target-map FILE] --out PATH",
     "Writes the fifty poses the target map makes of the avatar's targets as OBJ models.", {"--model", "--out"}, {"--target-map", "--poses"}},
    {"gltf", "gltf --model AVATAR [--target-map FILE] [--poses ANY_POSE_FILE.obj] --scene TAKE.scene --out OUT.glb|OUT.gltf|OUT.vrm",
     "Writes the avatar again with the scene's range added as one animation of its targets'\n"
     "weights (clamped to [0, 1]); everything else of the file is kept. A pose that is no\n"
     "longer a combination of the targets becomes a morph target of its own.", {"--model", "--scene", "--out"}, {"--poses", "--target-map"}},
    {"info", "info --model AVATAR [--target-map FILE]",
     "Prints the model's counts and groups, the target map chosen, the poses it filled, the\n"
     "targets it names that the file lacks and the poses left as the neutral.", {"--model"}, {"--target-map"}},
};

void status_to_stderr(const char* text) {
    constexpr char kSaving[] = "saving ";
    SequenceProgress& p = g_sequence_progress;
    if (p.frames > 0 && std::strncmp(text, kSaving, sizeof kSaving - 1) == 0)
        std::fprintf(stderr, "[%d/%d] %s\n", ++p.written, p.frames, text);
    else
        std::fprintf(stderr, "%s\n", text);
}

int fail_input(const std::string& message) {
    std::fprintf(stderr, "parlimo-cli: %s\n", message.c_str());
    return kExitBadInput;
}

int put_result(const FileStatus& status, int failed) {
    if (status) return 0;
    std::fprintf(stderr, "parlimo-cli: %s", status.message.c_str());
    if (failed > 1) std::fprintf(stderr, " (and %d more files)", failed - 1);
    std::fputc('\n', stderr);
    return kExitWriteFailed;
}

// GET "Model" on an avatar; its warnings and notes go to standard error. False with the
// reason in *error.
bool open_avatar(const std::string& path, const std::string& mapPath, AvatarLoadInfo* out, std::string* error) {
    AvatarLoadInfo info = load_avatar(path.c_str(), mapPath);
    if (!info.status) {
        *error = info.status.message;
        return false;
    }
    build_edge_list();
    std::copy_n(g_poses.working(), g_mesh.vertexCount, g_mesh.backup.begin());
    g_scene.modelName = path;
    std::fprintf(stderr, "%s: %d vertices, %d faces in %d face meshes (%d meshes without targets left as they are), "
                         "%d targets; target map %s filled %d of the 50 poses\n",
                 path.c_str(), info.vertices, info.faces, info.faceMeshes, info.otherMeshes, info.targets,
                 info.mapName.c_str(), info.slotsFilled);
    if (!info.missingTargets.empty()) {
        std::string names;
        for (const std::string& n : info.missingTargets) names += (names.empty() ? "" : ", ") + n;
        std::fprintf(stderr, "parlimo-cli: warning: %s lacks targets the map %s names: %s\n", path.c_str(),
                     info.mapName.c_str(), names.c_str());
    }
    if (!info.neutralPoses.empty()) {
        std::string names;
        for (const std::string& n : info.neutralPoses) names += (names.empty() ? "" : ", ") + n;
        std::fprintf(stderr, "parlimo-cli: warning: these poses stay the neutral: %s\n", names.c_str());
    }
    for (const std::string& note : info.notes) std::fprintf(stderr, "parlimo-cli: note: %s: %s\n", path.c_str(), note.c_str());
    if (out) *out = std::move(info);
    return true;
}

int get_avatar(const std::string& path, const std::string& mapPath, AvatarLoadInfo* out) {
    std::string error;
    return open_avatar(path, mapPath, out, &error) ? 0 : fail_input(error);
}

int get_poses(const std::string& path) {
    PoseSequenceInfo info = load_pose_sequence(path.c_str());
    if (!info.status) return fail_input(info.status.message);
    g_scene.targetName = path;
    if (info.missing + info.refused > 0)
        std::fprintf(stderr, "parlimo-cli: warning: %d of the 50 pose files are missing or no pose files (first: %s)\n",
                     info.missing + info.refused, (info.firstMissing.empty() ? info.firstRefusal : info.firstMissing).c_str());
    if (info.mismatched > 0)
        std::fprintf(stderr, "parlimo-cli: warning: %d pose files have another vertex count than the avatar (first: %s)\n",
                     info.mismatched, info.firstMismatched.c_str());
    return 0;
}

int get_scene(const std::string& path) {
    const std::string modelName = g_scene.modelName, targetName = g_scene.targetName;
    SceneReadInfo info = read_scene(path.c_str());
    if (!info.status) return fail_input(info.status.message);
    if (!info.note.empty()) std::fprintf(stderr, "parlimo-cli: warning: %s\n", info.note.c_str());
    if (!modelName.empty()) g_scene.modelName = modelName;
    if (!targetName.empty()) g_scene.targetName = targetName;
    return 0;
}

// PUT "glTF scene" on an avatar: 0, or the exit status with the reason in *error.
int write_avatar(const std::string& path, std::string* error) {
    rebuild_key_lists();
    const AvatarWriteInfo info = save_avatar_scene(path.c_str());
    if (!info.status) {
        *error = info.status.message;
        return info.badInput ? kExitBadInput : kExitWriteFailed;
    }
    if (info.workingShapeLeftOut)
        std::fprintf(stderr, "parlimo-cli: warning: the scene blends pose 0, the working shape, which no morph target "
                             "can hold: it is left out of %s\n", path.c_str());
    if (info.neutralEdited)
        std::fprintf(stderr, "parlimo-cli: warning: the neutral differs from the rest shape of %s, which the file "
                             "written keeps (the poses are written against it)\n", g_avatar.path.c_str());
    for (const std::string& name : info.addedTargets)
        std::fprintf(stderr, "parlimo-cli: note: pose %s is no longer a combination of the avatar's targets: written as "
                             "an added morph target \"%s\"\n", name.c_str(), name.c_str());
    if (info.clamped > 0)
        std::fprintf(stderr, "parlimo-cli: note: %d weights outside [0, 1] were clamped (runtimes clamp them too)\n",
                     info.clamped);
    std::fprintf(stderr, "wrote %s: %d frames on %d nodes, %zu bytes (the avatar had %zu)\n", path.c_str(), info.frames,
                 info.channels, info.bytes, info.inputBytes);
    return 0;
}

int put_avatar(const std::string& path) {
    std::string error;
    const int rc = write_avatar(path, &error);
    if (rc) std::fprintf(stderr, "parlimo-cli: %s\n", error.c_str());
    return rc;
}

int run_info(const AvatarLoadInfo& info) {
    const Mesh& m = g_mesh;
    std::printf("vertices %d\nfaces %d\ncorners %d\nedges %d\ngroups %d\n", m.vertexCount, m.faceCount, m.cornerCount,
                m.edgeCount, m.groupCount);
    std::vector<int> faces(kMaxGroups, 0);
    for (int f = 0; f < m.faceCount; ++f) ++faces[static_cast<size_t>(m.faceGroup[f])];
    for (int g = 0; g < m.groupCount; ++g) std::printf("  group %d %s: %d faces\n", g, m.groupNames[g].c_str(), faces[static_cast<size_t>(g)]);
    std::printf("targets %d\ntarget map %s\nposes filled %d of 50\n", info.targets, info.mapName.c_str(), info.slotsFilled);
    auto list = [](const char* title, const std::vector<std::string>& names) {
        if (names.empty()) return;
        std::printf("%s %zu:", title, names.size());
        for (const std::string& n : names) std::printf(" %s", n.c_str());
        std::putchar('\n');
    };
    list("missing targets", info.missingTargets);
    list("neutral poses", info.neutralPoses);
    return 0;
}

int usage_error(const AvatarCommand& c, const std::string& message) {
    std::fprintf(stderr, "parlimo-cli %s: %s\nusage: parlimo-cli %s\n", c.name, message.c_str(), c.synopsis);
    return kExitUsage;
}

// The command line through the programs' one option parser (mesh/options.h).
bool parse_options(const AvatarCommand& c, int argc, char** argv, std::map<std::string, std::string>* opt, int* rc) {
    std::vector<OptionSpec> specs = {{"--help", nullptr}, {"-h", nullptr}};
    for (auto* list : {&c.required, &c.optional})
        for (const char* k : *list) specs.push_back({k, std::strcmp(k, "--fps") ? "file" : "value"});
    const ParsedOptions parsed = ::parse_options(argc, argv, 2, specs);
    if (parsed.has("--help") || parsed.has("-h")) {
        std::printf("usage: parlimo-cli %s\n\n%s\n", c.synopsis, c.help);
        *rc = 0;
        return false;
    }
    std::string problem = parsed.problem;
    if (problem.empty() && !parsed.operands.empty()) problem = "unexpected argument " + parsed.operands.front();
    if (!problem.empty()) {
        *rc = usage_error(c, problem);
        return false;
    }
    opt->insert(parsed.given.begin(), parsed.given.end());
    for (const char* k : c.required)
        if (!opt->count(k)) {
            *rc = usage_error(c, std::string(k) + " is required");
            return false;
        }
    return true;
}

bool out_is_gltf(const std::string& out) {
    for (const char* ext : {".glb", ".gltf", ".vrm"})
        if (out.size() > std::strlen(ext) && strcasecmp(out.c_str() + out.size() - std::strlen(ext), ext) == 0) return true;
    return false;
}

int run_lipsync(std::map<std::string, std::string>& opt) {
    const AvatarCommand& c = kLipsync;
    auto has = [&](const char* k) { return opt.count(k) > 0; };
    LipsyncJob job;
    if (has("--fps")) {
        const std::string& f = opt["--fps"];
        if (f == "24") job.fps = 24.0f;
        else if (f == "25") job.fps = 25.0f;
        else if (f != "30") return usage_error(c, "--fps is 24, 25 or 30");
    }
    if (!out_is_gltf(opt["--out"])) return usage_error(c, "--out must end in .glb, .gltf or .vrm: " + opt["--out"]);
    if (!is_avatar_path(opt["--model"])) return usage_error(c, "--model must be a .glb, .gltf or .vrm avatar: " + opt["--model"]);
    if (has("--language") && !is_language_code(opt["--language"]))
        return usage_error(c, "--language wants an espeak-ng voice name (de, es, fr, it, ...), not \"" +
                                  opt["--language"].substr(0, 40) + "\"");
    job.model = opt["--model"];
    job.audio = opt["--audio"];
    job.out = opt["--out"];
    for (auto [field, key] : {std::pair{&job.text, "--text"}, {&job.language, "--language"}, {&job.map, "--map"},
                              {&job.targetMap, "--target-map"}, {&job.cues, "--cues"}, {&job.scene, "--scene"}})
        if (has(key)) *field = opt[key];
    const LipsyncOutcome o = lipsync_line(job);
    if (o.exit) {
        std::fprintf(stderr, "parlimo-cli: %s\n", o.error.c_str());
        return o.exit;
    }
    std::fprintf(stderr, "%zu keys on track 1 over frames 1-%d: %s; language %s\n", o.keys, g_scene.rangeEnd,
                 o.methods.c_str(), o.language.c_str());
    return 0;
}

int run_with_model(const AvatarCommand& c, std::map<std::string, std::string>& opt) {
    auto has = [&](const char* k) { return opt.count(k) > 0; };
    const std::string name = c.name;
    if (name == "gltf" && !out_is_gltf(opt["--out"]))
        return usage_error(c, "--out must end in .glb, .gltf or .vrm: " + opt["--out"]);
    AvatarLoadInfo info;
    int rc = 0;
    if ((rc = get_avatar(opt["--model"], has("--target-map") ? opt["--target-map"] : "", &info))) return rc;
    if (has("--poses") && (rc = get_poses(opt["--poses"]))) return rc;
    if (has("--scene") && (rc = get_scene(opt["--scene"]))) return rc;
    if (name == "info") return run_info(info);
    if (name == "gltf") return put_avatar(opt["--out"]);
    if (name == "model") {
        SaveInfo saved = save_single_model(opt["--out"].c_str());
        return put_result(saved.status, saved.failed);
    }
    if (name == "poses") {
        SaveInfo saved = save_pose_models(opt["--out"].c_str());
        return put_result(saved.status, saved.failed);
    }
    rebuild_key_lists();
    g_sequence_progress.frames = std::max(g_scene.rangeEnd - g_scene.rangeStart + 1, 0);
    SaveInfo saved = save_model_sequence(opt["--out"].c_str());
    return put_result(saved.status, saved.failed);
}

}  // namespace

bool run_avatar_command(int argc, char** argv, int* exitCode) {
    if (argc < 2) return false;
    const std::string command = argv[1];
    const AvatarCommand* c = command == kLipsync.name ? &kLipsync : nullptr;
    if (!c) {
        // An ordinary command is an avatar command when its --model is an avatar.
        bool avatar = false;
        for (int i = 2; i < argc && std::strcmp(argv[i], "--"); ++i) {
            if (!std::strcmp(argv[i], "--model") && i + 1 < argc) avatar = is_avatar_path(argv[i + 1]);
            if (!std::strncmp(argv[i], "--model=", 8)) avatar = is_avatar_path(argv[i] + 8);
        }
        if (!avatar) return false;
        for (const AvatarCommand& w : kWithModel)
            if (command == w.name) c = &w;
        if (!c) return false;
    }
    std::map<std::string, std::string> opt;
    if (!parse_options(*c, argc, argv, &opt, exitCode)) return true;
    start_up_core();
    g_core_hooks.show_status = status_to_stderr;
    g_core_hooks.print_line = [](const char* text) { std::puts(text); };
    *exitCode = c == &kLipsync ? run_lipsync(opt) : run_with_model(*c, opt);
    return true;
}

LipsyncOutcome lipsync_line(const LipsyncJob& job) {
    LipsyncOutcome o;
    auto refuse = [&](int exit, const std::string& why) {
        o.exit = exit;
        o.error = why;
        return o;
    };
    start_up_core();
    AvatarLoadInfo avatar;
    std::string error;
    if (!open_avatar(job.model, job.targetMap, &avatar, &error)) return refuse(kExitBadInput, error);
    // A new scene's range holds at most this much of the dialogue: no more is read.
    g_cli_reading = job.audio;
    DialogueLine line;
    const DialogueLineRequest request{job.audio, job.text, job.language, job.map, int64_t{usable_sound_ms(job.fps)}};
    if (FileStatus s = prepare_dialogue_line(request, &line); !s) return refuse(kExitBadInput, s.message);
    for (const std::string& w : line.warnings) std::fprintf(stderr, "parlimo-cli: warning: %s\n", w.c_str());
    o.language = line.language;

    Scene& scene = g_scene;
    set_rate_mode(scene, rate_mode_of(job.fps));
    scene.rangeStart = 1;
    scene.rangeEnd = range_end_of_length(line.audio.lengthMs, job.fps);
    PhoneProposal proposal;
    const FileStatus recognised = recognise_dialogue_line(line, scene.rangeStart, scene.rangeEnd, scene.frameRate,
                                                          &proposal, [](int done, int total) {
        if (done < total && total > 1) std::fprintf(stderr, "recognising piece %d of %d\n", done + 1, total);
    });
    if (!recognised) return refuse(kExitBadInput, recognised.message);
    for (const std::string& note : proposal.notes) std::fprintf(stderr, "parlimo-cli: note: %s\n", note.c_str());
    o.method = proposal.method;
    o.methods = autokey_methods_summary(proposal);
    const std::vector<ProposedKey> keys = place_keys(proposal.phones, line.map, scene.frameRate, scene.rangeStart, scene.rangeEnd);
    write_keys_to_track(scene.tracks[0], keys, scene.rangeStart, scene.rangeEnd);
    rebuild_key_lists();
    o.keys = keys.size();

    if (int rc = write_avatar(job.out, &error)) return refuse(rc, error);
    if (!job.cues.empty()) {
        const CueWriteInfo cues = save_mouth_cues(job.cues.c_str(), job.audio, line.audio.seconds);
        if (!cues.status) return refuse(kExitWriteFailed, cues.status.message);
        std::fprintf(stderr, "wrote %s: %d mouth cues\n", job.cues.c_str(), cues.cues);
    }
    if (!job.scene.empty())
        if (FileStatus s = write_scene(job.scene.c_str()); !s) return refuse(kExitWriteFailed, s.message);
    return o;
}

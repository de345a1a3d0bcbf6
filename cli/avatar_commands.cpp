// parlimo-cli with an avatar: the glTF, GLB or VRM file read as the model (its morph
// targets as the poses, through a target map), and the take written back into it.
// `lipsync` runs the automatic phoneme keys on the avatar's poses and writes the
// animated avatar, the mouth cues and the scene in one go.
#include "cli/avatar_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

#include "anim/audio_time.h"
#include "anim/scene.h"
#include "anim/scene_file.h"
#include "avatar/avatar.h"
#include "cli/cli_common.h"
#include "cli/cli_state.h"
#include "cli/exit_codes.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"
#include "tools/autokey.h"
#include "tools/autokey_line.h"

namespace {

// GET "Model" on an avatar; its warnings and notes go to standard error. False with the
// reason in *error.
bool open_avatar(const std::string& path, const std::string& mapPath, AvatarLoadInfo* out, std::string* error) {
    AvatarLoadInfo info = load_avatar(path.c_str(), mapPath);
    // On failure the function returns before the scene's model name or *out is touched, and prints
    // nothing: the caller decides what happens to the reason.
    if (!info.status) {
        *error = info.status.message;
        return false;
    }
    build_edge_list();
    // The backup starts equal to the working shape that loading has just filled.
    std::copy_n(g_poses.working(), g_mesh.vertexCount, g_mesh.backup.begin());
    // Set here so that get_scene, which runs later, finds the avatar's path and can put it back.
    g_scene.modelName = path;
    std::fprintf(stderr, "%s: %d vertices, %d faces in %d face meshes (%d meshes without targets left as they are), "
                         "%d targets; target map %s filled %d of the 50 poses\n",
                 path.c_str(), info.vertices, info.faces, info.faceMeshes, info.otherMeshes, info.targets,
                 info.mapName.c_str(), info.slotsFilled);
    // Targets the map names but the file lacks are a warning; the avatar still counts as opened.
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
    // Moved last because the messages above still read info. Callers that need no details pass a
    // null out.
    if (out) *out = std::move(info);
    return true;
}

// The form for the command rows: the reason goes to fail_input and comes back as an exit status.
// lipsync_line calls open_avatar itself, since it hands the reason to its own caller.
int get_avatar(const std::string& path, const std::string& mapPath, AvatarLoadInfo* out) {
    std::string error;
    return open_avatar(path, mapPath, out, &error) ? 0 : fail_input(error);
}

int get_poses(const std::string& path) {
    PoseSequenceInfo info = load_pose_sequence(path.c_str());
    if (!info.status) return fail_input(info.status.message);
    g_scene.targetName = path;
    // Missing and refused files are counted together and the command goes on. The example named is
    // the first missing file, or the first refused one when none is missing: with 0 missing and 2
    // refused, firstRefusal is printed.
    if (info.missing + info.refused > 0)
        std::fprintf(stderr, "parlimo-cli: warning: %d of the 50 pose files are missing or no pose files (first: %s)\n",
                     info.missing + info.refused, (info.firstMissing.empty() ? info.firstRefusal : info.firstMissing).c_str());
    if (info.mismatched > 0)
        std::fprintf(stderr, "parlimo-cli: warning: %d pose files have another vertex count than the avatar (first: %s)\n",
                     info.mismatched, info.firstMismatched.c_str());
    return 0;
}

int get_scene(const std::string& path) {
    // Copied before read_scene fills g_scene, so that the files named on the command line win over
    // names the scene brings. A name that was empty here is not put back, and what the reading
    // left then stands.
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
    // run_avatar_gltf arrives here straight from reading its inputs, so the key lists are rebuilt
    // before the save; for lipsync_line, which has rebuilt them already, this is a repeat.
    rebuild_key_lists();
    const AvatarWriteInfo info = save_avatar_scene(path.c_str());
    if (!info.status) {
        *error = info.status.message;
        // The two statuses tell a caller whether the input was at fault (2) or the output could
        // not be written (1).
        return info.badInput ? kExitBadInput : kExitWriteFailed;
    }
    // From here on the file is written: what follows tells how it differs from the scene, and the
    // result stays 0.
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

// Prints the reason itself, where lipsync_line passes the same reason up in its outcome.
int put_avatar(const std::string& path) {
    std::string error;
    const int rc = write_avatar(path, &error);
    if (rc) std::fprintf(stderr, "parlimo-cli: %s\n", error.c_str());
    return rc;
}

int print_info(const AvatarLoadInfo& info) {
    // The facts go to standard output, while the warnings from loading went to standard error, so
    // the two can be redirected apart.
    print_model_counts();
    std::printf("targets %d\ntarget map %s\nposes filled %d of 50\n", info.targets, info.mapName.c_str(), info.slotsFilled);
    auto list = [](const char* title, const std::vector<std::string>& names) {
        // An empty list prints no line at all. Two names A and B under "neutral poses" give
        // "neutral poses 2: A B".
        if (names.empty()) return;
        std::printf("%s %zu:", title, names.size());
        for (const std::string& n : names) std::printf(" %s", n.c_str());
        std::putchar('\n');
    };
    list("missing targets", info.missingTargets);
    list("neutral poses", info.neutralPoses);
    return 0;
}

bool out_is_gltf(const std::string& out) {
    // The name must be longer than the extension, so a bare ".glb" is refused. Case is ignored:
    // "Head.VRM" has 8 characters, its last 4 match ".vrm", and it passes.
    for (const char* ext : {".glb", ".gltf", ".vrm"})
        if (out.size() > std::strlen(ext) && strcasecmp(out.c_str() + out.size() - std::strlen(ext), ext) == 0) return true;
    return false;
}

// GET "Model" of the avatar with its target map, then "Poses" and "Scene" as given: 0,
// or the exit status of the first that failed.
int get_inputs(CommandOptions& opt, AvatarLoadInfo* info) {
    // The order matters: the poses are checked against the vertex count of the avatar, and
    // get_scene keeps the names that the first two steps have set. Poses given as files therefore
    // come after the avatar's own targets.
    int rc = 0;
    // Without --target-map an empty path is passed on; the map that was used is reported in
    // mapName.
    if ((rc = get_avatar(opt["--model"], opt.count("--target-map") ? opt["--target-map"] : "", info))) return rc;
    if (opt.count("--poses") && (rc = get_poses(opt["--poses"]))) return rc;
    if (opt.count("--scene") && (rc = get_scene(opt["--scene"]))) return rc;
    return 0;
}

}  // namespace

int run_avatar_sequence(const CliCommand&, CommandOptions& opt) {
    if (int rc = get_inputs(opt, nullptr)) return rc;
    return put_model_sequence(opt["--out"]);
}

int run_avatar_model(const CliCommand&, CommandOptions& opt) {
    if (int rc = get_inputs(opt, nullptr)) return rc;
    return put_single_model(opt["--out"]);
}

int run_avatar_poses(const CliCommand&, CommandOptions& opt) {
    if (int rc = get_inputs(opt, nullptr)) return rc;
    return put_pose_models(opt["--out"]);
}

int run_avatar_gltf(const CliCommand& c, CommandOptions& opt) {
    // The output name is checked before the inputs are read, so a wrong extension costs no
    // loading.
    if (!out_is_gltf(opt["--out"])) return usage_error(c, "--out must end in .glb, .gltf or .vrm: " + opt["--out"]);
    if (int rc = get_inputs(opt, nullptr)) return rc;
    return put_avatar(opt["--out"]);
}

int run_avatar_info(const CliCommand&, CommandOptions& opt) {
    // The one command of this group that passes a real info, because its output is made from it.
    AvatarLoadInfo info;
    if (int rc = get_inputs(opt, &info)) return rc;
    return print_info(info);
}

int run_lipsync(const CliCommand& c, CommandOptions& opt) {
    auto has = [&](const char* k) { return opt.count(k) > 0; };
    LipsyncJob job;
    // Without --fps the job keeps its default of 30.
    if (has("--fps") && !scene_rate_of(opt["--fps"], &job.fps)) return usage_error(c, "--fps is 24, 25 or 30");
    if (!out_is_gltf(opt["--out"])) return usage_error(c, "--out must end in .glb, .gltf or .vrm: " + opt["--out"]);
    if (!is_avatar_path(opt["--model"])) return usage_error(c, "--model must be a .glb, .gltf or .vrm avatar: " + opt["--model"]);
    // language_problem answers with the reason, or with an empty text when the code can be used.
    if (has("--language"))
        if (const std::string problem = language_problem(opt["--language"]); !problem.empty()) return usage_error(c, problem);
    job.model = opt["--model"];
    job.audio = opt["--audio"];
    job.out = opt["--out"];
    // Each pair joins a field of the job to its option. An option not given leaves its field
    // empty, which for the cues and the scene means no file. The first pair is spelled out because
    // the list's element type is deduced from it.
    for (auto [field, key] : {std::pair{&job.text, "--text"}, {&job.language, "--language"}, {&job.map, "--map"},
                              {&job.targetMap, "--target-map"}, {&job.cues, "--cues"}, {&job.scene, "--scene"}})
        if (has(key)) *field = opt[key];
    const LipsyncOutcome o = lipsync_line(job);
    if (o.exit) {
        std::fprintf(stderr, "parlimo-cli: %s\n", o.error.c_str());
        return o.exit;
    }
    // The frame range is read from g_scene, where lipsync_line has left it; it starts at frame 1.
    std::fprintf(stderr, "%zu keys on track 1 over frames 1-%d: %s; language %s\n", o.keys, g_scene.rangeEnd,
                 o.methods.c_str(), o.language.c_str());
    return 0;
}

// A batch worker calls this for one line after another in the same process. The mesh, poses and
// scene are globals, so each call begins with start_up_core and loads its avatar again.
LipsyncOutcome lipsync_line(const LipsyncJob& job) {
    LipsyncOutcome o;
    // Fills the shared outcome and returns a copy, so what was found earlier survives a refusal:
    // when recognising fails, the language is still reported.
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
    // The rate comes first, because recognising and placing the keys both use scene.frameRate, and
    // the range end is worked out from the same job.fps.
    set_rate_mode(scene, rate_mode_of(job.fps));
    scene.rangeStart = 1;
    scene.rangeEnd = range_end_of_length(line.audio.lengthMs, job.fps);
    PhoneProposal proposal;
    const FileStatus recognised = recognise_dialogue_line(line, scene.rangeStart, scene.rangeEnd, scene.frameRate,
                                                          &proposal, [](int done, int total) {
        // done counts finished pieces from 0, so done 0 of 3 prints "piece 1 of 3". The closing
        // call with done equal to total prints nothing, nor does a sound of one piece.
        if (done < total && total > 1) std::fprintf(stderr, "recognising piece %d of %d\n", done + 1, total);
    });
    if (!recognised) return refuse(kExitBadInput, recognised.message);
    for (const std::string& note : proposal.notes) std::fprintf(stderr, "parlimo-cli: note: %s\n", note.c_str());
    o.method = proposal.method;
    o.methods = autokey_methods_summary(proposal);
    const std::vector<ProposedKey> keys = place_keys(proposal.phones, line.map, scene.frameRate, scene.rangeStart, scene.rangeEnd);
    // tracks[0] is the track the messages call track 1.
    write_keys_to_track(scene.tracks[0], keys, scene.rangeStart, scene.rangeEnd);
    rebuild_key_lists();
    o.keys = keys.size();

    // The avatar is written first, then the cues, then the scene. The first failure ends the job,
    // and files written before it stay on disk.
    if (int rc = write_avatar(job.out, &error)) return refuse(rc, error);
    if (!job.cues.empty()) {
        // The cues get the length of the sound as read, not the end of the frame range.
        const CueWriteInfo cues = save_mouth_cues(job.cues.c_str(), job.audio, line.audio.seconds);
        if (!cues.status) return refuse(kExitWriteFailed, cues.status.message);
        std::fprintf(stderr, "wrote %s: %d mouth cues\n", job.cues.c_str(), cues.cues);
    }
    if (!job.scene.empty())
        if (FileStatus s = write_scene(job.scene.c_str()); !s) return refuse(kExitWriteFailed, s.message);
    return o;
}

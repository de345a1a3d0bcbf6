// parlimo-cli phonemes: keys a track of a scene from a line of dialogue.
#include "cli/phonemes.h"

#include <cstdio>

#include "anim/audio_time.h"
#include "anim/scene.h"
#include "anim/scene_file.h"
#include "cli/cli_common.h"
#include "cli/cli_state.h"
#include "cli/exit_codes.h"
#include "tools/autokey_line.h"

namespace {

// Returns false in every case, so that a stage can record the reason and stop in one return
// statement.
bool refuse(PhonemesOutcome* o, const std::string& why) {
    o->exit = kExitBadInput;
    o->error = why;
    return false;
}

// The scene to key: the one named, or a new one with the range the audio sets.
bool prepare_scene(const PhonemesJob& job, PhonemesOutcome* o) {
    // The reset drops what an earlier line may have left in the global scene. The range has to
    // wait for set_range, since the sound's length is not known yet.
    if (job.scene.empty()) {
        reset_scene();
        return true;
    }
    const SceneReadInfo info = read_scene(job.scene.c_str());
    if (!info.status) return refuse(o, info.status.message);
    if (!info.note.empty()) o->warnings.push_back(info.note);
    return true;
}

// The range keyed: a new scene's from the audio's length, else the scene's own.
void set_range(const PhonemesJob& job, const DialogueLine& in, PhonemesOutcome* o) {
    // A new scene takes its rate and range from the job and the sound. An existing scene keeps its
    // own, and sound that runs past its end brings a warning, not a failure.
    Scene& scene = g_scene;
    if (job.scene.empty()) {
        set_rate_mode(scene, rate_mode_of(job.fps));
        scene.rangeStart = 1;
        // The range GET "Audio file" sets, two frames at the least.
        scene.rangeEnd = range_end_of_length(in.audio.lengthMs, job.fps);
    } else if (in.audio.cut || range_end_of_length(in.audio.lengthMs, scene.frameRate) > scene.rangeEnd) {
        o->warnings.push_back(job.audio + " is longer than the range " + std::to_string(scene.rangeStart) + "-" +
                              std::to_string(scene.rangeEnd) + " of the scene; sounds after frame " +
                              std::to_string(scene.rangeEnd) + " get no keys");
    }
    o->firstFrame = scene.rangeStart;
    o->lastFrame = scene.rangeEnd;
}

// Recognises only the sound the range covers.
bool recognise(const DialogueLine& line, PhoneProposal* proposal, PhonemesOutcome* o) {
    const Scene& scene = g_scene;
    const FileStatus s = recognise_dialogue_line(line, scene.rangeStart, scene.rangeEnd, scene.frameRate, proposal,
                                                 [](int done, int total) {
                                                     // done counts finished pieces, so the one starting
                                                     // is done + 1: of 3 pieces, done = 2 prints "piece 3
                                                     // of 3" and done = 3 prints nothing. A line of a
                                                     // single piece stays silent.
                                                     if (done < total && total > 1)
                                                         std::fprintf(stderr, "recognising piece %d of %d\n", done + 1, total);
                                                 });
    // A failed recognition counts as bad input and returns before the scene is keyed or written.
    if (!s) return refuse(o, s.message);
    o->notes.insert(o->notes.end(), proposal->notes.begin(), proposal->notes.end());
    o->method = proposal->method;
    o->methods = autokey_methods_summary(*proposal);
    o->heardText = proposal->heardText;
    return true;
}

void key_track(const PhonemesJob& job, const DialogueLine& in, const PhoneProposal& proposal, PhonemesOutcome* o) {
    Scene& scene = g_scene;
    const std::vector<ProposedKey> keys = place_keys(proposal.phones, in.map, scene.frameRate, scene.rangeStart, scene.rangeEnd);
    // Tracks are numbered from 1 and stored from 0: track 2 is tracks[1]. The index is not checked
    // here, so a caller of key_dialogue_line must pass 1 or 2, as run_phonemes makes sure.
    write_keys_to_track(scene.tracks[static_cast<size_t>(job.track - 1)], keys, scene.rangeStart, scene.rangeEnd);
    rebuild_key_lists();
    o->keys = keys.size();
}

}  // namespace

// The order of the stages is fixed: the sound limit needs the scene's range and rate, recognition
// needs the range set_range settles, and the file is written last, so a refusal on the way leaves
// job.out unwritten.
PhonemesOutcome key_dialogue_line(const PhonemesJob& job) {
    PhonemesOutcome o;
    DialogueLine in;
    PhoneProposal proposal;
    if (!prepare_scene(job, &o)) return o;
    // Only the sound the range can key is read and recognised: a scene's range and a
    // second for the last sound in it to end, or all a new scene's range can hold.
    const int64_t usableMs = job.scene.empty() ? int64_t{usable_sound_ms(job.fps)}
                                               : int64_t{ms_of_frame(g_scene.rangeEnd + 1, g_scene.frameRate)} + 1000;
    g_cli_reading = job.audio;
    if (FileStatus s = prepare_dialogue_line({job.audio, job.text, job.language, job.map, usableMs}, &in); !s) {
        refuse(&o, s.message);
        return o;
    }
    o.language = in.language;
    // Appended, not assigned, because prepare_scene may already have stored the scene's note.
    o.warnings.insert(o.warnings.end(), in.warnings.begin(), in.warnings.end());
    set_range(job, in, &o);
    if (!recognise(in, &proposal, &o)) return o;
    key_track(job, in, proposal, &o);
    // The keys, notes and heard text stay in the outcome when the write fails, so the command can
    // still print them.
    if (FileStatus s = write_scene(job.out.c_str()); !s) {
        o.exit = kExitWriteFailed;
        o.error = s.message;
    }
    return o;
}

int run_phonemes(const CliCommand& c, CommandOptions& opt) {
    PhonemesJob job;
    job.audio = opt["--audio"];
    job.out = opt["--out"];
    // count is asked first because opt[...] would add a missing key, and the later
    // opt.count("--language") would then take the option as given. An option left out becomes an
    // empty field, which PhonemesJob reads as none or the default.
    job.text = opt.count("--text") ? opt["--text"] : "";
    job.scene = opt.count("--scene") ? opt["--scene"] : "";
    job.map = opt.count("--map") ? opt["--map"] : "";
    job.language = opt.count("--language") ? opt["--language"] : "";
    if (opt.count("--track")) {
        if (opt["--track"] != "1" && opt["--track"] != "2") return usage_error(c, "--track is 1 or 2");
        // The text is exactly "1" or "2" by now, so its first character gives the number: '2' -
        // '0' = 2.
        job.track = opt["--track"][0] - '0';
    }
    if (opt.count("--language"))
        if (const std::string problem = language_problem(job.language); !problem.empty()) return usage_error(c, problem);
    if (opt.count("--fps")) {
        // A bad rate is refused even with --scene. A good one is then stored but has no effect,
        // since job.fps is used just for a new scene.
        if (!scene_rate_of(opt["--fps"], &job.fps)) return usage_error(c, "--fps is 24, 25 or 30");
        if (!job.scene.empty())
            std::fprintf(stderr, "parlimo-cli: warning: --fps is for a new scene; the rate of %s is kept\n", job.scene.c_str());
    }
    const PhonemesOutcome o = key_dialogue_line(job);
    for (const std::string& w : o.warnings) std::fprintf(stderr, "parlimo-cli: warning: %s\n", w.c_str());
    // Bad input ends here, after the warnings but before notes and text. A failed write passes on
    // to the second exit test, so the words heard are not lost with the scene.
    if (o.exit == kExitBadInput) {
        std::fprintf(stderr, "parlimo-cli: %s\n", o.error.c_str());
        return o.exit;
    }
    for (const std::string& note : o.notes) std::fprintf(stderr, "parlimo-cli: note: %s\n", note.c_str());
    // The heard text alone goes to standard output; messages and the closing summary go to
    // standard error, so the text can be piped on.
    if (opt.count("--print-text") && !o.heardText.empty()) std::printf("%s\n", o.heardText.c_str());
    if (o.exit != 0) {
        std::fprintf(stderr, "parlimo-cli: %s\n", o.error.c_str());
        return o.exit;
    }
    std::fprintf(stderr, "%zu keys on track %d over frames %d-%d: %s; language %s\n", o.keys, job.track, o.firstFrame,
                 o.lastFrame, o.methods.c_str(), o.language.c_str());
    return 0;
}

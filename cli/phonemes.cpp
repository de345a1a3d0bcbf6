// parlimo-cli phonemes: keys a track of a scene from a line of dialogue.
#include "cli/phonemes.h"

#include <cstdio>
#include <map>

#include "anim/audio_time.h"
#include "anim/scene.h"
#include "anim/scene_file.h"
#include "tools/autokey_audio.h"
#include "tools/autokey_espeak.h"
#include "tools/autokey_text.h"
#include "tools/phone_map.h"

namespace {

constexpr int kExitWriteFailed = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitUsage = 64;

// What a line needs before its sounds are recognised.
struct LineInputs {
    SpeechAudio audio;
    DialogueText text;
    bool foreign = false;
    PhoneMap map;
    ArticulationTable table;
    std::vector<SpokenWord> spoken;      // another language's text, as espeak-ng says it
};

bool refuse(PhonemesOutcome* o, const std::string& why) {
    o->exit = kExitBadInput;
    o->error = why;
    return false;
}

// The scene to key: the one named, or a new one with the range the audio sets.
bool prepare_scene(const PhonemesJob& job, PhonemesOutcome* o) {
    if (job.scene.empty()) {
        reset_scene();
        return true;
    }
    const SceneReadInfo info = read_scene(job.scene.c_str());
    if (!info.status) return refuse(o, info.status.message);
    if (!info.note.empty()) o->warnings.push_back(info.note);
    return true;
}

bool read_inputs(const PhonemesJob& job, LineInputs* in, PhonemesOutcome* o) {
    if (!job.text.empty()) {
        if (FileStatus s = read_dialogue_text(job.text, &in->text); !s) return refuse(o, s.message);
    }
    const std::string language = !job.language.empty() ? job.language : in->text.language;
    if (!language.empty() && !is_language_code(language))
        return refuse(o, "\"" + language.substr(0, 40) + "\" is no language code (espeak-ng's voice names: de, es, fr, ...)");
    in->foreign = !is_english(language);
    o->language = language.empty() ? "en" : language;

    if (FileStatus s = autokey_load_model(); !s) return refuse(o, s.message);
    if (in->foreign) {
        const std::string tablePath = find_default_data_file("espeak_phones.txt");
        if (tablePath.empty()) return refuse(o, "cannot find espeak_phones.txt beside the program");
        if (FileStatus s = read_articulation_table(tablePath, autokey_model_phones(), &in->table); !s)
            return refuse(o, s.message);
    }
    const std::string mapPath = !job.map.empty() ? job.map
                                : in->foreign    ? find_default_data_file("espeak_phone_map.txt")
                                                 : find_default_phone_map();
    if (mapPath.empty())
        return refuse(o, std::string("cannot find ") + (in->foreign ? "espeak_phone_map.txt" : "phone_map.txt") +
                             " beside the program; name a phone map with --map");
    std::vector<std::string> required;
    if (in->foreign)
        for (const auto& row : in->table.rows) required.push_back(row.first);
    else
        required = autokey_model_phones();
    if (FileStatus s = read_phone_map(mapPath, required, &in->map, in->foreign ? PhoneCase::AsWritten : PhoneCase::Upper); !s)
        return refuse(o, s.message);

    const SpeechAudioInfo audioInfo = read_speech_audio(job.audio, &in->audio);
    if (!audioInfo.status) return refuse(o, audioInfo.status.message);
    if (!audioInfo.warning.empty()) o->warnings.push_back(audioInfo.warning);

    if (in->foreign && in->text.words.find_first_not_of(" \t\r\n") != std::string::npos) {
        if (FileStatus s = espeak_phonemes(in->text.words, language, &in->spoken); !s) return refuse(o, s.message);
    }
    return true;
}

// The range keyed: a new scene's from the audio's length, else the scene's own.
void set_range(const PhonemesJob& job, const LineInputs& in, PhonemesOutcome* o) {
    Scene& scene = g_scene;
    if (job.scene.empty()) {
        scene.frameRate = job.fps;
        scene.rateMode = job.fps == 24.0f ? RateFilm : job.fps == 25.0f ? RatePal : RateVideo;
        scene.rangeStart = 1;
        // The range GET "Audio file" sets, two frames at the least.
        scene.rangeEnd = range_end_of_length(in.audio.lengthMs, job.fps);
    } else if (range_end_of_length(in.audio.lengthMs, scene.frameRate) > scene.rangeEnd) {
        o->warnings.push_back(job.audio + " is longer than the range " + std::to_string(scene.rangeStart) + "-" +
                              std::to_string(scene.rangeEnd) + " of the scene; sounds after frame " +
                              std::to_string(scene.rangeEnd) + " get no keys");
    }
    o->firstFrame = scene.rangeStart;
    o->lastFrame = scene.rangeEnd;
}

// Recognises only the sound the range covers (half a frame either side).
bool recognise(const LineInputs& in, PhoneProposal* proposal, PhonemesOutcome* o) {
    const Scene& scene = g_scene;
    const SoundSpan span = sound_of_range(scene.rangeStart, scene.rangeEnd, scene.frameRate);
    const double from = span.from, to = span.to;
    auto progress = [](int done, int total) {
        if (done < total && total > 1) std::fprintf(stderr, "recognising piece %d of %d\n", done + 1, total);
    };
    FileStatus s;
    if (in.foreign) {
        std::vector<std::string> unplaced;
        const ForeignWords words = foreign_words(in.spoken, in.table, &unplaced);
        s = recognise_foreign_dialogue(in.audio, from, to, words, in.table, proposal, progress);
        if (!unplaced.empty()) {
            std::string list;
            for (const std::string& u : unplaced) list += (list.empty() ? "" : " ") + u;
            proposal->notes.push_back("espeak-ng phonemes the articulation table does not place, left out: " + list);
        }
    } else {
        s = recognise_dialogue_between(in.audio, from, to, in.text.words, proposal, progress);
    }
    if (!s) return refuse(o, s.message);
    o->notes.insert(o->notes.end(), proposal->notes.begin(), proposal->notes.end());
    o->method = proposal->method;
    o->methods = autokey_methods_summary(*proposal);
    o->heardText = proposal->heardText;
    return true;
}

void key_track(const PhonemesJob& job, const LineInputs& in, const PhoneProposal& proposal, PhonemesOutcome* o) {
    Scene& scene = g_scene;
    const std::vector<ProposedKey> keys = place_keys(proposal.phones, in.map, scene.frameRate, scene.rangeStart, scene.rangeEnd);
    write_keys_to_track(scene.tracks[static_cast<size_t>(job.track - 1)], keys, scene.rangeStart, scene.rangeEnd);
    rebuild_key_lists();
    o->keys = keys.size();
}

}  // namespace

PhonemesOutcome key_dialogue_line(const PhonemesJob& job) {
    PhonemesOutcome o;
    LineInputs in;
    PhoneProposal proposal;
    if (!prepare_scene(job, &o) || !read_inputs(job, &in, &o)) return o;
    set_range(job, in, &o);
    if (!recognise(in, &proposal, &o)) return o;
    key_track(job, in, proposal, &o);
    if (FileStatus s = write_scene(job.out.c_str()); !s) {
        o.exit = kExitWriteFailed;
        o.error = s.message;
    }
    return o;
}

int run_phonemes_command(const char* synopsis, const std::vector<std::pair<std::string, std::string>>& options) {
    std::map<std::string, std::string> opt(options.begin(), options.end());
    auto usage = [&](const std::string& message) {
        std::fprintf(stderr, "parlimo-cli phonemes: %s\nusage: parlimo-cli %s\n", message.c_str(), synopsis);
        return kExitUsage;
    };
    PhonemesJob job;
    job.audio = opt["--audio"];
    job.out = opt["--out"];
    job.text = opt.count("--text") ? opt["--text"] : "";
    job.scene = opt.count("--scene") ? opt["--scene"] : "";
    job.map = opt.count("--map") ? opt["--map"] : "";
    job.language = opt.count("--language") ? opt["--language"] : "";
    if (opt.count("--track")) {
        if (opt["--track"] != "1" && opt["--track"] != "2") return usage("--track is 1 or 2");
        job.track = opt["--track"][0] - '0';
    }
    if (opt.count("--language") && !is_language_code(job.language))
        return usage("--language wants an espeak-ng voice name (de, es, fr, it, ...), not \"" + job.language.substr(0, 40) + "\"");
    if (opt.count("--fps")) {
        const std::string& f = opt["--fps"];
        if (f == "24") job.fps = 24.0f;
        else if (f == "25") job.fps = 25.0f;
        else if (f != "30") return usage("--fps is 24, 25 or 30");
        if (!job.scene.empty())
            std::fprintf(stderr, "parlimo-cli: warning: --fps is for a new scene; the rate of %s is kept\n", job.scene.c_str());
    }
    const PhonemesOutcome o = key_dialogue_line(job);
    for (const std::string& w : o.warnings) std::fprintf(stderr, "parlimo-cli: warning: %s\n", w.c_str());
    if (o.exit == kExitBadInput) {
        std::fprintf(stderr, "parlimo-cli: %s\n", o.error.c_str());
        return o.exit;
    }
    for (const std::string& note : o.notes) std::fprintf(stderr, "parlimo-cli: note: %s\n", note.c_str());
    if (opt.count("--print-text")) std::printf("%s\n", o.heardText.c_str());
    if (o.exit != 0) {
        std::fprintf(stderr, "parlimo-cli: %s\n", o.error.c_str());
        return o.exit;
    }
    std::fprintf(stderr, "%zu keys on track %d over frames %d-%d: %s; language %s\n", o.keys, job.track, o.firstFrame,
                 o.lastFrame, o.methods.c_str(), o.language.c_str());
    return 0;
}

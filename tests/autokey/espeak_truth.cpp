// espeak-ng speech and its phoneme events as ground truth for the recogniser's phones.
// espeak-ng's English phoneme mnemonics are mapped to ARPAbet by the table below; a
// mnemonic it lacks is reported by the tests, not guessed.
#include "tests/autokey/espeak_truth.h"

#include <espeak-ng/speak_lib.h>
#include <sndfile.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// The sample offset counts from the start of one sentence's own audio. speak_here adds the
// sentence's place in the whole line to it.
struct Event {
    int sample;
    std::string name;
};

// Where on_synth delivers. speak_here points both at fresh locals before each espeak_Synth, so
// they are valid only while that sentence is being synthesised.
std::vector<int16_t>* g_out = nullptr;
std::vector<Event>* g_events = nullptr;

// espeak-ng calls this repeatedly with successive pieces of audio, so both vectors are appended
// to. The sample pointer may be null when there is no audio to deliver, and returning 0 lets
// synthesis go on.
int on_synth(short* wav, int count, espeak_EVENT* events) {
    if (wav && count > 0) g_out->insert(g_out->end(), wav, wav + count);
    for (espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e)
        if (e->type == espeakEVENT_PHONEME) {
            // The event's name field holds up to 8 bytes and need not end in a zero. The ninth
            // byte here stays zero and ends the string.
            char name[9] = {0};
            std::memcpy(name, e->id.string, 8);
            g_events->push_back({e->sample, name});
        }
    return 0;
}

// espeak-ng English phoneme -> one or two ARPAbet phones (a second one takes the later
// half of the event); "" for pauses and stress marks that carry no sound of their own.
const std::map<std::string, std::vector<std::string>>& phoneme_table() {
    // An empty list differs from a missing entry: the first drops a mark silently, the second puts
    // its name in the unmapped list.
    static const std::map<std::string, std::vector<std::string>> t = {
        {"p", {"P"}}, {"b", {"B"}}, {"t", {"T"}}, {"d", {"D"}}, {"k", {"K"}}, {"g", {"G"}},
        {"t#", {"T"}}, {"d#", {"D"}}, {"t2", {"T"}}, {"?", {}},
        {"f", {"F"}}, {"v", {"V"}}, {"T", {"TH"}}, {"D", {"DH"}}, {"s", {"S"}}, {"z", {"Z"}},
        {"S", {"SH"}}, {"Z", {"ZH"}}, {"tS", {"CH"}}, {"dZ", {"JH"}}, {"h", {"HH"}}, {"x", {"HH"}},
        {"m", {"M"}}, {"n", {"N"}}, {"N", {"NG"}}, {"n-", {"N"}}, {"m-", {"M"}},
        {"l", {"L"}}, {"l/", {"L"}}, {"l/2", {"L"}}, {"@L", {"AH", "L"}}, {"r", {"R"}}, {"r-", {"R"}},
        {"w", {"W"}}, {"j", {"Y"}},
        {"a", {"AE"}}, {"aa", {"AE"}}, {"a#", {"AH"}}, {"A:", {"AA"}}, {"A@", {"AA", "R"}}, {"0", {"AA"}},
        {"V", {"AH"}}, {"@", {"AH"}}, {"@2", {"AH"}}, {"@5", {"AH"}}, {"@-", {"AH"}}, {"3", {"ER"}},
        {"3:", {"ER"}}, {"e", {"EH"}}, {"E", {"EH"}}, {"e@", {"EH", "R"}}, {"eI", {"EY"}}, {"i", {"IY"}},
        {"i:", {"IY"}}, {"I", {"IH"}}, {"I2", {"IH"}}, {"I#", {"IH"}}, {"i@", {"IY", "R"}}, {"i@3", {"IY", "R"}},
        {"O:", {"AO"}}, {"O", {"AO"}}, {"O2", {"AO"}}, {"O@", {"AO", "R"}}, {"o@", {"AO", "R"}}, {"oU", {"OW"}}, {"OI", {"OY"}},
        {"u:", {"UW"}}, {"U", {"UH"}}, {"U@", {"UH", "R"}}, {"aI", {"AY"}}, {"aU", {"AW"}},
        {"aI@", {"AY", "ER"}}, {"aU@", {"AW", "ER"}}, {"aI3", {"AY", "ER"}}, {"@U", {"OW"}}, {"0U", {"OW"}},
        {"_", {"SIL"}}, {"_:", {"SIL"}}, {"_!", {"SIL"}}, {"_^_", {}}, {"||", {}}, {"|", {}}, {";", {}},
    };
    return t;
}

// A fraction of a sample is cut off: 0.25 s at 22050 Hz gives 5512 samples.
void append_silence(std::vector<int16_t>* s, int rate, double seconds) {
    s->insert(s->end(), static_cast<size_t>(seconds * rate), 0);
}

}  // namespace

// Works in two passes: the first collects only start times, the second sets each end from the next
// start. Marks must come in time order. A mark that yields no phone leaves no gap, because the
// phone before it then lasts until the next one that does.
std::vector<TimedPhone> truth_from_marks(const std::vector<PhonemeMark>& marks, double total,
                                         std::vector<std::string>* unmapped) {
    // Covers the time before the first mark. If that mark is at 0 this entry has no length, and
    // the second pass drops it.
    std::vector<TimedPhone> truth{{"SIL", 0.0, 0.0}};
    for (size_t i = 0; i < marks.size(); ++i) {
        const double start = marks[i].start, end = i + 1 < marks.size() ? marks[i + 1].start : total;
        const auto it = phoneme_table().find(marks[i].name);
        if (it == phoneme_table().end()) {
            unmapped->push_back(marks[i].name);
            continue;
        }
        const std::vector<std::string>& phones = it->second;
        for (size_t k = 0; k < phones.size(); ++k) {
            // Several phones share the event evenly: "aI@" from 1.0 to 1.2 s gives AY at 1.0 and
            // ER at 1.1.
            const double s = start + (end - start) * static_cast<double>(k) / static_cast<double>(phones.size());
            truth.push_back({phones[k], s, 0.0});
        }
    }
    // Each phone lasts until the next one starts; silences next to each other merge.
    std::vector<TimedPhone> merged;
    for (size_t i = 0; i < truth.size(); ++i) {
        TimedPhone p = truth[i];
        p.end = i + 1 < truth.size() ? truth[i + 1].start : total;
        // Of several phones starting at the same moment only the last has a length, so the earlier
        // ones go.
        if (p.end <= p.start) continue;
        if (!merged.empty() && p.phone == "SIL" && merged.back().phone == "SIL") merged.back().end = p.end;
        else merged.push_back(p);
    }
    return merged;
}

namespace {

// Speaks the sentences in this process, placing silence before, between and after them, and builds
// the truth from the marks gathered on the way. On failure `out` is left untouched and `why` is
// set.
bool speak_here(const SpeakSpec& spec, SpokenLine* out, std::string* why) {
    static int rate = 0;
    // Phoneme events are delivered only when asked for here. The synchronous mode makes
    // espeak_Synth return after the callback has received everything. The result is the sample
    // rate, or negative on failure, which is kept and not tried again in this process.
    if (rate == 0) rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, espeakINITIALIZE_PHONEME_EVENTS);
    if (rate <= 0) {
        *why = "espeak-ng did not start (Debian packages espeak-ng, libespeak-ng-dev)";
        return false;
    }
    espeak_SetSynthCallback(on_synth);
    if (espeak_SetVoiceByName(spec.voice.c_str()) != EE_OK) {
        *why = "espeak-ng has no voice " + spec.voice;
        return false;
    }
    espeak_SetParameter(espeakRATE, spec.wordsPerMinute, 0);
    *out = SpokenLine{};
    out->rate = rate;
    append_silence(&out->samples, rate, spec.leadSeconds);
    std::vector<PhonemeMark> marks;
    for (size_t i = 0; i < spec.sentences.size(); ++i) {
        if (i > 0) append_silence(&out->samples, rate, spec.breakSeconds);
        std::vector<int16_t> speech;
        std::vector<Event> events;
        g_out = &speech;
        g_events = &events;
        const std::string& text = spec.sentences[i];
        espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
        espeak_Synchronize();
        // Taken before the speech is appended, so it is the sentence's first sample. With base
        // 11025 at 22050 Hz, an event at sample 2205 lands at 13230 / 22050 = 0.6 s.
        const size_t base = out->samples.size();
        marks.push_back({static_cast<double>(base) / rate, "_"});
        for (const Event& e : events) marks.push_back({static_cast<double>(base + static_cast<size_t>(e.sample)) / rate, e.name});
        out->samples.insert(out->samples.end(), speech.begin(), speech.end());
        // Ends the sentence's last phoneme here; without this mark it would stretch over the break
        // or the tail.
        marks.push_back({static_cast<double>(out->samples.size()) / rate, "_"});
    }
    append_silence(&out->samples, rate, spec.tailSeconds);
    const double total = static_cast<double>(out->samples.size()) / rate;
    if (!spec.ownNames) {
        out->truth = truth_from_marks(marks, total, &out->unmapped);
        return true;
    }
    // espeak-ng's names as they are, each until the next; its pauses are SIL, and marks
    // that carry no sound of their own ("||", ";") are left out.
    out->truth.push_back({"SIL", 0.0, 0.0});
    for (size_t i = 0; i < marks.size(); ++i) {
        const std::string& name = marks[i].name;
        // "_^_" has to be skipped before the next line, which would turn it into SIL for its
        // leading underscore.
        if (name.empty() || name == "||" || name == "|" || name == ";" || name == "_^_") continue;
        const std::string phone = name[0] == '_' ? "SIL" : name;
        // The SIL already in the list simply lasts longer, since ends are filled in afterwards
        // from the next entry's start.
        if (!out->truth.empty() && phone == "SIL" && out->truth.back().phone == "SIL") continue;
        out->truth.push_back({phone, marks[i].start, 0.0});
    }
    for (size_t i = 0; i < out->truth.size(); ++i)
        out->truth[i].end = i + 1 < out->truth.size() ? out->truth[i + 1].start : total;
    return true;
}

// The child's result through a file: rate, samples, truth, unmapped names, reason.
void put_string(std::FILE* f, const std::string& s) {
    // The length goes out as a raw size_t, which get_string reads back in the same program on the
    // same machine.
    const size_t n = s.size();
    std::fwrite(&n, sizeof n, 1, f);
    std::fwrite(s.data(), 1, n, f);
}

bool get_string(std::FILE* f, std::string* s) {
    size_t n = 0;
    // A length above 1 MiB (1048576) is taken as a damaged file, before any memory is allocated
    // for it.
    if (std::fread(&n, sizeof n, 1, f) != 1 || n > (1u << 20)) return false;
    s->resize(n);
    return std::fread(s->data(), 1, n, f) == n;
}

}  // namespace

// espeak-ng keeps state from one synthesis to the next (a line comes out a few samples
// different after another voice, and terminating and starting it again hangs): each line
// is spoken in a child process, so that a case sounds the same whichever ran before it.
bool speak_line(const SpeakSpec& spec, SpokenLine* out, std::string* why) {
    // mkstemp replaces the X's in place, so this must be a writable array.
    char path[] = "/tmp/parlimo-espeak-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        *why = "cannot make a temporary file";
        return false;
    }
    close(fd);
    const pid_t child = fork();
    if (child == 0) {
        SpokenLine line;
        std::string reason;
        // A failure to speak is still a successful run of the child: `ok` and the reason travel in
        // the file, and exit status 2 means the file itself could not be written.
        const bool ok = speak_here(spec, &line, &reason);
        std::FILE* f = std::fopen(path, "wb");
        if (!f) _exit(2);
        std::fwrite(&ok, sizeof ok, 1, f);
        std::fwrite(&line.rate, sizeof line.rate, 1, f);
        // The parent reads the fields back in exactly this order, each count ahead of its items;
        // change both sides together.
        const size_t n = line.samples.size(), m = line.truth.size(), u = line.unmapped.size();
        std::fwrite(&n, sizeof n, 1, f);
        std::fwrite(line.samples.data(), sizeof(int16_t), n, f);
        std::fwrite(&m, sizeof m, 1, f);
        for (const TimedPhone& p : line.truth) {
            put_string(f, p.phone);
            std::fwrite(&p.start, sizeof p.start, 1, f);
            std::fwrite(&p.end, sizeof p.end, 1, f);
        }
        std::fwrite(&u, sizeof u, 1, f);
        for (const std::string& name : line.unmapped) put_string(f, name);
        put_string(f, reason);
        // _exit skips the exit handlers and stdio buffers inherited from the parent, which could
        // otherwise print test output twice. It flushes nothing, so fclose must succeed first.
        _exit(std::fclose(f) == 0 ? 0 : 2);
    }
    int status = 0;
    // Waiting for the child before opening the file ensures that its contents are complete. A
    // child ended by a signal counts as failed too.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::remove(path);
        *why = "the process speaking the line failed";
        return false;
    }
    std::FILE* f = std::fopen(path, "rb");
    // Once `read` is false, each later read is short-circuited, so a null `f` is never used and
    // one check at the end is enough.
    bool ok = false, read = f != nullptr;
    size_t n = 0, m = 0, u = 0;
    *out = SpokenLine{};
    read = read && std::fread(&ok, sizeof ok, 1, f) == 1 && std::fread(&out->rate, sizeof out->rate, 1, f) == 1 &&
           std::fread(&n, sizeof n, 1, f) == 1;
    if (read) {
        out->samples.resize(n);
        read = std::fread(out->samples.data(), sizeof(int16_t), n, f) == n && std::fread(&m, sizeof m, 1, f) == 1;
    }
    for (size_t i = 0; read && i < m; ++i) {
        TimedPhone p;
        read = get_string(f, &p.phone) && std::fread(&p.start, sizeof p.start, 1, f) == 1 &&
               std::fread(&p.end, sizeof p.end, 1, f) == 1;
        out->truth.push_back(p);
    }
    read = read && std::fread(&u, sizeof u, 1, f) == 1;
    for (size_t i = 0; read && i < u; ++i) {
        std::string name;
        read = get_string(f, &name);
        out->unmapped.push_back(name);
    }
    // Replaces `why` even on success, when the reason is empty.
    read = read && get_string(f, why);
    if (f) std::fclose(f);
    std::remove(path);
    if (!read) *why = "cannot read back the spoken line";
    return read && ok;
}

// Writes mono samples as 16-bit PCM, repeating each one in every channel: {1, 2} with two channels
// becomes {1, 1, 2, 2}.
bool write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate, int channels) {
    SF_INFO format{};
    format.samplerate = rate;
    format.channels = channels;
    format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &format);
    if (!f) return false;
    std::vector<int16_t> frames;
    frames.reserve(samples.size() * static_cast<size_t>(channels));
    for (int16_t s : samples)
        for (int c = 0; c < channels; ++c) frames.push_back(s);
    // Counts frames, not single values, so the result is compared with the number of mono samples.
    const sf_count_t n = sf_writef_short(f, frames.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
    return n == static_cast<sf_count_t>(samples.size());
}

// Test speech and its truth from Festival and the espeak-ng program, each run as a
// separate process with its arguments as they are (tests/run_command.h); the sounds are
// read and written with libsndfile. espeak-ng's English mnemonics are mapped to ARPAbet
// by the table below; a mnemonic it lacks is reported by the tests, not guessed.
#include "tests/autokey/speech_truth.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/run_command.h"

namespace fs = std::filesystem;

namespace {

// espeak-ng English phoneme -> one or two ARPAbet phones (a second one takes the later
// half of the event); "" for pauses and stress marks that carry no sound of their own.
const std::map<std::string, std::vector<std::string>>& phoneme_table() {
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

// A folder of its own for one line's files, removed with everything in it when done.
struct TempDir {
    std::string path;
    TempDir() {
        char name[] = "/tmp/parlimo-speech-XXXXXX";
        if (mkdtemp(name)) path = name;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

bool read_wav(const std::string& path, std::vector<int16_t>* samples, int* rate, std::string* why) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        *why = "cannot read " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    if (info.channels != 1) {
        sf_close(f);
        *why = path + " is not mono";
        return false;
    }
    samples->assign(static_cast<size_t>(info.frames), 0);
    const sf_count_t n = sf_read_short(f, samples->data(), info.frames);
    sf_close(f);
    *rate = info.samplerate;
    if (n != info.frames) {
        *why = "cannot read " + path;
        return false;
    }
    return true;
}

void append_silence(SpokenLine* line, double seconds) {
    const size_t from = line->samples.size();
    line->samples.insert(line->samples.end(), static_cast<size_t>(seconds * line->rate), 0);
    if (line->samples.size() > from)
        line->pauses.push_back({"SIL", static_cast<double>(from) / line->rate,
                                static_cast<double>(line->samples.size()) / line->rate});
}

// espeak-ng's -x --sep=. output: words apart by blanks, clauses by lines, the phonemes of a
// word apart by dots; stress and syllable marks stand before the phoneme they mark, and
// pauses ("_", "_:") and word-joining marks ("||") carry no sound of their own.
std::vector<std::string> mnemonics(const std::string& output) {
    std::vector<std::string> out;
    std::istringstream words(output);
    for (std::string word; words >> word;) {
        std::istringstream dots(word);
        for (std::string m; std::getline(dots, m, '.');) {
            while (!m.empty() && std::strchr("',%=;", m[0])) m.erase(0, 1);
            if (m.empty() || m[0] == '_' || m[0] == '|') continue;
            out.push_back(m);
        }
    }
    return out;
}

std::vector<std::string> words_of(const std::string& sentence) {
    std::vector<std::string> out;
    std::istringstream in(sentence);
    for (std::string w; in >> w;) {
        while (!w.empty() && std::strchr(".,;:!?", w.back())) w.pop_back();
        if (!w.empty()) out.push_back(w);
    }
    return out;
}

// One run of espeak-ng: the text on its standard input, the sound into a file, its
// phonemes from its standard output. -z: no pause of its own after the last clause.
bool espeak_run(const SpeakSpec& spec, const std::string& text, const std::string& wav, std::vector<int16_t>* samples,
                int* rate, std::vector<std::string>* phonemes, std::string* why) {
    const CommandRun run = run_program({"espeak-ng", "-z", "-x", "--sep=.", "-v", spec.voice, "-s",
                                        std::to_string(spec.wordsPerMinute), "-w", wav, "--stdin"},
                                       text);
    if (run.status != 0 || !run.errors.empty()) {
        *why = "espeak-ng (Debian package espeak-ng) did not speak \"" + text + "\" with the voice " + spec.voice +
               ": status " + std::to_string(run.status) + ", " + run.errors;
        return false;
    }
    *phonemes = mnemonics(run.output);
    return read_wav(wav, samples, rate, why);
}

// Festival's phones (its US phone set, lower case) as the recogniser's.
std::string festival_phone(const std::string& p) {
    static const std::map<std::string, std::string> special = {{"pau", "SIL"}, {"h#", "SIL"}, {"brth", "SIL"},
                                                               {"ax", "AH"},  {"axr", "ER"}, {"dx", "D"}};
    const auto it = special.find(p);
    if (it != special.end()) return it->second;
    std::string up;
    for (char c : p) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return up;
}

// utt.save.segs: after a line "#", lines "END_TIME 100 PHONE"; each segment starts where
// the one before it ends.
bool read_segments(const std::string& path, double offset, std::vector<TimedPhone>* out, std::string* why) {
    std::ifstream in(path);
    if (!in) {
        *why = "Festival wrote no segments " + path;
        return false;
    }
    double start = 0.0;
    bool body = false;
    for (std::string line; std::getline(in, line);) {
        if (!body) {
            body = line == "#";
            continue;
        }
        std::istringstream f(line);
        double end = 0;
        int colour = 0;
        std::string phone;
        if (!(f >> end >> colour >> phone)) continue;
        out->push_back({festival_phone(phone), offset + start, offset + end});
        start = end;
    }
    return true;
}

std::string scheme_string(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::vector<TimedPhone> truth_from_marks(const std::vector<PhonemeMark>& marks, double total,
                                         std::vector<std::string>* unmapped) {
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
            const double s = start + (end - start) * static_cast<double>(k) / static_cast<double>(phones.size());
            truth.push_back({phones[k], s, 0.0});
        }
    }
    // Each phone lasts until the next one starts; silences next to each other merge.
    std::vector<TimedPhone> merged;
    for (size_t i = 0; i < truth.size(); ++i) {
        TimedPhone p = truth[i];
        p.end = i + 1 < truth.size() ? truth[i + 1].start : total;
        if (p.end <= p.start) continue;
        if (!merged.empty() && p.phone == "SIL" && merged.back().phone == "SIL") merged.back().end = p.end;
        else merged.push_back(p);
    }
    return merged;
}

std::vector<std::string> english_phones(const std::vector<std::string>& mnemonics, std::vector<std::string>* unmapped) {
    std::vector<std::string> out;
    for (const std::string& m : mnemonics) {
        const auto it = phoneme_table().find(m);
        if (it == phoneme_table().end()) unmapped->push_back(m);
        else out.insert(out.end(), it->second.begin(), it->second.end());
    }
    return out;
}

// Each run in a process of its own, so that a line sounds the same whichever ran before it.
bool speak_line(const SpeakSpec& spec, SpokenLine* out, std::string* why) {
    *out = SpokenLine{};
    TempDir dir;
    if (dir.path.empty()) {
        *why = "cannot make a temporary folder";
        return false;
    }
    const std::string wav = dir.path + "/run.wav";
    bool started = false;
    for (size_t s = 0; s < spec.sentences.size(); ++s) {
        const std::vector<std::string> runs = spec.wordByWord ? words_of(spec.sentences[s])
                                                              : std::vector<std::string>{spec.sentences[s]};
        for (const std::string& text : runs) {
            std::vector<int16_t> samples;
            int rate = 0;
            SpokenPiece piece;
            piece.text = text;
            if (!espeak_run(spec, text, wav, &samples, &rate, &piece.phonemes, why)) return false;
            if (!started) {
                out->rate = rate;
                append_silence(out, spec.leadSeconds);
                started = true;
            } else if (rate != out->rate) {
                *why = "espeak-ng spoke \"" + text + "\" at " + std::to_string(rate) + " Hz, the line at " +
                       std::to_string(out->rate) + " Hz";
                return false;
            }
            size_t sound = 0;
            while (sound < samples.size() && samples[sound] == 0) ++sound;
            const size_t base = out->samples.size();
            piece.start = static_cast<double>(base) / rate;
            piece.soundStart = static_cast<double>(base + sound) / rate;
            out->samples.insert(out->samples.end(), samples.begin(), samples.end());
            piece.end = static_cast<double>(out->samples.size()) / rate;
            out->pieces.push_back(std::move(piece));
        }
        if (started) append_silence(out, s + 1 < spec.sentences.size() ? spec.breakSeconds : spec.tailSeconds);
    }
    if (!started) *why = "no words to speak";
    return started;
}

bool festival_line(const FestivalSpec& spec, SpokenLine* out, std::string* why) {
    *out = SpokenLine{};
    TempDir dir;
    if (dir.path.empty()) {
        *why = "cannot make a temporary folder";
        return false;
    }
    const std::string script = dir.path + "/speak.scm";
    {
        std::ofstream scm(script);
        // The voice's own stretch (1.1 for the diphone voices) times the one asked for.
        scm << "(" << spec.voice << ")\n(Parameter.set 'Duration_Stretch (* " << spec.durationStretch
            << " (Parameter.get 'Duration_Stretch)))\n";
        for (size_t i = 0; i < spec.sentences.size(); ++i) {
            const std::string n = dir.path + "/" + std::to_string(i);
            scm << "(set! utt (utt.synth (Utterance Text " << scheme_string(spec.sentences[i]) << ")))\n"
                << "(utt.save.wave utt " << scheme_string(n + ".wav") << " 'riff)\n"
                << "(utt.save.segs utt " << scheme_string(n + ".segs") << ")\n";
        }
        if (!scm) {
            *why = "cannot write " + script;
            return false;
        }
    }
    const CommandRun run = run_program({"festival", "-b", script});
    if (run.status != 0) {
        *why = "festival and its voices (Debian festival, festvox-us-slt-hts, festvox-kallpc16k, festvox-kdlpc16k): "
               "status " + std::to_string(run.status) + ", " + run.output + run.errors;
        return false;
    }
    std::vector<TimedPhone> truth;
    for (size_t i = 0; i < spec.sentences.size(); ++i) {
        const std::string n = dir.path + "/" + std::to_string(i);
        std::vector<int16_t> samples;
        int rate = 0;
        if (!read_wav(n + ".wav", &samples, &rate, why)) {
            *why += " (festival said: " + run.output + run.errors + ")";
            return false;
        }
        if (i == 0) {
            out->rate = rate;
            append_silence(out, spec.leadSeconds);
        } else if (rate != out->rate) {
            *why = "Festival spoke at " + std::to_string(rate) + " Hz and " + std::to_string(out->rate) + " Hz";
            return false;
        }
        const double offset = static_cast<double>(out->samples.size()) / rate;
        if (!read_segments(n + ".segs", offset, &truth, why)) return false;
        out->samples.insert(out->samples.end(), samples.begin(), samples.end());
        append_silence(out, i + 1 < spec.sentences.size() ? spec.breakSeconds : spec.tailSeconds);
    }
    // The silences joined between the utterances are pauses of the truth as well; pauses
    // next to each other merge, and a segment past the end of its sound is cut there.
    const double total = static_cast<double>(out->samples.size()) / out->rate;
    std::vector<TimedPhone> all = truth;
    all.insert(all.end(), out->pauses.begin(), out->pauses.end());
    std::stable_sort(all.begin(), all.end(), [](const TimedPhone& a, const TimedPhone& b) { return a.start < b.start; });
    double covered = 0.0;
    for (TimedPhone p : all) {
        p.start = std::max(p.start, covered);
        p.end = std::min(p.end, total);
        if (p.end <= p.start) continue;
        if (p.start > covered + 1e-9) out->truth.push_back({"SIL", covered, p.start});
        if (!out->truth.empty() && p.phone == "SIL" && out->truth.back().phone == "SIL") out->truth.back().end = p.end;
        else out->truth.push_back(p);
        covered = p.end;
    }
    if (covered < total) {
        if (!out->truth.empty() && out->truth.back().phone == "SIL") out->truth.back().end = total;
        else out->truth.push_back({"SIL", covered, total});
    }
    return true;
}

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
    const sf_count_t n = sf_writef_short(f, frames.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
    return n == static_cast<sf_count_t>(samples.size());
}

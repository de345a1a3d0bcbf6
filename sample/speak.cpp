// parlimo-sample-speak: speaks a line with the espeak-ng program (Debian espeak-ng, run as
// a separate program, the text on its standard input) and writes the sound as a WAV file,
// with silence added at both ends, and its phonemes (start in milliseconds, espeak-ng's
// mnemonic) as a text file, so the scene can be keyed where each phoneme is heard.
// espeak-ng's program gives the phonemes (-x) but not their times: the pauses between the
// clauses and the releases of p, t, k (the end of their silent closure) are found in the
// sound, and the phonemes between them are spread evenly. libsndfile reads and writes the
// WAV files.
#include <sndfile.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_command.h"

namespace {

struct Phoneme {
    long sample;        // where it starts in the sound espeak-ng made
    std::string name;
};

// espeak-ng's -x --sep=. output: a line per clause, words apart by blanks, the phonemes of
// a word apart by dots, stress marks before the phoneme they mark; pauses and marks
// without a sound of their own ("_", "||", ";") left out.
std::vector<std::vector<std::string>> clauses_of(const std::string& output) {
    std::vector<std::vector<std::string>> clauses;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> phonemes;
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            std::istringstream dots(word);
            for (std::string m; std::getline(dots, m, '.');) {
                while (!m.empty() && std::strchr("',%=;", m[0])) m.erase(0, 1);
                if (!m.empty() && m[0] != '_' && m[0] != '|') phonemes.push_back(m);
            }
        }
        if (!phonemes.empty()) clauses.push_back(phonemes);
    }
    return clauses;
}

// Runs of silent samples (exactly zero, as espeak-ng writes its pauses and closures) at
// least `shortest` samples long: [begin, end).
std::vector<std::pair<long, long>> silences(const std::vector<int16_t>& s, long from, long to, long shortest) {
    std::vector<std::pair<long, long>> out;
    for (long i = from; i < to;) {
        if (s[static_cast<size_t>(i)] != 0) {
            ++i;
            continue;
        }
        long j = i;
        while (j < to && s[static_cast<size_t>(j)] == 0) ++j;
        if (j - i >= shortest) out.push_back({i, j});
        i = j;
    }
    return out;
}

bool voiceless_stop(const std::string& p) { return p == "p" || p == "t" || p == "k" || p == "tS"; }

// The phonemes of one clause over its speech [from, to): a voiceless stop starts where
// its silent closure ends, when the closures inside the clause are as many as its
// voiceless stops; the phonemes between two such points share the time evenly.
void time_clause(const std::vector<std::string>& clause, const std::vector<int16_t>& s, long from, long to, int rate,
                 std::vector<Phoneme>* out) {
    std::vector<size_t> stops;
    for (size_t i = 0; i < clause.size(); ++i)
        if (voiceless_stop(clause[i]) && i > 0) stops.push_back(i);
    const std::vector<std::pair<long, long>> closures = silences(s, from, to, rate / 40);
    std::vector<std::pair<size_t, long>> anchors{{0, from}};
    if (closures.size() == stops.size())
        for (size_t k = 0; k < stops.size(); ++k) anchors.push_back({stops[k], closures[k].second});
    anchors.push_back({clause.size(), to});
    for (size_t a = 0; a + 1 < anchors.size(); ++a) {
        const size_t first = anchors[a].first, n = anchors[a + 1].first - first;
        const long begin = anchors[a].second, span = anchors[a + 1].second - begin;
        for (size_t i = 0; i < n; ++i)
            out->push_back({begin + span * static_cast<long>(i) / static_cast<long>(n), clause[first + i]});
    }
}

bool read_wav(const std::string& path, std::vector<int16_t>* samples, int* rate) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return false;
    samples->assign(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels), 0);
    const sf_count_t n = sf_read_short(f, samples->data(), static_cast<sf_count_t>(samples->size()));
    sf_close(f);
    *rate = info.samplerate;
    return info.channels == 1 && n == static_cast<sf_count_t>(samples->size());
}

}  // namespace

int main(int argc, char** argv) {
    std::string voice = "en-us", text, wavPath, phonPath;
    int rate = 150, pitch = 45, padMs = 400;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--voice") voice = argv[i + 1];
        else if (a == "--rate") rate = std::atoi(argv[i + 1]);
        else if (a == "--pitch") pitch = std::atoi(argv[i + 1]);
        else if (a == "--pad-ms") padMs = std::atoi(argv[i + 1]);
        else if (a == "--text") text = argv[i + 1];
        else if (a == "--wav") wavPath = argv[i + 1];
        else if (a == "--phonemes") phonPath = argv[i + 1];
    }
    if (text.empty() || wavPath.empty() || phonPath.empty()) {
        std::fputs("usage: parlimo-sample-speak [--voice V] [--rate WPM] [--pitch P] [--pad-ms MS]\n"
                   "                            --text TEXT --wav OUT.wav --phonemes OUT.txt\n", stderr);
        return 64;
    }
    // espeak-ng writes its sound beside the output; -z: no pause of its own after the text.
    const std::string spoken = wavPath + ".espeak-" + std::to_string(getpid()) + ".wav";
    CommandRun run = run_program({"espeak-ng", "-z", "-x", "--sep=.", "-v", voice, "-s", std::to_string(rate), "-p",
                                        std::to_string(pitch), "-w", spoken, "--stdin"},
                                       text);
    while (!run.errors.empty() && std::isspace(static_cast<unsigned char>(run.errors.back()))) run.errors.pop_back();
    std::vector<int16_t> speech;
    int sampleRate = 0;
    const bool read = run.status == 0 && run.errors.empty() && read_wav(spoken, &speech, &sampleRate);
    std::remove(spoken.c_str());
    if (run.status == 127) {
        std::fprintf(stderr, "parlimo-sample-speak: %s (Debian package espeak-ng: sudo apt-get install espeak-ng)\n",
                     run.errors.c_str());
        return 1;
    }
    if (!read || speech.empty()) {
        std::fprintf(stderr, "parlimo-sample-speak: espeak-ng did not speak the line with the voice %s: %s\n",
                     voice.c_str(), run.errors.c_str());
        return 1;
    }

    // The clauses are apart by pauses of a tenth of a second or more; a closure is shorter.
    const std::vector<std::vector<std::string>> clauses = clauses_of(run.output);
    long start = 0, end = static_cast<long>(speech.size());
    while (start < end && speech[static_cast<size_t>(start)] == 0) ++start;
    while (end > start && speech[static_cast<size_t>(end - 1)] == 0) --end;
    const std::vector<std::pair<long, long>> pauses = silences(speech, start, end, sampleRate / 10);
    if (clauses.empty() || pauses.size() + 1 != clauses.size()) {
        std::fprintf(stderr, "parlimo-sample-speak: the %zu clauses espeak-ng read are not the %zu stretches of speech "
                     "between its pauses\n", clauses.size(), pauses.size() + 1);
        return 1;
    }
    std::vector<Phoneme> phonemes;
    for (size_t c = 0; c < clauses.size(); ++c) {
        const long from = c == 0 ? start : pauses[c - 1].second, to = c < pauses.size() ? pauses[c].first : end;
        if (c > 0) phonemes.push_back({from, "_"});
        time_clause(clauses[c], speech, from, to, sampleRate, &phonemes);
        phonemes.push_back({to, "_:"});
    }

    // Silence before and after, so the scene starts and ends on a rest.
    const int pad = sampleRate * padMs / 1000;
    std::vector<int16_t> out(static_cast<size_t>(pad), 0);
    out.insert(out.end(), speech.begin(), speech.end());
    out.insert(out.end(), static_cast<size_t>(pad), 0);

    SF_INFO format{};
    format.samplerate = sampleRate;
    format.channels = 1;
    format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* w = sf_open(wavPath.c_str(), SFM_WRITE, &format);
    if (!w) { std::fprintf(stderr, "parlimo-sample-speak: cannot write %s: %s\n", wavPath.c_str(), sf_strerror(nullptr)); return 1; }
    const sf_count_t written = sf_write_short(w, out.data(), static_cast<sf_count_t>(out.size()));
    sf_close(w);
    if (written != static_cast<sf_count_t>(out.size())) { std::fprintf(stderr, "parlimo-sample-speak: cannot write %s\n", wavPath.c_str()); return 1; }

    FILE* p = std::fopen(phonPath.c_str(), "w");
    if (!p) { std::fprintf(stderr, "parlimo-sample-speak: cannot write %s\n", phonPath.c_str()); return 1; }
    std::fprintf(p, "# phonemes of espeak-ng -x, start in ms from the start of %s: pauses and the releases of\n"
                 "# p, t, k found in the sound, the phonemes between them spread evenly\n", wavPath.c_str());
    std::fprintf(p, "# voice %s, rate %d, pitch %d, %d ms of silence added at both ends\n", voice.c_str(), rate, pitch, padMs);
    std::fprintf(p, "# text: %s\n", text.c_str());
    std::fprintf(p, "length_ms %lld\n", static_cast<long long>(out.size()) * 1000 / sampleRate);
    for (const Phoneme& ph : phonemes)
        std::fprintf(p, "%lld %s\n", static_cast<long long>(ph.sample + pad) * 1000 / sampleRate, ph.name.c_str());
    const bool closed = std::fclose(p) == 0;
    if (!closed) { std::fprintf(stderr, "parlimo-sample-speak: cannot write %s\n", phonPath.c_str()); return 1; }
    std::printf("%s: %.2f s, %zu phonemes\n", wavPath.c_str(), static_cast<double>(out.size()) / sampleRate, phonemes.size());
    return 0;
}

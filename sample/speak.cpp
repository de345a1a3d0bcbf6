// parlimo-sample-speak: speaks a line with espeak-ng and writes the sound as a WAV file
// and espeak-ng's own phoneme events (start time in milliseconds, phoneme mnemonic) as
// a text file, so the scene can be keyed where each phoneme is heard. Uses libespeak-ng
// (Debian espeak-ng, libespeak-ng-dev) for the speech and libsndfile for the WAV file.
#include <espeak-ng/speak_lib.h>
#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Both lists grow in on_synth while espeak_Synth runs, and main reads them only after
// espeak_Synchronize.
std::vector<int16_t> g_samples;
// The sample number counts from the start of the speech, without the leading silence; main adds
// that when it writes the text file.
struct Phoneme { int sample; std::string name; };
std::vector<Phoneme> g_phonemes;

// Receives the speech piece by piece, so sound and phonemes are appended rather than replaced. A
// null wav marks the end of synthesis and adds no samples, but its events are still read.
// Returning 0 lets synthesis go on; 1 would stop it.
int on_synth(short* wav, int count, espeak_EVENT* events) {
    if (wav && count > 0) g_samples.insert(g_samples.end(), wav, wav + count);
    for (espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e)
        if (e->type == espeakEVENT_PHONEME) {
            // A mnemonic that fills all 8 bytes has no terminating zero, so the ninth byte
            // supplies one.
            char name[9] = {0};
            std::memcpy(name, e->id.string, 8);
            g_phonemes.push_back({e->sample, name});
        }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string voice = "en-us", text, wavPath, phonPath;
    int rate = 150, pitch = 45, padMs = 400;
    // Options are read in name and value pairs: a last name without a value is ignored, and an
    // unknown name is skipped together with its value.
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
    // Phoneme events must be asked for here, or on_synth gets none. The call returns the sample
    // rate, or a negative value on failure.
    const int sampleRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, espeakINITIALIZE_PHONEME_EVENTS);
    if (sampleRate <= 0) { std::fputs("parlimo-sample-speak: espeak-ng did not start\n", stderr); return 1; }
    espeak_SetSynthCallback(on_synth);
    if (espeak_SetVoiceByName(voice.c_str()) != EE_OK) { std::fprintf(stderr, "parlimo-sample-speak: no voice %s\n", voice.c_str()); return 1; }
    espeak_SetParameter(espeakRATE, rate, 0);
    espeak_SetParameter(espeakPITCH, pitch, 0);
    // The size includes the terminating zero. In synchronous mode on_synth is called from inside
    // this call.
    espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    espeak_Synchronize();

    // Silence before and after, so the scene starts and ends on a rest.
    const int pad = sampleRate * padMs / 1000;
    std::vector<int16_t> out(static_cast<size_t>(pad), 0);
    out.insert(out.end(), g_samples.begin(), g_samples.end());
    out.insert(out.end(), static_cast<size_t>(pad), 0);

    SF_INFO format{};
    format.samplerate = sampleRate;
    format.channels = 1;
    format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* w = sf_open(wavPath.c_str(), SFM_WRITE, &format);
    // With no handle after a failed open, the null argument asks libsndfile for the error of that
    // open.
    if (!w) { std::fprintf(stderr, "parlimo-sample-speak: cannot write %s: %s\n", wavPath.c_str(), sf_strerror(nullptr)); return 1; }
    const sf_count_t written = sf_write_short(w, out.data(), static_cast<sf_count_t>(out.size()));
    sf_close(w);
    // A short count means that part of the sound did not reach the file. The text file is not
    // written then.
    if (written != static_cast<sf_count_t>(out.size())) { std::fprintf(stderr, "parlimo-sample-speak: cannot write %s\n", wavPath.c_str()); return 1; }

    FILE* p = std::fopen(phonPath.c_str(), "w");
    if (!p) { std::fprintf(stderr, "parlimo-sample-speak: cannot write %s\n", phonPath.c_str()); return 1; }
    std::fprintf(p, "# espeak-ng phoneme events: start in ms from the start of %s, phoneme\n", wavPath.c_str());
    std::fprintf(p, "# voice %s, rate %d, pitch %d, %d ms of silence added at both ends\n", voice.c_str(), rate, pitch, padMs);
    std::fprintf(p, "# text: %s\n", text.c_str());
    // Widened to 64 bits before the multiplication, and truncated to whole milliseconds.
    std::fprintf(p, "length_ms %lld\n", static_cast<long long>(out.size()) * 1000 / sampleRate);
    // Shifted by the leading silence to match the WAV file: at 22050 Hz with a pad of 8820, sample
    // 11025 becomes 19845, which is 900 ms.
    for (const Phoneme& ph : g_phonemes)
        std::fprintf(p, "%lld %s\n", static_cast<long long>(ph.sample + pad) * 1000 / sampleRate, ph.name.c_str());
    std::fclose(p);
    std::printf("%s: %.2f s, %zu phonemes\n", wavPath.c_str(), static_cast<double>(out.size()) / sampleRate, g_phonemes.size());
    return 0;
}

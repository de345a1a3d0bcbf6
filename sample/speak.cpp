// parlimo-sample-speak: speaks a line with espeak-ng and writes the sound as a WAV file
// and espeak-ng's own phoneme events (start time in milliseconds, phoneme mnemonic) as
// a text file, so the scene can be keyed where each phoneme is heard. The library
// libespeak-ng.so.1 (Debian package espeak-ng) is opened at run time, so no -dev
// package is needed to build this. Standard library and <dlfcn.h> only.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// espeak-ng's public event record (speak_lib.h), declared here because only the
// run-time library is installed.
struct EspeakEvent {
    int type;
    unsigned int uniqueIdentifier;
    int textPosition;
    int length;
    int audioPosition;  // ms
    int sample;         // samples from the start
    void* userData;
    union {
        int number;
        const char* name;
        char string[8];
    } id;
};
constexpr int kEventListEnd = 0, kEventPhoneme = 7;
constexpr int kOutputSynchronous = 2;     // AUDIO_OUTPUT_SYNCHRONOUS
constexpr int kInitPhonemeEvents = 1;     // espeakINITIALIZE_PHONEME_EVENTS
constexpr int kRateParameter = 1;         // espeakRATE
constexpr int kPitchParameter = 3;        // espeakPITCH
constexpr int kPositionCharacter = 1;     // POS_CHARACTER
constexpr unsigned kCharsUtf8 = 1;        // espeakCHARS_UTF8

std::vector<int16_t> g_samples;
struct Phoneme { int sample; std::string name; };
std::vector<Phoneme> g_phonemes;

int on_synth(short* wav, int count, EspeakEvent* events) {
    if (wav && count > 0) g_samples.insert(g_samples.end(), wav, wav + count);
    for (EspeakEvent* e = events; e && e->type != kEventListEnd; ++e)
        if (e->type == kEventPhoneme) {
            char name[9] = {0};
            std::memcpy(name, e->id.string, 8);
            g_phonemes.push_back({e->sample, name});
        }
    return 0;
}

void put32(FILE* f, uint32_t v) { for (int i = 0; i < 4; ++i) std::fputc((v >> (8 * i)) & 255, f); }
void put16(FILE* f, uint16_t v) { std::fputc(v & 255, f); std::fputc(v >> 8, f); }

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
    void* lib = dlopen("libespeak-ng.so.1", RTLD_NOW);
    if (!lib) { std::fprintf(stderr, "parlimo-sample-speak: %s (install espeak-ng)\n", dlerror()); return 1; }
    auto init = (int (*)(int, int, const char*, int))dlsym(lib, "espeak_Initialize");
    auto setCallback = (void (*)(int (*)(short*, int, EspeakEvent*)))dlsym(lib, "espeak_SetSynthCallback");
    auto setVoice = (int (*)(const char*))dlsym(lib, "espeak_SetVoiceByName");
    auto setParameter = (int (*)(int, int, int))dlsym(lib, "espeak_SetParameter");
    auto synth = (int (*)(const void*, size_t, unsigned, int, unsigned, unsigned, unsigned*, void*))dlsym(lib, "espeak_Synth");
    auto synchronize = (int (*)())dlsym(lib, "espeak_Synchronize");
    if (!init || !setCallback || !setVoice || !setParameter || !synth || !synchronize) {
        std::fputs("parlimo-sample-speak: libespeak-ng lacks an expected entry point\n", stderr);
        return 1;
    }
    const int sampleRate = init(kOutputSynchronous, 200, nullptr, kInitPhonemeEvents);
    if (sampleRate <= 0) { std::fputs("parlimo-sample-speak: espeak-ng did not start\n", stderr); return 1; }
    setCallback(on_synth);
    if (setVoice(voice.c_str()) != 0) { std::fprintf(stderr, "parlimo-sample-speak: no voice %s\n", voice.c_str()); return 1; }
    setParameter(kRateParameter, rate, 0);
    setParameter(kPitchParameter, pitch, 0);
    synth(text.c_str(), text.size() + 1, 0, kPositionCharacter, 0, kCharsUtf8, nullptr, nullptr);
    synchronize();

    // Silence before and after, so the scene starts and ends on a rest.
    const int pad = sampleRate * padMs / 1000;
    std::vector<int16_t> out(static_cast<size_t>(pad), 0);
    out.insert(out.end(), g_samples.begin(), g_samples.end());
    out.insert(out.end(), static_cast<size_t>(pad), 0);

    FILE* w = std::fopen(wavPath.c_str(), "wb");
    if (!w) { std::fprintf(stderr, "parlimo-sample-speak: cannot write %s\n", wavPath.c_str()); return 1; }
    const uint32_t bytes = static_cast<uint32_t>(out.size() * 2);
    std::fwrite("RIFF", 1, 4, w); put32(w, 36 + bytes); std::fwrite("WAVEfmt ", 1, 8, w);
    put32(w, 16); put16(w, 1); put16(w, 1); put32(w, static_cast<uint32_t>(sampleRate));
    put32(w, static_cast<uint32_t>(sampleRate * 2)); put16(w, 2); put16(w, 16);
    std::fwrite("data", 1, 4, w); put32(w, bytes);
    for (int16_t s : out) put16(w, static_cast<uint16_t>(s));
    std::fclose(w);

    FILE* p = std::fopen(phonPath.c_str(), "w");
    if (!p) { std::fprintf(stderr, "parlimo-sample-speak: cannot write %s\n", phonPath.c_str()); return 1; }
    std::fprintf(p, "# espeak-ng phoneme events: start in ms from the start of %s, phoneme\n", wavPath.c_str());
    std::fprintf(p, "# voice %s, rate %d, pitch %d, %d ms of silence added at both ends\n", voice.c_str(), rate, pitch, padMs);
    std::fprintf(p, "# text: %s\n", text.c_str());
    std::fprintf(p, "length_ms %lld\n", static_cast<long long>(out.size()) * 1000 / sampleRate);
    for (const Phoneme& ph : g_phonemes)
        std::fprintf(p, "%lld %s\n", static_cast<long long>(ph.sample + pad) * 1000 / sampleRate, ph.name.c_str());
    std::fclose(p);
    std::printf("%s: %.2f s, %zu phonemes\n", wavPath.c_str(), static_cast<double>(out.size()) / sampleRate, g_phonemes.size());
    return 0;
}

// parlimo_bench_autokey: proposing phoneme keys for a line of about 30 seconds, with its
// text and without, on one core; the speech model is loaded once, before the timings,
// and its loading is timed on its own. The line is the sample's (data/sample/line1.wav
// and line1.txt) said four times over, read through the same audio path as a file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <sndfile.h>

#include "anim/audio_time.h"
#include "tools/autokey.h"

namespace {

std::string g_wavPath;    // the 30-second line, written once per run
std::string g_text;       // its text
PhoneMap g_map;

// Four times the sample line without its silent ends, 0.4 s of silence around each.
bool make_line() {
    SF_INFO info{};
    SNDFILE* in = sf_open(PARLIMO_SOURCE_DIR "/data/sample/line1.wav", SFM_READ, &info);
    if (!in) return false;
    std::vector<short> one(static_cast<size_t>(info.frames));
    sf_read_short(in, one.data(), info.frames);
    sf_close(in);
    const size_t pad = static_cast<size_t>(info.samplerate * 0.4);
    std::vector<short> line(pad, 0);
    for (int k = 0; k < 4; ++k) {
        line.insert(line.end(), one.begin() + static_cast<long>(pad), one.end() - static_cast<long>(pad));
        line.insert(line.end(), pad, 0);
    }
    g_wavPath = "/tmp/parlimo-bench-autokey-" + std::to_string(getpid()) + ".wav";
    SF_INFO outInfo = info;
    SNDFILE* out = sf_open(g_wavPath.c_str(), SFM_WRITE, &outInfo);
    if (!out) return false;
    sf_write_short(out, line.data(), static_cast<sf_count_t>(line.size()));
    sf_close(out);
    std::ifstream t(PARLIMO_SOURCE_DIR "/data/sample/line1.txt");
    std::stringstream s;
    s << t.rdbuf();
    for (int k = 0; k < 4; ++k) g_text += s.str() + " ";
    return true;
}

void propose(benchmark::State& state, bool withText) {
    double seconds = 0.0;
    size_t keys = 0;
    AutokeyMethod method = AutokeyMethod::PhonesOnly;
    for (auto _ : state) {
        SpeechAudio audio;
        if (!read_speech_audio(g_wavPath, &audio).status) state.SkipWithError("cannot read the line");
        PhoneProposal proposal;
        recognise_dialogue(audio, withText ? g_text : std::string(), &proposal);
        const std::vector<ProposedKey> k = place_keys(proposal.phones, g_map, 30.0, 1, range_end_of_length(audio.lengthMs, 30.0f));
        benchmark::DoNotOptimize(k.data());
        seconds = audio.seconds;
        keys = k.size();
        method = proposal.method;
    }
    state.counters["audio_s"] = seconds;
    state.counters["keys"] = static_cast<double>(keys);
    state.counters["method"] = static_cast<double>(static_cast<int>(method));
}

void BM_KeysWithText(benchmark::State& state) { propose(state, true); }
void BM_KeysWithoutText(benchmark::State& state) { propose(state, false); }
BENCHMARK(BM_KeysWithText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_KeysWithoutText)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (!make_line()) {
        std::fprintf(stderr, "parlimo_bench_autokey: cannot make the line from data/sample/line1.wav\n");
        return 1;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const FileStatus loaded = autokey_load_model();
    const double loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!loaded) {
        std::fprintf(stderr, "parlimo_bench_autokey: %s\n", loaded.message.c_str());
        return 1;
    }
    if (!read_phone_map(PARLIMO_SOURCE_DIR "/data/phone_map.txt", autokey_model_phones(), &g_map)) return 1;
    std::printf("speech model loaded once in %.3f s\n", loadSeconds);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(g_wavPath.c_str());
    std::puts("goal: a 30-second line with its text in under 3 s on one core (BM_KeysWithText, method 3 = aligned by phones)");
    return 0;
}

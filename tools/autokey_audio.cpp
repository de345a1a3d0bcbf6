// Reading and resampling dialogue audio for recognition (libsndfile, libsamplerate),
// and cutting it at its pauses.
#include "tools/autokey_audio.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace {

// 160 samples. Loudness is measured and cuts are placed in these units, and the factor 100 in
// cut_at_pauses assumes the same 10 ms.
constexpr size_t kFrameSamples = kSpeechRate / 100;   // one 10 ms loudness frame

}  // namespace

// An empty result stands for empty input or a failed conversion; read_speech_audio reports it as
// an error. `rate` must be positive, since it divides.
std::vector<int16_t> resample_to_speech_rate(const std::vector<float>& mono, int rate) {
    std::vector<float> converted;
    if (rate == kSpeechRate || mono.empty()) {
        converted = mono;
    } else {
        const double ratio = static_cast<double>(kSpeechRate) / rate;
        // Rounded up with 64 samples to spare, then trimmed below to what the converter really
        // produced: one second at 44100 Hz reserves 16064.
        converted.resize(static_cast<size_t>(std::ceil(static_cast<double>(mono.size()) * ratio)) + 64);
        SRC_DATA data{};
        data.data_in = mono.data();
        data.input_frames = static_cast<long>(mono.size());
        data.data_out = converted.data();
        data.output_frames = static_cast<long>(converted.size());
        data.src_ratio = ratio;
        if (src_simple(&data, SRC_SINC_FASTEST, 1) != 0) return {};
        converted.resize(static_cast<size_t>(data.output_frames_gen));
    }
    std::vector<int16_t> out(converted.size());
    // The sinc filter can overshoot full scale near loud peaks; without the clamp such a sample
    // would not fit 16 bits and could flip its sign.
    for (size_t i = 0; i < converted.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(std::clamp(converted[i], -1.0f, 1.0f) * 32767.0f));
    return out;
}

SpeechAudioInfo read_speech_audio(const std::string& path, SpeechAudio* out) {
    SpeechAudioInfo info;
    SF_INFO format{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &format);
    if (!file) {
        // With no handle to ask, a null argument makes libsndfile describe the failed open.
        info.status = FileStatus::failure("cannot read audio " + path + ": " + sf_strerror(nullptr));
        return info;
    }
    if (format.channels <= 0 || format.samplerate <= 0 || format.frames <= 0) {
        sf_close(file);
        info.status = FileStatus::failure("audio " + path + " holds no sound");
        return info;
    }
    const size_t channels = static_cast<size_t>(format.channels);
    std::vector<float> interleaved(static_cast<size_t>(format.frames) * channels);
    // Counts frames, not single values, and may deliver fewer than the header promises, so
    // everything below relies on `got`.
    const sf_count_t got = sf_readf_float(file, interleaved.data(), format.frames);
    sf_close(file);
    if (got <= 0) {
        info.status = FileStatus::failure("cannot read the samples of audio " + path);
        return info;
    }
    std::vector<float> mono(static_cast<size_t>(got));
    for (size_t i = 0; i < mono.size(); ++i) {
        float sum = 0.0f;
        for (size_t c = 0; c < channels; ++c) sum += interleaved[i * channels + c];
        // The mean rather than the sum, so that several loud channels stay within [-1, 1].
        mono[i] = sum / static_cast<float>(channels);
    }
    out->sourceRate = format.samplerate;
    out->sourceChannels = format.channels;
    out->seconds = static_cast<double>(got) / format.samplerate;
    // Multiplying before dividing keeps the part of a second: 66150 frames at 44100 Hz give 1500
    // ms, not 1000. The cap applies before the narrowing to int.
    out->lengthMs = static_cast<int>(std::min<sf_count_t>(got * 1000 / format.samplerate, sf_count_t{1} << 30));
    out->samples = resample_to_speech_rate(mono, format.samplerate);
    if (out->samples.empty()) {
        info.status = FileStatus::failure("cannot resample audio " + path);
        return info;
    }
    if (format.samplerate < kSpeechRate)
        info.warning = path + " is sampled at " + std::to_string(format.samplerate) +
                       " Hz, below the recogniser's 16000 Hz: the keys will be less accurate";
    return info;
}

std::vector<float> frame_loudness(const std::vector<int16_t>& samples) {
    // Rounded up, so a partial last frame counts too: 161 samples make two frames, the second
    // averaged over its single sample.
    std::vector<float> loud((samples.size() + kFrameSamples - 1) / kFrameSamples, 0.0f);
    for (size_t f = 0; f < loud.size(); ++f) {
        const size_t b = f * kFrameSamples, e = std::min(samples.size(), b + kFrameSamples);
        double sum = 0.0;
        for (size_t i = b; i < e; ++i) sum += static_cast<double>(samples[i]) * samples[i];
        loud[f] = static_cast<float>(std::sqrt(sum / static_cast<double>(e - b)));
    }
    return loud;
}

std::vector<AudioPiece> cut_at_pauses(const std::vector<int16_t>& samples, double targetSeconds) {
    std::vector<AudioPiece> pieces;
    if (samples.empty()) return pieces;
    const std::vector<float> loud = frame_loudness(samples);
    const size_t target = std::max<size_t>(1, static_cast<size_t>(targetSeconds * 100.0));
    const size_t longest = target + target / 2;
    // The loudness of 300 ms around each frame: the silent closure of a stop consonant
    // can be as quiet as a pause, but it is never that long.
    constexpr size_t kHalfWindow = 15;
    std::vector<double> prefix(loud.size() + 1, 0.0);
    // Running sums make the loudness of a window one subtraction, however many candidate frames
    // are tried.
    for (size_t f = 0; f < loud.size(); ++f) prefix[f + 1] = prefix[f] + loud[f];
    auto around = [&](size_t f) {
        const size_t b = f > kHalfWindow ? f - kHalfWindow : 0, e = std::min(loud.size(), f + kHalfWindow);
        return prefix[e] - prefix[b];
    };
    size_t begin = 0;
    // More than `longest` frames must remain, which keeps each candidate inside `loud` and leaves
    // something after the cut. The last piece can be short: with a 10 s target, 16 s of sound cut
    // at 14.99 s leaves 1.01 s.
    while (loud.size() - begin > longest) {
        size_t best = begin + target;
        double bestScore = 1e300;
        for (size_t f = begin + target / 2; f < begin + longest; ++f) {
            // Nearer the target wins among equally quiet stretches.
            const double distance = std::fabs(static_cast<double>(f) - static_cast<double>(begin + target));
            // The weight is tiny, so distance only settles near ties; in complete silence each sum
            // is 0 and the cut falls exactly on the target.
            const double score = around(f) + distance * 1e-6;
            if (score < bestScore) {
                bestScore = score;
                best = f;
            }
        }
        pieces.push_back({begin * kFrameSamples, best * kFrameSamples});
        begin = best;
    }
    // Ends at the true sample count, as the last loudness frame may be partial.
    pieces.push_back({begin * kFrameSamples, samples.size()});
    return pieces;
}

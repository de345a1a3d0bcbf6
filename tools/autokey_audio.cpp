// Dialogue audio for recognition through the sound files' reader (sound/sound_file.h),
// and cutting it at its pauses.
#include "tools/autokey_audio.h"

#include <algorithm>
#include <cmath>

#include "sound/sound_file.h"

namespace {

// 16000 / 100 gives 160 samples, the factor that turns frame numbers into sample offsets in
// cut_at_pauses.
constexpr size_t kFrameSamples = kSpeechRate / 100;   // one 10 ms loudness frame

std::vector<int16_t> to_int16(const std::vector<float>& in) {
    std::vector<int16_t> out(in.size());
    // Clamping before scaling keeps an overshoot such as 1.2 at 32767 instead of wrapping to a
    // negative sample; 0.5 becomes 16384.
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(std::clamp(in[i], -1.0f, 1.0f) * 32767.0f));
    return out;
}

}  // namespace

std::vector<int16_t> resample_to_speech_rate(const std::vector<float>& mono, int rate) {
    std::vector<float> converted;
    // A failed conversion shows only as an empty result.
    if (!resample_sound(mono, 1, rate, kSpeechRate, &converted, nullptr)) return {};
    return to_int16(converted);
}

SpeechAudioInfo read_speech_audio(const std::string& path, SpeechAudio* out, int64_t maxMs) {
    SpeechAudioInfo info;
    SoundRequest request;
    request.maxMs = maxMs;
    request.maxChannels = 1;
    request.rate = kSpeechRate;
    DecodedSound sound;
    std::string problem;
    // On this failure *out is left as the caller passed it.
    if (!read_sound_file(path, request, &sound, &problem)) {
        info.status = FileStatus::failure(problem);
        return info;
    }
    out->sourceRate = sound.info.rate;
    out->sourceChannels = sound.info.channels;
    out->seconds = static_cast<double>(sound.info.frames) / sound.info.rate;
    // The limit is applied in 64 bits, before the narrowing to int, so that a very long sound
    // cannot overflow.
    out->lengthMs = static_cast<int>(std::min<int64_t>(sound_length_ms(sound.info), int64_t{1} << 30));
    out->cut = sound.info.cut;
    out->samples = to_int16(sound.samples);
    // By now the other fields of *out are filled, so the status, not *out, tells whether the read
    // succeeded.
    if (out->samples.empty()) {
        info.status = FileStatus::failure("cannot resample audio " + path);
        return info;
    }
    if (sound.info.rate < kSpeechRate)
        info.warning = path + " is sampled at " + std::to_string(sound.info.rate) +
                       " Hz, below the recogniser's 16000 Hz: the keys will be less accurate";
    return info;
}

std::vector<float> frame_loudness(const std::vector<int16_t>& samples) {
    // Rounds up so that a partial last frame counts: 161 samples give 2 frames, the second holding
    // one sample.
    std::vector<float> loud((samples.size() + kFrameSamples - 1) / kFrameSamples, 0.0f);
    for (size_t f = 0; f < loud.size(); ++f) {
        const size_t b = f * kFrameSamples, e = std::min(samples.size(), b + kFrameSamples);
        double sum = 0.0;
        for (size_t i = b; i < e; ++i) sum += static_cast<double>(samples[i]) * samples[i];
        // Dividing by the frame's real sample count keeps a short last frame from seeming quieter
        // than it is.
        loud[f] = static_cast<float>(std::sqrt(sum / static_cast<double>(e - b)));
    }
    return loud;
}

std::vector<AudioPiece> cut_at_pauses(const std::vector<int16_t>& samples, double targetSeconds) {
    std::vector<AudioPiece> pieces;
    if (samples.empty()) return pieces;
    const std::vector<float> loud = frame_loudness(samples);
    // Counted in 10 ms frames: 10 seconds give a target of 1000 and a longest piece of 1500.
    const size_t target = std::max<size_t>(1, static_cast<size_t>(targetSeconds * 100.0));
    const size_t longest = target + target / 2;
    // The loudness of 300 ms around each frame: the silent closure of a stop consonant
    // can be as quiet as a pause, but it is never that long.
    constexpr size_t kHalfWindow = 15;
    // prefix[f] is the sum of the first f frames, so the loudness around any frame costs one
    // subtraction.
    std::vector<double> prefix(loud.size() + 1, 0.0);
    for (size_t f = 0; f < loud.size(); ++f) prefix[f + 1] = prefix[f] + loud[f];
    auto around = [&](size_t f) {
        const size_t b = f > kHalfWindow ? f - kHalfWindow : 0, e = std::min(loud.size(), f + kHalfWindow);
        return prefix[e] - prefix[b];
    };
    size_t begin = 0;
    // A rest of at most `longest` frames stays whole as the last piece.
    while (loud.size() - begin > longest) {
        size_t best = begin + target;
        double bestScore = 1e300;
        for (size_t f = begin + target / 2; f < begin + longest; ++f) {
            // Nearer the target wins among equally quiet stretches.
            const double distance = std::fabs(static_cast<double>(f) - static_cast<double>(begin + target));
            // The distance weighs so little that it only settles near ties: with target 1000,
            // equal silences at frames 900 and 1300 add 0.0001 and 0.0003, and 900 wins.
            const double score = around(f) + distance * 1e-6;
            if (score < bestScore) {
                bestScore = score;
                best = f;
            }
        }
        pieces.push_back({begin * kFrameSamples, best * kFrameSamples});
        begin = best;
    }
    // Ends at the sample count, not at a frame boundary, since the last frame may be partial.
    pieces.push_back({begin * kFrameSamples, samples.size()});
    return pieces;
}

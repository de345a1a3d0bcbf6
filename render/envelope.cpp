// Per-frame envelope (render/envelope.h). Frame boundaries are found in samples as
// floor(f x sampleRate / frameRate), the same rounding as the frame of a position.
#include "render/envelope.h"

#include <algorithm>
#include <cmath>

// Walks the interleaved samples once, frame by frame, folding each mixed sample into that frame's
// extremes and then the frame's extremes into the overall peak.
Envelope compute_envelope(const float* samples, int64_t frames, int channels, int sampleRate, float frameRate) {
    Envelope e;
    e.rate = frameRate;
    // The rate is already stored, so audio_envelope caches even this empty result instead of
    // recomputing it.
    if (!samples || frames <= 0 || channels <= 0 || sampleRate <= 0 || frameRate <= 0.0f) return e;
    const double perFrame = sampleRate / static_cast<double>(frameRate);
    // Rounded up so that a trailing partial frame gets an entry.
    const auto frameCount = static_cast<int64_t>(std::ceil(static_cast<double>(frames) / perFrame));
    e.frames.resize(static_cast<size_t>(frameCount));
    for (int64_t f = 0; f < frameCount; ++f) {
        const auto begin = static_cast<int64_t>(std::floor(static_cast<double>(f) * perFrame));
        // At 44100 Hz and 24 fps, perFrame is 1837.5: frame 0 takes samples 0-1836, frame 1 takes
        // 1837-3674, with no gap or overlap.
        const auto end = std::min(frames, static_cast<int64_t>(std::floor(static_cast<double>(f + 1) * perFrame)));
        FrameEnvelope& out = e.frames[static_cast<size_t>(f)];
        for (int64_t i = begin; i < end; ++i) {
            const float* s = samples + i * channels;
            float mono = 0.0f;
            for (int c = 0; c < channels; ++c) mono += s[c];
            mono /= static_cast<float>(channels);
            // Both start at 0, so a stretch entirely above zero keeps low at 0.
            out.low = std::min(out.low, mono);
            out.high = std::max(out.high, mono);
        }
        e.peak = std::max({e.peak, -out.low, out.high});
    }
    return e;
}

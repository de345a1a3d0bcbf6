// The envelope of a sound per frame of the scene: the lowest and highest sample of each
// frame's stretch of sound, for drawing the waveform under the keys. Computed once per
// sound and frame rate; plain data, no GL. Depends on nothing but the standard library.
#pragma once

#include <cstdint>
#include <vector>

struct FrameEnvelope {
    float low = 0.0f;    // lowest sample of the frame, -1 ... 0
    float high = 0.0f;   // highest, 0 ... 1
};

struct Envelope {
    std::vector<FrameEnvelope> frames;   // index = frame number; frame f is the sound
                                         // from f / rate to (f + 1) / rate seconds
    float peak = 0.0f;                   // largest magnitude of any sample
    float rate = 0.0f;                   // the frame rate it was computed for
};

// Channels are mixed to mono (their mean) before the extremes are taken.
Envelope compute_envelope(const float* samples, int64_t frames, int channels, int sampleRate, float frameRate);

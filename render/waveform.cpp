// The waveform under the keys (render/waveform.h). Heights are scaled to the loudest
// sample of the file, so a quietly recorded line still shows its syllables.
#include "render/waveform.h"

#include <algorithm>
#include <cmath>

#include "platform/wave_player.h"
#include "render/draw.h"
#include "render/render_state.h"

namespace {

// A light and a stronger shade of the strip's line colour (80, 80, 100).
constexpr int kEnvelope[3] = {200, 200, 214};
constexpr int kEnvelopeStrong[3] = {140, 140, 168};
constexpr int kSlotMargin = 2;   // units left free at each side of a slot

bool has_frame(const Envelope& e, int frame) {
    return frame >= 0 && frame < static_cast<int>(e.frames.size());
}

int scaled(float value, float peak, int halfHeight) {
    return static_cast<int>(std::lround(value / peak * static_cast<float>(halfHeight)));
}

}  // namespace

void draw_envelope_slots(const Envelope& e, int firstFrame, int slotCount, int left, int step, int emphasised,
                         int middle, int halfHeight) {
    if (e.peak <= 0.0f) return;
    for (int c = 0; c < slotCount; ++c) {
        const int frame = firstFrame + c;
        if (!has_frame(e, frame)) continue;
        const FrameEnvelope& f = e.frames[static_cast<size_t>(frame)];
        const int low = scaled(f.low, e.peak, halfHeight), high = scaled(f.high, e.peak, halfHeight);
        if (low == high) continue;
        const int* colour = c == emphasised ? kEnvelopeStrong : kEnvelope;
        set_color(colour[0], colour[1], colour[2]);
        const int x = left + step * c;
        fill_rect(x + kSlotMargin, middle + low, x + step - kSlotMargin, middle + high);
    }
}

void draw_envelope_span(const Envelope& e, int fromFrame, int toFrame, int x0, int x1, int middle, int halfHeight) {
    if (e.peak <= 0.0f || x1 <= x0 || toFrame < fromFrame) return;
    set_color(kEnvelopeStrong[0], kEnvelopeStrong[1], kEnvelopeStrong[2]);
    const double framesPerUnit = static_cast<double>(toFrame - fromFrame) / (x1 - x0);
    for (int x = x0; x < x1; ++x) {
        // The frames whose place on the span falls in this column (at least one).
        const int a = fromFrame + static_cast<int>(std::floor((x - x0) * framesPerUnit + 0.5));
        const int b = std::max(a + 1, fromFrame + static_cast<int>(std::floor((x + 1 - x0) * framesPerUnit + 0.5)));
        float low = 0.0f, high = 0.0f;
        for (int frame = a; frame < b; ++frame) {
            if (!has_frame(e, frame)) continue;
            low = std::min(low, e.frames[static_cast<size_t>(frame)].low);
            high = std::max(high, e.frames[static_cast<size_t>(frame)].high);
        }
        const int lo = scaled(low, e.peak, halfHeight), hi = scaled(high, e.peak, halfHeight);
        if (lo != hi) fill_rect(x, middle + lo, x + 1, middle + hi);
    }
}

const Envelope* audio_envelope(float frameRate) {
    if (!wave_is_open()) return nullptr;
    AudioEnvelopeCache& c = g_audio_envelope;
    if (!c.valid || c.envelope.rate != frameRate) {
        const WaveSound w = wave_sound();
        c.envelope = compute_envelope(w.samples, w.frames, w.channels, w.rate, frameRate);
        c.valid = true;
    }
    return &c.envelope;
}

void forget_sound_envelope() { g_audio_envelope = AudioEnvelopeCache{}; }

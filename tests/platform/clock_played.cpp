// What a player without a device has played (wave_played.h): the time since its play
// began. The clock starts inside wave_play_to, between the two marks; its position is
// cut to whole frames, then to whole milliseconds, which takes off up to a frame and a
// millisecond, and starts from the seek's frame, rounded up by up to a frame.
#include <chrono>

#include "tests/platform/wave_played.h"

namespace {

using Clock = std::chrono::steady_clock;

int g_fromMs = 0;
Clock::time_point g_before, g_after;

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

}  // namespace

void played_begin(int fromMs) {
    g_fromMs = fromMs;
    g_before = Clock::now();
}

void played_begun() {
    g_after = Clock::now();
}

// A frame is at most a millisecond at the rates of these tests (8 kHz and up).
PlayedBounds played_bounds() {
    const double after = ms_since(g_after), before = ms_since(g_before);
    return {g_fromMs + after - 2.0, g_fromMs + before + 1.0};
}

// Waits on the wave player's own report, for its tests and for those of the code that
// plays through it: until the position reaches what a test needs, or until a play-to has
// run to its end. Each waits at most kWaveDeadline (a loaded machine is slow, never that
// slow) and fails saying where the position stood. `meanwhile` runs between two looks
// (the editor's tests pump its messages there); by default the wait sleeps a millisecond.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/wave_player.h"

inline constexpr std::chrono::seconds kWaveDeadline{10};

namespace wave_waits_detail {
inline void pause(const std::function<void()>& meanwhile) {
    if (meanwhile) meanwhile();
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
}  // namespace wave_waits_detail

// Until the position the player reports is at least `ms`. Fails at once when the player
// stops short of it.
inline ::testing::AssertionResult wave_position_reaches(int ms, const std::function<void()>& meanwhile = {}) {
    const auto end = std::chrono::steady_clock::now() + kWaveDeadline;
    for (;;) {
        const bool playing = wave_is_playing();
        const int p = wave_position_ms();
        if (p >= ms) return ::testing::AssertionSuccess();
        if (!playing)
            return ::testing::AssertionFailure() << "the player stopped at " << p << " ms, short of " << ms << " ms";
        if (std::chrono::steady_clock::now() > end)
            return ::testing::AssertionFailure() << "the position stood at " << p << " ms after " << kWaveDeadline.count()
                                                 << " s of waiting for " << ms << " ms";
        wave_waits_detail::pause(meanwhile);
    }
}

// Until the player stops by itself at the end of its play-to.
inline ::testing::AssertionResult wave_stops_by_itself(const std::function<void()>& meanwhile = {}) {
    const auto end = std::chrono::steady_clock::now() + kWaveDeadline;
    while (wave_is_playing()) {
        if (std::chrono::steady_clock::now() > end)
            return ::testing::AssertionFailure() << "still playing after " << kWaveDeadline.count() << " s, at "
                                                 << wave_position_ms() << " ms";
        wave_waits_detail::pause(meanwhile);
    }
    return ::testing::AssertionSuccess();
}

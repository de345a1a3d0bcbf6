// The position of a sound that nobody hears: a steady clock running from a start frame
// toward a target frame. Shared by the backends that play to nowhere; header-only, no
// dependencies beyond the standard library.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

struct WaveClock {
    using Clock = std::chrono::steady_clock;

    int rate = 1;                 // frames per second
    int64_t standing = 0;         // the position while not playing
    int64_t startFrame = 0;       // where the running clock started
    int64_t target = 0;           // where it stops
    bool running = false;
    Clock::time_point startedAt{};

    int64_t position() const {
        if (!running) return standing;
        const double seconds = std::chrono::duration<double>(Clock::now() - startedAt).count();
        const int64_t moved = static_cast<int64_t>(seconds * rate);
        return std::min(startFrame + moved, target);
    }
    bool playing() const { return running && position() < target; }
    void stop() {
        standing = position();
        running = false;
    }
    void seek(int64_t frame) {
        running = false;
        standing = frame;
    }
    void play_to(int64_t frame) {
        const int64_t from = position();
        if (frame <= from) return;
        startFrame = from;
        target = frame;
        startedAt = Clock::now();
        running = true;
    }
};

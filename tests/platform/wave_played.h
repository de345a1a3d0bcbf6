// What a wave player test program's backend has played, by the backend's own measure,
// as bounds of the position the player may report. The players without a device keep
// time on a steady clock (platform/wave_clock.h; clock_played.cpp); a device plays what
// it was handed, which SDL's disk driver writes to its file (test_wave_disk.cpp). Each
// test program links the one of its backend.
#pragma once

// Marks a play from the position `fromMs`: played_begin just before wave_play_to,
// played_begun just after.
void played_begin(int fromMs);
void played_begun();

// The least and the most position, in ms, the player may report at this moment. The
// position read between two calls is at least the first's least and at most the
// second's most (it never goes back, nor do the bounds).
struct PlayedBounds {
    double least = 0, most = 0;
};
PlayedBounds played_bounds();

// The wave player: one sound file at a time, played from its position to a given
// position, with positions in milliseconds. Backends, chosen at link time:
// sdl_wave_player.cpp (an SDL2 audio device; where none opens it keeps time on a clock
// of its own) and null_wave_player.cpp (sound to nowhere: a clock only, for tests).
#pragma once

#include <cstdint>
#include <string>

// Opens and decodes `path` (its first `maxMs` of sound; all of it when negative), then
// closes the file played before; the position becomes 0. False, with `problem` naming the
// file and the reason, when it cannot be opened or decoded as sound (sound/sound_file.h);
// the player then keeps the file it held, stopped.
bool wave_open(const char* path, std::string* problem, int64_t maxMs = -1);
// Stops and forgets the file.
void wave_close();
bool wave_is_open();

// Length of the open file in ms (0 without a file).
int wave_length_ms();
// The position being heard, in ms: it moves while playing and stands still otherwise.
int wave_position_ms();
// Stops and moves the position to `ms` (cut to 0 ... length).
void wave_seek(int ms);
// Plays from the position to `ms` (cut to the length) and stops there; nothing when
// `ms` is not beyond the position. Returns at once: the sound plays on its own.
void wave_play_to(int ms);
// Stops; the position stays where the sound was.
void wave_stop();
bool wave_is_playing();

// "" while a sound device plays the sound; otherwise why none does, the position then
// following a clock alone.
std::string wave_device_problem();

// The open file's samples as they are played (after any change of rate), for drawing.
struct WaveSound {
    const float* samples = nullptr;   // frames x channels, interleaved
    int64_t frames = 0;
    int channels = 0;
    int rate = 0;                     // frames per second
};
WaveSound wave_sound();

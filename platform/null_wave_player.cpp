// Sound to nowhere (platform/wave_player.h): the file is decoded as for a device, and a
// steady clock stands in for the device's consumption. For tests and builds without
// sound output; depends on sound/sound_file.h only.
#include <algorithm>

#include "platform/platform_state.h"
#include "sound/sound_file.h"
#include "platform/wave_clock.h"
#include "platform/wave_player.h"

// The open file and its clock (platform/platform_state.h).
struct NullWavePlayer {
    DecodedSound sound;
    bool open = false;
    WaveClock clock;
};
NullWavePlayer g_null_wave;

namespace {

// Rounded up, so that the position of a seek reads back as the same millisecond.
int64_t frames_of_ms(int ms) {
    const int64_t rate = g_null_wave.sound.info.rate;
    const int64_t frame = (std::max(ms, 0) * rate + 999) / 1000;
    return std::clamp<int64_t>(frame, 0, g_null_wave.sound.info.frames);
}

}  // namespace

bool wave_open(const char* path, std::string* problem, int64_t maxMs) {
    // The sound held before stays until this one is decoded.
    wave_stop();
    DecodedSound sound;
    SoundRequest request;
    request.maxMs = maxMs;
    // Stereo stays stereo; a surround mix is averaged, as on a stereo device.
    request.maxChannels = 2;
    // The samples are only drawn: a 384 kHz file need not be held so.
    request.maxRate = 48000;
    if (!read_sound_file(path, request, &sound, problem)) return false;
    wave_close();
    g_null_wave.sound = std::move(sound);
    g_null_wave.clock = WaveClock{};
    g_null_wave.clock.rate = g_null_wave.sound.info.rate;
    g_null_wave.open = true;
    return true;
}

void wave_close() {
    g_null_wave = NullWavePlayer{};
}

bool wave_is_open() {
    return g_null_wave.open;
}

int wave_length_ms() {
    return g_null_wave.open ? static_cast<int>(sound_length_ms(g_null_wave.sound.info)) : 0;
}

int wave_position_ms() {
    if (!g_null_wave.open) return 0;
    return static_cast<int>(g_null_wave.clock.position() * 1000 / g_null_wave.sound.info.rate);
}

void wave_seek(int ms) {
    if (g_null_wave.open) g_null_wave.clock.seek(frames_of_ms(ms));
}

void wave_play_to(int ms) {
    if (g_null_wave.open) g_null_wave.clock.play_to(frames_of_ms(ms));
}

void wave_stop() {
    if (g_null_wave.open) g_null_wave.clock.stop();
}

bool wave_is_playing() {
    return g_null_wave.open && g_null_wave.clock.playing();
}

std::string wave_device_problem() {
    return "this build plays sound to nowhere";
}

WaveSound wave_sound() {
    if (!g_null_wave.open) return {};
    const DecodedSound& s = g_null_wave.sound;
    return {s.samples.data(), s.frames, s.channels, s.rate};
}

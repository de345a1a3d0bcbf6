// The wave player on an SDL2 audio device (platform/wave_player.h). The file is decoded
// and converted to the device's rate as it is read (sound/sound_file.h), and spread to
// the device's channel count; the callback then copies samples.
// Without a device (no sound card) the position follows a steady clock instead.
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/platform_state.h"
#include "sound/sound_file.h"
#include "platform/wave_clock.h"
#include "platform/wave_player.h"

using Clock = std::chrono::steady_clock;

constexpr int kDeviceRate = 48000;
constexpr int kDeviceChannels = 2;
// Frames per device buffer: the position heard runs one buffer behind what is handed out.
constexpr int kDeviceBuffer = 512;

// What the callback and the editor's thread share; every field under `lock`.
struct SdlWaveTransport {
    std::mutex lock;
    bool playing = false;
    int64_t cursor = 0;          // next frame to hand to the device
    int64_t target = 0;          // frames are handed out up to here
    int64_t standing = 0;        // the position while not playing
    // The block handed out last: heard from `blockStart`, `blockFrames` long, starting
    // at `blockAt`.
    int64_t blockStart = 0;
    int64_t blockFrames = 0;
    Clock::time_point blockAt{};
};

// The device and the open sound (platform/platform_state.h). The sound changes only
// under `transport.lock`, which the callback holds while it runs.
struct SdlWavePlayer {
    bool deviceTried = false;
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec spec{};
    std::string deviceProblem;
    bool open = false;
    std::vector<float> samples;  // at the device's rate (the file's on the clock); mono or the device's channels
    int64_t frames = 0;
    int channels = 0;
    int rate = 0;
    int lengthMs = 0;            // the file's own length, before the change of rate
    SdlWaveTransport transport;
    WaveClock clock;             // used when no device opened
};
SdlWavePlayer g_sdl_wave;

namespace {

int64_t heard_position(const SdlWaveTransport& t, Clock::time_point now, int rate) {
    if (!t.playing) return t.standing;
    const double seconds = std::chrono::duration<double>(now - t.blockAt).count();
    const int64_t into = std::clamp<int64_t>(static_cast<int64_t>(seconds * rate), 0, t.blockFrames);
    return t.blockStart + into;
}

void audio_callback(void* /*user*/, Uint8* stream, int bytes) {
    SdlWavePlayer& p = g_sdl_wave;
    SdlWaveTransport& t = p.transport;
    float* out = reinterpret_cast<float*>(stream);
    std::lock_guard<std::mutex> hold(t.lock);
    // The device runs from its first open on, with or without a file.
    const int ch = p.spec.channels;
    const int64_t want = bytes / static_cast<int>(sizeof(float)) / ch;
    const Clock::time_point now = Clock::now();
    int64_t given = 0;
    if (t.playing && p.open) {
        // The block before this one has been heard to its end by now.
        given = std::clamp<int64_t>(t.target - t.cursor, 0, want);
        const float* in = p.samples.data() + t.cursor * p.channels;
        if (p.channels == ch) {
            std::memcpy(out, in, static_cast<size_t>(given * ch) * sizeof(float));
        } else {
            // Mono is kept as mono and spread over the device's channels here.
            for (int64_t f = 0; f < given; ++f)
                for (int c = 0; c < ch; ++c) out[f * ch + c] = in[f];
        }
        if (given == 0) {
            // Everything up to the target has been heard.
            t.playing = false;
            t.standing = t.target;
        } else {
            t.blockStart = t.cursor;
            t.blockFrames = given;
            t.blockAt = now;
            t.cursor += given;
        }
    }
    std::memset(out + given * ch, 0, static_cast<size_t>((want - given) * ch) * sizeof(float));
}

void close_device_at_exit() {
    if (g_sdl_wave.device) SDL_CloseAudioDevice(g_sdl_wave.device);
    g_sdl_wave.device = 0;
}

void try_device() {
    SdlWavePlayer& p = g_sdl_wave;
    if (p.deviceTried) return;
    p.deviceTried = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        p.deviceProblem = std::string("no sound device found: ") + SDL_GetError();
        return;
    }
    SDL_AudioSpec want{};
    want.freq = kDeviceRate;
    want.format = AUDIO_F32SYS;
    want.channels = kDeviceChannels;
    want.samples = kDeviceBuffer;
    want.callback = audio_callback;
    p.device = SDL_OpenAudioDevice(nullptr, 0, &want, &p.spec,
                                   SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (!p.device) {
        p.deviceProblem = std::string("no sound device found: ") + SDL_GetError();
        return;
    }
    std::atexit(close_device_at_exit);
    SDL_PauseAudioDevice(p.device, 0);
}

// The sound's channels spread over `channels` outputs (a sound with more channels than
// the device has was mixed to mono as it was read, so no channel is lost: a surround
// mix keeps its centre, where the dialogue is).
std::vector<float> map_channels(const DecodedSound& s, int channels) {
    const int from = s.channels;
    if (from == channels) return s.samples;
    const auto frames = static_cast<size_t>(s.frames);
    std::vector<float> out(frames * static_cast<size_t>(channels));
    for (size_t f = 0; f < frames; ++f) {
        const float* in = &s.samples[f * static_cast<size_t>(from)];
        float* o = &out[f * static_cast<size_t>(channels)];
        for (int c = 0; c < channels; ++c) o[c] = in[from == 1 ? 0 : std::min(c, from - 1)];
    }
    return out;
}

// Rounded up, so that the position of a seek reads back as the same millisecond.
int64_t frames_of_ms(int ms) {
    const int64_t frame = (static_cast<int64_t>(std::max(ms, 0)) * g_sdl_wave.rate + 999) / 1000;
    return std::min(frame, g_sdl_wave.frames);
}

int ms_of_frames(int64_t frames) {
    return static_cast<int>(frames * 1000 / g_sdl_wave.rate);
}

}  // namespace

bool wave_open(const char* path, std::string* problem, int64_t maxMs) {
    // The sound played before stays until this one is decoded: a file that fails to
    // open does not take the dialogue away.
    wave_stop();
    try_device();
    SdlWavePlayer& p = g_sdl_wave;
    DecodedSound sound;
    SoundRequest request;
    request.maxMs = maxMs;
    request.maxChannels = p.device ? p.spec.channels : 2;
    request.rate = p.device ? p.spec.freq : 0;
    // Without a device the samples are only drawn: a 384 kHz file need not be held so.
    request.maxRate = kDeviceRate;
    if (!read_sound_file(path, request, &sound, problem)) return false;
    // The length is the file's: a resampler's output may end a sample early or late,
    // which could move a range end that falls on a millisecond's edge.
    const int lengthMs = static_cast<int>(std::min<int64_t>(sound_length_ms(sound.info), INT32_MAX));
    const int64_t frames = sound.frames;
    // Mono stays mono in memory, half the size of a long line of dialogue.
    const int channels = !p.device || sound.channels == 1 ? sound.channels : p.spec.channels;
    const int rate = sound.rate;
    std::vector<float> samples = sound.channels == channels ? std::move(sound.samples) : map_channels(sound, channels);
    if (frames <= 0) {
        if (problem) *problem = std::string(path) + " holds no sound: it has no samples";
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(p.transport.lock);
        p.samples = std::move(samples);
        p.frames = frames;
        p.channels = channels;
        p.rate = rate;
        p.lengthMs = lengthMs;
        p.transport.playing = false;
        p.transport.standing = p.transport.cursor = p.transport.target = 0;
        p.open = true;
    }
    p.clock = WaveClock{};
    p.clock.rate = rate;
    return true;
}

void wave_close() {
    SdlWavePlayer& p = g_sdl_wave;
    std::lock_guard<std::mutex> hold(p.transport.lock);
    p.transport.playing = false;
    p.open = false;
    p.samples.clear();
    p.samples.shrink_to_fit();
    p.frames = 0;
}

bool wave_is_open() {
    return g_sdl_wave.open;
}

int wave_length_ms() {
    return g_sdl_wave.open ? g_sdl_wave.lengthMs : 0;
}

int wave_position_ms() {
    SdlWavePlayer& p = g_sdl_wave;
    if (!p.open) return 0;
    if (!p.device) return ms_of_frames(p.clock.position());
    std::lock_guard<std::mutex> hold(p.transport.lock);
    return ms_of_frames(heard_position(p.transport, Clock::now(), p.rate));
}

void wave_seek(int ms) {
    SdlWavePlayer& p = g_sdl_wave;
    if (!p.open) return;
    const int64_t frame = frames_of_ms(ms);
    if (!p.device) return p.clock.seek(frame);
    std::lock_guard<std::mutex> hold(p.transport.lock);
    p.transport.playing = false;
    p.transport.standing = frame;
}

void wave_play_to(int ms) {
    SdlWavePlayer& p = g_sdl_wave;
    if (!p.open) return;
    const int64_t to = frames_of_ms(ms);
    if (!p.device) return p.clock.play_to(to);
    std::lock_guard<std::mutex> hold(p.transport.lock);
    SdlWaveTransport& t = p.transport;
    if (t.playing) {
        // Playing on to another end: what is handed out already stays handed out.
        if (to > t.cursor) t.target = to;
        return;
    }
    if (to <= t.standing) return;
    t.cursor = t.standing;
    t.target = to;
    // Until the next callback nothing of it is heard.
    t.blockStart = t.standing;
    t.blockFrames = 0;
    t.blockAt = Clock::now();
    t.playing = true;
}

void wave_stop() {
    SdlWavePlayer& p = g_sdl_wave;
    if (!p.open) return;
    if (!p.device) return p.clock.stop();
    std::lock_guard<std::mutex> hold(p.transport.lock);
    SdlWaveTransport& t = p.transport;
    if (!t.playing) return;
    t.standing = heard_position(t, Clock::now(), p.rate);
    t.playing = false;
}

bool wave_is_playing() {
    SdlWavePlayer& p = g_sdl_wave;
    if (!p.open) return false;
    if (!p.device) return p.clock.playing();
    std::lock_guard<std::mutex> hold(p.transport.lock);
    return p.transport.playing;
}

std::string wave_device_problem() {
    return g_sdl_wave.deviceProblem;
}

WaveSound wave_sound() {
    const SdlWavePlayer& p = g_sdl_wave;
    if (!p.open) return {};
    return {p.samples.data(), p.frames, p.channels, p.rate};
}

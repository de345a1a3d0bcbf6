// The transport: sound in step with the frames (editor/transport.h). The frame shown
// during playback is always the frame of the position being heard, never one counted on
// from the timer, so slow redraws drop frames instead of drifting from the sound.
#include "editor/transport.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "anim/audio_time.h"
#include "anim/scene.h"
#include "editor/editor_state.h"
#include "platform/wave_player.h"
#include "render/draw.h"
#include "render/waveform.h"

namespace {

// A step plays this many frames of sound, so that a frame is heard with what follows.
constexpr int kScrubFrames = 2;

int ms(int frame) {
    return ms_of_frame(frame, g_scene.frameRate);
}

// Stepping forward need not seek when the player stands just past the last seek: the
// step before left it there. Backward the same holds one millisecond the other way.
bool forward_from_last_seek(int m) { return m == g_audio.lastSeekMs + 1; }
bool back_from_last_seek(int m) { return m + 1 == g_audio.lastSeekMs; }

}  // namespace

bool audio_load(const char* path) {
    Scene& s = g_scene;
    std::string problem;
    if (!wave_open(path, &problem, usable_sound_ms(kSlowestSceneRate))) {
        show_status(problem.c_str());
        return false;
    }
    forget_sound_envelope();
    g_audio.loaded = 1;
    g_audio.path = path;
    s.rangeStart = 1;
    s.rangeEnd = range_end_of_length(wave_length_ms(), s.frameRate);
    g_audio.lengthFrames = s.rangeEnd;
    const std::string device = wave_device_problem();
    if (!device.empty() && !g_audio.deviceNoted) {
        // Said once per run: playback keeps time on a clock of the player's own.
        g_audio.deviceNoted = true;
        std::fprintf(stderr, "parlimo: %s\n", device.c_str());
        show_status("no sound device found: the dialogue plays silently, timed by a clock");
    }
    return true;
}

void audio_rate_changed(float rate) {
    if (g_audio.loaded && wave_is_open()) g_audio.lengthFrames = range_end_of_length(wave_length_ms(), rate);
}

void audio_stop() {
    if (g_audio.loaded) wave_stop();
}

void audio_play_range(int fromFrame, int toFrame) {
    Scene& s = g_scene;
    // The scene length can be the range of a save made before the audio was loaded;
    // the sound is never cut short of the range end for it.
    const int length = std::max(s.sceneLength, s.rangeEnd + 1);
    if (toFrame > length - 1) toFrame = length - 1;
    if (!g_audio.loaded) return;
    if (fromFrame > length - 2) {
        fromFrame = s.rangeStart;
        s.currentFrame = s.rangeStart;
    }
    wave_seek(ms(fromFrame));
    wave_play_to(ms(toFrame));
}

void audio_seek(int frame) {
    if (g_audio.loaded) wave_seek(ms(frame));
}

void audio_scrub(int frame) {
    if (!g_audio.loaded) return;
    const int m = ms(frame);
    if (!forward_from_last_seek(m)) wave_seek(m);
    g_audio.lastSeekMs = m;
    const float scrubMs = kScrubFrames * 1000.0f / g_scene.frameRate;
    wave_play_to(static_cast<int>(scrubMs + static_cast<float>(m)));
}

void audio_step_back(int frame) {
    if (!g_audio.loaded) return;
    const int m = ms(frame);
    if (!back_from_last_seek(m)) {
        wave_seek(m);
        g_audio.lastSeekMs = m;
    }
}

bool playback_advance() {
    return playback_advance_ahead(0);
}

bool playback_advance_ahead(int aheadMs) {
    Scene& s = g_scene;
    if (!g_audio.loaded) {
        // Without sound the frame simply advances; the range end itself is never shown.
        s.currentFrame += 1;
        if (s.currentFrame > s.rangeEnd - 1) s.currentFrame = s.rangeStart;
        return true;
    }
    const int shown = s.currentFrame;
    const int position = wave_position_ms();
    if (frame_of_ms(position, s.frameRate) >= s.rangeEnd - 1) {
        // The sound and the animation loop together.
        s.currentFrame = s.rangeStart;
        audio_play_range(s.rangeStart, s.rangeEnd);
        return true;
    }
    const int ahead = std::min(frame_of_ms(position + std::max(aheadMs, 0), s.frameRate), s.rangeEnd - 2);
    if (ahead <= shown && shown < s.rangeEnd - 1 && frame_of_ms(position, s.frameRate) <= shown) return false;
    s.currentFrame = std::max(ahead, frame_of_ms(position, s.frameRate));
    return s.currentFrame != shown;
}

// Audio operations of the state machine (render/audio.h): silent, with playback on the
// frame timer alone.
#include "anim/scene.h"
#include "render/audio.h"


void audio_stop() {}

void audio_play_range(int /*fromFrame*/, int /*toFrame*/) {}

void audio_seek(int /*frame*/) {}

void audio_scrub(int /*frame*/) {}

void audio_step_back(int /*frame*/) {}

void playback_advance() {
    // Without sound the frame simply advances; the range end itself is never shown.
    g_scene.currentFrame += 1;
    if (g_scene.currentFrame > g_scene.rangeEnd - 1) g_scene.currentFrame = g_scene.rangeStart;
}

// Forward playback's tick (editor/playback_tick.h).
#include "editor/playback_tick.h"

#include "anim/scene.h"
#include "editor/phonemes.h"
#include "editor/screen.h"
#include "editor/timeline.h"
#include "render/audio.h"
#include "render/viewport.h"

void playback_forward_tick() {
    // With sound, a pass that finds the sound still in the frame shown shows nothing
    // new: drawing it again would show one frame twice.
    if (!playback_advance()) return;
    draw_phoneme_strip();
    draw_timeline();
    if (g_scene.currentFrame == 0) g_scene.currentFrame = 1;
    evaluate_frame(g_scene.currentFrame);
    set_main_view();
    draw_main_view(view_mode());
}

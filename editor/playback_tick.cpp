// Forward playback's tick (editor/playback_tick.h).
#include "editor/playback_tick.h"

#include <algorithm>
#include <chrono>

#include "anim/scene.h"
#include "editor/editor_state.h"
#include "editor/phonemes.h"
#include "editor/screen.h"
#include "editor/timeline.h"
#include "editor/transport.h"
#include "render/viewport.h"

void playback_forward_tick() {
    // With sound, a pass that finds the sound still in the frame shown shows nothing
    // new: drawing it again would show one frame twice. A dense head's draw can take
    // longer than a frame: the frame drawn is the one the sound will be in by then.
    // (A quarter second at most: a draw held up once does not throw the frames ahead.)
    if (!playback_advance_ahead(static_cast<int>(std::min(g_playback_timing.drawMs, 250.0)))) return;
    const auto start = std::chrono::steady_clock::now();
    draw_phoneme_strip();
    draw_timeline();
    if (g_scene.currentFrame == 0) g_scene.currentFrame = 1;
    evaluate_frame(g_scene.currentFrame);
    set_main_view();
    draw_main_view(view_mode());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    g_playback_timing.drawMs = 0.75 * g_playback_timing.drawMs + 0.25 * ms;
}

// Timeline call sites (editor/timeline.h). The panel's drawing, layout, fields and
// buttons land with the timeline; scrub_step is complete apart from those drawings.
#include "anim/scene.h"
#include "editor/app_state.h"
#include "editor/phonemes.h"
#include "editor/timeline.h"
#include "render/draw.h"
#include "render/viewport.h"

TimelineArea g_timeline_area;

void place_timeline() {}

void layout_timeline() {}

void draw_timeline() {}

void refresh_timeline() {}

void range_fields_click() {}

void transport_buttons_click() {}

void scrub_step() {
    Scene& s = g_scene;
    int frame = s.rangeStart + static_cast<int>(static_cast<float>(input_slot(SlotMouseX) - 15) / 1260.0f * static_cast<float>(s.rangeEnd - s.rangeStart));
    if (frame < s.rangeStart) frame = s.rangeStart;
    if (frame > s.rangeEnd) frame = s.rangeEnd;
    s.currentFrame = frame;
    select_back_buffer();
    draw_phoneme_strip();
    draw_timeline();
    select_back_buffer();
    if (s.currentFrame == 0) s.currentFrame = 1;
    evaluate_frame(s.currentFrame);
    set_main_view();
    draw_main_view();
    reset_2d();
    select_back_buffer();
    if (input_slot(SlotLeftButton) != Pressed) {
        g_app.state = Idle;
        select_front_buffer();
        draw_timeline();
        select_back_buffer();
        draw_timeline();
    }
}

// dispatch_input (editor/shell.h): the behaviour of the current state, run once per call
// from the message loop, after every mouse message and by some keys. The steps run in a
// fixed order and each reads the state as the earlier steps left it.
#include <cmath>

#include "anim/scene.h"
#include "editor/editor_state.h"
#include "editor/menus.h"
#include "editor/pads.h"
#include "editor/phonemes.h"
#include "editor/playback_tick.h"
#include "editor/pose_panel.h"
#include "editor/screen.h"
#include "editor/shell.h"
#include "editor/timeline.h"
#include "editor/tools.h"
#include "render/audio.h"
#include "render/draw.h"
#include "render/preview.h"
#include "render/viewport.h"

namespace {

constexpr const char* kPreviewStatus = "PREVIEW MODE hit <esc> to exit";

int left() {
    return input_slot(SlotLeftButton);
}

bool strictly_inside(const ViewBox& b, int x, int y) {
    return x > b.left && x < b.right && y > b.bottom && y < b.top;
}

void show_frame_in_view() {
    if (g_scene.currentFrame == 0) g_scene.currentFrame = 1;
    evaluate_frame(g_scene.currentFrame);
    set_main_view();
    draw_main_view(view_mode());
}

void show_frame_in_preview() {
    if (g_scene.currentFrame == 0) g_scene.currentFrame = 1;
    show_preview_picture(g_scene.currentFrame);
}

void step_back_wrapping(int by) {
    g_scene.currentFrame -= by;
    if (g_scene.currentFrame < g_scene.rangeStart) g_scene.currentFrame = g_scene.rangeEnd - 1;
}

void circle_step() {
    if (input_slot(SlotBothButtons) == 1 && g_app.state == CircleSelect) {
        float dx = static_cast<float>(input_slot(SlotMouseX)) - g_view.circleCentre.x;
        float dy = static_cast<float>(input_slot(SlotMouseY)) - g_view.circleCentre.y;
        float radius = std::sqrt(dx * dx + dy * dy);
        g_scene.visibleOnly = true;
        if (radius != g_view.circleRadius) {
            g_view.circleRadius = radius;
            set_main_view();
            draw_main_view(view_mode());
        }
    } else if (input_slot(SlotBothButtons) == 0 && g_app.state == CircleSelect) {
        end_circle_selection();
        g_scene.visibleOnly = false;
        // Every other interaction returns to the mode the user chose; so does this one.
        g_view.solid = g_view.preferSolid;
        g_app.state = Idle;
        set_input_slot(SlotBothButtons, 0);
        set_main_view();
        draw_main_view(view_mode());
    }
}

}  // namespace

void dispatch_input() {
    // The recording step is not run while rotating: with nothing being recorded it could
    // only end a recording that is not there, cancelling the rotation at the last frame.

    // Timeline strip.
    if (input_slot(SlotMouseY) < 40 && left() == Pressed && g_app.state == Idle) g_app.state = Scrubbing;
    if (g_app.state == Scrubbing) scrub_step();

    // Transport buttons.
    {
        int s = g_app.state;
        if ((s == Idle || s == Playing || s == PlayingReverse || in_preview(s)) && left() == Pressed)
            transport_buttons_click();
    }

    // Menus: the title test in Idle, then the tracking of an open menu.
    if (g_app.state == Idle || g_app.state == MenuOpen) menu_click();

    if (g_app.state == Idle) group_box_click();
    if (g_app.state == Idle && left() != Up) select_track();

    // Both buttons: the selection circle starts at the press point.
    if (input_slot(SlotBothButtons) == 1 && g_app.state != CircleSelect) {
        g_view.circleCentre = Vec3{static_cast<float>(input_slot(SlotMouseX)), static_cast<float>(input_slot(SlotMouseY)), 0};
        g_app.state = CircleSelect;
    }

    if (left() == Pressed && g_app.state == Idle) {
        range_fields_click();
        if (strictly_inside(kRotateArea, input_slot(SlotMouseX), input_slot(SlotMouseY))) {
            rotate_view_begin(input_slot(SlotMouseX), input_slot(SlotMouseY));
            g_app.state = RotatingView;
        }
    }

    if (g_app.state == Testing) test_pad_tick();

    if (g_app.state == RotatingView && left() == Pressed) {
        rotate_view_drag(input_slot(SlotMouseX), input_slot(SlotMouseY));
        set_main_view();
        g_scene.visibleOnly = true;
        g_view.solid = 0;
        draw_main_view(view_mode());
    }
    if (g_app.state == RotatingView && left() == Released) {
        g_scene.visibleOnly = false;
        g_view.solid = g_view.preferSolid;
        set_main_view();
        g_app.state = Idle;
        draw_main_view(view_mode());
        set_input_slot(SlotLeftButton, Up);
    }

    if (left() == Pressed && g_app.state == Idle) group_buttons_click();
    if (left() == Up && g_app.state == Idle) group_buttons_hover();
    if (left() == Pressed && g_app.state == Idle) pose_panel_click();
    if (left() == Released && g_app.state == ClickHeld) {
        set_input_slot(SlotLeftButton, Up);
        g_app.state = Idle;
    }

    if (g_app.state == CircleSelect) circle_step();

    if (input_slot(SlotRightButton) == Pressed && g_app.state == Idle && input_slot(SlotBothButtons) == 0)
        start_tool_drag();
    if (input_slot(SlotRightButton) > 0 && g_app.state == ToolDrag) tool_drag_step();

    // Forward playback tick.
    if (input_slot(SlotTransportPlay) == 1 && g_app.state == Playing) playback_forward_tick();
    // Preview forward tick.
    if (input_slot(SlotTransportPlay) == 1 && g_app.state == PreviewPlaying) {
        // The strip and the timeline follow the frame of the picture shown.
        if (playback_advance()) {
            draw_phoneme_strip();
            draw_timeline();
            show_frame_in_preview();
            draw_status(kPreviewStatus);
            swap_frame();
        }
    }
    // Reverse tick: three frames per step.
    if (input_slot(SlotTransportReverse) == 1 && g_app.state == PlayingReverse) {
        step_back_wrapping(3);
        draw_phoneme_strip();
        draw_timeline();
        show_frame_in_view();
    }
    // Preview reverse tick.
    if (input_slot(SlotTransportReverse) == 1 && g_app.state == PreviewPlayingReverse) {
        step_back_wrapping(1);
        draw_phoneme_strip();
        draw_timeline();
        draw_status(kPreviewStatus);
        show_frame_in_preview();
        swap_frame();
    }
}

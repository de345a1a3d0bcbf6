// dispatch_input (editor/shell.h): what the current state does with the input, run once
// per call from the message loop, after every mouse message and by some keys. A pass has
// three steps: a press on the screen's controls, both buttons starting the selection
// circle, then the state's own handler. A handler that hands over to another state says
// so; where the input that caused it acts at once in the new state, the handler runs that
// state's step itself.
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
#include "editor/transport.h"
#include "render/draw.h"
#include "render/preview.h"
#include "render/viewport.h"

namespace {

constexpr const char* kPreviewStatus = "PREVIEW MODE hit <esc> to exit";
// Below this height (virtual units) a left press lands on the timeline strip.
constexpr int kTimelineStripTop = 40;
// Reverse playback moves three frames per tick, the preview's one.
constexpr int kReverseStep = 3;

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

// Every interaction that thinned or unshaded the view returns to the mode the user chose.
void show_chosen_view() {
    g_scene.visibleOnly = false;
    g_view.solid = g_view.preferSolid;
    set_main_view();
    draw_main_view(view_mode());
}

// [SECTION] presses on the screen's controls

// Idle: a left press goes to the first control under it: the timeline strip, the
// transport buttons, the menu titles, the group boxes, the track selector.
void idle_controls() {
    if (g_input.mouseY < kTimelineStripTop && g_input.left == Pressed) {
        g_app.state = AppState::Scrubbing;
        scrub_step();
        return;
    }
    if (g_input.left == Pressed) transport_buttons_click();
    if (g_app.state != AppState::Idle) return;
    menu_click();
    if (g_app.state != AppState::Idle) return;
    group_box_click();
    if (g_input.left != Up) select_track();
}

void controls_step() {
    switch (g_app.state) {
    case AppState::Idle:
        idle_controls();
        break;
    case AppState::Scrubbing:
        scrub_step();
        break;
    case AppState::MenuOpen:
        menu_click();
        break;
    case AppState::Playing:
    case AppState::PlayingReverse:
    case AppState::PreviewPaused:
    case AppState::PreviewPlaying:
    case AppState::PreviewPlayingReverse:
        if (g_input.left == Pressed) transport_buttons_click();
        break;
    default:
        break;
    }
}

// [SECTION] the states' handlers

void idle_step();

void rotating_step() {
    if (g_input.left == Pressed) {
        rotate_view_drag(g_input.mouseX, g_input.mouseY);
        set_main_view();
        g_scene.visibleOnly = true;
        g_view.solid = 0;
        draw_main_view(view_mode());
    } else if (g_input.left == Released) {
        g_app.state = AppState::Idle;
        g_input.left = Up;
        show_chosen_view();
        idle_step();
    }
}

void tool_drag_step_if_held() {
    if (g_input.right != Up) tool_drag_step();
}

// A right press in Idle, with the left button not in the same phase, starts a drag.
void right_press_in_idle() {
    if (g_input.right == Pressed && !g_input.both_in_step()) {
        start_tool_drag();
        tool_drag_step_if_held();
    }
}

// Idle: a left press on the range fields, then on the view (turning it), the group
// buttons and the pose panel; the mouse over the group rows; a right press sculpts.
void idle_step() {
    if (g_input.left == Pressed) {
        range_fields_click();
        if (strictly_inside(kRotateArea, g_input.mouseX, g_input.mouseY)) {
            rotate_view_begin(g_input.mouseX, g_input.mouseY);
            g_app.state = AppState::RotatingView;
            rotating_step();
            return;
        }
        group_buttons_click();
    }
    if (g_input.left == Up) group_buttons_hover();
    if (g_input.left == Pressed) {
        pose_panel_click();   // holds the click until its release
        return;
    }
    right_press_in_idle();
}

void click_held_step() {
    if (g_input.left != Released) return;
    g_input.left = Up;
    g_app.state = AppState::Idle;
    right_press_in_idle();
}

void circle_step() {
    if (g_input.both_pressed()) {
        float dx = static_cast<float>(g_input.mouseX) - g_view.circleCentre.x;
        float dy = static_cast<float>(g_input.mouseY) - g_view.circleCentre.y;
        float radius = std::sqrt(dx * dx + dy * dy);
        g_scene.visibleOnly = true;
        if (radius != g_view.circleRadius) {
            g_view.circleRadius = radius;
            set_main_view();
            draw_main_view(view_mode());
        }
    } else if (!g_input.both_in_step()) {
        // One button let go: the circle is the selection; a right button still held
        // goes on as a drag.
        end_circle_selection();
        g_app.state = AppState::Idle;
        show_chosen_view();
        right_press_in_idle();
    }
}

void testing_step() {
    test_pad_tick();
    if (g_app.state == AppState::Idle) idle_step();
}

// Forward playback tick (editor/playback_tick.h).
void playing_step() {
    if (g_input.transport.play == 1) playback_forward_tick();
}

// The strip and the timeline follow the frame of the picture shown.
void preview_playing_step() {
    if (g_input.transport.play != 1 || !playback_advance()) return;
    draw_phoneme_strip();
    draw_timeline();
    show_frame_in_preview();
    draw_status(kPreviewStatus);
    swap_frame();
}

void reverse_step() {
    if (g_input.transport.reverse != 1) return;
    step_back_wrapping(kReverseStep);
    draw_phoneme_strip();
    draw_timeline();
    show_frame_in_view();
}

void preview_reverse_step() {
    if (g_input.transport.reverse != 1) return;
    step_back_wrapping(1);
    draw_phoneme_strip();
    draw_timeline();
    draw_status(kPreviewStatus);
    show_frame_in_preview();
    swap_frame();
}

void state_step() {
    switch (g_app.state) {
    case AppState::Idle: idle_step(); break;
    case AppState::RotatingView: rotating_step(); break;
    case AppState::CircleSelect: circle_step(); break;
    case AppState::ToolDrag: tool_drag_step_if_held(); break;
    case AppState::ClickHeld: click_held_step(); break;
    case AppState::Testing: testing_step(); break;
    case AppState::Playing: playing_step(); break;
    case AppState::PlayingReverse: reverse_step(); break;
    case AppState::PreviewPlaying: preview_playing_step(); break;
    case AppState::PreviewPlayingReverse: preview_reverse_step(); break;
    case AppState::PreviewPaused:   // the preview's keys and buttons do the work
    case AppState::MenuOpen:        // the menu tracks the mouse in the controls' step
    case AppState::Scrubbing:       // likewise the scrub
    case AppState::Recording:       // the message loop's record tick does the work
        break;
    }
}

}  // namespace

void dispatch_input() {
    controls_step();
    // Both buttons pressed start the selection circle at the press point, whatever the
    // state was doing.
    if (g_input.both_pressed() && g_app.state != AppState::CircleSelect) {
        g_view.circleCentre = Vec3{static_cast<float>(g_input.mouseX), static_cast<float>(g_input.mouseY), 0};
        g_app.state = AppState::CircleSelect;
    }
    state_step();
}

// The key table of the shell (editor/shell.h): what each key does in each state. Keys
// come by their scan codes (+256 for extended keys); an auto-repeat never reaches here,
// so holding a key acts once.
#include "anim/scene.h"
#include "editor/editor_state.h"
#include "editor/pads.h"
#include "editor/phonemes.h"
#include "editor/pose_panel.h"
#include "editor/screen.h"
#include "editor/shell.h"
#include "editor/timeline.h"
#include "editor/tools.h"
#include "editor/transport.h"
#include "platform/keys.h"
#include "render/draw.h"
#include "render/preview.h"
#include "render/viewport.h"
#include "tools/history.h"

namespace {

// The strip and the timeline into the front buffer, then into the back buffer.
void draw_strip_and_timeline_both() {
    // Both buffers get the same strip and timeline, so a swap does not bring an old one back. The
    // back buffer is selected last and stays so for whatever the caller draws next.
    select_front_buffer();
    draw_phoneme_strip();
    draw_timeline();
    select_back_buffer();
    draw_phoneme_strip();
    draw_timeline();
}

// Shared end of both step keys, called once the frame number has been wrapped into the range.
// Frame 0 is raised to 1 before the evaluation, so a range that starts at 0 shows frame 1 there.
void show_current_frame() {
    draw_strip_and_timeline_both();
    if (g_scene.currentFrame == 0) g_scene.currentFrame = 1;
    evaluate_frame(g_scene.currentFrame);
    set_main_view();
    draw_main_view(view_mode());
}

void step_forward() {
    g_view.preferSolid = g_view.solid;
    rebuild_key_lists();
    g_scene.currentFrame += 1;
    // The range is a ring: with a range of 10 to 20, a step from 20 gives 21, which is past the
    // end and becomes 10.
    if (g_scene.currentFrame > g_scene.rangeEnd) g_scene.currentFrame = g_scene.rangeStart;
    audio_stop();
    audio_scrub(g_scene.currentFrame);
    show_current_frame();
}

void step_back() {
    g_view.preferSolid = g_view.solid;
    rebuild_key_lists();
    g_scene.currentFrame -= 1;
    // Only the start is tested here: in a range of 10 to 20, frame 10 gives 9 and wraps to 20,
    // while a frame of 30 becomes 29 and is not pulled into the range.
    if (g_scene.currentFrame < g_scene.rangeStart) g_scene.currentFrame = g_scene.rangeEnd;
    audio_step_back(g_scene.currentFrame);
    show_current_frame();
}

void zoom_to_selection() {
    fit_view(true);
    for (int i = 0; i < 2; ++i) {
        // Raised again before each of the two draws, so the second asks for the circle even if the
        // first has used up the request.
        g_view.circlePending = 1;
        set_main_view();
        draw_main_view(view_mode());
    }
}

void key_t_down() {
    g_input.test = TestOn;
    if (g_app.state != AppState::Idle) return;
    start_try_out();
}

void key_d_down() {
    start_frame_timer();
    // The arguments stand for reverse, stop and play, in that order: A passes 1, 0, 0 and S passes
    // 0, 1, 0.
    set_transport(0, 0, 1);
    g_input.test = TestOff;
    g_input.record = RecordOff;
    refresh_timeline();
    rebuild_key_lists();
    // Playing from a preview has its own state, so that S and Esc still reach the preview handlers
    // while it runs.
    g_app.state = in_preview(g_app.state) ? AppState::PreviewPlaying : AppState::Playing;
    audio_play_range(g_scene.currentFrame, g_scene.rangeEnd);
}

void key_a_down() {
    start_frame_timer();
    audio_stop();
    set_transport(1, 0, 0);
    g_input.test = TestOff;
    g_input.record = RecordOff;
    refresh_timeline();
    rebuild_key_lists();
    g_app.state = in_preview(g_app.state) ? AppState::PreviewPlayingReverse : AppState::PlayingReverse;
    // Reverse play has no sound: the audio was stopped above and is only moved to the current
    // frame.
    audio_seek(g_scene.currentFrame);
}

// Pauses without leaving the preview: the captured frames are kept and no pose is evaluated, so D
// or A can go on from here. Esc is the key that frees them.
void key_s_down_preview() {
    stop_frame_timer();
    g_input.transport.reverse = 0;
    audio_stop();
    g_input.transport.stop = 1;
    g_input.transport.play = 0;
    g_input.test = TestOff;
    g_input.record = RecordOff;
    g_app.state = AppState::PreviewPaused;
    refresh_timeline();
}

void key_s_down() {
    audio_stop();
    stop_frame_timer();
    set_transport(0, 1, 0);
    g_input.test = TestOff;
    g_input.record = RecordOff;
    refresh_timeline();
    rebuild_key_lists();
    g_app.state = AppState::Idle;
    evaluate_frame(g_scene.currentFrame);
    set_main_view();
    audio_stop();
    redraw_screen_partial();
}

void key_x_down() {
    start_recording();
}

void key_escape_preview() {
    // The sound of a playing preview ends with it.
    audio_stop();
    set_transport(0, 1, 0);
    g_app.state = AppState::Idle;
    // The menu code copies returnState into the state after a command, so it is reset along with
    // the state; a preview value left in it could be put back.
    g_app.returnState = AppState::Idle;
    free_preview_frames();
    g_status.lastMessage.clear();
    redraw_screen_full();
    // Cleared last, so the full redraw above still begins with the value the preview used.
    g_view.fullDetail = 0;
}

void key_m_down() {
    // The preference is flipped first and the view follows it. The step keys copy the other way,
    // from the view to the preference.
    g_view.preferSolid = g_view.preferSolid ? 0 : 1;
    g_view.solid = g_view.preferSolid;
    set_main_view();
    draw_main_view(view_mode());
}

void key_backspace_down() {
    // The key and the face it leaves: the evaluation below replaces the working shape.
    const bool opened = begin_feature_change("phoneme key");
    history_capture_track(0);
    history_capture_track(1);
    history_capture_slot(kWorkingSlot);
    // Has to follow the captures: they must hold the tracks and the working shape as they were
    // before the key went, or undo would have nothing older to restore.
    clear_phoneme_key();
    rebuild_key_lists();
    evaluate_frame(g_scene.currentFrame);
    end_feature_change(opened);
    redraw_screen_partial();
}

// ctrl+Z undoes, ctrl+shift+Z redoes; Z alone does nothing.
void key_z_down() {
    if (!key_is_down(kScanLeftCtrl) && !key_is_down(kScanRightCtrl)) return;
    if (key_is_down(kScanLeftShift) || key_is_down(kScanRightShift)) redo_last_change();
    else undo_last_change();
}

void key_c_down() {
    // Disables the current group and shows its label so in both buffers.
    clear_performance();
}

}  // namespace

void handle_key_down(int code) {
    // The state is read once, so the tests below judge the key by the state it arrived in, even
    // after a handler has changed g_app.state.
    AppState s = g_app.state;
    bool recordingOrTesting = s == AppState::Recording || s == AppState::Testing;
    switch (code) {
    case kScanBackspace: key_backspace_down(); break;
    case kScanSpace: zoom_to_selection(); break;
    case kScanRight: if (s == AppState::Idle) step_forward(); break;
    case kScanLeft: if (s == AppState::Idle) step_back(); break;
    case kScanT: key_t_down(); break;
    case kScanC: key_c_down(); break;
    case kScanD: if (!recordingOrTesting) key_d_down(); break;
    case kScanA: if (!recordingOrTesting) key_a_down(); break;
    case kScanS:
        if (in_preview(s)) key_s_down_preview();
        else if (!recordingOrTesting) key_s_down();
        break;
    case kScanX: if (s == AppState::Idle) key_x_down(); break;
    case kScanEscape:
        if (s == AppState::Recording) {
            g_input.record = RecordAbortAsked;
            // The tick is called at once, so the abort asked for on the line above is dealt with
            // during this key press and does not wait for the next tick.
            record_tick();
        } else if (in_preview(s)) {
            key_escape_preview();
        } else if (s == AppState::Testing) {
            g_input.test = TestEndAsked;
            test_pad_tick();
        }
        break;
    case kScanM: if (s == AppState::Idle) key_m_down(); break;
    case kScanZ: if (s == AppState::Idle) key_z_down(); break;
    default: break;
    }
}

void handle_key_up(int code) {
    if (code == kScanT && g_app.state == AppState::Testing) {
        g_input.test = TestEndAsked;
        g_view.solid = g_view.preferSolid;
        // Runs while the state is still Testing, so the end request set above reaches the test
        // code. Setting Idle first would send the input down the Idle path instead.
        dispatch_input();
        // A button still marked Pressed would count as a click on a menu title once the state is
        // Idle.
        g_input.left = Up;
        g_app.state = AppState::Idle;
        g_input.test = TestOff;
        refresh_timeline();
    }
}

// The timeline panel (editor/timeline.h): layout of its 13 widgets, the cursor, drawing,
// scrubbing, the range fields and the transport buttons. The transport buttons change
// the state machine's records (editor/editor_state.h) the same way their keys do.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "anim/scene.h"
#include "editor/editor_state.h"
#include "editor/pads.h"
#include "editor/phonemes.h"
#include "editor/screen.h"
#include "editor/shell.h"
#include "editor/timeline.h"
#include "editor/transport.h"
#include "platform/keys.h"
#include "render/draw.h"
#include "render/viewport.h"
#include "render/waveform.h"
#include "render/widgets.h"


namespace {

constexpr int kForgetSeek = 99999999;   // no position the audio was ever sought to
constexpr const char* kTestStatus = "Hit <esc> to exit TEST MODE";

Widget& widget(int n) {
    return g_timeline.widgets[n];
}

// Overwrites the whole widget record. A null label becomes an empty one, a long label is cut to
// the widget's buffer, and a state other than 0 or 1 keeps draw_timeline from drawing the widget.
void set_widget(int n, int x, int y, int width, int height, int state, const char* label) {
    Widget& w = widget(n);
    w.x = x;
    w.y = y;
    w.width = width;
    w.height = height;
    w.state = state;
    std::snprintf(w.label, sizeof w.label, "%s", label ? label : "");
}

Point3 corner(int x, int y) {
    return make_point(x, y, 0);
}

// Tests the box from the last layout. Edges miss, so the zero-sized spare widgets can never be
// hit.
bool hit(const Widget& w) {
    return hit_test(w.x, w.y, w.x + w.width, w.y + w.height);
}

// The timeline into the current buffer, swapped, and again into the other one.
void draw_timeline_both() {
    // Drawing again after the swap leaves both buffers with the same timeline, so later partial
    // drawing starts from current contents whichever buffer it meets.
    draw_timeline();
    swap_frame();
    draw_timeline();
}

// The button's own picture inside its box, inset by 10.
void draw_button_face(int n, bool pressed) {
    const Widget& w = widget(n);
    // A 70-unit button at x 70 gets a face from 80 to 130. Widgets without a case below, such as
    // TEST and the range fields, show only their box and label.
    Point3 p0 = corner(w.x + 10, w.y + 10), p1 = corner(w.x + w.width - 10, w.y + w.height - 10);
    switch (n) {
    case TlStop: pressed ? draw_box_sunken(p0, p1) : draw_box_raised(p0, p1); break;
    case TlReverse: pressed ? draw_arrow_left_pressed(p0, p1) : draw_arrow_left(p0, p1); break;
    case TlPlay: pressed ? draw_arrow_right_pressed(p0, p1) : draw_arrow_right(p0, p1); break;
    case TlRecord: pressed ? draw_round_button_pressed(p0, p1) : draw_round_button(p0, p1); break;
    default: break;
    }
}

// The whole range's sound along the track, each frame under the cursor's middle when
// the cursor stands on it.
void draw_track_waveform(const Widget& track) {
    const Envelope* e = audio_envelope(g_scene.frameRate);
    const Widget& cursor = widget(TlCursor);
    if (!e) return;
    // These ends match the travel of the cursor's middle in update_cursor. With the track at 10,
    // 1260 wide, and a cursor 50 wide, the sound spans 35 to 1242, while the cursor's left edge
    // runs from 10 to 1217.
    const int x0 = track.x + cursor.width / 2;
    const int x1 = x0 + track.width - cursor.width - 3;
    draw_envelope_span(*e, g_scene.rangeStart, g_scene.rangeEnd, x0, x1, track.y + track.height / 2,
                       track.height / 2 - 2);
}

void draw_label(const Widget& w) {
    if (!w.label[0]) return;
    set_color(kLabelText);
    set_text_pos(w.x + 5, w.y + 7);
    draw_text(w.label);
}

// After an edit of either field: the new range shown in both buffers.
void show_edited_range(int field) {
    // The layout rewrites both labels from the scene's range, so a typed number that was clamped
    // appears as the value really kept.
    layout_timeline();
    draw_phoneme_strip();
    widget(field).state = 0;
    draw_timeline();
    swap_frame();
    draw_phoneme_strip();
    draw_timeline();
}

// Shows one field sunken and the other raised before editing starts. edit_number_field blocks, so
// the picture has to be on screen by then.
void press_field(int pressed, int released) {
    widget(released).state = 0;
    widget(pressed).state = 1;
    draw_timeline_both();
}

}  // namespace

// [SECTION] layout

void place_timeline() {
    // g_timeline_area must be filled in before this runs, as start_up does. The layout then comes
    // before the drawing, which reads the widget boxes.
    g_timeline.x = g_timeline_area.x;
    g_timeline.y = g_timeline_area.y;
    g_timeline.width = g_timeline_area.width;
    g_timeline.height = kTimelineHeight;
    layout_timeline();
    draw_timeline();
}

// Rebuilds all widgets from the panel's rectangle, the button states in g_input and the numbers in
// the scene. Change those records first and then call this; a state or label set directly on a
// widget is lost here. The order matters, since TEST places the anchor and the anchor places the
// range fields. Virtual y grows upward, so the buttons at py + ph stand above the panel.
void layout_timeline() {
    const int px = g_timeline.x, py = g_timeline.y, pw = g_timeline.width, ph = g_timeline.height;
    const Scene& s = g_scene;
    char number[16];
    set_widget(TlFrame, px, py, pw, ph, 0, "");
    set_widget(TlTrack, px + 10, py + 11, pw - 20, ph - 22, 1, "");
    set_widget(TlTest, px + 280, py + ph, 70, 70, g_input.test, "TEST");
    set_widget(TlRecord, px + 210, py + ph, 70, 70, g_input.record, "X");
    set_widget(TlReverse, px, py + ph, 70, 70, g_input.transport.reverse, "A");
    set_widget(TlSpare5, 0, 0, 0, 0, -1, "");
    set_widget(TlStop, px + 70, py + ph, 70, 70, g_input.transport.stop, "S");
    set_widget(TlPlay, px + 140, py + ph, 70, 70, g_input.transport.play, "D");
    const Widget& test = widget(TlTest);
    set_widget(TlStatusAnchor, test.x + test.width, ph, 120, test.height, 0, "");
    const Widget& anchor = widget(TlStatusAnchor);
    std::snprintf(number, sizeof number, "%04d", s.rangeStart);
    set_widget(TlRangeStart, anchor.x + 10, test.y + 38, 70, 24, 0, number);
    std::snprintf(number, sizeof number, "%04d", s.rangeEnd);
    set_widget(TlRangeEnd, anchor.x + 10, test.y + 11, 70, 24, 0, number);
    set_widget(TlSpare11, 0, 0, 0, 0, -1, "");
    std::snprintf(number, sizeof number, "%03d", s.currentFrame);
    // The old x is only carried through. update_cursor computes the new one and needs the widths
    // of both track and cursor, so it must follow this line.
    set_widget(TlCursor, widget(TlCursor).x, py + 13, 50, ph - 26, 0, number);
    update_cursor();
    // The status box stands 120 units right of the last button, as high as the buttons.
    g_status.left = anchor.x + anchor.width;
    g_status.bottom = anchor.y;
    g_status.height = test.height;
}

// Also corrects the scene: a current frame outside the range is written back as the nearer end.
// draw_timeline calls this, so merely drawing can change currentFrame.
void update_cursor() {
    Scene& s = g_scene;
    if (s.currentFrame < s.rangeStart) s.currentFrame = s.rangeStart;
    if (s.currentFrame > s.rangeEnd) s.currentFrame = s.rangeEnd;
    const Widget& track = widget(TlTrack);
    Widget& cursor = widget(TlCursor);
    if (s.rangeEnd <= s.rangeStart) {
        // A one-frame range has no length to spread over: the frame is the track's start.
        cursor.x = track.x;
        return;
    }
    // The early return above keeps the divisor positive. With a track of 1260, a cursor of 50 and
    // the range 1 to 101, 1207 units over 100 frames give 12.07 each, so frame 51 puts the cursor
    // at 10 + 603.5, cut to 613.
    float span = static_cast<float>(track.width - cursor.width - 3) / static_cast<float>(s.rangeEnd - s.rangeStart);
    cursor.x = static_cast<int>(static_cast<float>(track.x) + span * static_cast<float>(s.currentFrame - s.rangeStart));
}

// [SECTION] drawing

void draw_timeline() {
    update_cursor();
    const TimelinePanel& p = g_timeline;
    draw_panel(corner(p.x, p.y), corner(p.x + p.width, p.y + p.height));
    // Callers often change the current frame and draw without a new layout, so the cursor's number
    // is refreshed here.
    std::snprintf(widget(TlCursor).label, kWidgetLabelSize, "%03d", g_scene.currentFrame);
    for (int n = 0; n < TlWidgetCount; ++n) {
        const Widget& w = widget(n);
        if (w.state == 1) {
            draw_widget_box(w);
            if (n == TlTrack) draw_track_waveform(w);
            draw_button_face(n, true);
            draw_label(w);
        } else if (w.state == 0) {
            draw_widget_box(w);
            if (n == TlTrack) draw_track_waveform(w);
            // The cursor's state stays 0 during a drag; its pressed look comes from this second
            // box drawn over the raised one.
            if (n == TlCursor && g_app.state == AppState::Scrubbing)
                draw_box_sunken(corner(w.x, w.y), corner(w.x + w.width, w.y + w.height));
            draw_button_face(n, false);
            draw_label(w);
        }
    }
}

// Starts with a layout, so button states just written to g_input become visible. Both buffers end
// up with the new timeline.
void refresh_timeline() {
    layout_timeline();
    draw_timeline();
    swap_frame();
    draw_timeline();
    swap_frame();
}

// [SECTION] scrubbing

void scrub_step() {
    Scene& s = g_scene;
    // Mouse positions 15 to 1275 cover the range. With the range 1 to 101, a mouse at 645 gives
    // 630 / 1260 = 0.5 and so frame 51. A drag past either end lands outside the range and is
    // clamped below.
    int frame = s.rangeStart + static_cast<int>(static_cast<float>(g_input.mouseX - 15) / 1260.0f * static_cast<float>(s.rangeEnd - s.rangeStart));
    if (frame < s.rangeStart) frame = s.rangeStart;
    if (frame > s.rangeEnd) frame = s.rangeEnd;
    s.currentFrame = frame;
    // Without this test a mouse held on one frame would restart its sound at every step.
    if (frame != g_timeline.scrubHeardFrame) {
        // Each frame the drag reaches is heard as stepping to it would be heard.
        g_timeline.scrubHeardFrame = frame;
        audio_stop();
        audio_scrub(frame);
    }
    draw_phoneme_strip();
    draw_timeline();
    // Frame 0 can remain only when the range reaches down to it; it is evaluated as frame 1.
    if (s.currentFrame == 0) s.currentFrame = 1;
    evaluate_frame(s.currentFrame);
    set_main_view();
    draw_main_view(view_mode());
    if (g_input.left != Pressed) {
        // Idle is set before the drawing so that the cursor comes out raised again. Resetting the
        // heard frame lets the next drag sound its first frame even if it is the same one.
        g_app.state = AppState::Idle;
        g_timeline.scrubHeardFrame = -1;
        // Draws straight into each buffer in turn instead of swapping, which leaves the view just
        // drawn in place.
        select_front_buffer();
        draw_timeline();
        select_back_buffer();
        draw_timeline();
    }
}

// [SECTION] range fields

int field_value(const Widget& field) {
    // Reads leading digits only, so an empty label or one starting with a space yields 0. The
    // callers clamp the result to their own limits.
    int value = 0;
    for (const char* p = field.label; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > 99999) break;   // four digits are all a field holds
    }
    return value;
}

// The edit keeps a pointer to the field, which must outlive it. The saved label is what Esc
// restores.
void begin_field_edit(FieldEdit& edit, Widget& field) {
    edit = FieldEdit{};
    edit.field = &field;
    std::snprintf(edit.saved, sizeof edit.saved, "%s", field.label);
    // Digits scroll in from the right of four places, whatever the field held.
    std::snprintf(edit.working, sizeof edit.working, "%4.4s", field.label);
}

// One poll of the keyboard, to be repeated until done is set. It never waits itself.
void field_edit_step(FieldEdit& edit) {
    static const int kDigitKeys[10] = {kScanDigit0, kScanDigit1, kScanDigit1 + 1, kScanDigit1 + 2, kScanDigit1 + 3,
                                       kScanDigit1 + 4, kScanDigit1 + 5, kScanDigit1 + 6, kScanDigit1 + 7, kScanDigit1 + 8};
    if (edit.done) return;
    // A held digit counts once: nothing more is read, not even Enter or Esc, until all ten digit
    // keys are up. The poll that sees them released only clears the flag, and the next one reads
    // keys again.
    if (edit.waitingForRelease) {
        for (int key : kDigitKeys)
            if (key_is_down(key)) return;
        edit.waitingForRelease = false;
        return;
    }
    // '0' to '9', Enter, Esc in that order: the last one down wins.
    int found = -1;                          // 0-9 a digit, 10 Enter, 11 Esc
    for (int d = 0; d < 10; ++d)
        if (key_is_down(kDigitKeys[d])) found = d;
    if (key_is_down(kScanEnter) || key_is_down(kScanKeypadEnter)) found = 10;
    if (key_is_down(kScanEscape)) found = 11;
    g_audio.lastSeekMs = kForgetSeek;
    Widget& field = *edit.field;
    if (found >= 0 && found <= 9) {
        // Drops the leftmost place and appends the digit: "0120" followed by 5 becomes "1205".
        std::memmove(edit.working, edit.working + 1, 3);
        edit.working[3] = static_cast<char>('0' + found);
        edit.working[4] = '\0';
        field.state = 1;
        std::snprintf(field.label, sizeof field.label, "%s", edit.working);
        draw_timeline_both();
        edit.waitingForRelease = true;
    } else if (found == 11) {
        // The caller is not told of the cancel. It reads the restored label like a typed one, so
        // its clamping and the move of the current frame still happen.
        std::snprintf(field.label, sizeof field.label, "%s", edit.saved);
        edit.done = true;
    } else if (found == 10) {
        std::snprintf(field.label, sizeof field.label, "%s", edit.working);
        edit.done = true;
    }
}

// Blocks inside the click handler until Enter or Esc. No window messages are dispatched meanwhile,
// so digits appear only because field_edit_step draws and swaps by itself.
void edit_number_field(Widget& field) {
    FieldEdit edit;
    begin_field_edit(edit, field);
    while (!edit.done) {
        field_edit_step(edit);
        // Polling, not waiting for messages: a short pause keeps the loop from taking a
        // whole processor while the user thinks.
        if (!edit.done) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void range_fields_click() {
    Scene& s = g_scene;
    if (hit(widget(TlRangeEnd))) {
        press_field(TlRangeEnd, TlRangeStart);
        edit_number_field(widget(TlRangeEnd));
        s.rangeEnd = field_value(widget(TlRangeEnd));
        if (g_audio.loaded && s.rangeEnd > g_audio.lengthFrames) s.rangeEnd = g_audio.lengthFrames;
        if (s.rangeEnd > 9999) s.rangeEnd = 9999;
        // The lowest end is 2, so that the line below can never push the start under 1. An end
        // typed as 50 with the start at 100 moves the start to 49; an end equal to the start is
        // kept as a one-frame range.
        if (s.rangeEnd <= 1) s.rangeEnd = 2;
        if (s.rangeEnd < s.rangeStart) s.rangeStart = s.rangeEnd - 1;
        s.currentFrame = s.rangeEnd;
        show_edited_range(TlRangeEnd);
    }
    if (hit(widget(TlRangeStart))) {
        press_field(TlRangeStart, TlRangeEnd);
        edit_number_field(widget(TlRangeStart));
        s.rangeStart = field_value(widget(TlRangeStart));
        // One below the end's limit, so that an end pushed to start + 1 still fits in four digits.
        // A start typed as 300 with the end at 200 moves the end to 301.
        if (s.rangeStart > 9998) s.rangeStart = 9998;
        if (s.rangeStart <= 0) s.rangeStart = 1;
        if (s.rangeEnd < s.rangeStart) s.rangeEnd = s.rangeStart + 1;
        s.currentFrame = s.rangeStart;
        show_edited_range(TlRangeStart);
    }
}

// [SECTION] transport buttons

void transport_buttons_click() {
    // This copy serves only the entry test. The branches below read g_app.state afresh, because an
    // earlier one may have changed it.
    AppState s = g_app.state;
    bool allowed = s == AppState::Idle || s == AppState::Playing || s == AppState::PlayingReverse || in_preview(s);
    if (!allowed || g_input.left != Pressed) return;

    if (g_app.state == AppState::Idle && hit(widget(TlRecord))) start_recording();
    if (g_app.state != AppState::Recording && !in_preview(g_app.state) && hit(widget(TlTest))) {
        show_status(kTestStatus);
        start_try_out();
    }
    if (g_app.state != AppState::Recording && hit(widget(TlStop))) {
        stop_frame_timer();
        audio_stop();
        // The arguments are reverse, stop and play. They and the two mode flags must be set before
        // refresh_timeline, whose layout takes the button states from them.
        set_transport(0, 1, 0);
        g_input.test = TestOff;
        g_input.record = RecordOff;
        refresh_timeline();
        bool preview = in_preview(g_app.state);
        // Stop does not leave preview mode: a running preview becomes paused and a paused one
        // stays so. Outside preview the state turns Idle only at the end, after the redraw and the
        // key lists.
        if (g_app.state == AppState::PreviewPlaying || g_app.state == AppState::PreviewPlayingReverse) g_app.state = AppState::PreviewPaused;
        redraw_screen_partial();
        rebuild_key_lists();
        if (!preview) g_app.state = AppState::Idle;
    }
    if (g_app.state != AppState::Recording && hit(widget(TlPlay))) {
        start_frame_timer();
        set_transport(0, 0, 1);
        g_input.test = TestOff;
        g_input.record = RecordOff;
        refresh_timeline();
        if (in_preview(g_app.state)) {
            // When the preview already runs forward, its sound is left to go on; starting it again
            // is needed only after a pause or reverse play.
            if (g_app.state == AppState::PreviewPaused || g_app.state == AppState::PreviewPlayingReverse)
                audio_play_range(g_scene.currentFrame, g_scene.rangeEnd);
            g_app.state = AppState::PreviewPlaying;
        } else {
            rebuild_key_lists();
            g_app.state = AppState::Playing;
            audio_stop();
            audio_play_range(g_scene.currentFrame, g_scene.rangeEnd);
        }
    }
    if (hit(widget(TlReverse))) {
        // Reverse play is silent: the sound is stopped and none is started.
        audio_stop();
        start_frame_timer();
        set_transport(1, 0, 0);
        g_input.test = TestOff;
        g_input.record = RecordOff;
        refresh_timeline();
        // Preview shows pictures captured earlier, so the key lists are rebuilt only for play
        // outside it.
        if (!in_preview(g_app.state)) rebuild_key_lists();
        g_app.state = in_preview(g_app.state) ? AppState::PreviewPlayingReverse : AppState::PlayingReverse;
    }
}

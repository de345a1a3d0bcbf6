// Timeline and transport: the 13 widgets' layout, the cursor formula and its clamp,
// scrubbing through mouse messages, typing into the range fields (step by step and
// through the real modal loop with keys held and let go), and the transport buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/scene.h"
#include "editor/editor_state.h"
#include "editor/timeline.h"
#include "editor/transport.h"
#include "mesh/mesh.h"
#include "platform/keys.h"
#include "platform/test_backend.h"
#include "render/draw.h"
#include "tests/editor/driver.h"

namespace {


// Drives the timeline by mouse and key state, or by calling its functions directly, then reads
// back the scene, the app state, the widgets and the pixels of both buffers. These are globals, so
// a test writes the range and frame it depends on before acting, and several loops reset the
// editor for each case. Frames turn into cursor positions and mouse positions into frames over
// different widths, 1207 and 1260 pixels. Typing is polled: a key counts when a step runs while it
// is down, and its release needs a step too.
int digit_key(int d) {
    return d == 0 ? kScanDigit0 : kScanDigit1 + d - 1;
}

// "0150\n" gives the keys of 0, 1, 5, 0 and Enter, and 'e' gives Esc. Other characters are
// dropped, so the typed texts must hold none: the modal loop test takes an index as a position in
// the same text.
std::vector<int> digits(const std::string& typed) {
    std::vector<int> keys;
    for (char c : typed) {
        if (c >= '0' && c <= '9') keys.push_back(digit_key(c - '0'));
        else if (c == '\n') keys.push_back(kScanEnter);
        else if (c == 'e') keys.push_back(kScanEscape);
    }
    return keys;
}

// Returns a reference to the live widget, so a label, state or x read after a command is the
// current one.
const Widget& w(int n) {
    return g_timeline.widgets[n];
}

// A point inside a button's box, clear of its picture and label.
Rgb button_fill(GlBuffer b, int n) {
    // For the D button at 140, 49, which is 70 by 70, this reads the pixel at 144, 115.
    return driver::virtual_pixel(b, w(n).x + 4, w(n).y + w(n).height - 4);
}

void click_widget(int n) {
    driver::click(w(n).x + w(n).width / 2, w(n).y + w(n).height / 2);
}

}  // namespace

TEST_F(UiTest, TimelineLayout) {
    struct Case {
        int n, x, y, width, height, state;
        const char* label;
    };
    // These eleven rows and the two spares below make the thirteen widgets. The buttons touch:
    // they start at 0, 70, 140, 210 and 280, each 70 wide, and the status anchor begins at 350,
    // where the last one ends.
    const Case cases[] = {
        {TlFrame, 0, 0, 1280, 49, 0, ""},        {TlTrack, 10, 11, 1260, 27, 1, ""},
        {TlTest, 280, 49, 70, 70, 0, "TEST"},    {TlRecord, 210, 49, 70, 70, 0, "X"},
        {TlReverse, 0, 49, 70, 70, 0, "A"},      {TlStop, 70, 49, 70, 70, 0, "S"},
        {TlPlay, 140, 49, 70, 70, 0, "D"},       {TlStatusAnchor, 350, 49, 120, 70, 0, ""},
        {TlRangeStart, 360, 87, 70, 24, 0, "0001"}, {TlRangeEnd, 360, 60, 70, 24, 0, "9999"},
        {TlCursor, 10, 13, 50, 23, 0, "001"},
    };
    for (const Case& c : cases) {
        const Widget& x = w(c.n);
        EXPECT_EQ(x.x, c.x) << "widget " << c.n;
        EXPECT_EQ(x.y, c.y) << "widget " << c.n;
        EXPECT_EQ(x.width, c.width) << "widget " << c.n;
        EXPECT_EQ(x.height, c.height) << "widget " << c.n;
        EXPECT_EQ(x.state, c.state) << "widget " << c.n;
        EXPECT_STREQ(x.label, c.label) << "widget " << c.n;
    }
    // The spares carry a state that is neither 0 nor 1, the two values the other widgets use.
    for (int spare : {int(TlSpare5), int(TlSpare11)}) EXPECT_TRUE(w(spare).state != 0 && w(spare).state != 1);
    // The buttons copy the mode flags at layout time.
    g_input.transport.play = 1;
    g_input.record = RecordOn;
    layout_timeline();
    EXPECT_EQ(w(TlPlay).state, 1);
    EXPECT_EQ(w(TlRecord).state, 1);
    EXPECT_EQ(w(TlStop).state, 0);
}

TEST_F(UiTest, CursorFormulaAndClamp) {
    struct Case {
        int start, end, current;
        int x, clamped;
    };
    // The cursor's left edge travels 1207 pixels, from 10 to 1217. Frame 550 of 500 to 600 is
    // halfway: 10 + 603.5, cut to 613. A range of one frame has no span to divide by, and its
    // cursor stays at 10.
    const Case cases[] = {
        {1, 9999, 1, 10, 1},      {1, 9999, 9999, 1217, 9999}, {500, 600, 550, 613, 550},
        {500, 600, 400, 10, 500}, {500, 600, 700, 1217, 600},  {1, 3, 2, 613, 2},
        {5, 5, 5, 10, 5},         {5, 5, 9, 10, 5},            {5, 5, 1, 10, 5},
    };
    for (const Case& c : cases) {
        g_scene.rangeStart = c.start;
        g_scene.rangeEnd = c.end;
        g_scene.currentFrame = c.current;
        // This call also writes: a frame outside the range is moved to the nearer end, as 400
        // becomes 500 and 700 becomes 600 in the range 500 to 600.
        update_cursor();
        EXPECT_EQ(w(TlCursor).x, c.x) << c.start << ".." << c.end << " at " << c.current;
        EXPECT_EQ(g_scene.currentFrame, c.clamped) << c.start << ".." << c.end << " at " << c.current;
    }
}

TEST_F(UiTest, DrawingTheTimelineMovesAStrayFrameIntoTheRange) {
    g_scene.rangeStart = 10;
    g_scene.rangeEnd = 20;
    g_scene.currentFrame = 0;
    draw_timeline();
    EXPECT_EQ(g_scene.currentFrame, 10);
    EXPECT_STREQ(w(TlCursor).label, "010");
    g_scene.currentFrame = 25;
    draw_timeline();
    EXPECT_EQ(g_scene.currentFrame, 20);
}

TEST_F(UiTest, ScrubbingFollowsTheMouseWithItsClamp) {
    g_scene.rangeStart = 500;
    g_scene.rangeEnd = 600;
    struct Case {
        int x, frame;
    };
    // The frame is 500 + (x - 15) * 100 / 1260, rounded down and kept in the range. At 28 that is
    // 1.03 frames, so 501; at 1274 it is 99.9, so still 599; 1275 is the first position to reach
    // 600.
    const Case cases[] = {{15, 500}, {0, 500}, {10, 500}, {28, 501}, {645, 550}, {1274, 599}, {1275, 600}, {1300, 600}};
    for (const Case& c : cases) {
        // By the same formula 300 stands for frame 522, which no case expects.
        driver::move_to(300, 20);
        driver::left(true);
        ASSERT_EQ(g_app.state, AppState::Scrubbing);
        driver::move_to(c.x, 20);
        EXPECT_EQ(g_scene.currentFrame, c.frame) << "mouse_x " << c.x;
        EXPECT_EQ(g_app.state, AppState::Scrubbing);
        driver::left(false);
        EXPECT_EQ(g_app.state, AppState::Idle);
        // Checked again after the release, which must end the scrub without moving the frame.
        EXPECT_EQ(g_scene.currentFrame, c.frame) << "mouse_x " << c.x;
        for (GlBuffer b : {BufferBack, BufferFront})
            EXPECT_EQ(driver::virtual_pixel(b, w(TlCursor).x + 45, 20), kRaisedFill) << "the cursor is shown released";
        g_input.left = Up;
    }
}

TEST_F(UiTest, ScrubbingShowsTheFrameInTheView) {
    Fixture f = make_fixture("scrub-view");
    get_model(f.model);
    get_poses(f.poseFirst);
    get_scene(f.scene);   // pose 33 keyed at frame 1, pose 35 at 10
    driver::move_to(15, 20);
    driver::left(true);
    // Kept as a number, because scrubbing rewrites the working shape in place.
    const float atStart = g_poses.working()[0].y;
    // Frame 10 is 9 of the 39 steps from frame 1. 1260 * 9 / 39 is cut to 290, which would still
    // give frame 9 when turned back, so one more pixel is needed to reach 10.
    driver::move_to(15 + 1260 * 9 / 39 + 1, 20);
    EXPECT_EQ(g_scene.currentFrame, 10);
    EXPECT_NE(g_poses.working()[0].y, atStart) << "the face of frame 10 is evaluated";
    driver::left(false);
}

TEST_F(UiTest, FieldTypingScrollsDigitsInFromTheRightAndShowsEachAtOnce) {
    Widget& field = g_timeline.widgets[TlRangeStart];
    ASSERT_STREQ(field.label, "0001");
    // Taken before the edit begins, so the later comparison shows that the screen itself changed
    // and not just the label.
    const auto before = driver::read_box(BufferFront, field.x, field.y, field.x + field.width, field.y + field.height);
    FieldEdit edit;
    begin_field_edit(edit, field);

    test_set_key_state(digit_key(2), true);
    // Each new digit is appended and the leftmost one falls off: "0001" and 2 give "0012", and 5
    // then gives "0125".
    field_edit_step(edit);
    EXPECT_STREQ(field.label, "0012");
    EXPECT_EQ(field.state, 1);
    const auto front = driver::read_box(BufferFront, field.x, field.y, field.x + field.width, field.y + field.height);
    const auto back = driver::read_box(BufferBack, field.x, field.y, field.x + field.width, field.y + field.height);
    EXPECT_TRUE(front != before) << "the digit is on the screen while the key is still held";
    EXPECT_TRUE(front == back);

    field_edit_step(edit);   // still held: no second digit
    field_edit_step(edit);
    EXPECT_STREQ(field.label, "0012");
    test_set_key_state(digit_key(2), false);
    // This step lets the edit see the key up before the next one goes down.
    field_edit_step(edit);
    test_set_key_state(digit_key(5), true);
    field_edit_step(edit);
    EXPECT_STREQ(field.label, "0125");
    test_set_key_state(digit_key(5), false);
    field_edit_step(edit);
    EXPECT_FALSE(edit.done);
    test_set_key_state(kScanEnter, true);
    field_edit_step(edit);
    EXPECT_TRUE(edit.done);
    EXPECT_STREQ(field.label, "0125");
    // The text is read as decimal in spite of its leading zero; read as octal it would be 85.
    EXPECT_EQ(field_value(field), 125);
    test_set_key_state(kScanEnter, false);
}

TEST_F(UiTest, FieldKeysTheLastFoundDownWins) {
    struct Case {
        std::vector<int> held;
        const char* label;
        bool done;
    };
    // When several keys are down in one step, the last one in reading order counts: the digits
    // from 0 up, then Enter, then Esc. The order in which they were pressed plays no part.
    const Case cases[] = {
        {{digit_key(3), kScanEnter}, "0001", true},   // Enter beats a digit
        {{kScanEnter, kScanEscape}, "0001", true},    // Esc beats Enter
        {{digit_key(3), digit_key(8)}, "0018", false},
        {{digit_key(8), digit_key(0)}, "0018", false},   // '0' is read first, '8' last
    };
    for (const Case& c : cases) {
        Widget& field = g_timeline.widgets[TlRangeStart];
        // The text is set before the edit begins, since that is the text Esc brings back.
        std::snprintf(field.label, sizeof field.label, "0001");
        FieldEdit edit;
        begin_field_edit(edit, field);
        for (int k : c.held) test_set_key_state(k, true);
        field_edit_step(edit);
        // The key state outlives the case, so a key left down would be read in the next one.
        for (int k : c.held) test_set_key_state(k, false);
        EXPECT_STREQ(field.label, c.label);
        EXPECT_EQ(edit.done, c.done);
    }
}

TEST_F(UiTest, FieldTypingStepsKeepFourDigits) {
    Widget& field = g_timeline.widgets[TlRangeEnd];
    std::snprintf(field.label, sizeof field.label, "0001");
    FieldEdit edit;
    begin_field_edit(edit, field);
    // The first four nines push out "0001" digit by digit. The fifth pushes out a nine, so the
    // text stays at four digits.
    const char* expected[] = {"0019", "0199", "1999", "9999", "9999"};
    for (int i = 0; i < 5; ++i) {
        test_set_key_state(digit_key(9), true);
        field_edit_step(edit);
        test_set_key_state(digit_key(9), false);
        // Without a step while the key is up, the next nine would count as the same key still
        // held.
        field_edit_step(edit);
        EXPECT_STREQ(field.label, expected[i]) << "after " << i + 1 << " nines";
    }
    test_set_key_state(kScanEscape, true);
    field_edit_step(edit);
    test_set_key_state(kScanEscape, false);
    EXPECT_STREQ(field.label, "0001") << "Esc restores the text";
}

TEST_F(UiTest, RangeFieldsThroughTheModalLoop) {
    struct Case {
        const char* what;
        int field;
        int start, end, audioFrames;
        const char* typed;   // digits, '\n' Enter, 'e' Esc
        int wantStart, wantEnd, wantFrame;
        const char* wantLabel;
    };
    // The range keeps at least two frames within 1 to 9999, and the edited end pushes the other:
    // an end of 20 under a start of 50 moves the start to 19, and a start of 200 over an end of
    // 100 moves the end to 201. Typing 15 over "9999" gives 9991, then 9915. The current frame
    // goes to the end that was edited, even after Esc. The last row begins with an end of 1, so
    // the restored text is itself corrected to 2.
    const Case cases[] = {
        {"end 150", TlRangeEnd, 1, 9999, 0, "0150\n", 1, 150, 150, "0150"},
        {"end scrolls in", TlRangeEnd, 1, 9999, 0, "15\n", 1, 9915, 9915, "9915"},
        {"end 0 gives 2", TlRangeEnd, 1, 9999, 0, "0000\n", 1, 2, 2, "0002"},
        {"end 1 gives 2", TlRangeEnd, 1, 9999, 0, "0001\n", 1, 2, 2, "0002"},
        {"end below start", TlRangeEnd, 50, 9999, 0, "0020\n", 19, 20, 20, "0020"},
        {"end beyond the audio", TlRangeEnd, 1, 200, 300, "0500\n", 1, 300, 300, "0300"},
        {"start 0 gives 1", TlRangeStart, 7, 100, 0, "0000\n", 1, 100, 1, "0001"},
        {"start above end", TlRangeStart, 1, 100, 0, "0200\n", 200, 201, 200, "0200"},
        {"start 9999 gives 9998", TlRangeStart, 1, 9999, 0, "9999\n", 9998, 9999, 9998, "9998"},
        {"Esc restores", TlRangeEnd, 1, 100, 0, "5e", 1, 100, 100, "0100"},
        {"Esc then clamps again", TlRangeEnd, 50, 1, 0, "7e", 1, 2, 2, "0002"},
    };
    for (const Case& c : cases) {
        // The audio case sets a length that nothing later in the loop clears, and the cases after
        // it expect ends beyond 300.
        driver::reset();
        g_scene.rangeStart = c.start;
        g_scene.rangeEnd = c.end;
        g_scene.currentFrame = c.start;
        if (c.audioFrames) {
            g_audio.loaded = 1;
            g_audio.lengthFrames = c.audioFrames;
        }
        // Comes after the range is written and before the click, because typing starts from the
        // text the field holds.
        refresh_timeline();
        const Widget& field = w(c.field);
        driver::move_to(field.x + field.width / 2, field.y + field.height / 2);
        // A digit is taken once the field shows it: the typed digits so far end its text.
        const std::string typed = c.typed;
        const int n = c.field;
        // For "0150\n" and index 1 the label must end in "01". Enter and Esc never appear in a
        // label, so this stays false for them. The size is compared first because the subtraction
        // would wrap round for a label shorter than the wanted text.
        auto taken = [&](int i) {
            std::string want = typed.substr(0, static_cast<size_t>(i) + 1);
            std::string label = g_timeline.widgets[n].label;
            return label.size() >= want.size() && label.compare(label.size() - want.size(), want.size(), want) == 0 &&
                   g_timeline.widgets[n].state == 1;
        };
        // The press runs the field's modal loop and returns once typing has ended, so the keys
        // have to arrive while it is running. The button is let go only afterwards.
        driver::with_keys_typed(digits(c.typed), [] { driver::left(true); }, taken);
        driver::left(false);
        EXPECT_EQ(g_scene.rangeStart, c.wantStart) << c.what;
        EXPECT_EQ(g_scene.rangeEnd, c.wantEnd) << c.what;
        EXPECT_EQ(g_scene.currentFrame, c.wantFrame) << c.what;
        EXPECT_STREQ(w(c.field).label, c.wantLabel) << c.what;
        EXPECT_EQ(w(c.field).state, 0) << c.what;
        EXPECT_EQ(g_audio.lastSeekMs, 99999999) << c.what << ": the next step seeks again";
        // The box covers the 49 rows of the frame and the 70 of the buttons.
        EXPECT_TRUE(driver::read_box(BufferFront, 0, 0, 1280, 119) == driver::read_box(BufferBack, 0, 0, 1280, 119))
            << c.what << ": the timeline alike in both buffers";
    }
}

TEST_F(UiTest, TransportButtonsFromIdleAndPlayback) {
    g_scene.rangeStart = 1;
    g_scene.rangeEnd = 9999;
    // Leaves room both ways: a run that met an end of the range could stop short of a whole step
    // of three.
    g_scene.currentFrame = 100;

    click_widget(TlPlay);
    EXPECT_EQ(g_app.state, AppState::Playing);
    EXPECT_EQ(g_input.transport.play, 1);
    EXPECT_EQ(g_input.transport.stop, 0);
    EXPECT_EQ(g_input.transport.reverse, 0);
    for (GlBuffer b : {BufferBack, BufferFront}) EXPECT_EQ(button_fill(b, TlPlay), kSunkenFill) << "D lamp lit";
    driver::pump_for(250);
    const int played = g_scene.currentFrame;
    EXPECT_GT(played, 102) << "the frame timer keeps the frames coming";

    click_widget(TlStop);
    EXPECT_EQ(g_app.state, AppState::Idle);
    EXPECT_EQ(g_input.transport.stop, 1);
    EXPECT_EQ(g_input.transport.play, 0);
    for (GlBuffer b : {BufferBack, BufferFront}) {
        EXPECT_EQ(button_fill(b, TlStop), kSunkenFill);
        EXPECT_EQ(button_fill(b, TlPlay), kRaisedFill);
    }
    const int stopped = g_scene.currentFrame;
    driver::pump_for(150);
    EXPECT_EQ(g_scene.currentFrame, stopped) << "stopped";

    click_widget(TlReverse);
    EXPECT_EQ(g_app.state, AppState::PlayingReverse);
    EXPECT_EQ(g_input.transport.reverse, 1);
    driver::pump_for(250);
    EXPECT_LT(g_scene.currentFrame, stopped);
    // The check before this one matters here, since a frame that never moved would also leave a
    // remainder of 0.
    EXPECT_EQ((stopped - g_scene.currentFrame) % 3, 0) << "three frames a step";

    click_widget(TlTest);   // from playback too
    EXPECT_EQ(g_app.state, AppState::Testing);
    EXPECT_EQ(g_input.test, 1);
    EXPECT_EQ(g_input.transport.reverse, 0);
    EXPECT_EQ(g_status.lastMessage, "Hit <esc> to exit TEST MODE");
    click_widget(TlPlay);
    EXPECT_EQ(g_app.state, AppState::Testing) << "the buttons do nothing while trying out";
}

TEST_F(UiTest, RecordOnlyFromIdleAndNothingElseWhileRecording) {
    click_widget(TlPlay);
    click_widget(TlRecord);
    EXPECT_EQ(g_app.state, AppState::Playing) << "X only from Idle";
    click_widget(TlStop);
    click_widget(TlRecord);
    EXPECT_EQ(g_app.state, AppState::Recording);
    EXPECT_EQ(g_input.record, 1);
    // The stop click above set this flag, so recording has to clear it.
    EXPECT_EQ(g_input.transport.stop, 0);
    for (GlBuffer b : {BufferBack, BufferFront}) EXPECT_EQ(button_fill(b, TlRecord), kSunkenFill);
    for (int n : {int(TlPlay), int(TlStop), int(TlReverse), int(TlTest)}) {
        click_widget(n);
        EXPECT_EQ(g_app.state, AppState::Recording) << "button " << n;
    }
}

TEST_F(UiTest, TransportButtonsInPreview) {
    struct Case {
        AppState from;
        int button;
        AppState to;
    };
    // Preview has its own playing states, and D or A must not lead to the ordinary ones. Playback
    // can turn from reverse to forward without a stop, while TEST, X and a second stop leave a
    // paused preview as it is.
    const Case cases[] = {
        {AppState::PreviewPaused, TlPlay, AppState::PreviewPlaying},         {AppState::PreviewPlaying, TlStop, AppState::PreviewPaused},
        {AppState::PreviewPlayingReverse, TlStop, AppState::PreviewPaused},  {AppState::PreviewPaused, TlReverse, AppState::PreviewPlayingReverse},
        {AppState::PreviewPlayingReverse, TlPlay, AppState::PreviewPlaying}, {AppState::PreviewPaused, TlTest, AppState::PreviewPaused},
        {AppState::PreviewPaused, TlRecord, AppState::PreviewPaused},        {AppState::PreviewPaused, TlStop, AppState::PreviewPaused},
    };
    for (const Case& c : cases) {
        driver::reset();
        g_app.state = c.from;
        // The state is written directly instead of being entered by a command, so the state to
        // return to is given by hand as well.
        g_app.returnState = AppState::PreviewPaused;
        click_widget(c.button);
        EXPECT_EQ(g_app.state, c.to) << "from " << c.from << " button " << c.button;
        // Both flags are checked for each button, so TEST and X must leave no trace in the input
        // either, beyond not changing the state.
        EXPECT_EQ(g_input.test, 0) << "from " << c.from << " button " << c.button;
        EXPECT_EQ(g_input.record, 0) << "from " << c.from << " button " << c.button;
    }
}

// Shell tests on the real window (Xvfb): the window itself, the mouse mapping, the key
// table and its conditions, the state machine's transitions, playback without sound,
// timer coalescing, resizing (to a height of 0 and to 1600 x 1200, text keeping its
// pixel size). Input goes through the window system's queue and the loop's real passes.
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "anim/scene.h"
#include "editor/editor_state.h"
#include "editor/shell.h"
#include "mesh/mesh.h"
#include "platform/keys.h"
#include "platform/test_backend.h"
#include "render/draw.h"
#include "editor/screen.h"
#include "render/viewport.h"
#include "tests/editor/driver.h"

namespace {

// The tests drive the editor through its global state (g_app, g_input, g_scene, g_view, g_mesh),
// so each one relies on SetUp for a known start. Positions in the tests are window pixels of an
// 800 x 600 window with y from the top, unless a comment there says otherwise.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver::reset_unpainted(800, 600);
        // A fatal failure in SetUp makes the test framework skip the test body, so no test goes on
        // to check pixel positions in a window of the wrong size.
        ASSERT_EQ(g_screen.width, 800);
        ASSERT_EQ(g_screen.height, 600);
    }
    void TearDown() override {
        // Keys and buttons left held would leak into the next test.
        for (int k : {kScanRight, kScanLeft, kScanT, kScanSpace, kScanD, kScanA, kScanS, kScanX, kScanM})
            test_set_key_state(k, false);
        // The timer stops before the queue is drained. The other way round, a tick could arrive
        // after the pump and be left waiting for the next test.
        stop_frame_timer();
        driver::pump();
    }
};


// [SECTION] the window

TEST_F(ShellTest, WindowIsCreatedOnTheDisplayWithItsClientSize) {
    EXPECT_STREQ(test_video_driver(), "x11");
    int w = 0, h = 0;
    get_client_size(g_shell.window, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    WindowClass again;
    again.name = kWindowClassName;
    again.proc = window_proc;
    // Start-up has already registered this name, so the second attempt must be refused. The window
    // check after it uses that same registered class, which means its refusal is not caused by an
    // unknown class name.
    EXPECT_FALSE(register_window_class(again)) << "a class name is registered once";
    EXPECT_EQ(create_window(kWindowClassName, "second", 0, 0, 10, 10), nullptr) << "the editor has one window";
}

TEST_F(ShellTest, TheWindowGrowsButNeverShrinksBelow800By600) {
    // Each axis is clamped on its own: 1000 x 300 keeps its width and becomes 1000 x 600. The
    // order matters too, since 640 x 480 follows 1024 x 768 and so shows the window coming back
    // down to the minimum.
    const struct {
        int askW, askH, w, h;
    } cases[] = {{400, 300, 800, 600}, {1000, 300, 1000, 600}, {500, 700, 800, 700}, {1024, 768, 1024, 768}, {640, 480, 800, 600},
                 {800, 600, 800, 600}};
    for (const auto& c : cases) {
        set_client_size(g_shell.window, c.askW, c.askH);
        // The window system answers with a size message; wait for it.
        for (int i = 0; i < 100 && (g_screen.width != c.w || g_screen.height != c.h); ++i) driver::pump_for(10);
        // The size is held twice, by the window itself and by g_screen, which follows from the
        // size message. Both must agree, or drawing and mouse mapping would work with a size the
        // window doesn't have.
        int w = 0, h = 0;
        get_client_size(g_shell.window, &w, &h);
        EXPECT_EQ(w, c.w) << c.askW << " x " << c.askH;
        EXPECT_EQ(h, c.h) << c.askW << " x " << c.askH;
        EXPECT_EQ(g_screen.width, c.w);
        EXPECT_EQ(g_screen.height, c.h);
    }
}

TEST_F(ShellTest, StartUpIsIdleWithNothingHeldAndNoModel) {
    EXPECT_EQ(g_app.state, AppState::Idle);
    EXPECT_EQ(g_app.returnState, AppState::Idle);
    EXPECT_EQ(g_app.resizeMarker, 1) << "no pose picture has been made";
    EXPECT_EQ(g_mesh.vertexCount, 0);
    // No button held, no lamp lit, no recording or try-out asked for.
    EXPECT_EQ(g_input.left, Up);
    EXPECT_EQ(g_input.right, Up);
    EXPECT_EQ(g_input.record, RecordOff);
    EXPECT_EQ(g_input.test, TestOff);
    // A lit lamp counts 1, so the sum is 0 with all three dark.
    EXPECT_EQ(g_input.transport.reverse + g_input.transport.stop + g_input.transport.play, 0);
    // Thirty frames a second: 1000 / 30 = 33.3 ms, truncated.
    EXPECT_EQ(frame_period_ms(), 33);
}

TEST_F(ShellTest, StartUpRangeIsEveryFrameATrackHolds) {
    // As the user sees it: the fields read 0001 and 9999, and one step back from the
    // first frame wraps to 9999, one step on wraps to the first again.
    invalidate_window(g_shell.window);
    // The labels are checked after a paint has gone through the loop, because the fixture starts
    // with an unpainted window.
    driver::pump();
    EXPECT_STREQ(g_timeline.widgets[TlRangeStart].label, "0001");
    EXPECT_STREQ(g_timeline.widgets[TlRangeEnd].label, "9999");
    EXPECT_STREQ(g_timeline.widgets[TlCursor].label, "001");
    driver::tap(kScanLeft);
    // The two taps build on each other: the step back from frame 1 lands on 9999, and the step on
    // from there has to wrap to 1.
    EXPECT_EQ(g_scene.currentFrame, 9999);
    driver::tap(kScanRight);
    EXPECT_EQ(g_scene.currentFrame, 1);
    // The group boxes are labelled group0 to group7, none performed yet (no " *").
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(std::string(g_pose_panel.groups[static_cast<size_t>(c)].label), "group" + std::to_string(c));
}

TEST_F(ShellTest, StartUpViewLooksAtTheFaceThatPointsAlongMinusZ) {
    // A quad wound counter-clockwise when seen from -z, as a head modelled facing the
    // viewer of a right-handed host scene: the start-up camera (turned half round y)
    // sees its front, the unturned one only its culled back.
    load_test_model({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}, {{{0, 1, 2, 3}, 0}});
    fit_view(false);
    driver::tap(kScanM);
    ASSERT_EQ(g_view.solid, 1);
    const int viewX = 260, viewY = 355;   // window pixels from the bottom inside the view box
    // Taken from the front buffer, so this is the picture the M key's redraw has put on the
    // screen. Equal red and green below mean a neutral shade, as the lit face gives.
    Rgb front = driver::pixel(BufferFront, viewX, viewY);
    EXPECT_NE(front, kViewBackground) << "the face is culled at start-up";
    EXPECT_EQ(front.r, front.g) << to_string(front);
    // Only the angle changes; the model and the solid mode stay as they were. The quad's first two
    // edges, (0, 2, 0) and (2, 0, 0), have the cross product (0, 0, -4), so its front points along
    // -z and the unturned camera looks at its back.
    g_view.rotY = 0;
    set_main_view();
    draw_main_view(MainViewMode{});
    EXPECT_EQ(driver::pixel(BufferFront, viewX, viewY), kViewBackground);
}

TEST_F(ShellTest, PaintClearsTheResizeMarkerAndFullDetail) {
    g_app.resizeMarker = 1;
    g_view.fullDetail = 1;
    invalidate_window(g_shell.window);
    // pump returns the number of messages it handled. At least one must be the paint; the second
    // pump below then finds nothing, which would fail if the paint left the window invalid and
    // kept asking for another.
    EXPECT_GE(driver::pump(), 1);
    EXPECT_EQ(g_app.resizeMarker, 0);
    EXPECT_EQ(g_view.fullDetail, 0);
    EXPECT_EQ(driver::pump(), 0) << "the paint validated the window";
}

// [SECTION] mouse mapping

TEST_F(ShellTest, MouseMapsToThe1304By1020Space) {
    struct Case {
        int w, h, x, y, vx, vy;
    };
    // x maps to x * 1304 / width and y to (height - y) * 1020 / height, both truncated, so y is
    // flipped to count from the bottom. For pixel (799, 599) that is 1302.37, giving 1302, and 1 *
    // 1.7, giving 1. The middle of the window is (652, 510) at either size.
    const Case cases[] = {
        {800, 600, 0, 0, 0, 1020},
        {800, 600, 400, 300, 652, 510},
        {800, 600, 799, 599, 1302, 1},
        {800, 600, 100, 590, 163, 17},
        {1600, 1200, 800, 600, 652, 510},
        {1600, 1200, 1599, 0, 1303, 1020},
    };
    for (const Case& c : cases) {
        // The first four cases share the fixture's 800 x 600; the window is resized once, when the
        // fifth case asks for 1600.
        if (g_screen.width != c.w) driver::resize(c.w, c.h);
        ASSERT_EQ(g_screen.width, c.w);
        driver::move(c.x, c.y);
        EXPECT_EQ(g_input.mouseX, c.vx) << c.w << ": " << c.x << "," << c.y;
        EXPECT_EQ(g_input.mouseY, c.vy) << c.w << ": " << c.x << "," << c.y;
    }
}

TEST_F(ShellTest, ButtonsSetTheirSlotsAndKeepThePosition) {
    driver::move(400, 100);   // above the view area and the panels
    driver::right(true);
    EXPECT_EQ(g_input.right, Pressed);
    driver::right(false);
    EXPECT_EQ(g_input.right, Up) << "the tool drag ends and clears the slot";
    driver::move(200, 450);
    // Remembered before the press, to show that a button message leaves the mapped position as the
    // last move set it.
    int x = g_input.mouseX, y = g_input.mouseY;
    driver::left(true);
    EXPECT_EQ(g_input.mouseX, x);
    EXPECT_EQ(g_input.mouseY, y);
    EXPECT_EQ(g_input.left, Pressed);
}

TEST_F(ShellTest, AClickBeforeAnyMoveHitsAtTheOrigin) {
    // (0, 0) lies in the timeline strip: the press starts scrubbing there.
    driver::left(true);
    // Virtual y counts from the bottom, so the origin is the bottom-left corner of the window. A
    // press at the far left of the timeline puts the cursor on the first frame of the range.
    EXPECT_EQ(g_input.mouseX, 0);
    EXPECT_EQ(g_input.mouseY, 0);
    EXPECT_EQ(g_app.state, AppState::Scrubbing);
    EXPECT_EQ(g_scene.currentFrame, g_scene.rangeStart);
    driver::left(false);
    EXPECT_EQ(g_app.state, AppState::Idle);
}

// [SECTION] keys

TEST_F(ShellTest, HoldingTheRightArrowStepsOnce) {
    g_scene.currentFrame = 5;
    driver::key(kScanRight, true);
    EXPECT_EQ(g_scene.currentFrame, 6);
    for (int i = 0; i < 5; ++i) driver::key(kScanRight, true, true);   // auto-repeat
    EXPECT_EQ(g_scene.currentFrame, 6);
    // The release arms the key again. The frame goes 5 to 6 on the first press, stays at 6 through
    // five repeats, and reaches 7 on the second press.
    driver::key(kScanRight, false);
    driver::key(kScanRight, true);
    EXPECT_EQ(g_scene.currentFrame, 7);
    driver::key(kScanRight, false);
}

TEST_F(ShellTest, ArrowStepsWrapAtTheRangeEnds) {
    struct Case {
        int key, from, to;
    };
    // A short range keeps both edges within reach. Right from 20 would give 21, past the end, so
    // it becomes 10; left from 10 would give 9, so it becomes 20.
    g_scene.rangeStart = 10;
    g_scene.rangeEnd = 20;
    // Both edges both ways: the wrap happens past the edge frame, never on it.
    const Case cases[] = {
        {kScanRight, 20, 10}, {kScanRight, 15, 16}, {kScanRight, 19, 20}, {kScanRight, 10, 11},
        {kScanLeft, 10, 20},  {kScanLeft, 15, 14},  {kScanLeft, 11, 10},  {kScanLeft, 20, 19},
    };
    for (const Case& c : cases) {
        g_scene.currentFrame = c.from;
        driver::tap(c.key);
        EXPECT_EQ(g_scene.currentFrame, c.to) << c.key << " from " << c.from;
    }
}

TEST_F(ShellTest, KeypadArrowsDoNothing) {
    g_scene.currentFrame = 5;
    // The keypad keys have codes 75 and 77, and the real arrows have the same codes plus 256. A
    // handler that dropped the extended part would step the frame here.
    for (int k : {kScanKeypad4, kScanKeypad6}) {
        driver::tap(k);
        EXPECT_EQ(g_scene.currentFrame, 5) << k;
    }
}

TEST_F(ShellTest, PolledKeysReadTheStateBeforeTheQueue) {
    // Modal loops read keys without messages: the state is there before the queue is read.
    for (int k : {kScanDigit1, kScanDigit0, kScanEnter, kScanEscape}) {
        EXPECT_FALSE(key_is_down(k)) << k;
        // Nothing is pumped between posting and polling, so a true answer can't come from a
        // handled message.
        test_post_key(k, true);
        EXPECT_TRUE(key_is_down(k)) << k;
        test_post_key(k, false);
        EXPECT_FALSE(key_is_down(k)) << k;
    }
    // The loop above has left eight posted key messages, a press and a release for each of the
    // four keys; they are taken out here.
    driver::pump();
}

// Every key the editor acts on or polls, by the window system's physical key, with the PC
// scan code (set 1; +256 for the extended keys) that its messages carry and its polls
// ask for. The codes are written out here, not taken from the editor's table, so that a
// wrong or swapped entry there shows up as a wrong code.
TEST_F(ShellTest, EveryKeyTheEditorUsesHasItsPcScanCode) {
    struct Case {
        SDL_Scancode key;
        const char* name;
        int scan;    // hand-written
        int named;   // the editor's name for it (platform/keys.h)
    };
    // The digits 1 to 9 run on without a gap, so 9 is kScanDigit1 + 8 = 10, and 0 follows with 11.
    // The extended keys add 256: Left is 75 + 256 = 331, while keypad 4 is plain 75.
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, "Esc", 1, kScanEscape},
        {SDL_SCANCODE_1, "1", 2, kScanDigit1},
        {SDL_SCANCODE_2, "2", 3, kScanDigit1 + 1},
        {SDL_SCANCODE_3, "3", 4, kScanDigit1 + 2},
        {SDL_SCANCODE_4, "4", 5, kScanDigit1 + 3},
        {SDL_SCANCODE_5, "5", 6, kScanDigit1 + 4},
        {SDL_SCANCODE_6, "6", 7, kScanDigit1 + 5},
        {SDL_SCANCODE_7, "7", 8, kScanDigit1 + 6},
        {SDL_SCANCODE_8, "8", 9, kScanDigit1 + 7},
        {SDL_SCANCODE_9, "9", 10, kScanDigit1 + 8},
        {SDL_SCANCODE_0, "0", 11, kScanDigit0},
        {SDL_SCANCODE_BACKSPACE, "Backspace", 14, kScanBackspace},
        {SDL_SCANCODE_T, "T", 20, kScanT},
        {SDL_SCANCODE_RETURN, "Enter", 28, kScanEnter},
        {SDL_SCANCODE_A, "A", 30, kScanA},
        {SDL_SCANCODE_S, "S", 31, kScanS},
        {SDL_SCANCODE_D, "D", 32, kScanD},
        {SDL_SCANCODE_LCTRL, "left Ctrl", 29, kScanLeftCtrl},
        {SDL_SCANCODE_LSHIFT, "left Shift", 42, kScanLeftShift},
        {SDL_SCANCODE_Z, "Z", 44, kScanZ},
        {SDL_SCANCODE_X, "X", 45, kScanX},
        {SDL_SCANCODE_C, "C", 46, kScanC},
        {SDL_SCANCODE_M, "M", 50, kScanM},
        {SDL_SCANCODE_RSHIFT, "right Shift", 54, kScanRightShift},
        {SDL_SCANCODE_SPACE, "Space", 57, kScanSpace},
        {SDL_SCANCODE_KP_4, "keypad 4", 75, kScanKeypad4},
        {SDL_SCANCODE_KP_6, "keypad 6", 77, kScanKeypad6},
        {SDL_SCANCODE_KP_ENTER, "keypad Enter", 28 + 256, kScanKeypadEnter},
        {SDL_SCANCODE_RCTRL, "right Ctrl", 29 + 256, kScanRightCtrl},
        {SDL_SCANCODE_LEFT, "Left", 75 + 256, kScanLeft},
        {SDL_SCANCODE_RIGHT, "Right", 77 + 256, kScanRight},
    };
    for (const Case& c : cases) {
        // The table and the named constants are each compared with the hand-written code.
        // Comparing them only with each other would let the same mistake in both go unnoticed.
        EXPECT_EQ(scan_code_of_native_key(c.key), c.scan) << c.name << ": the key table";
        EXPECT_EQ(c.named, c.scan) << c.name << ": the editor's name for it";
    }
}

TEST_F(ShellTest, KeysActOnlyInTheirStates) {
    struct Case {
        const char* what;
        AppState state;
        int key;
        AppState expectState;   // state after the key
        int expectFrameDelta;
    };
    const Case cases[] = {
        {"D idle", AppState::Idle, kScanD, AppState::Playing, 0},
        {"D recording", AppState::Recording, kScanD, AppState::Recording, 0},
        {"D testing", AppState::Testing, kScanD, AppState::Testing, 0},
        {"D preview", AppState::PreviewPaused, kScanD, AppState::PreviewPlaying, 0},
        {"A idle", AppState::Idle, kScanA, AppState::PlayingReverse, 0},
        {"A recording", AppState::Recording, kScanA, AppState::Recording, 0},
        {"A preview", AppState::PreviewPlaying, kScanA, AppState::PreviewPlayingReverse, 0},
        {"S playing", AppState::Playing, kScanS, AppState::Idle, 0},
        {"S preview", AppState::PreviewPlaying, kScanS, AppState::PreviewPaused, 0},
        {"S testing", AppState::Testing, kScanS, AppState::Testing, 0},
        {"X idle", AppState::Idle, kScanX, AppState::Recording, 0},
        {"X playing", AppState::Playing, kScanX, AppState::Playing, 0},
        {"M playing", AppState::Playing, kScanM, AppState::Playing, 0},
        {"right playing", AppState::PlayingReverse, kScanRight, AppState::PlayingReverse, 0},
        {"left click held", AppState::ClickHeld, kScanLeft, AppState::ClickHeld, 0},
        {"right idle", AppState::Idle, kScanRight, AppState::Idle, 1},
        {"esc preview", AppState::PreviewPlayingReverse, kScanEscape, AppState::Idle, 0},
        {"esc idle", AppState::Idle, kScanEscape, AppState::Idle, 0},
    };
    for (const Case& c : cases) {
        // The state is set directly, without the steps that normally lead to it, so each row tests
        // the key's condition alone.
        g_app.state = c.state;
        g_scene.currentFrame = 100;
        // Playing states advance on every pass; only the key's own effect is checked.
        driver::key(c.key, true);
        // Read before the release is sent, so that it shows what the press did and nothing the
        // release or its passes may add.
        AppState stateAfter = g_app.state;
        driver::key(c.key, false);
        EXPECT_EQ(stateAfter, c.expectState) << c.what;
        // A delta of 0 means the frame is not checked, since the playing states may move it on the
        // same pass.
        if (c.expectFrameDelta) {
            EXPECT_EQ(g_scene.currentFrame, 100 + c.expectFrameDelta) << c.what;
        }
        // Clean-up for the next row: leave the state, stop the timer, then drain the ticks already
        // queued. The lamps go out last, because a lamp left lit by D or A would carry playback
        // over into a later row.
        g_app.state = AppState::Idle;
        stop_frame_timer();
        driver::pump();
        g_input.transport.play = 0;
        g_input.transport.reverse = 0;
    }
}

TEST_F(ShellTest, TransportKeysSetTheLampsAndFlags) {
    // Both fields start out set, so that the zeros checked after D show that the key clears them.
    g_input.test = TestOn;
    g_input.record = RecordStopAsked;
    driver::key(kScanD, true);
    EXPECT_EQ(g_input.transport.play, 1);
    EXPECT_EQ(g_input.transport.reverse, 0);
    EXPECT_EQ(g_input.transport.stop, 0);
    EXPECT_EQ(g_input.test, 0);
    EXPECT_EQ(g_input.record, 0);
    driver::key(kScanD, false);
    driver::tap(kScanA);
    EXPECT_EQ(g_input.transport.reverse, 1);
    EXPECT_EQ(g_input.transport.play, 0);
    driver::tap(kScanS);
    EXPECT_EQ(g_input.transport.stop, 1);
    EXPECT_EQ(g_input.transport.reverse, 0);
    EXPECT_EQ(g_app.state, AppState::Idle);
    // S has to come first: X starts a recording from Idle but does nothing while playing. Over the
    // whole sequence each key puts out the lamp of the one before it, and X also puts out the stop
    // lamp.
    driver::tap(kScanX);
    EXPECT_EQ(g_input.record, 1);
    EXPECT_EQ(g_input.transport.stop, 0);
    EXPECT_EQ(g_app.state, AppState::Recording);
}

TEST_F(ShellTest, EscapeLeavesPreviewAndForgetsTheStatus) {
    g_app.state = AppState::PreviewPaused;
    // returnState is set to a preview state as well, so the test fails if Escape resets the
    // current state and forgets the one to return to.
    g_app.returnState = AppState::PreviewPaused;
    g_view.fullDetail = 1;
    show_status("captured 40 frames");
    driver::tap(kScanEscape);
    EXPECT_EQ(g_app.state, AppState::Idle);
    EXPECT_EQ(g_app.returnState, AppState::Idle);
    EXPECT_EQ(g_status.lastMessage, "");
    EXPECT_EQ(g_view.fullDetail, 0);
    EXPECT_EQ(g_input.transport.stop, 1);
}

TEST_F(ShellTest, TryOutFollowsTheTKey) {
    // solid is the mode being drawn and preferSolid the mode chosen. They start out different, so
    // the copy from the first to the second on pressing T can be seen.
    g_view.solid = 1;
    g_view.preferSolid = 0;
    driver::key(kScanT, true);
    EXPECT_EQ(g_app.state, AppState::Testing);
    EXPECT_EQ(g_input.test, 1);
    EXPECT_EQ(g_view.preferSolid, 1) << "the display mode in force is kept";
    driver::key(kScanT, true, true);   // held: nothing more
    EXPECT_EQ(g_app.state, AppState::Testing);
    driver::key(kScanT, false);
    EXPECT_EQ(g_app.state, AppState::Idle);
    EXPECT_EQ(g_input.test, 0);
    EXPECT_EQ(g_input.left, Up);
    EXPECT_EQ(g_view.solid, 1);
}

TEST_F(ShellTest, TKeyOutsideIdleOnlySetsTheFlag) {
    g_app.state = AppState::Playing;
    g_input.transport.play = 0;   // no playback ticks in this test
    driver::key(kScanT, true);
    EXPECT_EQ(g_input.test, 1);
    EXPECT_EQ(g_app.state, AppState::Playing);
    driver::key(kScanT, false);
    EXPECT_EQ(g_app.state, AppState::Playing) << "T released outside Testing changes nothing";
    // A release outside Testing leaves the flag standing. The transport test shows D clearing it.
    EXPECT_EQ(g_input.test, 1);
}

TEST_F(ShellTest, MTogglesTheDisplayModeAndRedraws) {
    load_unit_quad();
    // The start-up view is turned half round and would show the quad's culled back; an angle of 0
    // brings its front to the camera.
    g_view.rotY = 0;
    fit_view(false);
    driver::tap(kScanM);
    EXPECT_EQ(g_view.preferSolid, 1);
    EXPECT_EQ(g_view.solid, 1);
    int viewX = 260, viewY = 355;   // window pixels from the bottom inside the view box
    Rgb shaded = driver::pixel(BufferFront, viewX, viewY);
    EXPECT_EQ(shaded.r, shaded.g);
    EXPECT_GT(shaded.r, 150) << to_string(shaded);
    driver::tap(kScanM);
    EXPECT_EQ(g_view.preferSolid, 0);
    EXPECT_EQ(g_view.solid, 0);
    EXPECT_EQ(driver::pixel(BufferFront, viewX, viewY), (kViewBackground));
    // The background pixel above would also be found in an empty view. Counting pixels in the wire
    // colour shows that the edges were drawn.
    EXPECT_GT(driver::count(BufferFront, 58, 147, 403, 412, kWire), 500);
}

TEST_F(ShellTest, SpaceZoomsToTheSelectionOnly) {
    load_test_model({{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}, {0, 0, 0}, {1, 0, 0}, {0, 2, 0}},
                    {{{0, 1, 2, 3}, 0}, {{4, 5, 6}, 0}});
    // The selected triangle spans 1 in x and 2 in y, so the larger extent, 2, gives a scale of 2 /
    // 2 * 0.9 = 0.9, and its middle at y = 1 gives the offset -1. The whole model, 20 across,
    // would give 0.09 and no offset.
    for (int v : {4, 5, 6}) g_mesh.selectWeight[v] = 1;
    driver::key(kScanSpace, true);
    EXPECT_FLOAT_EQ(g_view.scale, 2.0f / 2.0f * 0.9f);
    EXPECT_FLOAT_EQ(g_view.offset.y, -1);
    driver::key(kScanSpace, false);
}

// [SECTION] state machine

TEST_F(ShellTest, DraggingInTheViewRotates) {
    load_unit_quad();
    // The start angles have fractions on purpose: the drag counts from the whole degrees, cut
    // towards zero, so 180.7 becomes 180 and -10.2 becomes -10.
    g_view.rotY = 180.7f;
    g_view.rotX = -10.2f;
    g_view.preferSolid = 1;
    g_view.solid = 1;
    // Press at virtual (400, 600): pixel x = 400 * 800 / 1304, y = 600 - 600 * 600 / 1020.
    int px = 246, py = 247;
    driver::move(px, py);
    int x0 = g_input.mouseX, y0 = g_input.mouseY;
    driver::left(true);
    EXPECT_EQ(g_app.state, AppState::RotatingView);
    EXPECT_TRUE(g_scene.visibleOnly);
    // 100 units right and 50 up: x pixels = 100 * 800 / 1304 ~ 61.35, y = 50 * 600 / 1020.
    driver::move(px + 62, py - 30);
    // The drag is measured in mapped units, because whole pixels don't land exactly on 100 and 50.
    // Here x goes from 400 to 502 and y from 600 to 651, so dx = 102 and dy = 51, which gives rotY
    // = 220.8 and rotX = -30.4.
    int dx = g_input.mouseX - x0, dy = g_input.mouseY - y0;
    EXPECT_FLOAT_EQ(g_view.rotY, 180.0f + 0.4f * static_cast<float>(dx));
    EXPECT_FLOAT_EQ(g_view.rotX, -10.0f - 0.4f * static_cast<float>(dy));
    EXPECT_EQ(g_view.solid, 1) << "a solid preference shades even while rotating";
    driver::left(false);
    EXPECT_EQ(g_app.state, AppState::Idle);
    EXPECT_FALSE(g_scene.visibleOnly);
    EXPECT_EQ(g_input.left, Up);
    EXPECT_EQ(g_view.solid, 1);
}

TEST_F(ShellTest, AHundredUnitsRightAddFortyDegrees) {
    g_view.rotY = 180;
    // Called directly in virtual units, so no pixel rounding comes in: 100 * 0.4 = 40 degrees
    // exactly.
    rotate_view_begin(300, 500);
    rotate_view_drag(400, 500);
    EXPECT_FLOAT_EQ(g_view.rotY, 220);
    EXPECT_FLOAT_EQ(g_view.rotX, 0);
}

TEST_F(ShellTest, ClickTransitions) {
    struct Case {
        const char* what;
        int x, y;          // window pixels, y from the top
        AppState whilePressed;  // state while the left button is held
        int leftAfter;     // the left button's slot after the release, -1: the menus' business
    };
    // Rotation and held clicks consume the release; scrubbing leaves it to the next handler.
    const Case cases[] = {
        {"view area", 300, 250, AppState::RotatingView, Up},
        {"pose panel", 572, 250, AppState::ClickHeld, Up},   // between two group columns, on no label
        {"timeline strip", 300, 590, AppState::Scrubbing, Released},
        {"menu title", 20, 400, AppState::MenuOpen, -1},
    };
    for (const Case& c : cases) {
        driver::move(c.x, c.y);
        driver::left(true);
        EXPECT_EQ(g_app.state, c.whilePressed) << c.what;
        driver::left(false);
        EXPECT_EQ(g_app.state, AppState::Idle) << c.what;
        if (c.leftAfter >= 0) {
            EXPECT_EQ(g_input.left, c.leftAfter) << c.what;
        }
        // Scrubbing leaves the slot at Released. Without this reset the next row would start with
        // an old release still waiting.
        g_input.left = Up;
    }
}

TEST_F(ShellTest, BothButtonsMakeASelectionCircle) {
    load_unit_quad();
    g_view.rotY = 0;
    g_view.preferSolid = 1;
    driver::move(600, 100);            // the pose panel: the left press alone is consumed
    driver::left(true);
    EXPECT_EQ(g_app.state, AppState::ClickHeld);
    // The second button turns the held click into a circle, and the centre is the mouse position
    // at that moment. The left button alone on the panel had started nothing that would need
    // undoing.
    driver::right(true);
    EXPECT_EQ(g_app.state, AppState::CircleSelect);
    EXPECT_TRUE(g_input.both_pressed());
    float cx = g_view.circleCentre.x, cy = g_view.circleCentre.y;
    EXPECT_FLOAT_EQ(cx, static_cast<float>(g_input.mouseX));
    driver::move(630, 140);
    EXPECT_TRUE(g_scene.visibleOnly);
    // The move is 30 pixels right and 40 down. In virtual units x goes from 978 to 1026 and y from
    // 850 to 782, so dx = 48, dy = -68 and the radius is about 83.2.
    float dx = static_cast<float>(g_input.mouseX) - cx, dy = static_cast<float>(g_input.mouseY) - cy;
    EXPECT_FLOAT_EQ(g_view.circleRadius, std::sqrt(dx * dx + dy * dy));
    // Letting go of one button is enough to end the circle; the left one is still down here.
    driver::right(false);
    EXPECT_EQ(g_app.state, AppState::Idle);
    EXPECT_FALSE(g_scene.visibleOnly);
    EXPECT_EQ(g_view.solid, 1) << "back to the chosen display mode";
}

TEST_F(ShellTest, RightDragAloneIsAToolDrag) {
    driver::move(300, 250);
    driver::right(true);
    EXPECT_EQ(g_app.state, AppState::ToolDrag);
    driver::move(310, 260);
    EXPECT_EQ(g_app.state, AppState::ToolDrag);
    driver::right(false);
    EXPECT_EQ(g_app.state, AppState::Idle);
    EXPECT_EQ(g_input.right, Up);
}

TEST_F(ShellTest, BothButtonsDuringPlaybackEndItButKeepTheTimer) {
    load_unit_quad();
    g_scene.rangeStart = 1;
    // A long range, so that playback can't wrap during the test and bring the frame number back to
    // the same value.
    g_scene.rangeEnd = 1000;
    driver::tap(kScanD);
    ASSERT_EQ(g_app.state, AppState::Playing);
    driver::move(600, 100);
    driver::left(true);
    driver::right(true);
    EXPECT_EQ(g_app.state, AppState::CircleSelect);
    driver::right(false);
    EXPECT_EQ(g_app.state, AppState::Idle);
    EXPECT_EQ(g_input.transport.play, 1) << "the D lamp stays lit";
    int frame = g_scene.currentFrame;
    // At 33 ms a period, 200 ms holds about six ticks; asking for more than two leaves room for a
    // slow machine. The ticks still arrive, but with the state at Idle they must not move the
    // frame.
    EXPECT_GT(driver::pump_for(200), 2) << "the frame timer keeps running";
    EXPECT_EQ(g_scene.currentFrame, frame) << "but nothing plays";
    driver::left(false);
}

// [SECTION] playback without sound

std::vector<int> frames_over(int passes) {
    std::vector<int> seen;
    // If the ticks stop coming, the loop gives up after five seconds and returns a short list. The
    // callers check its size first, so a dead timer shows as a failure and not as a hang.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    Message m;
    while (static_cast<int>(seen.size()) < passes && std::chrono::steady_clock::now() < end) {
        if (peek_message(&m)) {
            // Each message gets one real loop pass, and the frame is noted after it, so
            // neighbouring entries are one pass apart.
            loop_pass(m);
            seen.push_back(g_scene.currentFrame);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return seen;
}

TEST_F(ShellTest, ForwardPlaybackCyclesUpToTheFrameBeforeTheEnd) {
    load_unit_quad();
    g_scene.rangeStart = 1;
    g_scene.rangeEnd = 10;
    g_scene.currentFrame = 1;
    driver::key(kScanD, true);
    std::vector<int> seen = frames_over(20);
    driver::key(kScanD, false);
    ASSERT_EQ(seen.size(), 20u);
    // Starts at 1 because each entry is checked against the one before it; the pass that handled
    // the key press may already have moved the frame. The end frame 10 is not shown: 9 is followed
    // by 1, a cycle of nine, so twenty passes go round more than twice.
    for (size_t i = 1; i < seen.size(); ++i) {
        int expected = seen[i - 1] == 9 ? 1 : seen[i - 1] + 1;
        EXPECT_EQ(seen[i], expected) << "pass " << i;
        EXPECT_LE(seen[i], 9);
    }
}

TEST_F(ShellTest, BackwardPlaybackStepsThreeAndWrapsBelowTheEnd) {
    load_unit_quad();
    g_scene.rangeStart = 1;
    g_scene.rangeEnd = 10;
    g_scene.currentFrame = 5;
    driver::key(kScanA, true);
    std::vector<int> seen = frames_over(8);
    driver::key(kScanA, false);
    ASSERT_EQ(seen.size(), 8u);
    for (size_t i = 1; i < seen.size(); ++i) {
        // A step that would fall below the first frame goes to 9, the frame before the end. From 5
        // the sequence is 2, 9, 6, 3, 9: 2 - 3 = -1 wraps, and so does 3 - 3 = 0.
        int expected = seen[i - 1] - 3 < 1 ? 9 : seen[i - 1] - 3;
        EXPECT_EQ(seen[i], expected) << "pass " << i;
    }
}

// [SECTION] timers

TEST_F(ShellTest, TimerTicksAreMergedWhileNobodyListens) {
    start_frame_timer();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));   // about 12 periods
    // No message is read during the sleep, so the dozen ticks must have merged into one. Queued
    // singly, they would be played afterwards as a burst of frames.
    EXPECT_EQ(test_pending_timer_messages(), 1);
    stop_frame_timer();
    driver::pump();
    EXPECT_EQ(test_pending_timer_messages(), 0);
}

TEST_F(ShellTest, FramePeriodFollowsTheRate) {
    struct Case {
        float rate;
        int ms;
    };
    // The period is 1000 / rate, truncated: 24 gives 41.67 and so 41, 60 gives 16.67 and so 16. A
    // rate of 0 or below can't be divided by sensibly and falls back to the 33 ms of 30 frames a
    // second.
    for (Case c : {Case{30, 33}, Case{24, 41}, Case{25, 40}, Case{60, 16}, Case{0, 33}, Case{-5, 33}}) {
        g_scene.frameRate = c.rate;
        EXPECT_EQ(frame_period_ms(), c.ms) << c.rate;
    }
    g_scene.frameRate = 30;
}

// [SECTION] resizing

TEST_F(ShellTest, MinimisedToHeightZeroTakesOne) {
    test_post_minimize();
    driver::pump();
    EXPECT_EQ(g_screen.height, 1);
    EXPECT_EQ(g_screen.width, 1);
    EXPECT_EQ(g_app.resizeMarker, 1);
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // The aspect ratio divides by the height, so a height kept at 0 would put an infinity or a NaN
    // into the matrix.
    EXPECT_TRUE(std::isfinite(projection[0]));
    EXPECT_NEAR(projection[0], projection[5], 1e-5) << "aspect 1 / 1";
    // Drawing while minimised must not fault.
    set_main_view();
    draw_main_view(MainViewMode{});
    test_post_restore();
    driver::pump();
    EXPECT_EQ(g_screen.width, 800);
    EXPECT_EQ(g_screen.height, 600);
    // Called directly so that the matrix read next is the one a resize sets up, whatever the
    // paints during the pump have loaded since.
    on_resize(800, 600);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // In a perspective matrix entry 0 is entry 5 divided by the aspect ratio, so their quotient
    // gives the aspect back: 800 / 600 = 1.333.
    EXPECT_NEAR(projection[5] / projection[0], 800.0 / 600.0, 1e-4);
}

TEST_F(ShellTest, ResizeKeepsWidgetsInPlaceAndTextAtItsPixelSize) {
    struct Shot {
        int width = 0, height = 0;      // of the ink's bounding box
        std::vector<Rgb> glyphs;        // the ink, cropped to its box
    };
    auto shoot = [](int w, int h) {
        Shot s;
        driver::resize(w, h);
        EXPECT_EQ(g_screen.width, w);
        // The picture is drawn and read in the back buffer without a swap, so the window system
        // has no part in the result.
        reset_2d();
        set_color(0, 0, 0);
        clear_color_buffer();
        set_color(255, 255, 255);
        fill_rect(648, 510, 1296, 1020);   // the top-right quarter of the screen
        set_color(0, 255, 0);
        set_text_pos(100, 400);
        // Letters with tails and a tall bar stretch the ink box in both directions. The hex escape
        // ends before the g, which is not a hex digit.
        draw_text("\xC5gjy|Hq");
        int x0 = virtual_to_pixel_x(100) - 5, y0 = virtual_to_pixel_y(400) - 10, bw = 160, bh = 40;
        std::vector<Rgb> area = driver::read(BufferBack, x0, y0, bw, bh);
        // The minimums start past the area and the maximums at -1, so the first green pixel sets
        // all four, and maxX still at -1 afterwards means no ink was found.
        int minX = bw, maxX = -1, minY = bh, maxY = -1;
        for (int r = 0; r < bh; ++r)
            for (int c = 0; c < bw; ++c)
                if (area[static_cast<size_t>(r * bw + c)] == Rgb{0, 255, 0}) {
                    minX = std::min(minX, c);
                    maxX = std::max(maxX, c);
                    minY = std::min(minY, r);
                    maxY = std::max(maxY, r);
                }
        EXPECT_GE(maxX, 0) << "no text at " << w;
        // EXPECT does not stop the lambda, and ASSERT can't be used in one that returns a value.
        // Without this return an empty box would give a width of -1 - 160 + 1 = -160.
        if (maxX < 0) return s;
        s.width = maxX - minX + 1;
        s.height = maxY - minY + 1;
        for (int r = minY; r <= maxY; ++r)
            for (int c = minX; c <= maxX; ++c) s.glyphs.push_back(area[static_cast<size_t>(r * bw + c)]);
        // The quarter fill scales with the window.
        EXPECT_EQ(driver::pixel(BufferBack, w / 2 + 1, h / 2 + 1), (Rgb{255, 255, 255})) << w;
        // Just left of the middle must still be black. Together with the white pixel just right of
        // it, this pins the edge of the fill at x = 648 to half the window's width.
        EXPECT_EQ(driver::pixel(BufferBack, w / 2 - 2, h / 2 + 1), (Rgb{0, 0, 0})) << w;
        EXPECT_EQ(driver::pixel(BufferBack, w - 1, h - 1), (Rgb{255, 255, 255})) << w;
        return s;
    };
    Shot small = shoot(800, 600);
    Shot large = shoot(1600, 1200);
    EXPECT_GE(small.height, 13);
    EXPECT_LE(small.height, 15);
    // Twice the window must not mean bigger letters. Equal boxes also make the row-by-row
    // comparison of the glyph pixels below meaningful.
    EXPECT_EQ(large.width, small.width);
    EXPECT_EQ(large.height, small.height);
    EXPECT_EQ(large.glyphs, small.glyphs) << "the same glyph pixels at both sizes";
    driver::resize(800, 600);
}

}  // namespace

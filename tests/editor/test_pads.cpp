// Performance pads on the real window (Xvfb): the mouse-to-pad mapping, the group of a
// pose, recording a range (and aborting it), and a try-out that changes no saved data.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "anim/scene.h"
#include "anim/scene_file.h"
#include "editor/editor_state.h"
#include "editor/pads.h"
#include "editor/screen.h"
#include "editor/shell.h"
#include "mesh/mesh.h"
#include "platform/keys.h"
#include "platform/test_backend.h"
#include "tests/editor/driver.h"

namespace {

class PadTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver::reset_unpainted(800, 600);
        load_unit_quad();
        for (int k = 1; k <= 50; ++k)
            for (int v = 0; v < g_mesh.vertexCount; ++v) {
                const Vec3 n = g_mesh.neutral[v];
                g_poses.slot(k)[v] = {n.x + 0.01f * static_cast<float>(k), n.y, n.z};
            }
        g_performance = PerformanceState{};
    }
    void TearDown() override {
        for (int k : {kScanT, kScanX, kScanEscape}) test_set_key_state(k, false);
        stop_frame_timer();
        driver::pump();
    }
};

// Pixels of the 800 x 600 window for a virtual-screen point (mouse space 1304 x 1020).
void move_virtual(int vx, int vy) { driver::move(vx * 800 / 1304 + 1, 600 - vy * 600 / 1020 - 1); }

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST_F(PadTest, MouseMapsToThePadSquare) {
    struct Case {
        int mx, my;
        float x, y;
    } cases[] = {{450, 600, 0, 0}, {800, 950, 1, 1}, {1200, 1000, 1, 1}, {100, 250, -1, -1}, {800, 600, 1, 0}, {0, 0, -1, -1}};
    for (const Case& c : cases) {
        g_input.mouseX = c.mx;
        g_input.mouseY = c.my;
        float x = 9, y = 9;
        mouse_to_pad(x, y);
        EXPECT_FLOAT_EQ(x, c.x) << c.mx << "," << c.my;
        EXPECT_FLOAT_EQ(y, c.y) << c.mx << "," << c.my;
    }
}

TEST_F(PadTest, GroupOfPose) {
    g_performance.selectedPose = 24;
    EXPECT_EQ(group_of_pose(), 6);
    EXPECT_EQ(g_performance.currentLinks[0], 21);
    EXPECT_EQ(g_performance.currentLinks[3], 24);
    g_performance.selectedPose = 40;
    EXPECT_EQ(group_of_pose(), 1);
    EXPECT_EQ(g_performance.selectedPose, 2);
    EXPECT_EQ(g_performance.currentLinks[1], 2);
}

TEST_F(PadTest, ACompleteRecordingWritesTheWholeRangeThenShowsTheRangeStart) {
    Scene& s = g_scene;
    s.rangeStart = 10;
    s.rangeEnd = 20;
    s.groups[0].padX[9] = 0.25f;
    s.groups[0].padX[21] = 0.25f;
    move_virtual(900, 990);  // beyond the upper right corner: pad (1, 1)
    driver::pump();
    driver::tap(kScanX);
    for (int i = 0; i < 30 && g_app.state == AppState::Recording; ++i) {
        move_virtual(900 + i % 2, 990);
        driver::pump();
    }
    EXPECT_EQ(g_app.state, AppState::Idle);
    EXPECT_TRUE(s.groups[0].enabled);
    for (int f = 10; f <= 20; ++f) EXPECT_EQ(s.groups[0].padX[f], 1.0f) << f;
    EXPECT_EQ(s.groups[0].padX[9], 0.25f) << "before the range";
    EXPECT_EQ(s.groups[0].padX[21], 0.25f) << "after the range";
    EXPECT_EQ(g_input.record, 0);
    EXPECT_EQ(s.currentFrame, 10);
    // The face is the full evaluation of that frame: group 0 at pad (1, 1), link 0 (pose 1).
    EXPECT_NEAR(g_poses.working()[0].x, g_mesh.neutral[0].x + 1.3f * 0.01f, 1e-5);
}

TEST_F(PadTest, ACompleteRecordingHoldsItsLastPositionOnTheRangeEnd) {
    // The mouse moves during the take; the range end gets where it was last.
    Scene& s = g_scene;
    s.rangeStart = 1;
    s.rangeEnd = 5;
    s.groups[0].padX[5] = 0.25f;
    s.groups[0].padY[5] = 0.25f;
    move_virtual(450, 600);   // the pad centre
    driver::pump();
    driver::tap(kScanX);
    const int vx[] = {450, 800, 100, 800, 800, 800};   // pad x 0, 1, -1, then 1
    for (int i = 0; i < 6 && g_app.state == AppState::Recording; ++i) {
        move_virtual(vx[i], 600 + i % 2);
        driver::pump();
    }
    ASSERT_EQ(g_app.state, AppState::Idle);
    const float lastX = s.groups[0].padX[4], lastY = s.groups[0].padY[4];
    EXPECT_NE(lastX, 0.25f);
    EXPECT_EQ(s.groups[0].padX[5], lastX);
    EXPECT_EQ(s.groups[0].padY[5], lastY);
    // The model sequence's last frame is the face of the frame before it.
    evaluate_frame(4);
    const Vec3 before = g_poses.working()[0];
    evaluate_frame(5);
    EXPECT_EQ(g_poses.working()[0].x, before.x);
    EXPECT_EQ(g_poses.working()[0].y, before.y);
}

TEST_F(PadTest, EscapeAbortsARecordingAndKeepsWhatWasRecorded) {
    Scene& s = g_scene;
    s.rangeStart = 1;
    s.rangeEnd = 500;
    move_virtual(20, 200);  // beyond the lower left corner: pad (-1, -1)
    driver::pump();
    driver::tap(kScanX);
    for (int i = 0; i < 5; ++i) {
        move_virtual(20 + i % 2, 200);
        driver::pump();
    }
    ASSERT_EQ(g_app.state, AppState::Recording);
    // The later frames at the upper right: pad (1, 1), pose 1 instead of pose 4.
    for (int i = 0; i < 3; ++i) {
        move_virtual(900 + i % 2, 990);
        driver::pump();
    }
    ASSERT_EQ(g_app.state, AppState::Recording);
    const int last = s.currentFrame - 1;
    ASSERT_EQ(s.groups[0].padY[last], 1.0f);
    driver::tap(kScanEscape);
    driver::pump();
    EXPECT_EQ(g_app.state, AppState::Idle);
    EXPECT_EQ(s.currentFrame, 1);
    EXPECT_TRUE(s.groups[0].enabled);
    EXPECT_EQ(s.groups[0].padY[1], -1.0f);
    EXPECT_EQ(s.groups[0].padY[400], 0.0f);
    EXPECT_EQ(s.groups[0].padY[500], 0.0f) << "an aborted take leaves the range end alone";
    // The face is frame 1's, as the counter says: link 3 (pose 4) at the pad's gain.
    EXPECT_NEAR(g_poses.working()[0].x, g_mesh.neutral[0].x + 1.3f * 0.04f, 1e-5);
}

TEST_F(PadTest, TryOutShowsTheBlendAndChangesNoSavedData) {
    const std::string before = testing::TempDir() + "pads-before.scene", after = testing::TempDir() + "pads-after.scene";
    g_scene.rangeEnd = 30;
    ASSERT_TRUE(write_scene(before.c_str()).ok);
    g_performance.selectedPose = 5;  // group 2: poses 5-8
    move_virtual(900, 990);
    driver::pump();
    driver::key(kScanT, true);
    driver::pump();
    move_virtual(901, 990);
    driver::pump();
    ASSERT_EQ(g_app.state, AppState::Testing);
    // Link 0 (pose 5) at the pad's gain: 1.3 x 0.05 over the neutral.
    EXPECT_NEAR(g_poses.working()[0].x, g_mesh.neutral[0].x + 1.3f * 0.05f, 1e-5);
    driver::key(kScanT, false);
    driver::pump();
    EXPECT_EQ(g_app.state, AppState::Idle);
    EXPECT_FALSE(g_scene.groups[1].enabled);
    ASSERT_TRUE(write_scene(after.c_str()).ok);
    EXPECT_EQ(file_text(before), file_text(after));
    std::remove(before.c_str());
    std::remove(after.c_str());
}

TEST_F(PadTest, ThePadSquareAndItsCrossShowOnlyWhileTryingOut) {
    const Rgb guide = kPadGuide;
    // The centre of the pad, (450, 600) virtual, is pixel (277, 353) from the bottom.
    auto guide_pixels = [&](int x, int y, int w, int h) { return driver::count(BufferFront, x, y, w, h, guide); };
    move_virtual(450, 600);
    driver::pump();
    redraw_screen_full();
    EXPECT_EQ(guide_pixels(40, 140, 440, 450), 0);
    driver::key(kScanT, true);
    driver::pump();
    move_virtual(451, 600);
    driver::pump();
    ASSERT_EQ(g_app.state, AppState::Testing);
    EXPECT_GT(guide_pixels(267, 343, 21, 21), 10) << "the cross at the pad's centre";
    // The square's left side (pixel column 61), and its top and bottom where they meet
    // the view (rows 556 and 149).
    EXPECT_GT(guide_pixels(59, 160, 5, 200), 150) << "left side";
    EXPECT_GT(guide_pixels(80, 553, 300, 6), 250) << "top side";
    EXPECT_GT(guide_pixels(80, 146, 300, 6), 250) << "bottom side";
    // The cross follows the mouse: the pad's upper right quarter.
    move_virtual(625, 775);
    driver::pump();
    EXPECT_EQ(guide_pixels(267, 343, 21, 21), 0);
    EXPECT_GT(guide_pixels(374, 446, 21, 21), 10);
    driver::key(kScanT, false);
    driver::pump();
    EXPECT_EQ(g_app.state, AppState::Idle);
    EXPECT_EQ(guide_pixels(40, 140, 440, 450), 0) << "gone once the try-out ends";
}

TEST_F(PadTest, RecordingGivesTheGroupItsDefaultPosesAndATryOutLeavesItsLinks) {
    // Group 2 (index 1) with links a scene file set: poses 9-12 instead of 5-8.
    Scene& s = g_scene;
    s.rangeStart = 1;
    s.rangeEnd = 4;
    s.groups[1].links = {9, 10, 11, 12};
    g_performance.selectedPose = 5;
    g_performance.currentGroup = 1;
    move_virtual(900, 990);  // pad (1, 1): link 0 only
    driver::pump();
    driver::key(kScanT, true);
    driver::key(kScanT, false);
    EXPECT_EQ(s.groups[1].links, (std::array<int, 4>{9, 10, 11, 12})) << "a try-out changes no saved data";
    driver::tap(kScanX);
    for (int i = 0; i < 10 && g_app.state == AppState::Recording; ++i) {
        move_virtual(900 + i % 2, 990);
        driver::pump();
    }
    ASSERT_EQ(g_app.state, AppState::Idle);
    EXPECT_EQ(s.groups[1].links, (std::array<int, 4>{5, 6, 7, 8}));
    // Playback shows what was performed: link 0 is pose 5, 0.05 along x at the pad's gain.
    evaluate_frame(2);
    EXPECT_NEAR(g_poses.working()[0].x, g_mesh.neutral[0].x + 1.3f * 0.05f, 1e-5);
}

TEST_F(PadTest, ClearingAPerformanceSaysWhichGroupAndHowToGetItBack) {
    g_performance.currentGroup = 2;
    g_scene.groups[2].name = "lids";
    g_scene.groups[2].enabled = true;
    driver::tap(kScanC);
    EXPECT_FALSE(g_scene.groups[2].enabled);
    EXPECT_EQ(g_status.lastMessage, "cleared the performance of lids: ctrl+Z brings it back");
    driver::tap(kScanC);
    EXPECT_EQ(g_status.lastMessage, "lids has no performance to clear");
}

// The pose panel: the pose table's rectangles and names, numbers and names on the
// buttons, the click zones of a pose button (key, fetch, store, the dead band) and the
// group boxes that choose the performance group.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "anim/scene.h"
#include "editor/editor_state.h"
#include "editor/pads.h"
#include "editor/screen.h"
#include "mesh/mesh.h"
#include "tests/editor/driver.h"

namespace {


using PosePanel = PanelTest;

// The sample takes poses from both blocks of the panel: numbers up to 32 are named by their four
// digits, those from 33 on by a phoneme or a word. A button is 75 units square, so pose 7 at 855,
// 435 ends at 930, 510.
TEST_F(PosePanel, PoseTableHoldsTheRectanglesAndNamesOfAllFiftyPoses) {
    const struct {
        int k;
        float x0, y0;
        const char* name;
    } cases[] = {
        {1, 855, 335, "0001"},  {2, 780, 335, "0002"},  {3, 855, 260, "0003"},   {4, 780, 260, "0004"},
        {7, 855, 435, "0007"},  {17, 1015, 335, "0017"}, {20, 940, 260, "0020"}, {32, 940, 785, "0032"},
        {29, 1015, 860, "0029"}, {33, 1118, 270, "AH"},  {35, 1118, 420, "OO/W"}, {41, 1118, 870, "KK/JJ"},
        {42, 1194, 270, "RR"},  {45, 1194, 495, "BIG AH"}, {50, 1194, 870, "Spare"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("pose " + std::to_string(c.k));
        const PoseButton& b = g_pose_panel.poses[static_cast<size_t>(c.k)];
        EXPECT_EQ(b.x0, c.x0);
        EXPECT_EQ(b.y0, c.y0);
        EXPECT_EQ(b.x1, c.x0 + 75);
        EXPECT_EQ(b.y1, c.y0 + 75);
        EXPECT_STREQ(b.name, c.name);
        EXPECT_STREQ(pose_table_name(c.k), c.name);
    }
    // No two buttons overlap, so a click reaches one pose at most.
    for (int a = 1; a <= 50; ++a)
        for (int k = a + 1; k <= 50; ++k) {
            const PoseButton &p = g_pose_panel.poses[static_cast<size_t>(a)], &q = g_pose_panel.poses[static_cast<size_t>(k)];
            // The comparisons are strict, so neighbours may share an edge: pose 2 ends at x = 855,
            // where pose 1 begins. The click on such an edge belongs to neither, as the zone cases
            // at +0 and +75 show.
            EXPECT_FALSE(p.x0 < q.x1 && q.x0 < p.x1 && p.y0 < q.y1 && q.y0 < p.y1) << a << " overlaps " << k;
        }
    EXPECT_STREQ(pose_table_name(77), "0077") << "a number the table has no name for";
}

TEST_F(PosePanel, EveryButtonShowsItsNumberAndEveryPhonemePoseItsNameInBothBuffers) {
    for (int k = 1; k <= 50; ++k) {
        SCOPED_TRACE("pose " + std::to_string(k));
        const PoseButton& b = g_pose_panel.poses[static_cast<size_t>(k)];
        const int x0 = static_cast<int>(b.x0), y0 = static_cast<int>(b.y0), y1 = static_cast<int>(b.y1);
        for (GlBuffer buf : {BufferBack, BufferFront}) {
            // y grows upwards here, so the number sits along the bottom of the button and the name
            // is looked for 17 to 32 units below its top edge.
            EXPECT_GT(driver::count_colour(buf, x0 + 2, y0 + 1, x0 + 45, y0 + 17, kPoseNumber), 10) << "buffer " << buf;
            const int cyan = driver::count_colour(buf, x0 + 2, y1 - 32, x0 + 73, y1 - 17, kPoseName);
            // Names begin at pose 33. This check alone would let up to five stray pixels pass on a
            // numbered button; the next one demands exactly none there.
            EXPECT_EQ(cyan > 5, k > 32) << "buffer " << buf << ", " << cyan << " name pixels";
            EXPECT_TRUE(k > 32 || cyan == 0) << "buffer " << buf;
        }
    }
}

struct ZoneCase {
    int dx, dyFromTop;   // offset from the button's left edge and below its top edge
    const char* zone;    // "key", "fetch", "store" or "none"
};

TEST_F(PosePanel, ClickZonesOfAPoseButtonKeyFetchStoreOrNothing) {
    load_width_fixture("pose_panel_zones");
    // The pairs sit on both sides of the borders. Down from the top edge, 14 still fetches, 15 to
    // 20 is dead and 21 keys; across the top strip, 36 fetches, 37 is dead and 38 stores. Offsets
    // 0 and 75 lie on the button's edges and miss.
    const ZoneCase cases[] = {
        {30, 40, "key"},  {1, 74, "key"},    {74, 21, "key"},   {30, 20, "none"}, {30, 17, "none"},
        {30, 15, "none"}, {10, 14, "fetch"}, {36, 1, "fetch"},  {37, 5, "none"},  {38, 5, "store"},
        {74, 14, "store"}, {0, 40, "none"},  {75, 5, "none"},   {30, 0, "none"},
    };
    const int k = 7;
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " at +" + std::to_string(c.dx) + ", top -" + std::to_string(c.dyFromTop));
        // Pose 7 and the working shape differ; the track is empty at the current frame.
        clear_phoneme_tracks();
        // The key lists are kept apart from the tracks, so they have to follow the clearing, or a
        // key from the case before could still shape the face.
        rebuild_key_lists();
        g_scene.currentFrame = 40;
        fetch_pose(2);
        // Both are copies taken before the click: a store overwrites slot 7, and its old contents
        // are needed for the comparison and to restore the slot afterwards.
        const std::vector<Vec3> before = working_shape(), pose7 = pose_slot(k);
        const PoseButton& b = g_pose_panel.poses[static_cast<size_t>(k)];
        // For pose 7 the case 30, 40 becomes the point 885, 470, since y1 is 510 and the offset is
        // taken downwards from it.
        driver::move_to(static_cast<int>(b.x0) + c.dx, static_cast<int>(b.y1) - c.dyFromTop);
        driver::left(true);
        // A press on a pose button holds the click even in the dead zones, until the release
        // returns the state to Idle.
        EXPECT_EQ(g_app.state, AppState::ClickHeld);
        driver::left(false);
        EXPECT_EQ(g_app.state, AppState::Idle);
        const std::string zone = c.zone;
        EXPECT_EQ(g_scene.tracks[0][40], zone == "key" ? k : kNoKey);
        // Fetch shows pose 7, and so does its key, the track's only one; store and the
        // dead zones leave the working shape.
        const std::vector<Vec3> shown = working_shape();
        const std::vector<Vec3>& expected = zone == "fetch" || zone == "key" ? pose7 : before;
        ASSERT_EQ(shown.size(), expected.size());
        for (size_t v = 0; v < shown.size(); ++v) {
            EXPECT_NEAR(shown[v].x, expected[v].x, 1e-5) << "vertex " << v;
            EXPECT_NEAR(shown[v].y, expected[v].y, 1e-5) << "vertex " << v;
        }
        // Store is the one zone that may alter the slot, which then holds the shape that was
        // showing, that of pose 2.
        EXPECT_TRUE(same_shape(pose_slot(k), zone == "store" ? before : pose7)) << "pose 7";
        EXPECT_FALSE(b.fetchPressed);
        EXPECT_FALSE(b.storePressed);
        // Put pose 7 back for the next case.
        std::copy(pose7.begin(), pose7.end(), g_poses.slot(k));
    }
}

TEST_F(PosePanel, PressOutsideThePanelOnlyHoldsTheClick) {
    load_width_fixture("pose_panel_outside");
    const std::vector<Vec3> before = working_shape();
    // The last column of buttons starts at 1194 and ends at 1269, so both positions lie to the
    // right of it.
    for (int mx : {1274, 1290}) {
        driver::move_to(mx, 400);
        driver::left(true);
        EXPECT_EQ(g_app.state, AppState::ClickHeld);
        driver::left(false);
        EXPECT_EQ(g_app.state, AppState::Idle);
    }
    EXPECT_TRUE(same_shape(working_shape(), before));
    EXPECT_FALSE(track_has_keys(0));
}

TEST_F(PosePanel, GroupBoxClickChoosesGroupAndItsFourPoses) {
    // Group 0 is chosen at the start, so the list opens with another one; no box is clicked twice
    // running, and each click has to move the choice.
    for (int c : {5, 0, 3, 7, 4}) {
        SCOPED_TRACE("group box " + std::to_string(c));
        const GroupBox& box = g_pose_panel.groups[static_cast<size_t>(c)];
        driver::move_to(static_cast<int>(box.x0) + 75, static_cast<int>(box.y0) + 9);
        driver::left(true);
        // Group c owns the poses 4c + 1 to 4c + 4: box 5 gives 21 to 24 and box 7 gives 29 to 32,
        // which leaves the phoneme poses outside the groups.
        EXPECT_EQ(g_performance.selectedPose, 4 * c + 1);
        EXPECT_EQ(g_performance.currentGroup, c);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(g_performance.currentLinks[i], 4 * c + 1 + i);
        // Unlike a pose button, a group box acts on the press and resets the input at once, so the
        // state stays Idle while the button is still down.
        EXPECT_EQ(g_input.left, Up) << "the press was not consumed";
        EXPECT_EQ(g_app.state, AppState::Idle);
        driver::left(false);
        // All eight boxes are looked at, because the one chosen before must lose its highlight in
        // both buffers as well.
        for (int o = 0; o < 8; ++o) {
            const GroupBox& other = g_pose_panel.groups[static_cast<size_t>(o)];
            EXPECT_EQ(other.highlighted, o == c) << "box " << o;
            const int x0 = static_cast<int>(other.x0), y0 = static_cast<int>(other.y0);
            for (GlBuffer b : {BufferBack, BufferFront}) {
                // The sample point must fall on bare fill; a label long enough to reach it would
                // spoil the reading.
                EXPECT_EQ(driver::virtual_pixel(b, x0 + 140, y0 + 9), o == c ? kSunkenFill : kRaisedFill) << "box " << o << " buffer " << b;
                const int blue = driver::count_colour(b, x0 + 2, y0 + 2, x0 + 148, y0 + 16, kChosenGroupLabel);
                EXPECT_EQ(blue > 10, o == c) << "box " << o << " buffer " << b;
                EXPECT_TRUE(o == c || blue == 0) << "box " << o << " buffer " << b;
            }
        }
    }
}

TEST_F(PosePanel, GroupBoxNeedsAPressInsideItsLabel) {
    const GroupBox& box3 = g_pose_panel.groups[3];
    driver::move_to(static_cast<int>(box3.x0) + 75, static_cast<int>(box3.y0) + 9);   // hovering only
    EXPECT_EQ(g_performance.selectedPose, 1);
    EXPECT_EQ(g_performance.currentGroup, 0);
    const GroupBox& box6 = g_pose_panel.groups[6];
    for (int mx : {static_cast<int>(box6.x0), static_cast<int>(box6.x1)}) {   // on its edge
        driver::move_to(mx, static_cast<int>(box6.y0) + 9);
        driver::left(true);
        driver::left(false);
        // Had box 6 taken the press, the selected pose would be 25.
        EXPECT_EQ(g_performance.selectedPose, 1);
        EXPECT_FALSE(g_pose_panel.groups[6].highlighted);
    }
    EXPECT_TRUE(g_pose_panel.groups[0].highlighted);
}

TEST_F(PosePanel, EnabledGroupLabelCarriesAStar) {
    g_scene.groups[2].enabled = true;
    g_scene.groups[6].enabled = true;
    g_scene.groups[6].name = "jaw";
    // The groups were changed directly in the scene, so the labels are compared after a redraw.
    redraw_screen_full();
    for (int c = 0; c < 8; ++c) {
        // A group the test has not named reads as its index from 0: box 2 gives "group2 *" and box
        // 6 "jaw *".
        std::string expected = c == 6 ? "jaw" : "group" + std::to_string(c);
        if (c == 2 || c == 6) expected += " *";
        EXPECT_STREQ(g_pose_panel.groups[static_cast<size_t>(c)].label, expected.c_str());
    }
    // The star is drawn: the label of group 2 covers more of its box than that of group 1.
    const auto dark = [](int c) {
        const GroupBox& b = g_pose_panel.groups[static_cast<size_t>(c)];
        return driver::count_colour(BufferFront, static_cast<int>(b.x0) + 2, static_cast<int>(b.y0) + 2,
                                static_cast<int>(b.x1) - 2, static_cast<int>(b.y1) - 2, kLabelText);
    };
    // Group 1 serves as the reference because group 0 is the chosen one, whose label has another
    // colour. The margin of 3 keeps a small difference between the digits 1 and 2 from passing for
    // a star.
    EXPECT_GT(dark(2), dark(1) + 3);
}

}  // namespace

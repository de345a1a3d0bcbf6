// Screen layout and widgets: hit testing, widget boxes, the group display buttons with
// their lock, hide and refit, the build line, the middle panels and both compositions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "anim/scene.h"
#include "editor/editor_state.h"
#include "editor/screen.h"
#include "mesh/mesh.h"
#include "platform/keys.h"
#include "platform/test_backend.h"
#include "platform/window.h"
#include "editor/shell.h"
#include "render/draw.h"
#include "render/viewport.h"
#include "tests/editor/driver.h"

namespace {


// Buttons are 18 units wide in 20-unit cells, the first at (10, 930), with rows running downward,
// so adding 9 lands mid-button. Row 1, column 2 gives (59, 919), well clear of the bevels.
Rgb group_button_centre(GlBuffer b, int row, int column) {
    return driver::virtual_pixel(b, 10 + 20 * column + 9, 930 - 20 * row + 9);
}

// A model of `groups` separate quads, each in its own material group.
std::string quads_model(int groups) {
    std::string t;
    for (int g = 0; g < groups; ++g) {
        // Each quad is 1 wide and starts 3 further along, so neighbours stand 2 apart and share no
        // vertices.
        float x = static_cast<float>(g) * 3.0f;
        t += "v " + std::to_string(x) + " 0 0\nv " + std::to_string(x + 1) + " 0 0\nv " + std::to_string(x + 1) +
             " 0 1\nv " + std::to_string(x) + " 0 1\n";
    }
    for (int g = 0; g < groups; ++g) {
        t += "usemtl m" + std::to_string(g) + "\n";
        // OBJ indices count from 1 across the whole file, and all the vertices are written before
        // the first face. Quad 2 therefore uses 4 * 2 + 1 = 9 through 12.
        int b = 4 * g + 1;
        t += "f " + std::to_string(b) + " " + std::to_string(b + 1) + " " + std::to_string(b + 2) + " " +
             std::to_string(b + 3) + "\n";
    }
    return t;
}

}  // namespace

TEST(HitTest, EdgesMiss) {
    struct Case {
        int x, y;
        bool hit;
    };
    // The last two arguments of hit_test are the opposite corner, not a size: with a size of 20,
    // (20, 15) would lie inside. All four edges count as misses, so (11, 19) is a hit while (10,
    // 15) and (15, 20) are not.
    const Case cases[] = {
        {15, 15, true}, {11, 19, true}, {10, 15, false}, {20, 15, false},
        {15, 10, false}, {15, 20, false}, {9, 15, false}, {10, 10, false},
    };
    for (const Case& c : cases) {
        g_input.mouseX = c.x;
        g_input.mouseY = c.y;
        EXPECT_EQ(hit_test(10, 10, 20, 20), c.hit) << c.x << "," << c.y;
    }
}

TEST_F(UiTest, WidgetBoxFollowsItsState) {
    struct Case {
        int state;
        Rgb inside;
    };
    // States other than 0 and 1 must leave the box unpainted, so for 2 and -1 the black laid down
    // beforehand is expected to show through.
    const Case cases[] = {{0, kRaisedFill}, {1, kSunkenFill}, {2, Rgb{0, 0, 0}}, {-1, Rgb{0, 0, 0}}};
    for (const Case& c : cases) {
        reset_2d();
        set_color(0, 0, 0);
        // The black patch reaches 10 units past the box on its left and lower sides and 20 on the
        // others. That gives the probe at x 595 a known colour and wipes out what the previous
        // case drew.
        fill_rect(590, 590, 660, 660);
        Widget w;
        w.x = 600;
        w.y = 600;
        w.width = 40;
        w.height = 40;
        w.state = c.state;
        draw_widget_box(w);
        EXPECT_EQ(driver::virtual_pixel(BufferBack, 620, 620), c.inside) << "state " << c.state;
        EXPECT_EQ(driver::virtual_pixel(BufferBack, 595, 620), (Rgb{0, 0, 0})) << "nothing outside the box, state " << c.state;
    }
}

TEST_F(UiTest, GroupButtonsShowEachGroupsState) {
    Fixture f = make_fixture("groups");
    get_model(f.model);
    ASSERT_EQ(g_mesh.groupCount, 2);
    // Writing the state directly skips what a click would do, so the screen has to be redrawn
    // before the buttons are read.
    g_mesh.groupState[1] = GroupHidden;
    redraw_screen_full();
    for (GlBuffer b : {BufferBack, BufferFront}) {
        // The columns stand for editable, locked and hidden in that order, and the sunken button
        // marks the state the group is in. Group 0 is still editable, so column 0 is sunken in row
        // 0; group 1 is hidden, so column 2 is in row 1.
        EXPECT_EQ(group_button_centre(b, 0, 0), kSunkenFill);
        EXPECT_EQ(group_button_centre(b, 0, 1), kRaisedFill);
        EXPECT_EQ(group_button_centre(b, 0, 2), kRaisedFill);
        EXPECT_EQ(group_button_centre(b, 1, 0), kRaisedFill);
        EXPECT_EQ(group_button_centre(b, 1, 2), kSunkenFill);
        EXPECT_NE(group_button_centre(b, 2, 0), kSunkenFill) << "no third row for two groups";
    }
    // The buttons are stored row by row, three to a row, so index 5 is row 1, column 2: x = 10 +
    // 40 and y = 930 - 20.
    EXPECT_EQ(g_screen_ui.groupButtons[5].x, 50);
    EXPECT_EQ(g_screen_ui.groupButtons[5].y, 910);
    EXPECT_EQ(g_screen_ui.groupButtons[5].width, 18);
}

TEST_F(UiTest, LockingAGroupRedrawsItsRowInBothBuffers) {
    Fixture f = make_fixture("lock");
    get_model(f.model);
    driver::click(10 + 20 + 9, 930 + 9);
    EXPECT_EQ(g_mesh.groupState[0], GroupLocked);
    EXPECT_EQ(g_mesh.groupState[1], GroupEditable);
    for (GlBuffer b : {BufferBack, BufferFront}) {
        EXPECT_EQ(group_button_centre(b, 0, 1), kSunkenFill);
        EXPECT_EQ(group_button_centre(b, 0, 0), kRaisedFill);
    }
    EXPECT_EQ(g_mesh.visibleEdgeCount, g_mesh.edgeCount) << "a locked group stays visible";
}

TEST_F(UiTest, HidingAGroupRefitsClearsDrawnFlagsAndRecountsEdges) {
    Fixture f = make_fixture("hide");
    get_model(f.model);
    // Taken as a copy before the click, because hiding a group refits the view and overwrites the
    // offset.
    const Vec3 offsetBoth = g_view.offset;
    const int edgesBoth = g_mesh.visibleEdgeCount;
    // Two cubes of 12 edges each. Vertices 0 to 7 belong to the first and 8 to 15 to the second,
    // which is what the loops below rely on.
    ASSERT_EQ(edgesBoth, 24);
    for (int v = 8; v < 16; ++v) ASSERT_EQ(g_mesh.drawn[v], 1) << "the eyes cube was drawn, vertex " << v;

    driver::click(10 + 40 + 9, 910 + 9);   // row 1 (eyes), column 2: hide
    EXPECT_EQ(g_mesh.groupState[1], GroupHidden);
    EXPECT_EQ(g_mesh.visibleEdgeCount, 12);
    EXPECT_NE(g_view.offset.x, offsetBoth.x) << "the fit leaves the hidden cube out";
    for (int v = 8; v < 16; ++v) EXPECT_EQ(g_mesh.drawn[v], 0) << "hidden vertex " << v << " is no longer marked drawn";
    for (int v = 0; v < 8; ++v) EXPECT_EQ(g_mesh.drawn[v], 1) << "visible vertex " << v;

    driver::click(10 + 9, 910 + 9);        // editable again
    EXPECT_EQ(g_mesh.groupState[1], GroupEditable);
    EXPECT_EQ(g_mesh.visibleEdgeCount, 24);
    EXPECT_FLOAT_EQ(g_view.offset.x, offsetBoth.x);
}

TEST_F(UiTest, ClickOnTheLitButtonChangesAndDrawsNothing) {
    Fixture f = make_fixture("lit");
    get_model(f.model);
    // The pointer is put on the button before the snapshots are taken, since entering a row writes
    // to the status line. After that, a changed pixel can come only from the press itself.
    driver::move_to(10 + 9, 930 + 9);
    const auto back = driver::read_rgb(BufferBack), front = driver::read_rgb(BufferFront);
    const Vec3 offset = g_view.offset;
    driver::left(true);
    EXPECT_EQ(g_mesh.groupState[0], GroupEditable);
    EXPECT_TRUE(driver::read_rgb(BufferBack) == back);
    EXPECT_TRUE(driver::read_rgb(BufferFront) == front);
    EXPECT_FLOAT_EQ(g_view.offset.x, offset.x);
    driver::left(false);
}

TEST_F(UiTest, NoModelNoGroupButtons) {
    for (GlBuffer b : {BufferBack, BufferFront}) EXPECT_NE(group_button_centre(b, 0, 0), kSunkenFill);
    const auto back = driver::read_rgb(BufferBack);
    // This is where row 0's lock button would stand if a model were loaded.
    driver::click(10 + 20 + 9, 930 + 9);
    EXPECT_EQ(g_mesh.groupState[0], 0);
    EXPECT_TRUE(driver::read_rgb(BufferBack) == back);
}

TEST_F(UiTest, OnlySixteenRowsOfGroupButtons) {
    std::string folder = temp_folder("many-groups");
    write_text(folder + "/quads.obj", quads_model(18));
    get_model(folder + "/quads.obj");
    // Groups 16 and 17 exist in the mesh but get no buttons, so the limit is on the rows drawn and
    // not on the groups loaded.
    ASSERT_EQ(g_mesh.groupCount, 18);
    EXPECT_EQ(group_button_rows(), 16);
    EXPECT_EQ(group_button_centre(BufferBack, 15, 0), kSunkenFill);
    EXPECT_NE(group_button_centre(BufferBack, 16, 0), kSunkenFill);
    // Row 16 would stand where nothing is drawn: a click there changes no group.
    driver::click(10 + 20 + 9, 930 - 20 * 16 + 9);
    EXPECT_EQ(g_mesh.groupState[16], GroupEditable);
}

TEST_F(UiTest, HoveringAGroupRowNamesItsGroupAndAFacelessRowIsGreyed) {
    std::string folder = temp_folder("hover-groups");
    // A material that is followed directly by another one still becomes a group, though it has no
    // faces. That is why three groups are expected from two faces.
    write_text(folder + "/three.obj",
               "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nv 3 0 0\nv 4 0 0\nv 4 0 1\n"
               "usemtl lips\nf 1 2 3 4\nusemtl teeth\nusemtl eyes\nf 5 6 7\n");
    get_model(folder + "/three.obj");
    ASSERT_EQ(g_mesh.groupCount, 3);
    g_mesh.groupState[2] = GroupLocked;
    redraw_screen_full();
    const struct {
        int row;
        const char* status;
    } rows[] = {{0, "lips: editable"}, {1, "teeth: no faces"}, {2, "eyes: locked"}, {0, "lips: editable"}};
    for (const auto& r : rows) {
        // A row is announced on entry, so each case first overwrites the message and moves the
        // pointer away. Otherwise a text left from the case before could pass the check. The last
        // case returns to row 0 to show that it is named again.
        show_status("elsewhere");
        driver::move_to(200, 500);
        driver::move_to(10 + 20 + 9, 930 - 20 * r.row + 9);
        EXPECT_EQ(g_status.lastMessage, r.status);
    }
    // Staying on a row says nothing again.
    show_status("elsewhere");
    // The pointer goes from column 1 to column 2 of the same row: the message belongs to the row,
    // not to the single button.
    driver::move_to(10 + 40 + 9, 930 - 20 * 0 + 9);
    EXPECT_EQ(g_status.lastMessage, "elsewhere");
    // A click changes the state and the status line follows it.
    driver::click(10 + 40 + 9, 930 + 9);
    EXPECT_EQ(g_status.lastMessage, "lips: hidden");
    // The faceless row is flat grey, its chosen state a darker grey; the others bevelled.
    for (GlBuffer b : {BufferBack, BufferFront}) {
        // The faceless group is still in the editable state, so column 0 is its chosen button and
        // gets the darker grey.
        EXPECT_EQ(group_button_centre(b, 1, 0), kGreyedButtonChosen);
        EXPECT_EQ(group_button_centre(b, 1, 1), kGreyedButton);
        EXPECT_EQ(group_button_centre(b, 2, 1), kSunkenFill);
    }
}

TEST_F(UiTest, BuildLineIsABlueBarWithLightText) {
    for (GlBuffer b : {BufferBack, BufferFront}) {
        EXPECT_EQ(driver::virtual_pixel(b, 20, 995), kBuildBand);
        EXPECT_EQ(driver::virtual_pixel(b, 1270, 995), kBuildBand);
        EXPECT_GT(driver::count_colour(b, 329, 984, 1000, 1000, kBuildText), 100) << "the build line's text";
        // The counted area stops at x 320, a little short of the text's start, so the first
        // letter's edge cannot fall into it.
        EXPECT_EQ(driver::count_colour(b, 12, 984, 320, 1000, kBuildText), 0) << "text starts at x 329";
    }
    EXPECT_NE(std::strstr(kBuildLine, "built"), nullptr);
}

TEST_F(UiTest, UnfilledPanelsDrawOnlyTheirBorders) {
    reset_2d();
    // Green is laid under everything so that a panel which fills its inside by mistake shows up as
    // a changed probe.
    set_color(0, 200, 0);
    fill_rect(0, 0, 1296, 1020);
    draw_panels(false);
    EXPECT_EQ(driver::virtual_pixel(BufferBack, 400, 600), (Rgb{0, 200, 0})) << "the view panel's inside is left alone";
    EXPECT_EQ(driver::virtual_pixel(BufferBack, 600, 180), (Rgb{0, 200, 0})) << "the phoneme strip's inside is left alone";
    // Counting over a band 15 units wide keeps the check independent of the exact pixel the border
    // falls on.
    EXPECT_GT(driver::count_colour(BufferBack, 85, 500, 100, 510, kBorderOuter), 0) << "the view panel's border";
    draw_panels(true);
    EXPECT_EQ(driver::virtual_pixel(BufferBack, 1000, 100), (kPanelFill)) << "the transport row background";
    EXPECT_EQ(driver::virtual_pixel(BufferBack, 1200, 600), (kPanelFill)) << "the pose panel's right part";
}

TEST_F(UiTest, FullRedrawLeavesBothBuffersAlike) {
    Fixture f = make_fixture("full");
    get_model(f.model);
    reset_2d();
    set_color(255, 0, 0);
    fill_rect(0, 0, 1296, 1020);
    redraw_screen_full();
    EXPECT_TRUE(driver::read_rgb(BufferBack) == driver::read_rgb(BufferFront));
    // Equal buffers alone would not prove a clear, since red left over in both would match as
    // well.
    EXPECT_EQ(driver::count_colour(BufferBack, 0, 0, 1295, 1019, Rgb{255, 0, 0}), 0) << "a full redraw clears first";
    EXPECT_EQ(g_app.resizeMarker, 0);
}

TEST_F(UiTest, PartialRedrawKeepsThePosePanelAndLeavesBothBuffersAlike) {
    // Each pass marks the back buffer and then swaps. Two passes leave the marks in both buffers
    // even where a swap exchanges them.
    for (int pass = 0; pass < 2; ++pass) {
        reset_2d();
        set_color(255, 0, 0);
        fill_rect(800, 400, 1050, 800);   // inside the pose panel's left part
        set_color(0, 0, 255);
        fill_rect(20, 985, 1270, 1005);   // over the build line
        swap_frame();
    }
    redraw_screen_partial();
    for (GlBuffer b : {BufferBack, BufferFront}) {
        EXPECT_EQ(driver::virtual_pixel(b, 900, 600), (Rgb{255, 0, 0})) << "the pose panel is not redrawn";
        EXPECT_EQ(driver::virtual_pixel(b, 20, 995), kBuildBand) << "the build line is";
    }
    EXPECT_TRUE(driver::read_rgb(BufferBack) == driver::read_rgb(BufferFront));
}

TEST_F(UiTest, PreviewCompositionReplacesTheEditingScreen) {
    g_app.state = AppState::PreviewPaused;
    redraw_screen_full();
    for (GlBuffer b : {BufferBack, BufferFront}) {
        EXPECT_EQ(driver::virtual_pixel(b, 300, 600), kSunkenFill) << "the preview frame's inner box";
        EXPECT_NE(driver::virtual_pixel(b, 20, 995), kBuildBand) << "no build line in preview";
        EXPECT_EQ(driver::virtual_pixel(b, 600, 25), kSunkenFill) << "the timeline's track";
    }
    // Being idle does not by itself bring the editing screen back: with returnState still on the
    // preview, the partial redraw draws the preview and puts its exit hint in the status line.
    g_app.state = AppState::Idle;
    g_app.returnState = AppState::PreviewPaused;
    redraw_screen_partial();
    EXPECT_EQ(g_status.lastMessage, "PREVIEW MODE hit <esc> to exit");
    EXPECT_EQ(driver::virtual_pixel(BufferFront, 300, 600), kSunkenFill);
}

TEST_F(UiTest, StatusBoxStandsRightOfTheTransportRow) {
    EXPECT_EQ(g_status.left, 470);
    EXPECT_EQ(g_status.bottom, 49);
    EXPECT_EQ(g_status.height, 70);
    show_status("hello");
    for (GlBuffer b : {BufferBack, BufferFront}) {
        // The box spans y 49 to 119, so y 100 is inside it, and x 465 lies 5 units left of its
        // edge.
        EXPECT_EQ(driver::virtual_pixel(b, 1200, 100), kStatusBox);
        EXPECT_NE(driver::virtual_pixel(b, 465, 100), kStatusBox);
    }
}

// [SECTION] one look whatever came before

namespace {

// The inside of the 3D view's box, as the window shows it.
std::vector<unsigned char> shown_view() {
    // The view runs from 97 to 750 across and from 253 to 955 up; staying 3 units inside it keeps
    // the border out of the comparison.
    return driver::read_box(BufferFront, 100, 256, 747, 952);
}


}  // namespace

TEST_F(UiTest, TheViewLooksTheSameWhateverCameBefore) {
    Fixture f = make_fixture("looks");
    get_model(f.model);
    // A step forward and back: the view's own draw of the frame.
    driver::tap(kScanRight);
    driver::tap(kScanLeft);
    const std::vector<unsigned char> stepped = shown_view();
    ASSERT_GT(driver::count_colour(BufferFront, 100, 256, 747, 952, kViewBackground), 0);
    // At one pixel per unit the box holds 648 * 697 = 451656 pixels, so this bound asks for more
    // than 51000 that are not background. Without it, the comparisons below could pass on an
    // almost empty view.
    ASSERT_LT(driver::count_colour(BufferFront, 100, 256, 747, 952, kViewBackground), 400000) << "the model covers a good part of the view";
    // A paint, as when a dialog closes over the window.
    invalidate_window(g_shell.window);
    driver::pump();
    EXPECT_TRUE(shown_view() == stepped) << "after a paint";
    EXPECT_TRUE(driver::read_box(BufferBack, 100, 256, 747, 952) == stepped) << "the paint's other buffer";
    // A cancelled dialog, and a menu command's own full redraw.
    dialog_script_cancel();
    driver::choose(MenuGet, 0);
    invalidate_window(g_shell.window);
    driver::pump();
    EXPECT_TRUE(shown_view() == stepped) << "after a cancelled dialog";
    redraw_screen_full();
    EXPECT_TRUE(shown_view() == stepped) << "after a full redraw";
    // And playing a frame and stopping on it again.
    driver::tap(kScanRight);
    driver::tap(kScanD);
    driver::tap(kScanS);
    // The frame on which playing stops depends on timing, so it is set by hand. The assignment
    // draws nothing; the step right and back is what brings frame 1 into the view again.
    g_scene.currentFrame = 1;
    driver::tap(kScanRight);
    driver::tap(kScanLeft);
    EXPECT_TRUE(shown_view() == stepped) << "after playing";
}

TEST_F(UiTest, TheStatusLineLooksTheSameWhateverPaintedIt) {
    auto status_box = [](GlBuffer b) {
        return driver::read_box(b, g_status.left, g_status.bottom, 1275, g_status.bottom + g_status.height);
    };
    // While an operation runs (an export shows each file so), then after the redraws.
    show_status("saving take.0001.obj.");
    const std::vector<unsigned char> running = status_box(BufferFront);
    // Makes sure there is text in the box, as the comparisons that follow would also hold between
    // two blank boxes.
    EXPECT_GT(driver::count_colour(BufferFront, g_status.left, g_status.bottom, 1275, g_status.bottom + g_status.height,
                               kStatusText),
              30);
    EXPECT_TRUE(status_box(BufferBack) == running) << "show_status paints both buffers";
    redraw_screen_partial();
    EXPECT_TRUE(status_box(BufferFront) == running) << "after a partial redraw";
    invalidate_window(g_shell.window);
    driver::pump();
    EXPECT_TRUE(status_box(BufferFront) == running) << "after a paint";
}

namespace {

// The status box's ink, column by column from the left, each column its rows of status
// text from the bottom ('#' ink, '.' none); the blank columns on either side dropped.
std::vector<std::string> status_ink_columns(GlBuffer b) {
    const std::vector<unsigned char> raw =
        driver::read_box(b, g_status.left, g_status.bottom, 1275, g_status.bottom + g_status.height);
    // Both edge columns are part of the box read, hence the + 1. The height is then worked out
    // from the byte count at three bytes per pixel, so a wrong width would shear every row.
    const int w = virtual_to_pixel_x(1275) - virtual_to_pixel_x(g_status.left) + 1;
    const int h = static_cast<int>(raw.size() / 3) / w;
    std::vector<std::string> columns(static_cast<size_t>(w), std::string(static_cast<size_t>(h), '.'));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = &raw[static_cast<size_t>(3 * (y * w + x))];
            if (p[0] == kStatusText.r && p[1] == kStatusText.g && p[2] == kStatusText.b)
                columns[static_cast<size_t>(x)][static_cast<size_t>(y)] = '#';
        }
    // Trimming both sides makes the result independent of where the text starts, while blank
    // columns between letters stay. A box without ink trims down to an empty vector.
    const std::string blank(static_cast<size_t>(h), '.');
    while (!columns.empty() && columns.back() == blank) columns.pop_back();
    size_t first = 0;
    while (first < columns.size() && columns[first] == blank) ++first;
    return std::vector<std::string>(columns.begin() + static_cast<std::ptrdiff_t>(first), columns.end());
}

bool ends_with(const std::vector<std::string>& all, const std::vector<std::string>& tail) {
    // An empty tail is refused, so missing ink cannot count as a match. The size test has to come
    // before std::equal, which would otherwise run past the front of the longer list.
    return !tail.empty() && tail.size() <= all.size() && std::equal(tail.rbegin(), tail.rend(), all.rbegin());
}

}  // namespace

TEST_F(UiTest, APathOfTheLongestLengthKeepsItsReasonAfterAFullRedraw) {
    const std::string reason = ": Input/output error";
    // Starting from 10 characters, each round adds 12 plus the digits of the current length: 10,
    // 24, 38 and so on to 108, then in steps of 15 to 468 and 483. The file name's 14 make it 497,
    // within the bounds asserted below.
    std::string path = "/home/anna";
    while (path.size() < 470) path += "/takes/scene" + std::to_string(path.size());
    path += "/head.0001.obj";
    ASSERT_GE(path.size(), 480u);
    ASSERT_LE(path.size(), 499u) << "longer than the commands take";
    // The reason alone, as the status line paints it, is what the box must end with.
    draw_status(reason.c_str());
    // draw_status is read back from the back buffer, where it has just painted, whereas
    // show_status puts its text into both.
    const std::vector<std::string> reasonInk = status_ink_columns(BufferBack);
    ASSERT_GT(reasonInk.size(), 50u);

    const std::string message = "cannot write " + path + reason;
    show_status(message.c_str());
    const std::vector<std::string> shown = status_ink_columns(BufferFront);
    // The whole message is 13 + 497 + 20 = 530 characters. What matters is that its end stays
    // visible, since the reason for the failure stands there.
    EXPECT_TRUE(ends_with(shown, reasonInk)) << "as shown";
    redraw_screen_full();
    // The full text is kept, not just the part that fits, so a redraw can lay it out again with
    // the same result.
    EXPECT_EQ(g_status.lastMessage, message);
    for (GlBuffer b : {BufferFront, BufferBack}) {
        EXPECT_TRUE(ends_with(status_ink_columns(b), reasonInk)) << "after a full redraw, buffer " << b;
        EXPECT_TRUE(status_ink_columns(b) == shown) << "after a full redraw, buffer " << b;
    }
}

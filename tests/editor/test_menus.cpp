// Menus: the column, opening on a title, the popup in the front buffer, tracking and
// highlighting, closing with and without a command, the looks of the state variables,
// the rate changes and "Really".
#include <gtest/gtest.h>

#include <cstring>

#include "anim/scene.h"
#include "editor/commands.h"
#include "editor/editor_state.h"
#include "editor/menus.h"
#include "editor/shell.h"
#include "editor/transport.h"
#include "tests/editor/driver.h"

namespace {


// The column's layout written out by hand: the lowest title starts at y 250 and each one above it
// 28 higher, so k = 3 gives 334. Because it does not call menu_title_bottom, a shift in the real
// layout shows up as a failure here.
int title_bottom(int k) {
    return 250 + 28 * k;
}

// A point of item i's box clear of its label and pointer.
int item_y(int k, int i) {
    // An item's box covers the rows T + 6 - 20i to T + 23 - 20i, T being the title's bottom, so +
    // 14 lands near its middle. For k = 3, i = 2 that is 334 + 14 - 40 = 308.
    return title_bottom(k) + 14 - 20 * i;
}

// Leaves the button down, so the popup stays open until the caller releases it. x 45 lies on the
// title but left of the item boxes, which start at x 108: a release without a move chooses
// nothing.
void press_title(int k) {
    driver::move_to(45, title_bottom(k) + 13);
    driver::left(true);
}

}  // namespace

TEST_F(UiTest, SevenTitlesInAColumnFromExitUp) {
    const char* titles[] = {"EXIT", "VIEW", "PUT", "GET", "TOOL", "EDIT", "SPEED"};
    const MenuColumn& col = g_menus.column;
    ASSERT_EQ(col.count, 7);
    // After seven titles of 28 each the cursor stands at 196, the height of the whole column.
    EXPECT_EQ(col.cursor, 7 * 28);
    for (int k = 0; k < 7; ++k) {
        const Menu& m = col.menus[k];
        EXPECT_STREQ(m.title, titles[k]);
        EXPECT_EQ(m.x, 5);
        EXPECT_EQ(menu_title_bottom(m), 250 + 28 * k);
        EXPECT_EQ(m.selected, -1);
        for (GlBuffer b : {BufferBack, BufferFront}) {
            EXPECT_EQ(driver::virtual_pixel(b, 80, title_bottom(k) + 13), kRaisedFill) << titles[k];
            // The row T + 27 falls in the gap below the next title; the topmost title has no next
            // one, so it is left out.
            if (k < 6) {
                EXPECT_EQ(driver::virtual_pixel(b, 45, title_bottom(k) + 27), (kPanelFill)) << "the column's panel above " << titles[k];
            }
        }
    }
    // In column order from the bottom title up, like the titles above.
    const int counts[] = {1, 5, 6, 4, 4, 8, 3};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(col.menus[k].itemCount, counts[k]) << titles[k];
    EXPECT_STREQ(col.menus[MenuPut].items[3].label, "Single Model");
    EXPECT_STREQ(col.menus[MenuPut].items[4].label, "glTF scene");
    EXPECT_STREQ(col.menus[MenuPut].items[5].label, "Preview movie");
    EXPECT_STREQ(col.menus[MenuSpeed].items[1].label, "NTSC Video");
    EXPECT_STREQ(col.menus[MenuEdit].items[7].label, "auto phonemes");
}

TEST_F(UiTest, PressOnATitleOpensItsPopupInTheFrontBuffer) {
    press_title(MenuGet);
    EXPECT_EQ(g_app.state, AppState::MenuOpen);
    EXPECT_EQ(g_menus.openMenu, MenuGet);
    EXPECT_EQ(g_menus.column.menus[MenuGet].pressed, 1);
    // The title is drawn sunken in both buffers, while the popup checked below is in the front one
    // only.
    for (GlBuffer b : {BufferBack, BufferFront}) EXPECT_EQ(driver::virtual_pixel(b, 80, title_bottom(MenuGet) + 13), kSunkenFill);
    // Items hang from the title's level down; the back buffer still holds the view.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(driver::virtual_pixel(BufferFront, 380, item_y(MenuGet, i)), kRaisedFill) << "item " << i;
        EXPECT_EQ(driver::virtual_pixel(BufferBack, 380, item_y(MenuGet, i)), kViewBackground) << "item " << i;
    }
    // The outer box is probed two to four units either side of its edges. With GET's four items
    // its bottom is T + 10 - 80 = T - 70, so T - 68 is still box and T - 72 is view again.
    const int t = title_bottom(MenuGet);
    EXPECT_EQ(driver::virtual_pixel(BufferFront, 397, t + 26), kRaisedFill) << "the outer box reaches T + 30";
    EXPECT_EQ(driver::virtual_pixel(BufferFront, 397, t + 32), kViewBackground) << "and not further";
    EXPECT_EQ(driver::virtual_pixel(BufferFront, 397, t + 12 - 80), kRaisedFill) << "and down to T + 10 - 20n";
    EXPECT_EQ(driver::virtual_pixel(BufferFront, 397, t + 8 - 80), kViewBackground) << "not below";
    EXPECT_EQ(driver::virtual_pixel(BufferFront, 402, t), kViewBackground) << "nor right of x 400";
    driver::left(false);
}

TEST_F(UiTest, TrackingLightsTheItemUnderTheMouse) {
    press_title(MenuGet);
    driver::move_to(300, item_y(MenuGet, 1));
    EXPECT_EQ(g_menus.column.menus[MenuGet].selected, 1);
    EXPECT_EQ(driver::virtual_pixel(BufferFront, 380, item_y(MenuGet, 1)), kLitFill);
    EXPECT_EQ(driver::virtual_pixel(BufferFront, 122, item_y(MenuGet, 1) + 1), kItemMarker) << "the pointer triangle";
    EXPECT_EQ(driver::virtual_pixel(BufferFront, 380, item_y(MenuGet, 0)), kRaisedFill);
    driver::move_to(300, item_y(MenuGet, 2));
    EXPECT_EQ(driver::virtual_pixel(BufferFront, 380, item_y(MenuGet, 1)), kRaisedFill) << "the old item is lit no more";
    EXPECT_EQ(driver::virtual_pixel(BufferFront, 380, item_y(MenuGet, 2)), kLitFill);
    // Leaving the popup must both clear the selection and unlight the last item; with the
    // selection at -1 the release that follows runs no command.
    driver::move_to(600, 700);
    EXPECT_EQ(g_menus.column.menus[MenuGet].selected, -1);
    EXPECT_EQ(driver::virtual_pixel(BufferFront, 380, item_y(MenuGet, 2)), kRaisedFill);
    driver::left(false);
}

TEST_F(UiTest, ItemZeroIsLevelWithTheTitleAndBordersBelongToNoItem) {
    const Menu& m = g_menus.column.menus[MenuGet];
    const int t = menu_title_bottom(m);
    struct Case {
        int x, y, item;
    };
    // Item i takes the rows T + 6 - 20i to T + 23 - 20i and the columns 108 to 389, both ends
    // included. T + 3 is therefore the top row of item 1 (23 - 20) and T - 54 the bottom row of
    // item 3 (6 - 60). The two rows between neighbours, such as T + 4 and T + 5, belong to
    // neither.
    const Case cases[] = {
        {200, t + 13, 0},       {200, t + 6, 0},        {200, t + 23, 0},      {200, t + 24, -1},
        {200, t + 5, -1},       {200, t + 4, -1},       {200, t + 3, 1},       {200, t + 5 - 20 * 3 + 1, 3},
        {108, t + 13, 0},       {107, t + 13, -1},      {389, t + 13, 0},      {390, t + 13, -1},
        {99, t + 13, -1},       {200, t + 5 - 60, -1},  {200, t + 5 - 80, -1}, {45, t + 13, -1},
    };
    for (const Case& c : cases) {
        // The hit test needs only the mouse position and the menu's geometry, so no popup is
        // opened here.
        g_input.mouseX = c.x;
        g_input.mouseY = c.y;
        EXPECT_EQ(item_at_mouse(m), c.item) << "at " << c.x << "," << c.y - t << " above the title's bottom";
    }
}

TEST_F(UiTest, ReleaseOutsideEveryItemRunsNothing) {
    const int t = title_bottom(MenuGet);
    // T + 5 lies between item 0 (down to T + 6) and item 1 (up to T + 3); T - 16 lies between item
    // 1 (down to T - 14) and item 2 (up to T - 17).
    const int releaseYs[] = {700, t + 5, t + 4 - 20};   // far away, and two borders between items
    for (int y : releaseYs) {
        press_title(MenuGet);
        // The border rows are tried at x 200, inside the item columns, so that the row alone
        // decides the miss.
        driver::move_to(y == 700 ? 600 : 200, y);
        driver::left(false);
        EXPECT_EQ(g_app.state, AppState::Idle);
        EXPECT_EQ(g_menus.openMenu, -1);
        EXPECT_EQ(g_input.left, Up);
        EXPECT_EQ(g_menus.column.menus[MenuGet].pressed, 0);
        // The commands of GET ask for a file, so an empty dialog log shows that none of them ran.
        EXPECT_TRUE(dialog_script_log().empty()) << "released at " << y;
        for (GlBuffer b : {BufferBack, BufferFront}) {
            EXPECT_EQ(driver::virtual_pixel(b, 80, t + 13), kRaisedFill) << "the title is released";
            EXPECT_EQ(driver::virtual_pixel(b, 380, item_y(MenuGet, 1)), kViewBackground) << "the popup is gone";
        }
    }
}

TEST_F(UiTest, OpeningShowsOnlyTheActiveToolAndRatePressed) {
    press_title(MenuTool);
    const Menu& tool = g_menus.column.menus[MenuTool];
    EXPECT_EQ(tool.items[0].look, 1);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(tool.items[i].look, 0);
    EXPECT_EQ(driver::virtual_pixel(BufferFront, 380, item_y(MenuTool, 0)), kSunkenFill);
    EXPECT_EQ(driver::virtual_pixel(BufferFront, 380, item_y(MenuTool, 1)), kRaisedFill);
    // The release happens away from the popup, so closing it leaves tool and rate as they were for
    // the next menu.
    driver::move_to(600, 700);
    driver::left(false);

    press_title(MenuView);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(g_menus.column.menus[MenuView].items[i].look, 0);
        EXPECT_EQ(driver::virtual_pixel(BufferFront, 380, item_y(MenuView, i)), kRaisedFill) << "VIEW item " << i;
    }
    driver::move_to(600, 700);
    driver::left(false);

    press_title(MenuSpeed);
    const Menu& speed = g_menus.column.menus[MenuSpeed];
    EXPECT_EQ(speed.items[0].look, 0);
    EXPECT_EQ(speed.items[1].look, 1) << "NTSC Video at start";
    EXPECT_EQ(speed.items[2].look, 0);
    driver::move_to(600, 700);
    driver::left(false);
}

TEST_F(UiTest, ChoosingAToolMakesItTheOnlyOneEvenWhenChosenAgain) {
    // The second pass chooses the tool that is already active: a command that merely toggled its
    // flag would switch it off here.
    for (int pass = 0; pass < 2; ++pass) {
        driver::choose(MenuTool, 1);
        EXPECT_EQ(g_sculpt.tool, SculptInflate);
        EXPECT_EQ(g_command_flags.tool[SculptTranslate], 0);
        EXPECT_EQ(g_command_flags.tool[SculptInflate], 1);
    }
    driver::choose(MenuTool, 3);
    EXPECT_EQ(g_sculpt.tool, SculptSharpenSmooth);
    press_title(MenuTool);
    EXPECT_EQ(g_menus.column.menus[MenuTool].items[3].look, 1);
    EXPECT_EQ(g_menus.column.menus[MenuTool].items[1].look, 0);
    driver::move_to(600, 700);
    driver::left(false);
}

TEST_F(UiTest, MomentaryCommandsClearTheirFlags) {
    driver::choose(MenuView, 1);   // toggle solid: a plain command
    driver::choose(MenuEdit, 3);   // clear phonemes
    // The answer has to be queued before the command is chosen, because the dialog takes it while
    // the command runs.
    dialog_script_cancel();
    driver::choose(MenuGet, 1);    // Poses, own flag, cancelled
    const CommandFlags& f = g_command_flags;
    EXPECT_EQ(f.plain, 0);
    EXPECT_EQ(f.getPoses, 0);
    // TOOL and SPEED are not in this list: they keep the item of the current state pressed, so a
    // look of 1 is right there.
    for (int k : {int(MenuView), int(MenuGet), int(MenuEdit), int(MenuPut)}) {
        press_title(k);
        const Menu& m = g_menus.column.menus[k];
        for (int i = 0; i < m.itemCount; ++i) EXPECT_EQ(m.items[i].look, 0) << m.title << " item " << i;
        driver::move_to(600, 700);
        driver::left(false);
    }
}

TEST_F(UiTest, RateChangesRescaleTheRangeEnd) {
    struct Case {
        const char* what;
        int firstRate;     // SPEED item chosen first, -1 none (NTSC at start)
        int rangeStart, rangeEnd;
        int audioFrames;   // 0: no audio
        int choice;        // SPEED item: 0 Film, 1 NTSC, 2 PAL
        int wantStart, wantEnd;
        float wantRate;
    };
    // The new end is end x new rate / old rate, cut to a whole frame: 9999 x 24 / 30 = 7999.2
    // gives 7999, and 9999 x 25 / 30 = 8332.5 gives 8332. It is then held to limits: 12498 becomes
    // 9999, 6000 becomes the audio's 5000, and 1.6 becomes 2. The start is not rescaled, only
    // pulled to one below the end when it would lie past it: 9000 becomes 7998.
    const Case cases[] = {
        {"30 -> Film", -1, 1, 9999, 0, 0, 1, 7999, 24},
        {"Film again", 0, 1, 7999, 0, 0, 1, 7999, 24},
        {"24 -> PAL", 0, 1, 240, 0, 2, 1, 250, 25},
        {"30 -> PAL", -1, 1, 9999, 0, 2, 1, 8332, 25},
        {"25 -> NTSC", 2, 1, 250, 0, 1, 1, 300, 30},
        {"24 -> NTSC", 0, 1, 240, 0, 1, 1, 300, 30},
        {"NTSC again", -1, 1, 123, 0, 1, 1, 123, 30},
        {"capped at 9999", 0, 1, 9999, 0, 1, 1, 9999, 30},
        {"capped at the audio", 0, 1, 4800, 5000, 1, 1, 5000, 30},
        {"end below start", -1, 9000, 9999, 0, 0, 7998, 7999, 24},
        {"end at least 2", -1, 1, 2, 0, 0, 1, 2, 24},
    };
    for (const Case& c : cases) {
        // Each row starts from the NTSC default without audio; otherwise the rate and sound of the
        // row before would change its result.
        driver::reset();
        // The first rate is chosen before the range is set, since choosing it afterwards would
        // rescale the row's numbers once too often.
        if (c.firstRate >= 0) driver::choose(MenuSpeed, c.firstRate);
        g_scene.rangeStart = c.rangeStart;
        g_scene.rangeEnd = c.rangeEnd;
        g_scene.currentFrame = c.rangeStart;
        // No sound file is needed: the cap is tested with just the loaded flag and the length in
        // frames.
        if (c.audioFrames) {
            g_audio.loaded = 1;
            g_audio.lengthFrames = c.audioFrames;
        }
        driver::choose(MenuSpeed, c.choice);
        EXPECT_EQ(g_scene.rangeEnd, c.wantEnd) << c.what;
        EXPECT_EQ(g_scene.rangeStart, c.wantStart) << c.what;
        EXPECT_FLOAT_EQ(g_scene.frameRate, c.wantRate) << c.what;
        // Whichever rate was active before, exactly one of the three flags may remain set.
        EXPECT_EQ(g_command_flags.film + g_command_flags.video + g_command_flags.pal, 1) << c.what;
        EXPECT_EQ(g_scene.rateMode, c.choice == 0 ? RateFilm : c.choice == 1 ? RateVideo : RatePal) << c.what;
        // The period is cut to whole milliseconds: 41 for Film (41.67), 33 for NTSC (33.3) and 40
        // for PAL.
        EXPECT_EQ(frame_period_ms(), static_cast<int>(1000.0 / c.wantRate)) << c.what;
    }
}

TEST_F(UiTest, ReallyEndsTheProgramAtOnceWithCodeOne) {
    // A forked child would inherit a GL context whose renderer threads it does not have:
    // the child starts the test program afresh instead.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The choice itself has to end the process: if the call returned, the child would not exit
    // with code 1 and the test would fail.
    EXPECT_EXIT(driver::choose(MenuExit, 0), ::testing::ExitedWithCode(1), "");
}

TEST_F(UiTest, PopupLeavesNoTraceAfterANonCommandClose) {
    // One picture of the back buffer serves for both comparisons below, as the two buffers must
    // show the same image whenever no menu is open.
    const auto before = driver::read_rgb(BufferBack);
    press_title(MenuEdit);
    // An item is lit first, so that closing has a highlight to remove as well as the popup.
    driver::move_to(300, item_y(MenuEdit, 6));
    driver::move_to(700, 600);
    driver::left(false);
    // EXPECT_TRUE on the comparison keeps a failure from printing the contents of two whole
    // images, as EXPECT_EQ would try to.
    EXPECT_TRUE(driver::read_rgb(BufferBack) == before);
    EXPECT_TRUE(driver::read_rgb(BufferFront) == before);
}

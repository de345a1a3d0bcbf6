// The screen's text at the smallest window the editor can be made: every label inside
// its own box, read back from the pixels (menu titles in the menu column, pose names
// on their pose buttons, not over the neighbour's or past the panel's edge).
#include <gtest/gtest.h>

#include "editor/shell.h"
#include "render/palette.h"
#include "tests/editor/driver.h"

TEST_F(UiTest, AtTheSmallestWindowEveryLabelStaysInItsBox) {
    driver::reset(kMinimumClientWidth, kMinimumClientHeight);
    for (GlBuffer b : {BufferFront, BufferBack}) {
        // The titles' boxes end at x 85; the 3D view begins at 97.
        EXPECT_EQ(driver::count_colour(b, 86, 250, 96, 446, kLabelText), 0) << "a menu title runs out of its box";
        // The phoneme poses' two columns: buttons from x 1118 and 1194, names from 3
        // units into them; the panel ends at 1273.
        EXPECT_EQ(driver::count_colour(b, 1190, 270, 1196, 945, kPoseName), 0) << "a pose name runs over its neighbour";
        EXPECT_EQ(driver::count_colour(b, 1274, 270, 1295, 945, kPoseName), 0) << "a pose name runs past the panel";
        // The groups' poses: two columns of two buttons each, from x 780 and 940.
        for (int x : {855, 930, 1015, 1090})
            EXPECT_EQ(driver::count_colour(b, x - 2, 260, x + 2, 960, kPoseName), 0) << "a pose name at x " << x;
    }
}

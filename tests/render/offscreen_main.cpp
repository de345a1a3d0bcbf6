// Test entry for the drawing and viewport tests: the editor's window on SDL's offscreen
// driver, so they need no display. A window that cannot be made fails every test.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/editor/driver.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!driver::start(true)) {
        std::fprintf(stderr, "the editor window could not be made on the offscreen driver\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}

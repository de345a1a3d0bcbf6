// Test entry for the shell tests: the editor's window on the X display (Xvfb under
// ctest). Without a display every test fails; none is skipped.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/editor/driver.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!driver::start(false)) {
        std::fprintf(stderr, "the editor window could not be made: a display is needed (run under scripts/with-xvfb)\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}

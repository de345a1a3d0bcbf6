// Test main of the editing screen's sound tests: SDL's disk driver is the sound card,
// chosen before the window starts SDL.
#include <gtest/gtest.h>

#include "tests/platform/disk_device.h"

int main(int argc, char** argv) {
    use_disk_device();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Test main for the SDL wave player on the disk driver.
#include <gtest/gtest.h>

#include "disk_device.h"

int main(int argc, char** argv) {
    use_disk_device();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Test main for the SDL wave player on the disk driver, chosen before SDL starts so that
// the first device opened writes to this process's own file.
#include <gtest/gtest.h>

#include "disk_device.h"

int main(int argc, char** argv) {
    use_disk_device();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

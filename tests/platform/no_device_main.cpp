// Test main for the SDL wave player where no sound device opens: the disk driver aimed
// at a folder that does not exist fails to open, as a machine without a sound card does.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/nonexistent-parlimo-folder/sound.raw", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

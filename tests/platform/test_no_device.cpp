// Without a sound device the SDL player says why and keeps time on its own clock; the
// player's other promises hold there too (test_wave_player.cpp in the same program).
#include "platform/wave_player.h"
#include "tests/sound/sound_fixture.h"

TEST_F(SoundTest, NoDeviceIsSaid) {
    sox("-n -r 8000 -c 1 -b 16 " + path("t.wav") + " synth 0.5 sine 300");
    std::string problem;
    ASSERT_TRUE(wave_open(path("t.wav").c_str(), &problem)) << problem;
    EXPECT_EQ(wave_device_problem().rfind("no sound device found", 0), 0u) << wave_device_problem();
    EXPECT_EQ(wave_length_ms(), 500);
    wave_close();
}

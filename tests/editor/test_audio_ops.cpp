// The editor's sound operations on SDL's disk driver: the range a file sets, and which
// samples each operation lets the user hear: scrubbing plays a frame's two frames of
// sound, a range plays from its start to its end, stepping back is silent, and
// playback follows the heard position and loops with the sound.
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>
#include <vector>

#include "anim/scene.h"
#include "editor/editor_state.h"
#include "editor/transport.h"
#include "platform/wave_player.h"
#include "render/waveform.h"
#include "tests/platform/disk_device.h"
#include "tests/platform/wave_waits.h"
#include "tests/sound/sound_fixture.h"

namespace {

using namespace std::chrono_literals;

constexpr int kRate = 48000;
constexpr int kRampFrames = 4 * kRate;

struct HeardRun {
    int64_t first = 0, count = 0;  // consecutive source frames heard
};

// The runs of consecutive source frames the device wrote from sample `from` on.
std::vector<HeardRun> runs_since(size_t from) {
    std::vector<float> s = disk_device_samples();
    std::vector<HeardRun> runs;
    int64_t last = -2;
    for (size_t i = from - from % 2; i + 1 < s.size(); i += 2) {
        if (s[i] == 0.0f) continue;
        const int64_t frame = std::lround(s[i] * kRampFrames) - 1;
        if (frame != last + 1 || runs.empty()) runs.push_back({frame, 0});
        ++runs.back().count;
        last = frame;
    }
    return runs;
}

// Until the sound has played to its end and the device has written two buffers more, so
// that its file holds all it was handed.
void wait_heard() {
    ASSERT_TRUE(wave_stops_by_itself());
    ASSERT_TRUE(disk_device_writes_on(2));
}

int64_t frames_of_ms(int ms) {
    return static_cast<int64_t>(ms) * kRate / 1000;
}

class AudioOps : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        reset_scene();
        g_audio = AudioState{};
        forget_sound_envelope();
    }
    void TearDown() override {
        wave_close();
        SoundTest::TearDown();
    }
    void load_ramp() {
        audio_load(make_ramp(path("ramp.wav"), kRampFrames).c_str());
        ASSERT_EQ(g_audio.loaded, 1);
        ASSERT_EQ(wave_device_problem(), "");
    }
};

}  // namespace

// 10.25 s at 30 fps: trunc(10250 / 33.33...) = 307, minus one. 400 s would give 11999
// and is cut to 9999; 10 s gives exactly 300 frames, not 299.999...
TEST_F(AudioOps, TheRangeAFileSets) {
    struct Case {
        const char* seconds;
        float rate;
        int end;
    };
    const Case cases[] = {{"10.25", 30, 306}, {"10.25", 24, 245}, {"10", 30, 299}, {"400", 30, 9999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.seconds) + " s at " + std::to_string(c.rate));
        const std::string file = path(std::string("t") + c.seconds + ".wav");
        sox("-n -r 8000 -c 1 -b 16 " + file + " synth " + c.seconds + " sine 300");
        reset_scene();
        g_scene.frameRate = c.rate;
        g_scene.rangeStart = 40;
        audio_load(file.c_str());
        EXPECT_EQ(g_audio.loaded, 1);
        EXPECT_EQ(g_scene.rangeStart, 1);
        EXPECT_EQ(g_scene.rangeEnd, c.end);
        EXPECT_EQ(g_audio.lengthFrames, c.end);
    }
}

TEST_F(AudioOps, ScrubPlaysTwoFramesOfSoundFromTheFrame) {
    load_ramp();
    // Frame 45 at 30 fps: 1500 ms, then trunc(2000 / 30 + 1500) = 1566 ms.
    size_t before = disk_device_samples().size();
    audio_stop();
    audio_scrub(45);
    wait_heard();
    std::vector<HeardRun> runs = runs_since(before);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, frames_of_ms(1500));
    EXPECT_EQ(runs[0].count, frames_of_ms(1566) - frames_of_ms(1500));

    // The next frame is 33 ms on, not 1 ms: it seeks again rather than playing on.
    before = disk_device_samples().size();
    audio_stop();
    audio_scrub(46);
    wait_heard();
    runs = runs_since(before);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, frames_of_ms(1533));
    EXPECT_EQ(runs[0].count, frames_of_ms(1599) - frames_of_ms(1533));
}

TEST_F(AudioOps, PlayRangeFromAndTo) {
    load_ramp();
    size_t before = disk_device_samples().size();
    audio_play_range(10, 20);
    wait_heard();
    std::vector<HeardRun> runs = runs_since(before);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, frames_of_ms(333));
    EXPECT_EQ(runs[0].count, frames_of_ms(666) - frames_of_ms(333));

    // A start past the scene's last frames starts from the range start instead.
    g_scene.sceneLength = 50;
    g_scene.rangeEnd = 40;
    g_scene.rangeStart = 5;
    before = disk_device_samples().size();
    audio_play_range(60, 12);
    wait_heard();
    runs = runs_since(before);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, frames_of_ms(166));
    EXPECT_EQ(g_scene.currentFrame, 5);
}

// A scene saved without audio has a scene length of its old range; with a longer file
// loaded afterwards the sound still plays to the range end.
TEST_F(AudioOps, AnOldSceneLengthDoesNotCutTheSound) {
    load_ramp();
    g_scene.sceneLength = 30;   // an earlier save with range 1 ... 30
    g_scene.rangeStart = 1;
    ASSERT_EQ(g_scene.rangeEnd, 119);
    const size_t before = disk_device_samples().size();
    audio_play_range(100, 110);
    wait_heard();
    std::vector<HeardRun> runs = runs_since(before);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, frames_of_ms(3333));
    EXPECT_EQ(runs[0].count, frames_of_ms(3666) - frames_of_ms(3333));
}

TEST_F(AudioOps, StepBackIsSilentAndSeeks) {
    load_ramp();
    const size_t before = disk_device_samples().size();
    audio_step_back(60);
    EXPECT_EQ(wave_position_ms(), 2000);
    // Eight device buffers: a step that played would have been heard by then.
    ASSERT_TRUE(disk_device_writes_on(8));
    EXPECT_TRUE(runs_since(before).empty());
    // The frame after it continues from there without a seek of its own.
    audio_scrub(61);
    wait_heard();
    std::vector<HeardRun> runs = runs_since(before);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, frames_of_ms(2033));
}

// Playback shows the frame of the heard position and restarts sound and frame together
// at range end - 1.
TEST_F(AudioOps, PlaybackFollowsTheSoundAndLoops) {
    load_ramp();
    g_scene.rangeStart = 1;
    g_scene.rangeEnd = 12;
    g_scene.currentFrame = 1;
    audio_play_range(1, 12);
    int last = 1, loops = 0;
    // Until the range has looped twice, ticking as the frame timer does.
    const auto end = std::chrono::steady_clock::now() + kWaveDeadline;
    while (loops < 2) {
        ASSERT_LT(std::chrono::steady_clock::now(), end)
            << loops << " loops in " << kWaveDeadline.count() << " s, at frame " << g_scene.currentFrame << ", heard "
            << wave_position_ms() << " ms";
        std::this_thread::sleep_for(5ms);
        const bool moved = playback_advance();
        const int f = g_scene.currentFrame;
        const int heard = wave_position_ms() * 30 / 1000;
        EXPECT_LE(std::abs(heard - f), 1) << "frame " << f << ", heard " << heard;
        EXPECT_LT(f, 11);
        if (f < last) {
            ++loops;
            EXPECT_EQ(f, 1);
            EXPECT_LT(wave_position_ms(), 200);   // back near the start, not at 11 frames
        }
        if (!moved) {
            EXPECT_EQ(f, last);
        }
        last = f;
    }
    audio_stop();
}

// Without audio every operation is silent and playback cycles start ... end - 1.
TEST_F(AudioOps, WithoutAudioTheTimerAlone) {
    g_scene.rangeStart = 1;
    g_scene.rangeEnd = 10;
    g_scene.currentFrame = 1;
    // The device runs from the player's first file on: a file opened and closed again
    // leaves it running with nothing to play, so that silence is heard, not nothing.
    std::string problem;
    ASSERT_TRUE(wave_open(make_ramp(path("ramp.wav"), kRampFrames).c_str(), &problem)) << problem;
    wave_close();
    const size_t before = disk_device_samples().size();
    audio_play_range(1, 10);
    audio_scrub(3);
    std::vector<int> shown;
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(playback_advance());
        shown.push_back(g_scene.currentFrame);
    }
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 1, 2}));
    ASSERT_TRUE(disk_device_writes_on(8));
    EXPECT_TRUE(runs_since(before).empty());
}

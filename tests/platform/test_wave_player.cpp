// What every wave player backend promises: the length, seeks read back to the very
// millisecond, play-to runs the position on to its end and stops there, stop freezes
// it, the position follows what the backend has played, and a file that cannot be opened
// leaves no file. Linked once per backend, with that backend's measure of what it has
// played (wave_played.h). The tests wait on the player's own position; they sleep only
// to see a stopped position stand still.
#include <chrono>
#include <thread>
#include <vector>

#include "platform/wave_player.h"
#include "tests/platform/wave_played.h"
#include "tests/platform/wave_waits.h"
#include "tests/sound/sound_fixture.h"

namespace {

using namespace std::chrono_literals;

class WavePlayer : public SoundTest {
protected:
    void TearDown() override {
        wave_close();
        SoundTest::TearDown();
    }
    std::string tone(const std::string& name, int rate, double seconds) {
        const std::string file = path(name);
        sox("-n -r " + std::to_string(rate) + " -c 1 -b 16 " + file + " synth " + std::to_string(seconds) +
            " sine 300 vol 0.5");
        return file;
    }
};

}  // namespace

TEST_F(WavePlayer, SeekPlayToStopAndTheEnd) {
    std::string problem;
    ASSERT_TRUE(wave_open(tone("two.wav", 48000, 2.0).c_str(), &problem)) << problem;
    EXPECT_TRUE(wave_is_open());
    EXPECT_EQ(wave_length_ms(), 2000);
    EXPECT_EQ(wave_position_ms(), 0);
    EXPECT_FALSE(wave_is_playing());

    wave_seek(500);
    EXPECT_EQ(wave_position_ms(), 500);
    wave_play_to(800);
    EXPECT_TRUE(wave_is_playing());
    ASSERT_TRUE(wave_position_reaches(501));
    EXPECT_LE(wave_position_ms(), 800);
    ASSERT_TRUE(wave_stops_by_itself());
    EXPECT_EQ(wave_position_ms(), 800);

    // A play-to behind the position plays nothing.
    wave_play_to(700);
    EXPECT_FALSE(wave_is_playing());
    EXPECT_EQ(wave_position_ms(), 800);

    // Stop freezes the position where the sound was: no earlier than it was heard just
    // before, no later than the backend had played just after.
    played_begin(800);
    wave_play_to(1900);
    played_begun();
    ASSERT_TRUE(wave_position_reaches(850));
    const int heard = wave_position_ms();
    wave_stop();
    const int stopped = wave_position_ms();
    const PlayedBounds played = played_bounds();
    EXPECT_FALSE(wave_is_playing());
    EXPECT_GE(stopped, heard);
    EXPECT_LE(stopped, played.most);
    // Five device buffers later a running position would have moved.
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(wave_position_ms(), stopped);
    EXPECT_FALSE(wave_is_playing());

    // A seek while playing stops there.
    wave_play_to(1900);
    wave_seek(100);
    EXPECT_FALSE(wave_is_playing());
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(wave_position_ms(), 100);

    // Positions are cut to the file: a play-to past the end plays to the end.
    wave_seek(5000);
    EXPECT_EQ(wave_position_ms(), 2000);
    wave_seek(-20);
    EXPECT_EQ(wave_position_ms(), 0);
    wave_play_to(99999);
    ASSERT_TRUE(wave_position_reaches(1));
    EXPECT_TRUE(wave_is_playing());
    wave_seek(1990);
    wave_play_to(99999);
    ASSERT_TRUE(wave_stops_by_itself());
    EXPECT_EQ(wave_position_ms(), 2000);
}

// The position follows what the backend has played, not a count of calls: read over and
// over until it reaches half a second, it never goes back and stays within the bounds
// of what was played when it was read.
TEST_F(WavePlayer, PositionFollowsTime) {
    std::string problem;
    ASSERT_TRUE(wave_open(tone("three.wav", 22050, 3.0).c_str(), &problem)) << problem;
    played_begin(0);
    wave_play_to(3000);
    played_begun();
    const auto end = std::chrono::steady_clock::now() + kWaveDeadline;
    int last = 0, reads = 0;
    while (last < 500) {
        ASSERT_LT(std::chrono::steady_clock::now(), end) << "the position stood at " << last << " ms";
        const PlayedBounds before = played_bounds();
        const int p = wave_position_ms();
        const PlayedBounds after = played_bounds();
        ++reads;
        ASSERT_GE(p, last) << "read " << reads;
        ASSERT_GE(p, before.least) << "read " << reads << ": behind what was played";
        ASSERT_LE(p, after.most) << "read " << reads << ": ahead of what was played";
        last = p;
    }
    wave_stop();
}

// At 44.1 kHz a millisecond is no whole number of frames: every seek still reads back.
TEST_F(WavePlayer, SeeksReadBackToTheMillisecond) {
    std::string problem;
    ASSERT_TRUE(wave_open(tone("odd.wav", 44100, 1.5).c_str(), &problem)) << problem;
    EXPECT_EQ(wave_length_ms(), 1500);
    int wrong = 0, first = -1;
    for (int ms = 0; ms <= 1500; ++ms) {
        wave_seek(ms);
        if (wave_position_ms() != ms && wrong++ == 0) first = ms;
    }
    EXPECT_EQ(wrong, 0) << "first at " << first << " ms";
}

// A file that cannot be opened leaves the file held before as it was, stopped; with
// none held before there is none after.
TEST_F(WavePlayer, FileThatCannotBeOpenedKeepsTheFileHeldBefore) {
    std::string problem;
    write_text(dir / "notes.wav", "these are notes, not sound\n");
    EXPECT_FALSE(wave_open(path("notes.wav").c_str(), &problem));
    EXPECT_FALSE(wave_is_open());
    EXPECT_EQ(wave_length_ms(), 0);
    EXPECT_EQ(wave_sound().frames, 0);
    ASSERT_TRUE(wave_open(tone("good.wav", 8000, 1.0).c_str(), &problem)) << problem;
    for (const char* name : {"notes.wav", "missing.wav"}) {
        SCOPED_TRACE(name);
        const std::string file = path(name);
        wave_seek(100);
        wave_play_to(900);
        problem.clear();
        EXPECT_FALSE(wave_open(file.c_str(), &problem));
        EXPECT_NE(problem.find(file), std::string::npos) << problem;
        EXPECT_FALSE(wave_is_playing());
        EXPECT_TRUE(wave_is_open());
        EXPECT_EQ(wave_length_ms(), 1000);
        EXPECT_EQ(wave_sound().frames, wave_sound().rate) << "one second of sound";
        wave_seek(300);
        EXPECT_EQ(wave_position_ms(), 300);
    }
}

TEST_F(WavePlayer, SamplesForDrawing) {
    std::string problem;
    ASSERT_TRUE(wave_open(tone("draw.wav", 16000, 0.5).c_str(), &problem)) << problem;
    WaveSound s = wave_sound();
    ASSERT_NE(s.samples, nullptr);
    ASSERT_GT(s.rate, 0);
    EXPECT_NEAR(static_cast<double>(s.frames) / s.rate, 0.5, 0.001);
    float peak = 0.0f;
    for (int64_t i = 0; i < s.frames * s.channels; ++i) peak = std::max(peak, s.samples[i]);
    EXPECT_NEAR(peak, 0.5f, 0.03f);
}

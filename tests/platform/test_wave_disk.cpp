// The SDL player on the disk driver: exactly the samples from a seek to a play-to end
// are heard, nothing before or after; a file at another rate is converted by a real
// resampler (a sine stays a clean sine), and the device reports no problem. Here the
// device's file is also the measure of what was played (wave_played.h).
#include <cmath>
#include <fstream>
#include <vector>

#include "disk_device.h"
#include "platform/wave_player.h"
#include "tests/platform/wave_played.h"
#include "tests/platform/wave_waits.h"
#include "tests/sound/sound_fixture.h"

namespace {

constexpr int kRate = 48000;
constexpr int kRampFrames = 96000;  // 2 s

struct Heard {
    int64_t first = -1, count = 0;  // source frames heard, in order
    bool inOrder = true;            // each heard frame follows the one before
    bool stereoSame = true;         // both channels carry the mono file
};

// The source frames found in what the device wrote from sample index `from` on.
Heard heard_since(size_t from) {
    std::vector<float> s = disk_device_samples();
    Heard h;
    int64_t last = -1;
    for (size_t i = from - from % 2; i + 1 < s.size(); i += 2) {
        if (s[i] == 0.0f && s[i + 1] == 0.0f) continue;
        if (s[i] != s[i + 1]) h.stereoSame = false;
        const int64_t frame = std::lround(s[i] * kRampFrames) - 1;
        if (h.first < 0) h.first = frame;
        else if (frame != last + 1) h.inOrder = false;
        last = frame;
        ++h.count;
    }
    return h;
}

// Until the play-to has run to its end and the device has written two buffers more, so
// that its file holds all it was handed.
void wait_heard() {
    ASSERT_TRUE(wave_stops_by_itself());
    ASSERT_TRUE(disk_device_writes_on(2));
}

int g_playedFromMs = 0;
size_t g_playedMark = 0;

}  // namespace

// What the device has played: its file from the first sound after the mark to the last.
// It was handed that much or up to one buffer more (the buffer it is writing), and the
// position heard runs up to one buffer behind what it was handed.
void played_begin(int fromMs) {
    g_playedFromMs = fromMs;
    g_playedMark = disk_device_samples().size();
}

void played_begun() {}

PlayedBounds played_bounds() {
    const std::vector<float> s = disk_device_samples();
    size_t first = g_playedMark - g_playedMark % 2, end = s.size() - s.size() % 2;
    while (first < end && s[first] == 0.0f && s[first + 1] == 0.0f) first += 2;
    while (end > first && s[end - 2] == 0.0f && s[end - 1] == 0.0f) end -= 2;
    const double written = static_cast<double>((end - first) / 2) * 1000.0 / kRate;
    const double buffer = kDeviceBufferFrames * 1000.0 / kRate;
    return {g_playedFromMs + written - buffer - 1.0, g_playedFromMs + written + buffer + 1.0};
}

namespace {

class DiskPlayer : public SoundTest {
protected:
    void TearDown() override {
        wave_close();
        SoundTest::TearDown();
    }
};

}  // namespace

TEST_F(DiskPlayer, ExactlyTheSamplesFromSeekToPlayTo) {
    std::string problem;
    ASSERT_TRUE(wave_open(make_ramp(path("ramp.wav"), kRampFrames).c_str(), &problem)) << problem;
    EXPECT_EQ(wave_device_problem(), "");
    EXPECT_EQ(wave_length_ms(), 2000);
    struct Case {
        int fromMs, toMs;
    };
    // Two frames at 30 fps from frame 45 (1500 ms, 66 ms), a longer stretch, the very
    // start and the very end.
    const Case cases[] = {{1500, 1566}, {250, 730}, {0, 40}, {1960, 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fromMs) + " to " + std::to_string(c.toMs));
        const size_t before = disk_device_samples().size();
        wave_seek(c.fromMs);
        wave_play_to(c.toMs);
        wait_heard();
        Heard h = heard_since(before);
        EXPECT_EQ(h.first, static_cast<int64_t>(c.fromMs) * kRate / 1000);
        EXPECT_EQ(h.count, static_cast<int64_t>(c.toMs - c.fromMs) * kRate / 1000);
        EXPECT_TRUE(h.inOrder);
        EXPECT_TRUE(h.stereoSame);
        EXPECT_EQ(wave_position_ms(), c.toMs);
    }
}

// 44.1 kHz to the device's 48 kHz: a 1 kHz sine must come out as a 1 kHz sine at the
// new rate. Taking the nearest sample instead leaves an error of several percent.
TEST_F(DiskPlayer, OtherRatesAreResampled) {
    sox("-n -r 44100 -c 1 -e floating-point -b 32 " + path("sine.wav") + " synth 0.5 sine 1000 vol 0.5");
    std::string problem;
    ASSERT_TRUE(wave_open(path("sine.wav").c_str(), &problem)) << problem;
    EXPECT_EQ(wave_sound().rate, kRate);
    EXPECT_EQ(wave_length_ms(), 500) << "the file's own length, whatever the resampler gave";
    const size_t before = disk_device_samples().size();
    wave_seek(0);
    wave_play_to(500);
    wait_heard();
    std::vector<float> s = disk_device_samples();
    std::vector<double> left;
    for (size_t i = before - before % 2; i + 1 < s.size(); i += 2) left.push_back(s[i]);
    size_t first = 0, last = left.size();
    while (first < left.size() && left[first] == 0.0) ++first;
    while (last > first && left[last - 1] == 0.0) --last;
    ASSERT_GT(last - first, 23900u);
    EXPECT_LT(last - first, 24100u);
    // Least-squares fit of a sin + b cos at 1 kHz over the middle, away from the edges.
    const double w = 2.0 * M_PI * 1000.0 / kRate;
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    const size_t a = first + 1000, b = last - 1000;
    for (size_t i = a; i < b; ++i) {
        const double si = std::sin(w * static_cast<double>(i)), co = std::cos(w * static_cast<double>(i));
        ss += si * si, sc += si * co, cc += co * co, ys += left[i] * si, yc += left[i] * co;
    }
    const double det = ss * cc - sc * sc;
    const double ka = (ys * cc - yc * sc) / det, kb = (yc * ss - ys * sc) / det;
    double err = 0;
    for (size_t i = a; i < b; ++i) {
        const double fit = ka * std::sin(w * static_cast<double>(i)) + kb * std::cos(w * static_cast<double>(i));
        err += (left[i] - fit) * (left[i] - fit);
    }
    const double rms = std::sqrt(err / static_cast<double>(b - a));
    EXPECT_NEAR(std::hypot(ka, kb), 0.5, 0.01);
    EXPECT_LT(rms, 0.002) << "the sine is not clean after the change of rate";
}

// The file's channels on the device's two: a stereo file keeps its sides; a surround mix
// reaches both sides whole, its centre channel (where the dialogue is) included.
TEST_F(DiskPlayer, EveryChannelOfTheFileIsHeard) {
    struct Case {
        int channels;
        std::vector<float> frame;  // one frame of the file, repeated
        float left, right;         // what each side of the device must carry
    };
    const Case cases[] = {
        {2, {0.3f, -0.2f}, 0.3f, -0.2f},
        {6, {0, 0, 0.6f, 0, 0, 0}, 0.1f, 0.1f},     // 5.1: only the centre sounds
        {4, {0.4f, 0, 0, 0.4f}, 0.2f, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels");
        const std::string file = path("ch" + std::to_string(c.channels) + ".wav");
        std::vector<float> samples;
        for (int i = 0; i < kRate / 2; ++i) samples.insert(samples.end(), c.frame.begin(), c.frame.end());
        write_float_wav(file, samples, c.channels);
        std::string problem;
        ASSERT_TRUE(wave_open(file.c_str(), &problem)) << problem;
        const size_t before = disk_device_samples().size();
        wave_seek(0);
        wave_play_to(200);
        wait_heard();
        const std::vector<float> s = disk_device_samples();
        int64_t heard = 0;
        for (size_t i = before - before % 2; i + 1 < s.size(); i += 2) {
            if (s[i] == 0.0f && s[i + 1] == 0.0f) continue;
            ++heard;
            EXPECT_NEAR(s[i], c.left, 1e-6) << "sample " << i;
            EXPECT_NEAR(s[i + 1], c.right, 1e-6) << "sample " << i;
            if (::testing::Test::HasFailure()) break;
        }
        EXPECT_EQ(heard, kRate / 5);
        wave_close();
    }
}

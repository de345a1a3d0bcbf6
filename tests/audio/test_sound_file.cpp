// Reading sound files: files sox makes in every depth, rate, channel count and format,
// and files that Debian ships (alsa-utils' channel test voices, the asterisk prompts),
// each with the length, rate and channels that sox itself reads from them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/sound_file.h"
#include "sound_fixture.h"

namespace {

// The length a reader must report, from sox's own reading of the file.
int64_t soxi_length_ms(const std::string& file) {
    const double samples = soxi("-s", file), rate = soxi("-r", file);
    return static_cast<int64_t>(samples) * 1000 / static_cast<int64_t>(rate);
}

void expect_like_sox(const std::string& file) {
    SoundFileInfo info;
    std::string problem;
    ASSERT_TRUE(probe_sound_file(file.c_str(), &info, &problem)) << problem;
    EXPECT_EQ(info.rate, static_cast<int>(soxi("-r", file))) << file;
    EXPECT_EQ(info.channels, static_cast<int>(soxi("-c", file))) << file;
    EXPECT_EQ(sound_length_ms(info), soxi_length_ms(file)) << file;
    // soxi -D prints the duration in seconds; the length in ms is that, truncated.
    EXPECT_NEAR(static_cast<double>(sound_length_ms(info)), soxi("-D", file) * 1000.0, 1.0) << file;
}

std::vector<std::string> files_in(const fs::path& folder, const std::string& ext) {
    std::vector<std::string> out;
    if (!fs::is_directory(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ext) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// A sine at half scale for 1.234 s in each encoding: the decoded peak is near 0.5
// whatever the depth, so integer formats are scaled to -1 ... 1 and floats pass through.
TEST_F(SoundTest, EveryDepthRateChannelsAndFormat) {
    struct Case {
        const char* name;
        const char* soxOptions;   // output options
        int rate, channels;
    };
    const Case cases[] = {
        {"u8.wav", "-e unsigned -b 8", 8000, 1},
        {"s16.wav", "-e signed -b 16", 11025, 1},
        {"s24.wav", "-e signed -b 24", 22050, 2},
        {"s32.wav", "-e signed -b 32", 44100, 2},
        {"f32.wav", "-e floating-point -b 32", 48000, 1},
        {"f64.wav", "-e floating-point -b 64", 96000, 2},
        {"alaw.wav", "-e a-law", 8000, 1},
        {"ulaw.wav", "-e u-law", 16000, 1},
        {"ima.wav", "-e ima-adpcm", 22050, 1},
        {"ms.wav", "-e ms-adpcm", 44100, 2},
        {"six.wav", "-e signed -b 16", 48000, 6},
        {"s16.flac", "-b 16", 44100, 2},
        {"s24.flac", "-b 24", 96000, 1},
        {"q.ogg", "-C 5", 44100, 2},
        {"s16.aiff", "-b 16", 44100, 1},
        {"s24.aiff", "-b 24", 48000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(c.name);
        sox("-n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) + " " + c.soxOptions + " " +
            file + " synth 1.234 sine 440 vol 0.5");
        expect_like_sox(file);
        DecodedSound s;
        std::string problem;
        ASSERT_TRUE(decode_sound_file(file.c_str(), &s, &problem)) << problem;
        EXPECT_EQ(s.info.frames, static_cast<int64_t>(soxi("-s", file)));
        ASSERT_EQ(s.samples.size(), static_cast<size_t>(s.info.frames * s.info.channels));
        float peak = 0.0f;
        for (float v : s.samples) peak = std::max(peak, std::fabs(v));
        EXPECT_NEAR(peak, 0.5f, 0.06f);
    }
}

// The files Debian's alsa-utils installs for its speaker test, and the asterisk prompts.
TEST_F(SoundTest, FilesNoOneHereWrote) {
    std::vector<std::string> files = files_in("/usr/share/sounds/alsa", ".wav");
    ASSERT_GE(files.size(), 9u) << "alsa-utils' sounds are missing: install alsa-utils";
    const std::vector<std::string> prompts = files_in("/usr/share/asterisk/sounds/en", ".wav");
    ASSERT_GE(prompts.size(), 100u) << "the asterisk prompts are missing: install asterisk-core-sounds-en-wav";
    // Every seventh prompt: a spread of lengths without reading hundreds of files.
    for (size_t i = 0; i < prompts.size(); i += 7) files.push_back(prompts[i]);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        expect_like_sox(file);
        DecodedSound s;
        std::string problem;
        ASSERT_TRUE(decode_sound_file(file.c_str(), &s, &problem)) << problem;
        EXPECT_EQ(s.info.frames, static_cast<int64_t>(soxi("-s", file)));
    }
}

// What is no sound is refused with a message that names the file.
TEST_F(SoundTest, FilesThatAreNoSound) {
    write_text(dir / "model.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    write_text(dir / "empty.wav", "");
    write_text(dir / "header-only.wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
    sox("-n -r 8000 -c 1 -b 16 " + path("silent.wav") + " trim 0 0");
    const char* names[] = {"model.obj", "empty.wav", "header-only.wav", "missing.wav", "silent.wav"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string file = path(name);
        SoundFileInfo info;
        std::string problem;
        EXPECT_FALSE(probe_sound_file(file.c_str(), &info, &problem));
        EXPECT_NE(problem.find(file), std::string::npos) << problem;
        DecodedSound s;
        problem.clear();
        EXPECT_FALSE(decode_sound_file(file.c_str(), &s, &problem));
        EXPECT_NE(problem.find(file), std::string::npos) << problem;
    }
}

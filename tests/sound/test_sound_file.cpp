// Reading sound files: files sox makes in every depth, rate, channel count and format,
// and files that Debian ships (alsa-utils' channel test voices, the asterisk prompts),
// each with the length, rate and channels that sox itself reads from them.
#include <algorithm>
#include <cmath>
#include <limits>
#include <sys/stat.h>
#include <vector>

#include "sound/sound_file.h"
#include "sound_fixture.h"

namespace {

// The file's length as the batch tool's info finds it: decoded, nothing kept.
bool probe_sound_file(const char* path, SoundFileInfo* info, std::string* problem) {
    SoundRequest request;
    request.keepSamples = false;
    DecodedSound s;
    if (!read_sound_file(path, request, &s, problem)) return false;
    *info = s.info;
    return true;
}

// The whole file, as it is.
bool decode_sound_file(const char* path, DecodedSound* sound, std::string* problem) {
    return read_sound_file(path, SoundRequest{}, sound, problem);
}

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

namespace {

// The frames sox decodes from a file: its raw output counted, sox being a reader no one
// here wrote.
int64_t sox_decoded_frames(const std::string& file, int channels) {
    CommandRun r = run_command("sox '" + file + "' -t f32 - | wc -c");
    EXPECT_EQ(r.status, 0) << r.output;
    return static_cast<int64_t>(std::strtoll(r.output.c_str(), nullptr, 10)) / (4 * channels);
}

void cut_copy(const std::string& from, const std::string& to, double fraction) {
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    write_text(to, bytes.substr(0, static_cast<size_t>(static_cast<double>(bytes.size()) * fraction)));
}

// Overwrites the sample rate (and the byte rate after it) of a 16-bit mono WAV's header.
void set_wav_rate(const std::string& file, uint32_t rate) {
    std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
    const uint32_t bytesPerSecond = rate * 2;
    f.seekp(24);
    f.write(reinterpret_cast<const char*>(&rate), 4);
    f.write(reinterpret_cast<const char*>(&bytesPerSecond), 4);
}

// A mono 48 kHz WAV of 32-bit floats written byte by byte: sox clips infinities.
void write_raw_float_wav(const std::string& file, const std::vector<float>& samples) {
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    const auto data = static_cast<uint32_t>(samples.size() * 4);
    std::string out = "RIFF" + u32(36 + data) + "WAVEfmt " + u32(16) + u16(3) + u16(1) + u32(48000) + u32(48000 * 4) +
                      u16(4) + u16(32) + "data" + u32(data);
    out.append(reinterpret_cast<const char*>(samples.data()), data);
    write_text(file, out);
}

}  // namespace

// An Ogg/Vorbis file cut short claims 2^63 - 1 frames: it is decoded to where it ends,
// as sox decodes it, and a cut too early for any sound is refused by name.
TEST_F(SoundTest, CutOggDecodesToWhereItEnds) {
    const std::string whole = path("whole.ogg");
    sox("-n -r 44100 -c 2 " + whole + " synth 3 pinknoise vol 0.5");
    for (double fraction : {0.10, 0.30, 0.50, 0.70, 0.90, 0.99}) {
        SCOPED_TRACE(fraction);
        const std::string cut = path("cut.ogg");
        cut_copy(whole, cut, fraction);
        const int64_t soxFrames = sox_decoded_frames(cut, 2);
        DecodedSound s;
        std::string problem;
        const bool read = decode_sound_file(cut.c_str(), &s, &problem);
        if (soxFrames == 0) {
            EXPECT_FALSE(read);
            EXPECT_NE(problem.find(cut), std::string::npos) << problem;
            continue;
        }
        ASSERT_TRUE(read) << problem;
        EXPECT_EQ(s.info.frames, soxFrames);
        EXPECT_EQ(s.samples.size(), static_cast<size_t>(soxFrames) * 2);
        SoundFileInfo info;
        ASSERT_TRUE(probe_sound_file(cut.c_str(), &info, &problem)) << problem;
        EXPECT_EQ(info.frames, soxFrames);
    }
}

// Rates below 1 kHz and above 384 kHz are refused before anything is decoded: a header
// claiming 1 Hz made the resampler's output gigabytes long.
TEST_F(SoundTest, SampleRatesOutsideWhatIsRead) {
    const std::string file = path("rate.wav");
    const struct {
        uint32_t rate;
        bool read;
    } cases[] = {{1, false}, {999, false}, {1000, true}, {384000, true}, {384001, false}, {4000000000u, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        sox("-n -r 8000 -c 1 -b 16 " + file + " synth 0.5 sine 300");
        set_wav_rate(file, c.rate);
        DecodedSound s;
        std::string problem;
        SoundRequest request;
        request.rate = 16000;
        EXPECT_EQ(read_sound_file(file, request, &s, &problem), c.read) << problem;
        if (c.read) {
            EXPECT_EQ(s.info.rate, static_cast<int>(c.rate));
            EXPECT_EQ(s.info.frames, 4000);
        } else {
            EXPECT_NE(problem.find(file), std::string::npos) << problem;
        }
    }
}

// A FIFO would block the read until some writer came; it and every other file that is
// not a regular file is refused at once, by name and kind.
TEST_F(SoundTest, NonRegularFilesAreRefusedAtOnce) {
    const std::string fifo = path("line.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    alarm(30);   // a read that blocks ends the test program instead of hanging the suite
    const struct {
        std::string file;
        const char* kind;
    } cases[] = {{fifo, "a FIFO"}, {"/dev/zero", "a character device"}, {dir.string(), "a folder"}};
    for (const auto& c : cases) {
        DecodedSound s;
        std::string problem;
        EXPECT_FALSE(decode_sound_file(c.file.c_str(), &s, &problem));
        EXPECT_EQ(problem, c.file + " is not a regular file (" + c.kind + ")");
    }
    alarm(0);
}

// Samples that are no finite numbers would be keyed and drawn as if they were sound.
TEST_F(SoundTest, SamplesThatAreNotFinite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    write_raw_float_wav(path("nan.wav"), std::vector<float>(4800, nan));
    std::vector<float> tone(48000, 0.25f);
    tone[24000] = std::numeric_limits<float>::infinity();
    write_raw_float_wav(path("inf.wav"), tone);
    DecodedSound s;
    std::string problem;
    EXPECT_FALSE(decode_sound_file(path("nan.wav").c_str(), &s, &problem));
    EXPECT_EQ(problem, path("nan.wav") + " holds samples that are not finite numbers (from 0.000 s on)");
    EXPECT_FALSE(decode_sound_file(path("inf.wav").c_str(), &s, &problem));
    EXPECT_EQ(problem, path("inf.wav") + " holds samples that are not finite numbers (from 0.500 s on)");
}

// A read stops at its limit and says whether the file went on; channels beyond the
// request are averaged to mono and the rate converted as the blocks are read.
TEST_F(SoundTest, ReadsOnlyAsFarAsAsked) {
    const std::string file = path("ten.wav");
    sox("-n -r 8000 -c 1 -b 16 " + file + " synth 10 sine 300");
    const struct {
        int64_t maxMs;
        int64_t frames;
        bool cut;
    } cases[] = {{2500, 20000, true}, {9999, 79992, true}, {10000, 80000, false}, {20000, 80000, false}, {-1, 80000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxMs);
        for (bool keep : {true, false}) {
            SoundRequest request;
            request.maxMs = c.maxMs;
            request.keepSamples = keep;
            DecodedSound s;
            std::string problem;
            ASSERT_TRUE(read_sound_file(file, request, &s, &problem)) << problem;
            EXPECT_EQ(s.info.frames, c.frames);
            EXPECT_EQ(s.info.cut, c.cut);
            EXPECT_EQ(s.samples.size(), keep ? static_cast<size_t>(c.frames) : 0u);
        }
    }
    // Six channels holding 0.1 ... 0.6: their mean is 0.35, and a constant stays so
    // through the converter away from the ends.
    std::vector<float> six;
    for (int f = 0; f < 48000; ++f)
        for (int ch = 0; ch < 6; ++ch) six.push_back(0.1f * static_cast<float>(ch + 1));
    write_float_wav(path("six.wav"), six, 6);
    SoundRequest request;
    request.maxChannels = 2;
    request.rate = 16000;
    DecodedSound s;
    std::string problem;
    ASSERT_TRUE(read_sound_file(path("six.wav"), request, &s, &problem)) << problem;
    EXPECT_EQ(s.info.channels, 6);
    EXPECT_EQ(s.info.frames, 48000);
    EXPECT_EQ(s.channels, 1);
    EXPECT_EQ(s.rate, 16000);
    EXPECT_NEAR(static_cast<double>(s.frames), 16000.0, 2.0);
    for (int64_t f = 1000; f < 15000; f += 997) EXPECT_NEAR(s.samples[static_cast<size_t>(f)], 0.35f, 1e-3f) << f;
    // A ceiling on the rate resamples only what lies above it.
    sox("-n -r 96000 -c 1 -b 16 " + path("fast.wav") + " synth 1 sine 300");
    for (const std::string& name : {std::string("fast.wav"), std::string("ten.wav")}) {
        SoundRequest capped;
        capped.maxRate = 48000;
        ASSERT_TRUE(read_sound_file(path(name), capped, &s, &problem)) << problem;
        EXPECT_EQ(s.rate, name == "fast.wav" ? 48000 : 8000) << name;
        EXPECT_NEAR(static_cast<double>(s.frames), name == "fast.wav" ? 48000.0 : 80000.0, 2.0) << name;
    }
}

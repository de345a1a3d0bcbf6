// Helpers of the sound tests: a scratch folder per test, sound files made with sox, and
// sox's own reading of a file (soxi) as the measure a file's length is checked against.
// sox and soxi must be installed: a missing one fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/run_command.h"
namespace fs = std::filesystem;


// Runs sox with `args`; the test fails with sox's message when it does not succeed.
inline void sox(const std::string& args) {
    CommandRun r = run_command("sox " + args);
    ASSERT_EQ(r.status, 0) << "sox " << args << ": " << r.output;
}

// soxi's reading of one property ("-D" seconds, "-r" rate, "-c" channels, "-s" samples).
inline double soxi(const std::string& option, const std::string& file) {
    CommandRun r = run_command("soxi " + option + " '" + file + "'");
    EXPECT_EQ(r.status, 0) << "soxi " << option << " " << file << ": " << r.output;
    return r.status == 0 ? std::strtod(r.output.c_str(), nullptr) : -1.0;
}

// A 48 kHz WAV of 32-bit floats holding `samples` as they are, `channels` interleaved.
inline void write_float_wav(const std::string& file, const std::vector<float>& samples, int channels) {
    const std::string raw = file + ".f32";
    {
        std::ofstream out(raw, std::ios::binary);
        out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    }
    sox("-t raw -e floating-point -b 32 -r 48000 -c " + std::to_string(channels) + " " + raw +
        " -e floating-point -b 32 " + file);
}

// A mono 48 kHz ramp of `frames` frames whose frame i holds (i + 1) / frames: every
// sample heard names the frame it came from.
inline std::string make_ramp(const std::string& file, int frames) {
    std::vector<float> ramp(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) ramp[static_cast<size_t>(i)] = static_cast<float>(i + 1) / static_cast<float>(frames);
    write_float_wav(file, ramp, 1);
    return file;
}

inline void write_text(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

class SoundTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / (std::string("parlimo-sound-") + info->test_suite_name() + "-" +
                                           info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
};

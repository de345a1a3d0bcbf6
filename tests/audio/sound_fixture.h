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
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

struct CommandRun {
    int status = -1;
    std::string output;
};

inline CommandRun run_command(const std::string& command) {
    CommandRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) run.output.append(buf, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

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

// parlimo-cli phonemes from outside: the sample line keyed into a new scene and into a
// track of an existing scene, the rates, the range of a new scene against the one
// info --audio prints, and the exit codes and messages of bad input.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "anim/scene.h"
#include "anim/scene_file.h"
#include "tests/run_command.h"
#include "tests/autokey/speech_truth.h"

#ifndef PARLIMO_CLI
#error "PARLIMO_CLI must name the batch tool"
#endif

namespace fs = std::filesystem;

namespace {

using CliRun = CommandRun;

// The arguments are joined to the tool's name as one plain string with no quoting added, so
// callers pass paths just as they should appear on the command line.
CliRun run_cli(const std::string& args) { return run_command(std::string(PARLIMO_CLI) + " " + args); }

// Ends in a slash, so file names are appended directly. The macro must expand to a string literal
// for the two to join.
const std::string kSample = PARLIMO_SOURCE_DIR "/data/sample/";

class PhonemesCli : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // The process id and the test's name together keep tests apart when several run at once,
        // in one process or in many.
        dir = fs::temp_directory_path() / ("parlimo-phonemes-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // tool is started.
    void write(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }
};

// Counts keys in the global g_scene, so a scene must have been read first. The track index counts
// from 0, while --track counts from 1. A negative entry is a frame without a key, and entry 0 is
// not looked at.
int keys_on(int track) {
    int n = 0;
    for (int f = 1; f <= kLastKeyFrame; ++f) n += g_scene.tracks[static_cast<size_t>(track)][static_cast<size_t>(f)] >= 0;
    return n;
}

}  // namespace

TEST_F(PhonemesCli, SampleLineIntoANewScene) {
    const CliRun r = run_cli("phonemes --audio " + kSample + "line1.wav --text " + kSample + "line1.txt --out " +
                             path("new.scene"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("text aligned by phones"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("parlimo"), std::string::npos) << "the unknown word is named: " << r.output;
    // g_scene is shared by all the tests in the process, so it is cleared before each read to keep
    // an earlier scene from showing through.
    reset_scene();
    ASSERT_TRUE(read_scene(path("new.scene").c_str()).status);
    // 8.448 s at 30 frames per second, as the editor ranges the same audio.
    EXPECT_EQ(g_scene.rangeStart, 1);
    // 8.448 s * 30 is 253.44, and the range ends one below the whole part, at 252.
    EXPECT_EQ(g_scene.rangeEnd, 252);
    EXPECT_EQ(g_scene.frameRate, 30.0f);
    EXPECT_GE(keys_on(0), 35) << "about one key per sound of 65 phonemes";
    EXPECT_EQ(keys_on(1), 0);
    // The line starts after 0.4 s of silence: closed, then "hello" (HH keys nothing).
    EXPECT_EQ(g_scene.tracks[0][1], 43);
    // 0.4 s * 30 is frame 12, so frames 2 to 11 lie in the opening silence and the closed key on
    // frame 1 must hold through them.
    for (int f = 2; f < 12; ++f) EXPECT_EQ(g_scene.tracks[0][static_cast<size_t>(f)], kNoKey) << f;
    // The pause after "hello" (0.95 s to 1.40 s) is closed, with no key inside it.
    int closedAt = 0;
    // The pause begins near frame 28.5 (0.95 * 30), so the closing key is looked for a few frames
    // either side. The last match is kept, and 0 means none was found.
    for (int f = 26; f <= 33; ++f)
        if (g_scene.tracks[0][static_cast<size_t>(f)] == 43) closedAt = f;
    EXPECT_GT(closedAt, 0);
    // The pause ends near frame 42 (1.40 * 30). Stopping at 40 lets the key of the next sound come
    // slightly early.
    for (int f = closedAt + 1; f < 41; ++f) EXPECT_EQ(g_scene.tracks[0][static_cast<size_t>(f)], kNoKey) << f;
}

TEST_F(PhonemesCli, OntoTrackTwoOfAScene) {
    const CliRun r = run_cli("phonemes --audio " + kSample + "line1.wav --text " + kSample + "line1.txt --scene " +
                             kSample + "take1.scene --track 2 --fps 24 --out " + path("take.scene"));
    ASSERT_EQ(r.status, 0) << r.output;
    // A rate given along with --scene is answered with a message, not a failure: the exit code is
    // still 0 and the scene keeps its 30 frames per second, checked below.
    EXPECT_NE(r.output.find("--fps is for a new scene"), std::string::npos) << r.output;
    reset_scene();
    ASSERT_TRUE(read_scene((kSample + "take1.scene").c_str()).status);
    // A copy, because reading the second scene replaces what g_scene holds.
    const PhonemeTrack before = g_scene.tracks[0];
    const auto groups = g_scene.groups[0].padX;
    reset_scene();
    ASSERT_TRUE(read_scene(path("take.scene").c_str()).status);
    EXPECT_EQ(g_scene.tracks[0], before) << "track 1 is left alone";
    EXPECT_EQ(g_scene.groups[0].padX, groups) << "the pads are left alone";
    EXPECT_EQ(g_scene.frameRate, 30.0f);
    EXPECT_GE(keys_on(1), 35);
}

TEST_F(PhonemesCli, RateOfANewScene) {
    // Punctuation only: the file can be read but gives no words, so the run goes on as if no text
    // had been passed, and says so.
    write("dots.txt", "... !\n");
    const CliRun r = run_cli("phonemes --audio " + kSample + "line1.wav --text " + path("dots.txt") + " --fps 25 --out " +
                             path("pal.scene"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("without text"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("the text holds no words"), std::string::npos) << r.output;
    reset_scene();
    ASSERT_TRUE(read_scene(path("pal.scene").c_str()).status);
    EXPECT_EQ(g_scene.frameRate, 25.0f);
    // 8.448 s * 25 is 211.2, which ends the range at 210 by the same rule as 252 at 30 frames per
    // second.
    EXPECT_EQ(g_scene.rangeEnd, 210);
    EXPECT_GE(keys_on(0), 10);
}

// A new scene gets the range GET "Audio file" sets, as info --audio prints it: a sound
// shorter than two frames too, and lengths on either side of a frame's start.
TEST_F(PhonemesCli, NewSceneHasTheRangeInfoPrints) {
    struct Case {
        int sampleRate;
        int samples;
        const char* fps;
        const char* lengthMs;   // what the file holds, in whole milliseconds
    };
    // Most rows sit on either side of a whole frame: at 30, 10266 ms is 307.98 frames and 10267 ms
    // is 308.01; at 24, 10250 ms is exactly 246; at 25, 10240 ms is exactly 256. The 22050 Hz row
    // lasts 10266.67 ms, exactly 308 frames, but its length is printed cut to 10266.
    const Case cases[] = {
        {16000, 1280, "30", "80"},        {16000, 164000, "30", "10250"}, {16000, 164256, "30", "10266"},
        {16000, 164272, "30", "10267"},   {22050, 226380, "30", "10266"}, {16000, 163984, "24", "10249"},
        {16000, 164000, "24", "10250"},   {16000, 163824, "25", "10239"}, {16000, 163840, "25", "10240"},
    };
    for (const Case& c : cases) {
        // All three parts are needed for distinct files: 10266 ms occurs at two sample rates, and
        // 10250 ms at two frame rates.
        const std::string name = std::string(c.lengthMs) + "ms-" + std::to_string(c.sampleRate) + "-" + c.fps;
        SCOPED_TRACE(name);
        const std::string wav = path(name + ".wav"), scene = path(name + ".scene");
        // Silence is enough, since only the length of the sound matters to the range.
        ASSERT_TRUE(write_wav(wav, std::vector<int16_t>(static_cast<size_t>(c.samples), 0), c.sampleRate));
        const CliRun info = run_cli("info --audio " + wav + " --fps " + c.fps);
        ASSERT_EQ(info.status, 0) << info.output;
        // The order of the output is part of the check: the length comes first, the range second.
        std::istringstream lines(info.output);
        std::string lengthLine, rangeLine;
        std::getline(lines, lengthLine);
        std::getline(lines, rangeLine);
        EXPECT_EQ(lengthLine, std::string("length_ms ") + c.lengthMs);
        ASSERT_EQ(rangeLine.rfind("range 1 ", 0), 0u) << info.output;

        const CliRun r = run_cli("phonemes --audio " + wav + " --fps " + c.fps + " --out " + scene);
        ASSERT_EQ(r.status, 0) << r.output;
        std::ifstream written(scene);
        // Stays empty if the scene has no range line, and the comparison with rangeLine then
        // fails.
        std::string sceneRange;
        for (std::string line; std::getline(written, line);)
            if (line.rfind("range ", 0) == 0) sceneRange = line;
        EXPECT_EQ(sceneRange, rangeLine);
        reset_scene();
        ASSERT_TRUE(read_scene(scene.c_str()).status) << "the scene reader takes the range back";
        EXPECT_EQ("range 1 " + std::to_string(g_scene.rangeEnd), rangeLine);
    }
}

TEST_F(PhonemesCli, BadInputIsNamed) {
    write("bad.map", "AA AH\n");
    write("noise.wav", "RIFF but no sound at all\n");
    // Strings rather than the char pointers of the table above, because these arguments hold paths
    // built at run time.
    struct Case {
        std::string args;
        int status;
        std::string named;
    };
    // Ends in a space so that options can follow directly; the row without --out cuts that space
    // off again.
    const std::string audio = "--audio " + kSample + "line1.wav ";
    const std::string out = " --out " + path("o.scene");
    // Three exit codes are told apart: 2 for an input file that is missing or unusable, 64 for a
    // wrong or absent option, 1 for an output that cannot be written.
    const Case cases[] = {
        {"--audio " + path("missing.wav") + out, 2, path("missing.wav")},
        {"--audio " + path("noise.wav") + out, 2, path("noise.wav")},
        {audio + "--text " + path("missing.txt") + out, 2, path("missing.txt")},
        {audio + "--map " + path("bad.map") + out, 2, path("bad.map")},
        {audio + "--map " + path("none.map") + out, 2, path("none.map")},
        {audio + "--scene " + path("none.scene") + out, 2, path("none.scene")},
        {audio + "--track 3" + out, 64, "--track is 1 or 2"},
        {audio + "--fps 29.97" + out, 64, "--fps is 24, 25 or 30"},
        {audio.substr(0, audio.size() - 1), 64, "--out is required"},
        {audio + "--out " + path("no/such/dir/o.scene"), 1, path("no/such/dir/o.scene")},
    };
    for (const Case& c : cases) {
        const CliRun r = run_cli("phonemes " + c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.named), std::string::npos) << c.args << "\n" << r.output;
    }
    // One look after the loop covers the eight rows that name o.scene as output: none of them may
    // leave a file behind.
    EXPECT_FALSE(fs::exists(path("o.scene")));
    const CliRun help = run_cli("phonemes --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--track 1|2"), std::string::npos);
    EXPECT_NE(run_cli("--help").output.find("parlimo-cli phonemes --audio W"), std::string::npos);
}

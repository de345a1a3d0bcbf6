// The batch tool against files made to hurt it: FIFOs and devices where files belong,
// files larger than their kind can be, a cut Ogg file, headers that lie, samples and
// pad numbers that are no numbers, a garbage phone map. Each is refused by name with
// exit 2, at once, or read as far as it holds sound.
#include "core_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "tests/run_command.h"

#ifndef PARLIMO_CLI
#error "PARLIMO_CLI must name the batch tool"
#endif

namespace {

// A run that would block on a FIFO ends after 20 s with status 124, failing the test.
CommandRun run_cli(const std::string& args) {
    return run_command("timeout 20 " + std::string(PARLIMO_CLI) + " " + args);
}

void sox(const std::string& args) {
    const CommandRun r = run_command("sox " + args);
    ASSERT_EQ(r.status, 0) << "sox " << args << ": " << r.output;
}

// A regular file of `bytes` that takes no disk space.
void sparse_file(const fs::path& p, off_t bytes) {
    write_file(p, "");
    ASSERT_EQ(truncate(p.c_str(), bytes), 0) << p;
}

// The frames sox decodes from a file, counted from its raw output.
long long sox_decoded_frames(const std::string& file, int channels) {
    const CommandRun r = run_command("sox '" + file + "' -t f32 - | wc -c");
    EXPECT_EQ(r.status, 0) << r.output;
    return std::strtoll(r.output.c_str(), nullptr, 10) / (4 * channels);
}

}  // namespace

class HostileCli : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        write_file(dir / "head.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n");
        ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
        sox("-n -r 16000 -c 1 -b 16 " + path("tone.wav") + " synth 1 sine 300");
    }
};

TEST_F(HostileCli, FilesThatAreNotRegularOrTooLargeAreRefusedAtOnce) {
    sparse_file(dir / "huge.scene", (off_t{64} << 20) + 1);
    sparse_file(dir / "huge.obj", off_t{3} << 30);
    sparse_file(dir / "huge.txt", off_t{2} << 20);
    const std::string fifo = path("fifo"), tone = " --audio " + path("tone.wav"), out = " --out " + path("o.scene");
    struct Case {
        std::string args, said;
    } cases[] = {
        {"info --model " + fifo, fifo + " is not a regular file (a FIFO)"},
        {"info --model /dev/zero", "/dev/zero is not a regular file (a character device)"},
        {"info --model " + path("huge.obj"), path("huge.obj") + " is 3072.0 MB, more than a model file can be (2048 MB)"},
        {"scene --scene " + fifo + out, fifo + " is not a regular file (a FIFO)"},
        {"scene --scene /dev/zero" + out, "/dev/zero is not a regular file (a character device)"},
        {"scene --scene " + path("huge.scene") + out, path("huge.scene") + " is 64.1 MB, more than a scene file can be (64 MB)"},
        {"sequence --model " + path("head.obj") + " --scene " + fifo + " --out " + path("o.obj"), fifo + " is not a regular file"},
        {"info --audio " + fifo, fifo + " is not a regular file (a FIFO)"},
        {"info --audio /dev/zero", "/dev/zero is not a regular file (a character device)"},
        {"phonemes --audio " + fifo + out, fifo + " is not a regular file (a FIFO)"},
        {"phonemes" + tone + " --text " + fifo + out, fifo + " is not a regular file (a FIFO)"},
        {"phonemes" + tone + " --text " + path("huge.txt") + out, path("huge.txt") + " is 2.0 MB, more than a dialogue text can be (1 MB)"},
        {"phonemes" + tone + " --map " + fifo + out, fifo + " is not a regular file (a FIFO)"},
        {"phonemes" + tone + " --map /dev/zero" + out, "/dev/zero is not a regular file (a character device)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CommandRun r = run_cli(c.args);
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    }
}

// Any cut of an Ogg/Vorbis file claims 2^63 - 1 frames; it is read to where it ends, as
// sox decodes it, and the keys go over the range info prints for it.
TEST_F(HostileCli, CutOggIsReadToWhereItEnds) {
    const std::string whole = path("whole.ogg"), cut = path("cut.ogg");
    sox("-n -r 44100 -c 2 " + whole + " synth 4 pinknoise vol 0.5");
    const std::string bytes = read_file(whole);
    for (double fraction : {0.3, 0.6, 0.9, 0.99}) {
        SCOPED_TRACE(fraction);
        write_file(cut, bytes.substr(0, static_cast<size_t>(static_cast<double>(bytes.size()) * fraction)));
        const long long ms = sox_decoded_frames(cut, 2) * 1000 / 44100;
        ASSERT_GT(ms, 0);
        const CommandRun info = run_cli("info --audio " + cut);
        EXPECT_EQ(info.status, 0) << info.output;
        ASSERT_EQ(info.output.rfind("length_ms " + std::to_string(ms) + "\nrange 1 ", 0), 0u) << info.output;
        const std::string range = info.output.substr(info.output.find("range 1 ") + 8);
        const CommandRun keys = run_cli("phonemes --audio " + cut + " --out " + path("cut.scene"));
        EXPECT_EQ(keys.status, 0) << keys.output;
        EXPECT_NE(read_file(dir / "cut.scene").find("\nrange 1 " + range), std::string::npos) << range;
    }
}

// Headers that lie and samples that are no numbers.
TEST_F(HostileCli, LyingSoundFilesAreRefused) {
    // A WAV whose header claims 1 Hz: its resampling to 16 kHz asked for gigabytes.
    sox("-n -r 8000 -c 1 -b 16 " + path("slow.wav") + " synth 2 sine 300");
    {
        std::fstream f(dir / "slow.wav", std::ios::binary | std::ios::in | std::ios::out);
        const uint32_t rate = 1, bytesPerSecond = 2;
        f.seekp(24);
        f.write(reinterpret_cast<const char*>(&rate), 4);
        f.write(reinterpret_cast<const char*>(&bytesPerSecond), 4);
    }
    // Four thousand NaNs as 32-bit floats, written as they are.
    std::string nan = "RIFF";
    auto u32 = [&](uint32_t v) { nan.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { nan.append(reinterpret_cast<const char*>(&v), 2); };
    u32(36 + 16000);
    nan += "WAVEfmt ";
    u32(16), u16(3), u16(1), u32(16000), u32(64000), u16(4), u16(32);
    nan += "data";
    u32(16000);
    const uint32_t quietNan = 0x7fc00000u;
    for (int i = 0; i < 4000; ++i) u32(quietNan);
    write_file(dir / "nan.wav", nan);
    const std::string out = " --out " + path("o.scene");
    for (const std::string& args : {"info --audio " + path("slow.wav"), "phonemes --audio " + path("slow.wav") + out}) {
        const CommandRun r = run_cli(args);
        EXPECT_EQ(r.status, 2) << args << "\n" << r.output;
        EXPECT_NE(r.output.find(path("slow.wav") + " has a sample rate of 1 Hz"), std::string::npos) << r.output;
    }
    for (const std::string& args : {"info --audio " + path("nan.wav"), "phonemes --audio " + path("nan.wav") + out}) {
        const CommandRun r = run_cli(args);
        EXPECT_EQ(r.status, 2) << args << "\n" << r.output;
        EXPECT_NE(r.output.find(path("nan.wav") + " holds samples that are not finite numbers (from 0.000 s on)"),
                  std::string::npos)
            << r.output;
    }
    EXPECT_FALSE(fs::exists(dir / "o.scene"));
}

// Pad positions that are no finite floats refuse the scene, naming the line.
TEST_F(HostileCli, PadNumbersThatAreNotFinite) {
    const std::string poses = path("poses.0001.obj");
    write_file(dir / "poses.0001.obj", "v 0 0 0\nv 1 0 0\nv 1 1 1\nf 1 2 3\n");
    struct Case {
        std::string chan, shown;
    } cases[] = {
        {"chan 0 5 1e39 0.5 1 2 3 4", "1e39"},
        {"chan 0 5 0.5 -1e39 1 2 3 4", "-1e39"},
        {"chan 0 5 nan 0.5 1 2 3 4", "nan"},
        {"chan 0 5 0.5 inf 1 2 3 4", "inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chan);
        write_file(dir / "take.scene", "p 1 33\n\n" + c.chan + "\nrange 1 10\n");
        for (const std::string& command : {"sequence --model " + path("head.obj") + " --poses " + poses, std::string("scene")}) {
            const CommandRun r = run_cli(command + " --scene " + path("take.scene") + " --out " + path("out/f.obj"));
            EXPECT_EQ(r.status, 2) << r.output;
            EXPECT_NE(r.output.find(path("take.scene") + " line 3: the pad position \"" + c.shown + "\" is no finite number"),
                      std::string::npos)
                << r.output;
        }
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
    // The largest float is a number still.
    write_file(dir / "take.scene", "chan 0 5 3.4e38 -3.4e38 1 2 3 4\nrange 1 10\n");
    EXPECT_EQ(run_cli("scene --scene " + path("take.scene") + " --out " + path("again.scene")).status, 0);
}

// A phone map of garbage is named with its bytes escaped: raw, its escape sequences
// would reach the terminal.
TEST_F(HostileCli, GarbagePhoneMapIsShownEscaped) {
    write_file(dir / "map.txt", "AA \x1b[2J\x1b]0;owned\x07\n");
    const CommandRun r = run_cli("phonemes --audio " + path("tone.wav") + " --map " + path("map.txt") + " --out " + path("o.scene"));
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(path("map.txt") + " line 1: \"\\x1b[2J\\x1b]0;owned\\x07\" is no pose"), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.output.find('\x07'), std::string::npos);
}

namespace {

// Runs the batch tool with `args` under a limit of `limit` (RLIMIT_FSIZE, RLIMIT_AS),
// with SIGXFSZ at its default action (killing the process) as a shell would leave it.
int run_cli_with_limit(int resource, const std::vector<std::string>& args, rlim_t limit, std::string* output) {
    const std::string log = fs::temp_directory_path() / ("parlimo-fsize-" + std::to_string(getpid()) + ".log");
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        signal(SIGXFSZ, SIG_DFL);
        const rlimit lim{limit, limit};
        setrlimit(resource, &lim);
        std::vector<char*> argv{const_cast<char*>(PARLIMO_CLI)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(PARLIMO_CLI, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    *output = read_file(log);
    fs::remove(log);
    if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

std::vector<std::string> partial_files(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".partial") != std::string::npos) out.push_back(e.path().string());
    return out;
}

}  // namespace

// A write stopped by the file-size limit fails as any failed write does: exit 1, the
// reason said, the old file as it was and no temporary file left beside it.
TEST_F(HostileCli, WritePastTheFileSizeLimitFailsCleanly) {
    std::string model;
    for (int i = 0; i < 2000; ++i) model += "v " + std::to_string(i) + " 0.5 0.25\n";
    model += "f 1 2 3\n";
    write_file(dir / "big.obj", model);
    write_file(dir / "old.obj", "the old file\n");
    write_file(dir / "take.scene", "p 1 33\nrange 1 400\n");
    write_file(dir / "old.scene", "the old scene\n");
    struct Case {
        std::vector<std::string> args;
        std::string target;
    } cases[] = {
        {{"model", "--model", path("big.obj"), "--out", path("old.obj")}, "old.obj"},
        {{"scene", "--scene", path("take.scene"), "--out", path("old.scene")}, "old.scene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        std::string output;
        EXPECT_EQ(run_cli_with_limit(RLIMIT_FSIZE, c.args, 4096, &output), 1) << output;
        EXPECT_NE(output.find("cannot write " + path(c.target) + ": File too large"), std::string::npos) << output;
        EXPECT_EQ(read_file(dir / c.target), c.target == "old.obj" ? "the old file\n" : "the old scene\n");
        EXPECT_EQ(partial_files(dir), std::vector<std::string>{});
    }
}

// A save through a symbolic link writes the file the link names; the link stays.
TEST_F(HostileCli, WritesGoThroughSymbolicLinks) {
    fs::create_directories(dir / "real");
    write_file(dir / "real" / "take.scene", "old\n");
    fs::create_symlink("real/take.scene", dir / "first.scene");        // relative to the link's folder
    fs::create_symlink(dir / "first.scene", dir / "second.scene");     // a link to a link
    fs::create_symlink("real/new.scene", dir / "dangling.scene");      // names a file not made yet
    write_file(dir / "in.scene", "p 1 33\nrange 1 5\n");
    for (const char* link : {"second.scene", "dangling.scene"}) {
        SCOPED_TRACE(link);
        const CommandRun r = run_cli("scene --scene " + path("in.scene") + " --out " + path(link));
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(fs::is_symlink(dir / link));
    }
    EXPECT_TRUE(fs::is_symlink(dir / "first.scene"));
    EXPECT_EQ(read_file(dir / "real" / "take.scene").rfind("p 1 33\t", 0), 0u);
    EXPECT_EQ(read_file(dir / "real" / "new.scene").rfind("p 1 33\t", 0), 0u);
    EXPECT_EQ(partial_files(dir / "real"), std::vector<std::string>{});
    // A link named without a folder, from the working folder: its target is taken from there.
    fs::create_symlink("real/bare.scene", dir / "bare.scene");
    const CommandRun bare =
        run_command("cd " + dir.string() + " && timeout 20 " + PARLIMO_CLI + " scene --scene in.scene --out bare.scene");
    EXPECT_EQ(bare.status, 0) << bare.output;
    EXPECT_TRUE(fs::is_symlink(dir / "bare.scene"));
    EXPECT_EQ(read_file(dir / "real" / "bare.scene").rfind("p 1 33\t", 0), 0u);
    // The glTF writer writes its file in pieces as it makes them: through the link too.
    write_file(dir / "real" / "take.glb", "old\n");
    fs::create_symlink("real/take.glb", dir / "take.glb");
    write_file(dir / "tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const CommandRun gltf = run_cli("gltf --model " + path("tri.obj") + " --poses " + path("tri.obj") + " --scene " +
                                    path("in.scene") + " --out " + path("take.glb"));
    EXPECT_EQ(gltf.status, 0) << gltf.output;
    EXPECT_TRUE(fs::is_symlink(dir / "take.glb"));
    EXPECT_EQ(read_file(dir / "real" / "take.glb").substr(0, 4), "glTF");
    // A loop of links is refused by name, writing nothing.
    fs::create_symlink("loop-b.scene", dir / "loop-a.scene");
    fs::create_symlink("loop-a.scene", dir / "loop-b.scene");
    const CommandRun r = run_cli("scene --scene " + path("in.scene") + " --out " + path("loop-a.scene"));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("cannot write " + path("loop-a.scene") + ": Too many levels of symbolic links"),
              std::string::npos)
        << r.output;
}

// Under AddressSanitizer no program runs inside a small address space: the sanitizer
// reserves terabytes for its shadow memory, so this test is built without it only.
#if !defined(__SANITIZE_ADDRESS__)
// Memory that runs out while a model is read is said as such, exit 2: two million
// vertices need more than a gigabyte for the fifty poses alone.
TEST_F(HostileCli, AModelTooLargeForMemoryIsRefused) {
    std::string model;
    model.reserve(16000008);
    for (int i = 0; i < 2000000; ++i) model += "v 0 0 0\n";
    model += "f 1 2 3\n";
    write_file(dir / "big.obj", model);
    std::string output;
    EXPECT_EQ(run_cli_with_limit(RLIMIT_AS, {"info", "--model", path("big.obj")}, rlim_t{1} << 30, &output), 2) << output;
    const std::string said = "parlimo-cli: " + path("big.obj") + ": too large to read (";
    const size_t at = output.find(said);
    ASSERT_NE(at, std::string::npos) << output;
    // The failed request: at least the fifty poses' 2,000,000 x 12 bytes each.
    const long mb = std::strtol(output.c_str() + at + said.size(), nullptr, 10);
    EXPECT_GE(mb, 22) << output;
    EXPECT_NE(output.find(" MB needed)\n", at), std::string::npos) << output;
}
#endif

// Lengths in headers that are not what decodes: an MP3 without its Xing header (the
// length is guessed from the first frame), a FLAC cut short (its header still says the
// whole). The length is what ffmpeg, a decoder no one here wrote, decodes.
TEST_F(HostileCli, TheLengthIsWhatDecodes) {
    const CommandRun mp3 = run_command("ffmpeg -loglevel error -y -f lavfi -i sine=frequency=300:duration=3.21 -ar 44100 "
                                       "-ac 1 -c:a libmp3lame -write_xing 0 " + path("plain.mp3"));
    ASSERT_EQ(mp3.status, 0) << "ffmpeg with libmp3lame is needed: " << mp3.output;
    sox("-n -r 44100 -c 1 " + path("whole.flac") + " synth 20 pinknoise");
    write_file(dir / "cut.flac", read_file(dir / "whole.flac").substr(0, 20000));
    for (const char* name : {"plain.mp3", "cut.flac"}) {
        SCOPED_TRACE(name);
        const CommandRun decoded = run_command("ffmpeg -v error -i " + path(name) + " -f f32le -ac 1 - | wc -c");
        ASSERT_EQ(decoded.status, 0) << decoded.output;
        const long long frames = std::strtoll(decoded.output.c_str(), nullptr, 10) / 4;
        ASSERT_GT(frames, 0);
        const CommandRun info = run_cli("info --audio " + path(name));
        EXPECT_EQ(info.status, 0) << info.output;
        EXPECT_EQ(info.output.rfind("length_ms " + std::to_string(frames * 1000 / 44100) + "\n", 0), 0u) << info.output;
    }
}

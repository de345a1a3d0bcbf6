// The batch tool from outside: its exit codes and messages, and files byte for byte
// the same as the core's own writers give for the same steps.
#include "core_fixture.h"

#include <cstdio>
#include <sys/wait.h>

#include "anim/scene_file.h"
#include "tests/run_command.h"
#include "mesh/base_name.h"
#include "anim/model_sequence.h"
#include "mesh/obj_write.h"

#ifndef PARLIMO_CLI
#error "PARLIMO_CLI must name the batch tool"
#endif

namespace {

using CliRun = CommandRun;

// The arguments are pasted behind the tool's name as one command line, without quoting, so a path
// with a space in it would fall apart into two arguments.
CliRun run_cli(const std::string& args, bool standardOutputOnly = false) {
    return run_command(std::string(PARLIMO_CLI) + " " + args, standardOutputOnly);
}

// Both faces use vertices 2 and 3, so the quads share one edge. The third vertex is the one the
// pose files of SetUp move.
const char* kModel =
    "# two quads\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\n"
    "usemtl skin\nf 1 2 3 4\nusemtl lips\nf 2 5 6 3\n";

}  // namespace

class Cli : public CoreTest {
protected:
    // The base class goes first: it sets dir and makes the folder that the writes below need.
    void SetUp() override {
        CoreTest::SetUp();
        write_file(dir / "head.obj", kModel);
        fs::create_directories(dir / "poses");
        // Pose k lifts the third vertex to z = 0.01 * k and leaves the others as in the model, so
        // a z in a written file tells which pose it came from: 0.2 is pose 20, 0.5 is pose 50.
        for (int k = 1; k <= 50; ++k) {
            std::string pose = "v 0 0 0\nv 1 0 0\nv 1 1 " + std::to_string(0.01 * k) + "\nv 0 1 0\nv 2 0 0\nv 2 1 0\n";
            write_file(numbered_file_name((dir / "poses" / "head").string(), k), pose);
        }
        // The range of 1 to 5 keeps a sequence down to five files, and the key on frame 4 takes
        // pose 40, which a test below looks for in the output.
        write_file(dir / "take.scene", "p 2 33\np 4 40\np2 3 7\nchan 1 2 0.5 0.5 5 6 7 8\nrange 1 5\nspeed pal\n");
    }
};

TEST_F(Cli, HelpAndUsage) {
    CliRun r = run_cli("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("parlimo-cli sequence --model"), std::string::npos);
    r = run_cli("sequence --help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("%04d"), std::string::npos);
    // Status 64 is for a command line that is wrong in itself: no command, an unknown one, a
    // missing or an unknown option. No x.obj is made here, so the options have to be judged before
    // the model is opened, or the status would be 2.
    EXPECT_EQ(run_cli("").status, 64);
    EXPECT_EQ(run_cli("frobnicate").status, 64);
    EXPECT_EQ(run_cli("model --model x.obj").status, 64);             // --out missing
    EXPECT_EQ(run_cli("model --model x.obj --out y --bogus 1").status, 64);
}

// The editor's option forms: "--name=VALUE", "--" ending the options.
TEST_F(Cli, OptionsAsTheEditorTakesThem) {
    const CliRun spaced = run_cli("info --model " + path("head.obj"), true);
    ASSERT_EQ(spaced.status, 0) << spaced.output;
    const CliRun joined = run_cli("info --model=" + path("head.obj"), true);
    EXPECT_EQ(joined.status, 0);
    EXPECT_EQ(joined.output, spaced.output);
    // In the first row "--" turns --model into a plain argument. In the last, x.wav does not
    // exist, yet the missing value has to be what is reported.
    const struct {
        std::string args, said;
    } refused[] = {
        {"info -- --model " + path("head.obj"), "parlimo-cli info: unexpected argument --model"},
        {"info --model=", "parlimo-cli info: empty file name after --model"},
        {"info --model=" + path("head.obj") + " --model " + path("head.obj"), "parlimo-cli info: --model is given twice"},
        {"info --audio " + path("x.wav") + " --fps", "parlimo-cli info: missing value after --fps"},
    };
    for (const auto& c : refused) {
        const CliRun r = run_cli(c.args);
        EXPECT_EQ(r.status, 64) << c.args;
        // Searching backwards from position 0 can only match at the very start, so this asks that
        // the output begins with the whole message line.
        EXPECT_EQ(r.output.rfind(c.said + "\n", 0), 0u) << r.output;
    }
}

TEST_F(Cli, BadInputsAreNamedAndExitWithTwo) {
    write_file(dir / "empty.obj", "# nothing here\n");
    write_file(dir / "picture.scene", "\x89PNG\r\n\x1a\n");
    // The vertex and face lines at the end would read as a model, so the NUL bytes have to be what
    // refuses the file. The length is given because a string made from the pointer alone would
    // stop at the first NUL; the 1 taken off is the literal's own terminator.
    const char picture[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\nv 1 2 3\nf 1 1 1\n";
    write_file(dir / "picture.obj", std::string(picture, sizeof picture - 1));
    struct Case {
        std::string args, named;
    } cases[] = {
        {"info --model " + path("absent.obj"), "absent.obj"},
        {"info --model " + path("empty.obj"), "empty.obj"},
        {"info --model " + dir.string(), dir.filename().string()},
        {"scene --scene " + path("absent.scene") + " --out " + path("o.scene"), "absent.scene"},
        {"scene --scene " + path("picture.scene") + " --out " + path("o.scene"), "picture.scene"},
        {"poses --model " + path("head.obj") + " --poses " + path("nope.0001.obj") + " --out " + path("o.obj"), "nope.0001.obj"},
        {"info --model " + path("picture.obj"), "picture.obj is no OBJ model: it holds NUL bytes"},
        {"info --model " + path("empty.obj"), "empty.obj is no OBJ model: it has no vertex lines"},
        {"poses --model " + path("head.obj") + " --poses " + path("picture.obj") + " --out " + path("o.obj"),
         "picture.obj is no pose file: it holds NUL bytes"},
        {"sequence --model " + path("head.obj") + " --scene " + path("picture.obj") + " --out " + path("o.obj"),
         "picture.obj is no scene file: it holds NUL bytes"},
    };
    for (const Case& c : cases) {
        CliRun r = run_cli(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.named), std::string::npos) << c.args << "\n" << r.output;
    }
    // A refused run leaves no output behind. For sequences the first file would carry a frame
    // number, hence o.0001.obj and not o.obj.
    EXPECT_FALSE(fs::exists(dir / "o.scene"));
    EXPECT_FALSE(fs::exists(dir / "o.0001.obj"));
}

TEST_F(Cli, ARangeThatDoesNotEndAboveItsStartIsIgnoredWithAWarning) {
    write_file(dir / "bad-range.scene", "p 2 33\nrange 9997 0\n");
    CliRun r = run_cli("scene --scene " + path("bad-range.scene") + " --out " + path("o.scene"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("warning: " + path("bad-range.scene") + ": range 9997 0 ignored"), std::string::npos) << r.output;
    // With its range line ignored, the scene is written with 1 to 9999.
    EXPECT_NE(read_file(dir / "o.scene").find("range 1 9999\n"), std::string::npos);
}

TEST_F(Cli, AFailedWriteExitsWithOne) {
    // The model is good and only the target's folder is missing, which sets status 1 apart from
    // the 2 of a bad input.
    CliRun r = run_cli("model --model " + path("head.obj") + " --out " + path("no/such/folder/x.obj"));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("no/such/folder/x.obj"), std::string::npos) << r.output;
}

TEST_F(Cli, TheReadersNotesGoToStandardOutputAndProgressDoesNot) {
    CliRun r = run_cli("scene --scene " + path("take.scene") + " --out " + path("o.scene"), true);
    EXPECT_EQ(r.status, 0);
    // The whole output is compared, so a single progress line on standard output would fail this.
    EXPECT_EQ(r.output, "start=1\nend=5\n");
}

TEST_F(Cli, InfoCountsTheModel) {
    CliRun r = run_cli("info --model " + path("head.obj"));
    ASSERT_EQ(r.status, 0) << r.output;
    // Two quads have 2 x 4 = 8 corners and as many sides; the shared side counts once, which
    // leaves 7 edges. Groups are numbered from 0 in the order of the usemtl lines.
    for (const char* line : {"vertices 6\n", "faces 2\n", "corners 8\n", "edges 7\n", "groups 2\n", "group 0 skin: 1 faces",
                             "group 1 lips: 1 faces"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
}

// The range a sound sets: its last whole frame but one, cut at 9999. Sound files are
// made with sox (a missing sox fails the test).
TEST_F(Cli, InfoOfASoundFile) {
    // A failed ASSERT in here returns from the lambda only, and the test goes on to its next step.
    auto make = [&](const std::string& name, const std::string& effects) {
        const CommandRun r = run_command("sox -n -r 8000 -c 1 -b 16 " + path(name) + " " + effects);
        ASSERT_EQ(r.status, 0) << "sox could not make " << name << ": " << r.output;
    };
    make("line.wav", "synth 10.25 sine 300");
    make("long.wav", "synth 400 sine 300");
    make("line.flac", "synth 2 sine 300");
    // At 30 frames a second, which is also the rate without --fps, 10.25 s make 307.5 frames: 307
    // whole ones, less one is 306. At 24 it is 246 and so 245, at 25 it is 256.25 and so 255. The
    // 400 s file would reach 11999 and is cut.
    struct Case {
        std::string args, output;
    } cases[] = {
        {"--audio " + path("line.wav"), "length_ms 10250\nrange 1 306\n"},
        {"--audio " + path("line.wav") + " --fps 30", "length_ms 10250\nrange 1 306\n"},
        {"--audio " + path("line.wav") + " --fps 24", "length_ms 10250\nrange 1 245\n"},
        {"--audio " + path("line.wav") + " --fps 25", "length_ms 10250\nrange 1 255\n"},
        {"--audio " + path("long.wav"), "length_ms 400000\nrange 1 9999\n"},
        {"--audio " + path("line.flac"), "length_ms 2000\nrange 1 59\n"},
    };
    for (const Case& c : cases) {
        CliRun r = run_cli("info " + c.args);
        EXPECT_EQ(r.status, 0) << c.args << "\n" << r.output;
        EXPECT_EQ(r.output, c.output) << c.args;
    }
    // Text under a sound file's name, a model and an absent file are all bad inputs, status 2,
    // named by their full path.
    write_file(dir / "notes.wav", "no sound in here\n");
    for (const char* name : {"notes.wav", "head.obj", "absent.wav"}) {
        CliRun r = run_cli("info --audio " + path(name));
        EXPECT_EQ(r.status, 2) << name << "\n" << r.output;
        EXPECT_NE(r.output.find(path(name)), std::string::npos) << r.output;
    }
    // Info takes either a model or a sound, not both and not neither; --fps goes with a sound only
    // and has to be a positive number. Both files exist, so only the options can be at fault.
    for (const std::string& args : std::vector<std::string>{"info", "info --model " + path("head.obj") + " --audio " + path("line.wav"),
                                   "info --audio " + path("line.wav") + " --fps fast",
                                   "info --audio " + path("line.wav") + " --fps -30",
                                   "info --model " + path("head.obj") + " --fps 30"})
        EXPECT_EQ(run_cli(args).status, 64) << args;
}

TEST_F(Cli, WritesWhatTheCoreWritesForTheSameSteps) {
    // Two folders let both sides write the same file names, which are then compared in pairs.
    fs::create_directories(dir / "cli");
    fs::create_directories(dir / "core");
    CliRun r = run_cli("sequence --model " + path("head.obj") + " --poses " + path("poses/head.0020.obj") + " --scene " +
                    path("take.scene") + " --out " + path("cli/take.lwo"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("[5/5] saving"), std::string::npos) << r.output;
    ASSERT_EQ(run_cli("scene --scene " + path("take.scene") + " --out " + path("cli/again.scene")).status, 0);
    ASSERT_EQ(run_cli("model --model " + path("head.obj") + " --out " + path("cli/single.obj")).status, 0);
    ASSERT_EQ(run_cli("poses --model " + path("head.obj") + " --poses " + path("poses/head.0001.obj") + " --out " +
                      path("cli/set.obj")).status, 0);

    // The same menu steps in process: GET Model, Poses, Scene, PUT Model sequence, ...
    load_model(path("head.obj").c_str());
    // These calls work on the core's global state, which SetUp has just reset. Model, poses and
    // scene all have to be in before the save, as the frames are made from them.
    build_edge_list();
    g_scene.targetName = path("poses/head.0020.obj");
    load_pose_sequence(g_scene.targetName.c_str());
    read_scene(path("take.scene").c_str());
    rebuild_key_lists();
    save_model_sequence(path("core/take.lwo").c_str());
    // The name is built with three fixed zeros, which holds for one-digit frames only. The
    // existence check matters because read_file gives an empty string for a file it cannot open,
    // and two missing files would compare equal.
    for (int f = 1; f <= 5; ++f) {
        const std::string name = "take.000" + std::to_string(f) + ".obj";
        ASSERT_TRUE(fs::exists(dir / "cli" / name)) << name;
        EXPECT_EQ(read_file(dir / "cli" / name), read_file(dir / "core" / name)) << name;
    }
    // Frame 4 is keyed with pose 40, whose third vertex is raised by 0.4 in the file's z.
    EXPECT_NE(read_file(dir / "cli" / "take.0004.obj").find("v 1.000000 1.000000 0.4"), std::string::npos);

    // Back to the start-up state, so that nothing of the sequence above gets into the scene
    // written next; the tool's own run began in a fresh process.
    start_up_quiet();
    read_scene(path("take.scene").c_str());
    write_scene(path("core/again.scene").c_str());
    EXPECT_EQ(read_file(dir / "cli" / "again.scene"), read_file(dir / "core" / "again.scene"));

    start_up_quiet();
    load_model(path("head.obj").c_str());
    save_single_model(path("core/single.obj").c_str());
    EXPECT_EQ(read_file(dir / "cli" / "single.obj"), read_file(dir / "core" / "single.obj"));
    // The run was given pose file 1, yet pose 50 is written too: any one file stands for the
    // numbered set. Its z is 0.01 * 50, printed with six decimals.
    EXPECT_NE(read_file(dir / "cli" / "set.0050.obj").find("v 1.000000 1.000000 0.500000"), std::string::npos);
}

// The editor's command line: what it accepts and refuses, how a scene's model and pose
// names are found after the files moved, and the files opened at start as the GET
// commands open them (a bad path leaves things as they were and says why).
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "anim/scene.h"
#include "editor/command_line.h"
#include "editor/commands.h"
#include "editor/screen.h"
#include "editor/transport.h"
#include "mesh/mesh.h"
#include "render/draw.h"
#include "tests/editor/driver.h"

namespace fs = std::filesystem;

namespace {

CommandLine parse(std::vector<const char*> args) {
    args.insert(args.begin(), "parlimo");
    return parse_command_line(static_cast<int>(args.size()), args.data());
}

bool starts_with(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}

// The fixture's scene with name lines, moved with its model into a folder of its own.
std::string scene_naming(const Fixture& f, const std::string& model, const std::string& poses) {
    const std::string path = f.folder + "/named.scene";
    write_text(path, "p 1 33\np 10 35\nrange 1 40\nmodelname " + model + "\ntargetname " + poses + "\nspeed film\n");
    return path;
}

}  // namespace

TEST(CommandLineParse, OptionsFilesAndRefusals) {
    struct Case {
        std::vector<const char*> args;
        CommandLineAction action;
        StartFiles files;
        const char* problemStart;
    };
    const Case cases[] = {
        {{}, RunEditor, {}, ""},
        {{"take.scene"}, RunEditor, {"", "", "take.scene", ""}, ""},
        {{"--model", "m.obj", "--poses", "p.0001.obj", "--audio", "a.wav", "t.scene"},
         RunEditor, {"m.obj", "p.0001.obj", "t.scene", "a.wav"}, ""},
        {{"--scene=s.scene", "--model=x y.obj"}, RunEditor, {"x y.obj", "", "s.scene", ""}, ""},
        {{"--", "--odd name.scene"}, RunEditor, {"", "", "--odd name.scene", ""}, ""},
        {{"--model", "m.obj", "--help"}, ShowHelp, {}, ""},
        {{"--version", "x.scene"}, ShowVersion, {}, ""},
        {{"--scene", "a.scene", "b.scene"}, BadUsage, {}, "one scene at a time"},
        {{"a.scene", "b.scene"}, BadUsage, {}, "one scene at a time"},
        {{"--model"}, BadUsage, {}, "missing file after --model"},
        {{"--model="}, BadUsage, {}, "empty file name after --model"},
        {{"--model", "a.obj", "--model", "b.obj"}, BadUsage, {}, "--model is given twice"},
        {{"--modl", "a.obj"}, BadUsage, {}, "unknown option --modl"},
        {{"-x"}, BadUsage, {}, "unknown option -x"},
        // A file without an option opens as what its name says it is.
        {{"line.WAV"}, RunEditor, {"", "", "", "line.WAV"}, ""},
        {{"t.scene", "head.obj", "line.flac"}, RunEditor, {"head.obj", "", "t.scene", "line.flac"}, ""},
        {{"--poses", "p.0001.obj", "line.ogg", "m.Obj"}, RunEditor, {"m.Obj", "p.0001.obj", "", "line.ogg"}, ""},
        {{"a.wav", "b.aiff"}, BadUsage, {}, "one sound at a time: b.aiff is a second one"},
        {{"--audio=a.wav", "b.mp3"}, BadUsage, {}, "one sound at a time: b.mp3 is a second one"},
        {{"--model", "a.obj", "b.obj"}, BadUsage, {}, "one model at a time: b.obj is a second one"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const char* a : c.args) shown += std::string(a) + " ";
        SCOPED_TRACE(shown);
        CommandLine line = parse(c.args);
        EXPECT_EQ(line.action, c.action);
        EXPECT_TRUE(starts_with(line.problem, c.problemStart)) << line.problem;
        if (c.action != RunEditor) continue;
        EXPECT_EQ(line.files.model, c.files.model);
        EXPECT_EQ(line.files.poses, c.files.poses);
        EXPECT_EQ(line.files.scene, c.files.scene);
        EXPECT_EQ(line.files.audio, c.files.audio);
    }
}

// A name with no telling ending is known by its first bytes; what cannot be read (a
// FIFO is not waited for) is taken for a scene, whose load says why it is none.
TEST(CommandLineParse, AFileIsKnownByItsFirstBytes) {
    const std::string root = temp_folder("start-kinds");
    write_text(root + "/voice", std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
    write_text(root + "/voice.take", "fLaC\0\0\0\x22");
    write_text(root + "/head.model", "# a head\nv 0 0 0\nv 1 0 0\n");
    write_text(root + "/take.txt", "p 1 33\nrange 1 20\n");
    ASSERT_EQ(mkfifo((root + "/pipe").c_str(), 0600), 0);
    const struct {
        const char* name;
        StartFileKind kind;
    } cases[] = {{"voice", StartAudio}, {"voice.take", StartAudio}, {"head.model", StartModel},
                 {"take.txt", StartScene}, {"pipe", StartScene}, {"absent", StartScene}};
    for (const auto& c : cases) EXPECT_EQ(start_file_kind(root + "/" + c.name), c.kind) << c.name;
}

TEST(CommandLineNames, ANamedFileIsFoundBesideTheSceneAfterAMove) {
    const std::string root = temp_folder("named-files");
    fs::create_directories(root + "/project/poses");
    write_text(root + "/project/head.obj", "v 0 0 0\n");
    write_text(root + "/project/poses/head.0001.obj", "v 0 0 0\n");
    write_text(root + "/here.obj", "v 0 0 0\n");
    const std::string scene = root + "/project/take.scene";
    struct Case {
        std::string name, found;
    };
    const Case cases[] = {
        {root + "/here.obj", root + "/here.obj"},                             // where it says
        {"data/sample/head.obj", root + "/project/head.obj"},                 // written relative elsewhere
        {"/old/disk/data/poses/head.0001.obj", root + "/project/poses/head.0001.obj"},
        {"poses/head.0001.obj", root + "/project/poses/head.0001.obj"},
        {"/old/disk/missing.obj", "/old/disk/missing.obj"},                   // nowhere: as written
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(find_named_file(c.name, scene), c.found) << c.name;
}

TEST_F(UiTest, ASceneAloneOpensTheModelAndPosesItNames) {
    Fixture f = make_fixture("start-scene");
    // Names as another machine wrote them: only the last parts still match.
    const std::string scene = scene_naming(f, "/home/someone/work/cube.obj", "/home/someone/work/poses/cube.0001.obj");
    EXPECT_EQ(open_start_files({"", "", scene, ""}), "");
    EXPECT_EQ(g_mesh.vertexCount, 16);
    EXPECT_NEAR(g_poses.slot(20)[0].y, 20.0f, 1e-6) << "the poses are loaded";
    EXPECT_EQ(g_scene.tracks[0][10], 35);
    EXPECT_EQ(g_scene.rangeEnd, 40);
    EXPECT_EQ(g_scene.modelName, f.model) << "the model that was opened";
    EXPECT_EQ(g_scene.targetName, f.poseFirst);
    EXPECT_EQ(std::string(g_status.lastMessage), "scene: " + scene + ", range 1\u201340 at 24 fps");
}

// The start files compose the screen once, at the end: while they open, nothing the
// model's and the poses' commands would compose reaches either buffer.
TEST_F(UiTest, StartFilesComposeTheScreenOnceAtTheEnd) {
    Fixture f = make_fixture("start-once");
    const Rgb mark{1, 2, 3};
    for (int b = 0; b < 2; ++b) {
        if (b == 0) select_front_buffer();
        else select_back_buffer();
        reset_2d();
        set_color(mark.r, mark.g, mark.b);
        fill_rect(100, 256, 1270, 950);
    }
    select_back_buffer();
    const int area = (1270 - 100 - 2) * (950 - 256 - 2);
    hold_screen();
    EXPECT_EQ(open_model_file(f.model), "");
    EXPECT_EQ(open_pose_files(f.poseFirst), "");
    for (GlBuffer b : {BufferFront, BufferBack})
        EXPECT_GT(driver::count_colour(b, 101, 257, 1269, 949, mark), area * 9 / 10) << "composed before the end, buffer " << b;
    release_screen();
    for (GlBuffer b : {BufferFront, BufferBack})
        EXPECT_EQ(driver::count_colour(b, 101, 257, 1269, 949, mark), 0) << "not composed at the end, buffer " << b;
    // The screen of the model with its poses: every picture as the poses' own.
    EXPECT_EQ(driver::read_box(BufferFront, 759, 250, 1273, 957), driver::read_box(BufferBack, 759, 250, 1273, 957));
}

TEST_F(UiTest, GivenFilesWinOverTheNamesOfTheScene) {
    Fixture f = make_fixture("start-given");
    Fixture other = make_fixture("start-given-other");
    const std::string scene = scene_naming(f, other.model, other.poseFirst);
    EXPECT_EQ(open_start_files({f.model, f.poseFirst, scene, ""}), "");
    EXPECT_EQ(g_scene.modelName, f.model);
    EXPECT_EQ(g_scene.targetName, f.poseFirst);
}

TEST_F(UiTest, BadPathsStartTheEditorWithTheReasonShown) {
    Fixture f = make_fixture("start-bad");
    const std::string missing = f.folder + "/nothing-here.obj";
    // The scene still opens; the model stays unloaded and the status line says why.
    std::string problems = open_start_files({missing, "", f.scene, ""});
    EXPECT_TRUE(starts_with(problems, "cannot open " + missing)) << problems;
    EXPECT_EQ(g_mesh.vertexCount, 0);
    EXPECT_EQ(g_scene.tracks[0][10], 35);
    EXPECT_EQ(std::string(g_status.lastMessage), problems) << "the reason outlasts the scene's own status";

    // A model that is loaded stays when a second start names one that cannot be read;
    // with two reasons the line shows the first and counts the other.
    driver::reset();
    ASSERT_EQ(open_start_files({f.model, "", "", ""}), "");
    problems = open_start_files({missing, "", f.folder + "/no.scene", ""});
    EXPECT_NE(problems.find("; cannot open " + f.folder + "/no.scene"), std::string::npos) << problems;
    EXPECT_EQ(g_mesh.vertexCount, 16);
    EXPECT_EQ(g_scene.modelName, f.model);
    EXPECT_EQ(std::string(g_status.lastMessage),
              "cannot open " + missing + ": No such file or directory (and 1 more)");

    // A recording that cannot be played is one of the reasons; the rest still opens.
    driver::reset();
    problems = open_start_files({f.model, "", f.scene, f.folder + "/no-such-line.wav"});
    EXPECT_FALSE(problems.empty());
    EXPECT_EQ(g_audio.loaded, 0);
    EXPECT_EQ(g_mesh.vertexCount, 16);
    EXPECT_EQ(g_scene.tracks[0][10], 35);
}

TEST_F(UiTest, GetSceneKeepsTheNamesOfTheLoadedModelAndTakesTheFilesOtherwise) {
    Fixture f = make_fixture("names");
    const std::string scene = scene_naming(f, "elsewhere/cube.obj", "elsewhere/poses/cube.0001.obj");
    // Nothing loaded: a scene saved again names what the scene named.
    get_scene(scene);
    EXPECT_EQ(g_scene.modelName, "elsewhere/cube.obj");
    EXPECT_EQ(g_scene.targetName, "elsewhere/poses/cube.0001.obj");
    // Model and poses loaded: the scene is played on those, and a save names them.
    get_model(f.model);
    EXPECT_EQ(g_scene.modelName, f.model) << "GET Model names the model";
    get_poses(f.poseFirst);
    get_scene(scene);
    EXPECT_EQ(g_scene.modelName, f.model);
    EXPECT_EQ(g_scene.targetName, f.poseFirst);
    EXPECT_EQ(g_scene.tracks[0][10], 35);
}

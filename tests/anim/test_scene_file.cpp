// The scene file: the exact text written, what reading restores and what it ignores.
#include "tests/core/core_fixture.h"

#include <clocale>
#include <filesystem>
#include <limits>
#include <memory>

#include "anim/scene_file.h"

namespace {

SceneReadInfo read_text(const std::string& text) { return read_scene_text(text.data(), text.size()); }

int g_audioFrames = -1;
int audio_frames() { return g_audioFrames; }

}  // namespace

using SceneFile = CoreTest;

TEST_F(SceneFile, WritesTheDocumentedText) {
    g_scene.rangeStart = 1;
    g_scene.rangeEnd = 3;
    g_scene.tracks[0][2] = 35;
    PerformanceGroup& g = g_scene.groups[0];
    g.enabled = true;
    g.links = {1, 2, 3, 4};
    g.padX[2] = 0.25f;
    g.padY[2] = -0.5f;
    g_scene.targetName = "/poses/head.0001.obj";
    ASSERT_TRUE(write_scene(path("a.scene").c_str()).ok);
    EXPECT_EQ(read_file(path("a.scene")),
              "p 1 -1\t\t \n"
              "p 2 35\t\t OO/W\n"
              "p 3 -1\t\t \n"
              "#chan <chan> <frame> <datax> <datay> <link0> <link1> <link2> <link3> <link4>\n"
              "\n"
              "chan 0 1 0.000000 0.000000 1 2 3 4\n"
              "chan 0 2 0.250000 -0.500000 1 2 3 4\n"
              "chan 0 3 0.000000 0.000000 1 2 3 4\n"
              "#g <perf_group#> <perf_group names>\n"
              "g 0 group0\ng 1 group1\ng 2 group2\ng 3 group3\ng 4 group4\ng 5 group5\ng 6 group6\ng 7 group7\n"
              "range 1 3\n"
              "modelname \n"
              "targetname /poses/head.0001.obj\n"
              "speed video\n"
              "\n\n");
    EXPECT_EQ(g_scene.sceneLength, 3);
}

TEST_F(SceneFile, RoundTripRestoresTracksGroupsRangeAndRate) {
    g_scene.rangeStart = 4;
    g_scene.rangeEnd = 60;
    g_scene.frameRate = 24;
    g_scene.rateMode = RateFilm;
    g_scene.tracks[0][5] = 33;
    g_scene.tracks[0][40] = 12;
    g_scene.tracks[1][7] = 50;
    PerformanceGroup& g = g_scene.groups[5];
    g.enabled = true;
    g.name = "brows up";
    g.links = {9, 10, 11, 12};
    for (int f = 1; f <= 60; ++f) {
        g.padX[f] = 0.0123456789f * static_cast<float>(f);
        g.padY[f] = -0.5f;
    }
    g_scene.modelName = "head";
    ASSERT_TRUE(write_scene(path("b.scene").c_str()).ok);

    start_up_quiet();
    ASSERT_TRUE(read_scene(path("b.scene").c_str()).status.ok);
    EXPECT_EQ(g_scene.rangeStart, 4);
    EXPECT_EQ(g_scene.rangeEnd, 60);
    EXPECT_EQ(g_scene.frameRate, 24.0f);
    EXPECT_EQ(g_scene.rateMode, RateFilm);
    EXPECT_EQ(g_scene.tracks[0][5], 33);
    EXPECT_EQ(g_scene.tracks[0][40], 12);
    EXPECT_EQ(g_scene.tracks[0][6], -1);
    EXPECT_EQ(g_scene.tracks[1][7], 50);
    EXPECT_TRUE(g_scene.groups[5].enabled);
    EXPECT_FALSE(g_scene.groups[4].enabled);
    EXPECT_EQ(g_scene.groups[5].name, "brows");  // a name is read up to its first space
    EXPECT_EQ(g_scene.groups[5].links, (std::array<int, 4>{9, 10, 11, 12}));
    EXPECT_NEAR(g_scene.groups[5].padX[33], 0.0123456789 * 33, 5e-7);
    EXPECT_EQ(g_scene.groups[5].padY[60], -0.5f);
    // "head" in the working folder, outside the scene's: written, and so read, in full.
    EXPECT_EQ(g_scene.modelName, std::filesystem::absolute("head").lexically_normal().string());
}

TEST_F(SceneFile, ModelAndPoseNamesAreReadBackAsWritten) {
    struct Case {
        const char* text;     // each after a range line, which makes it a scene
        const char* model;    // expected names after reading; both start as "old"
        const char* target;
    };
    const Case cases[] = {
        {"modelname /models/my head.obj\n", "/models/my head.obj", "old"},
        {"targetname poses/head.0001.obj\r\n", "old", "poses/head.0001.obj"},
        {"modelname \ntargetname \n", "", ""},           // as written with no model loaded
        {"modelname\n", "", "old"},
        {"modelnames x\ntargetnamex y\n", "old", "old"},  // other keywords
        {"", "old", "old"},                               // no name lines: names stay
        {"modelname a\nmodelname b\n", "b", "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        g_scene.modelName = "old";
        g_scene.targetName = "old";
        ASSERT_TRUE(read_text(std::string("range 1 5\n") + c.text).status.ok);
        EXPECT_EQ(g_scene.modelName, c.model);
        EXPECT_EQ(g_scene.targetName, c.target);
    }
    // Names alone are no scene, and change nothing.
    g_scene.modelName = "old";
    EXPECT_FALSE(read_text("modelname new\ntargetname new\n").status.ok);
    EXPECT_EQ(g_scene.modelName, "old");
}

TEST_F(SceneFile, TrackTwoSurvivesAReadAndAnImmediateSave) {
    g_scene.rangeEnd = 10;
    g_scene.tracks[1][3] = 40;
    ASSERT_TRUE(write_scene(path("c.scene").c_str()).ok);
    EXPECT_NE(read_file(path("c.scene")).find("p2 3 40\t\t SS\n"), std::string::npos);
    start_up_quiet();
    read_scene(path("c.scene").c_str());  // no key-list rebuild in between
    ASSERT_TRUE(write_scene(path("d.scene").c_str()).ok);
    EXPECT_EQ(read_file(path("c.scene")), read_file(path("d.scene")));
    // Without track-2 keys there are no p2 lines.
    g_scene.tracks[1][3] = -1;
    write_scene(path("e.scene").c_str());
    EXPECT_EQ(read_file(path("e.scene")).find("p2 "), std::string::npos);
}

TEST_F(SceneFile, WithAudioLoadedTheWholeSceneLengthIsWritten) {
    g_audioFrames = 120;
    g_core_hooks.audio_frames = audio_frames;
    g_scene.rangeEnd = 50;
    write_scene(path("f.scene").c_str());
    const std::string text = read_file(path("f.scene"));
    EXPECT_EQ(g_scene.sceneLength, 10000);
    EXPECT_NE(text.find("\np 10000 51\t\t \n"), std::string::npos);
    // Reading caps the range at the audio's length and ignores the line of frame 10000.
    start_up_quiet();
    g_core_hooks.audio_frames = audio_frames;
    read_text(text + "range 1 500\n");
    EXPECT_EQ(g_scene.rangeEnd, 120);
    EXPECT_EQ(g_scene.tracks[0][kTrackFrames - 1], 51);
    g_audioFrames = -1;
}

// A save without audio shortens the scene length to the range; with audio loaded
// afterwards and a longer range, the keys and performances beyond the old length are
// still written.
TEST_F(SceneFile, WithAudioNoFewerFramesThanTheRangeEnd) {
    g_scene.rangeEnd = 40;
    ASSERT_TRUE(write_scene(path("short.scene").c_str()).ok);
    EXPECT_EQ(g_scene.sceneLength, 40);
    g_audioFrames = 306;
    g_core_hooks.audio_frames = audio_frames;
    g_scene.rangeEnd = 306;
    g_scene.tracks[0][200] = 35;
    g_scene.groups[2].enabled = true;
    g_scene.groups[2].padX[305] = 0.25f;
    ASSERT_TRUE(write_scene(path("long.scene").c_str()).ok);
    const std::string text = read_file(path("long.scene"));
    EXPECT_NE(text.find("\np 200 35\t\t "), std::string::npos);
    EXPECT_NE(text.find("\nchan 2 305 0.250000 "), std::string::npos);
    EXPECT_NE(text.find("\np 306 -1\t\t \n"), std::string::npos);
    EXPECT_EQ(text.find("\np 307 "), std::string::npos);
    // Read back into a fresh editor with the same audio: nothing is lost.
    start_up_quiet();
    g_core_hooks.audio_frames = audio_frames;
    read_text(text);
    EXPECT_EQ(g_scene.tracks[0][200], 35);
    EXPECT_FLOAT_EQ(g_scene.groups[2].padX[305], 0.25f);
    g_audioFrames = -1;
}

TEST_F(SceneFile, LineRulesOfTheReader) {
    struct Case {
        const char* line;
        int track, frame, value;  // expected key, track -1 for none
    } cases[] = {
        {"p 7 33", 0, 7, 33},
        {"p 7 33\t\t AH", 0, 7, 33},
        {"p 7 33\r", 0, 7, 33},
        {"pose 7 34", 0, 7, 34},     // any p not followed by 2 is track 1
        {"p2 8 35\t\t OO/W", 1, 8, 35},
        {"p2x 8 36", 1, 8, 36},
        {"#p 7 33", -1, 7, 0},
        {"p 10000 33", -1, 0, 0},
        {"p -3 33", -1, 0, 0},
        {"  p 7 33", -1, 7, 0},
    };
    for (const Case& c : cases) {
        start_up_quiet();
        read_text(std::string(c.line) + "\n");
        int keys = 0;
        for (int t = 0; t < 2; ++t)
            for (int f = 1; f < 10000; ++f) keys += g_scene.tracks[t][f] != -1;
        if (c.track < 0) {
            EXPECT_EQ(keys, 0) << c.line;
        } else {
            EXPECT_EQ(keys, 1) << c.line;
            EXPECT_EQ(g_scene.tracks[c.track][c.frame], c.value) << c.line;
        }
    }
}

TEST_F(SceneFile, GroupsRangeAndSpeedLines) {
    g_scene.groups[3].enabled = true;
    read_text("chan 1 20000 0.5 0.5 1 2 3 4\nchan 9 2 0.5 0.5 1 2 3 4\nchan -1 2 1 1 1 1 1 1\n"
              "g 2 jaw\ng 4\ng 12 nope\nrange 5 12000\nspeed\n");
    EXPECT_TRUE(g_scene.groups[1].enabled);  // enabled although its frame is out of range
    EXPECT_EQ(g_scene.groups[1].padX[0], 0.0f);
    EXPECT_TRUE(g_scene.groups[3].enabled);  // no chan line for it: stays enabled
    EXPECT_EQ(g_scene.groups[2].name, "jaw");
    EXPECT_EQ(g_scene.groups[4].name, "group4");  // no name token: unchanged
    // Carriage returns are line endings, whatever their number (a fuzzer's find: each
    // save lost one more of a name's trailing CRs).
    read_text("g 5 lips\r\r\r\n");
    EXPECT_EQ(g_scene.groups[5].name, "lips");
    EXPECT_EQ(g_scene.rangeStart, 5);
    EXPECT_EQ(g_scene.rangeEnd, 9998);
    EXPECT_EQ(g_scene.frameRate, 30.0f);
    read_text("range 9999 9999\nspeed pal\n");
    EXPECT_EQ(g_scene.rangeStart, 9997);
    EXPECT_EQ(g_scene.rangeEnd, 9998);
    EXPECT_EQ(g_scene.frameRate, 25.0f);
    EXPECT_EQ(g_scene.rateMode, RatePal);
    read_text("speed film\n");
    EXPECT_EQ(g_scene.frameRate, 24.0f);
    static std::vector<std::string> notes;
    notes.clear();
    g_core_hooks.print_line = [](const char* t) { notes.emplace_back(t); };
    testing::internal::CaptureStdout();
    read_scene_text("range 2 8\n", 10);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the core prints nothing itself
    EXPECT_EQ(notes, (std::vector<std::string>{"start=2", "end=8"}));
}

TEST_F(SceneFile, ALongPoseFilePathReadsBackWithoutSideEffects) {
    // The rest of the targetname line arrives as a piece of its own; it must not be
    // taken for a range line ("rigs/v2/..." would set the range to 0, 0).
    g_scene.rangeStart = 3;
    g_scene.rangeEnd = 40;
    g_scene.targetName = "/" + std::string(232, 'd') + "/rigs/v2/p 5 7/chan 1/head.0001.obj";
    ASSERT_TRUE(write_scene(path("long.scene").c_str()).ok);
    start_up_quiet();
    read_text(read_file(path("long.scene")));
    EXPECT_EQ(g_scene.rangeStart, 3);
    EXPECT_EQ(g_scene.rangeEnd, 40);
    EXPECT_FALSE(g_scene.groups[1].enabled);
    EXPECT_EQ(g_scene.tracks[0][5], -1);
    EXPECT_EQ(g_scene.targetName, "/" + std::string(232, 'd') + "/rigs/v2/p 5 7/chan 1/head.0001.obj");
}

TEST_F(SceneFile, RangesAtTheEndsOfIntAreHeldInFrames) {
    // Both ends are held at frame 0: a range without a frame, which is ignored.
    SceneReadInfo info = read_text("range -2147483648 -2147483648\np 3 40\n");
    EXPECT_TRUE(info.status.ok);
    EXPECT_EQ(g_scene.tracks[0][3], 40);
    EXPECT_EQ(g_scene.rangeStart, 1);
    EXPECT_EQ(g_scene.rangeEnd, 9999);
    EXPECT_NE(info.note.find("range 0 0 ignored"), std::string::npos) << info.note;
    read_text("range 2147483647 99999\n");
    EXPECT_EQ(g_scene.rangeStart, 9997);
    EXPECT_EQ(g_scene.rangeEnd, 9998);
    // Evaluation with extreme ranges set directly stays defined (checked under UBSan).
    load_text("v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n");
    g_scene.rangeStart = std::numeric_limits<int>::min();
    g_scene.rangeEnd = std::numeric_limits<int>::min();
    rebuild_key_lists();
    evaluate_frame(5);
    EXPECT_EQ(g_scene.segments[0].segment, 1);
}

TEST_F(SceneFile, NumbersDoNotDependOnTheLocale) {
    g_scene.rangeEnd = 2;
    g_scene.groups[0].enabled = true;
    g_scene.groups[0].padX[1] = 0.75f;
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is needed (scripts/install-deps)";
    write_scene(path("g.scene").c_str());
    g_scene.groups[0].padX[1] = 0;
    read_scene(path("g.scene").c_str());
    std::setlocale(LC_ALL, "C");
    EXPECT_NE(read_file(path("g.scene")).find("chan 0 1 0.750000 0.000000"), std::string::npos);
    EXPECT_EQ(g_scene.groups[0].padX[1], 0.75f);
}

TEST_F(SceneFile, AMissingFileChangesNothing) {
    g_scene.tracks[0][4] = 40;
    SceneReadInfo info = read_scene(path("absent.scene").c_str());
    EXPECT_FALSE(info.status.ok);
    EXPECT_NE(info.status.message.find("absent.scene"), std::string::npos);
    EXPECT_EQ(g_scene.tracks[0][4], 40);
}

// A range whose end is not above its start leaves playback and stepping nowhere to go:
// the line is ignored, the rest of the file is read and the note says why.
TEST_F(SceneFile, ARangeThatDoesNotEndAboveItsStartIsIgnoredWithTheReason) {
    struct Case {
        const char* text;
        int audioFrames;        // -1: no audio loaded
        int start, end;         // the range after the read
        const char* note;       // expected in the note, "" for none
    } cases[] = {
        {"range 9997 0\np 3 40\n", -1, 1, 9999, "range 9997 0 ignored: its end is not above its start"},
        {"range 20 20\np 3 40\n", -1, 1, 9999, "range 20 20 ignored"},
        {"range 20 21\np 3 40\n", -1, 20, 21, ""},
        {"range 5 9999\np 3 40\n", -1, 5, 9998, ""},
        {"range 50 200\np 3 40\n", 30, 1, 9999, "the audio ends at frame 30"},
        {"range 10 200\np 3 40\n", 30, 10, 30, ""},
        {"range 9997 0\nrange 4 8\np 3 40\n", -1, 4, 8, "range 9997 0 ignored"},
    };
    for (const Case& c : cases) {
        start_up_quiet();
        g_audioFrames = c.audioFrames;
        g_core_hooks.audio_frames = audio_frames;
        write_file(dir / "take.scene", c.text);
        const SceneReadInfo info = read_scene(path("take.scene").c_str());
        EXPECT_TRUE(info.status.ok) << c.text;
        EXPECT_EQ(g_scene.tracks[0][3], 40) << c.text;
        EXPECT_EQ(g_scene.rangeStart, c.start) << c.text;
        EXPECT_EQ(g_scene.rangeEnd, c.end) << c.text;
        if (*c.note) {
            EXPECT_NE(info.note.find(c.note), std::string::npos) << c.text << ": " << info.note;
            EXPECT_NE(info.note.find("take.scene"), std::string::npos) << info.note;
        } else {
            EXPECT_EQ(info.note, "") << c.text;
        }
    }
    g_audioFrames = -1;
}

// What the file gives is taken only when the file is a scene file: a picture, a file of
// no scene lines or one that does not open leaves the scene as it was (the tracks too,
// which a read replaces).
TEST_F(SceneFile, AFileThatIsNoSceneLeavesTheSceneAsItWas) {
    const char pngBytes[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10p 3 40\nrange 2 9\n";
    const std::string png(pngBytes, sizeof pngBytes - 1);
    struct Case {
        const char* what;
        std::string text;   // written as the file; "" with absent for a missing file
        bool absent;
        const char* reason;
    } cases[] = {
        {"a picture", png, false, "is no scene file: it holds NUL bytes"},
        {"no scene lines", "# a comment\nhello\nmodelname x\n", false, "is no scene file: it has no scene lines"},
        {"only an ignored range", "range 9 2\n", false, "range 9 2 ignored"},
        {"empty", "", false, "is no scene file"},
        {"missing", "", true, "absent.scene"},
    };
    for (const Case& c : cases) {
        start_up_quiet();
        g_scene.tracks[0][4] = 40;
        g_scene.rangeStart = 3;
        g_scene.rangeEnd = 70;
        g_scene.groups[2].name = "jaw";
        const std::string file = path(c.absent ? "absent.scene" : "take.scene");
        if (!c.absent) write_file(file, c.text);
        const SceneReadInfo info = read_scene(file.c_str());
        EXPECT_FALSE(info.status.ok) << c.what;
        EXPECT_NE(info.status.message.find(c.reason), std::string::npos) << c.what << ": " << info.status.message;
        EXPECT_EQ(g_scene.tracks[0][4], 40) << c.what;
        EXPECT_EQ(g_scene.tracks[0][3], -1) << c.what;
        EXPECT_EQ(g_scene.rangeStart, 3) << c.what;
        EXPECT_EQ(g_scene.rangeEnd, 70) << c.what;
        EXPECT_EQ(g_scene.groups[2].name, "jaw") << c.what;
    }
    // Read into a scene of one's own, the current one is not touched at all.
    start_up_quiet();
    g_scene.tracks[0][4] = 40;
    auto other = std::make_unique<Scene>();
    write_file(dir / "take.scene", "p 7 33\nrange 2 9\n");
    ASSERT_TRUE(read_scene(path("take.scene").c_str(), *other).status.ok);
    EXPECT_EQ(other->tracks[0][7], 33);
    EXPECT_EQ(other->rangeEnd, 9);
    EXPECT_EQ(g_scene.tracks[0][4], 40);
    EXPECT_EQ(g_scene.rangeEnd, 9999);
}

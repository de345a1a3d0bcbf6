// The bundled sample (data/sample): every pose loads with the neutral's topology size,
// the mouth shapes are visibly different, the scene fits its audio, the batch tool
// exports the scene, the generator reproduces the committed files, and the dialogue tool
// remakes the committed line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <string>
#include <vector>

#include "anim/scene.h"
#include "anim/scene_file.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"
#include "tests/run_command.h"

namespace {

// Checks the sample data by loading it through the program's own readers and measuring what they
// leave in the globals g_mesh, g_poses and g_scene. Those globals outlive a test, so each test
// loads the model or resets the scene it needs before it looks at them. The length of the WAV file
// gives the frame range the scene is held against. The export and generator tests run the built
// programs through the shell, let them write into a new directory under /tmp, and compare the
// results with the neutral shape or with the committed files.
const std::string kDir = std::string(PARLIMO_SOURCE_DIR) + "/data/sample/";

// The number is padded to four digits: 7 gives "poses/head.0007.obj" below the sample directory.
std::string pose_file(int k) {
    char name[64];
    std::snprintf(name, sizeof name, "poses/head.%04d.obj", k);
    return kDir + name;
}

// Largest distance of one vertex between two shapes.
double max_distance(const Vec3* a, const Vec3* b, int n) {
    // Starting from zero makes the result 0 for identical shapes and for n = 0.
    double m = 0;
    for (int v = 0; v < n; ++v) {
        double dx = a[v].x - b[v].x, dy = a[v].y - b[v].y, dz = a[v].z - b[v].z;
        m = std::max(m, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    return m;
}

// Returns void because the ASSERT macros leave a function with a plain return. The pose sequence
// is given by the path of its first file, and all fifty have to be found from there.
void load_sample() {
    ModelLoadInfo info = load_model((kDir + "head.obj").c_str());
    ASSERT_TRUE(info.status.ok) << info.status.message;
    PoseSequenceInfo poses = load_pose_sequence(pose_file(1).c_str());
    ASSERT_EQ(poses.loaded, 50);
    ASSERT_EQ(poses.mismatched, 0) << poses.firstMismatched;
}

// Binary mode keeps the bytes as they are on disk, which the comparisons with generated files and
// the WAV offsets need. A file that does not open gives an empty string.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Length of a PCM WAV file in milliseconds, from its fmt and data chunks.
long wav_length_ms(const std::string& path) {
    std::string d = read_all(path);
    // Reads four bytes, lowest first. The casts to unsigned char matter where char is signed: a
    // byte of 0x80 or more would otherwise be extended with ones and spoil the higher bytes. 44 AC
    // 00 00 gives 0xAC44, which is 44100.
    auto u32 = [&](size_t at) { return (unsigned long)(unsigned char)d[at] | (unsigned long)(unsigned char)d[at + 1] << 8 |
                                       (unsigned long)(unsigned char)d[at + 2] << 16 | (unsigned long)(unsigned char)d[at + 3] << 24; };
    unsigned long byteRate = 0, dataBytes = 0;
    // The first 12 bytes are the RIFF header: "RIFF", a size and "WAVE". After that come chunks,
    // each with a four-byte name and a four-byte size, and the condition stops the walk when no
    // whole chunk header is left.
    for (size_t at = 12; at + 8 <= d.size();) {
        std::string id = d.substr(at, 4);
        unsigned long size = u32(at + 4);
        // In the fmt chunk the byte rate comes after the 8 header bytes, the format (2), the
        // channel count (2) and the sample rate (4), hence 16.
        if (id == "fmt ") byteRate = u32(at + 16);
        if (id == "data") dataBytes = size;
        // Chunks start at even offsets, and the padding byte is not counted in the size: a chunk
        // of 5 bytes moves the position by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    // 220500 bytes at 88200 a second give 2500 ms. Without a fmt chunk, or with an empty file, the
    // rate is still 0 and the result is -1, which fails the caller's minimum length.
    return byteRate ? (long)(dataBytes * 1000 / byteRate) : -1;
}

}  // namespace

TEST(SamplePoses, AllFiftyLoadWithTheNeutralsVertexCount) {
    ModelLoadInfo info = load_model((kDir + "head.obj").c_str());
    ASSERT_TRUE(info.status.ok) << info.status.message;
    const int n = g_mesh.vertexCount;
    EXPECT_GE(n, 5000);
    EXPECT_LE(n, 10000);
    EXPECT_GE(find_group("skin"), 0);
    EXPECT_GE(find_group("lips"), 0);
    EXPECT_GE(find_group("teeth"), 0);
    EXPECT_GE(find_group("eyes"), 0);
    EXPECT_GE(find_group("scalp"), 0);
    for (int k = 1; k <= 50; ++k) {
        // Poses are read one at a time here, so that a failure names the file and its own vertex
        // count.
        PoseLoadInfo pose = load_pose_shape(pose_file(k).c_str());
        ASSERT_TRUE(pose.status.ok) << pose_file(k) << ": " << pose.status.message;
        EXPECT_EQ(pose.vertexLines, n) << pose_file(k);
    }
}

TEST(SamplePoses, EveryPoseMovesTheFaceAndMouthShapesDifferFromEachOther) {
    load_sample();
    const int n = g_mesh.vertexCount;
    // Model units are centimetres: 1.5 mm is a change a viewer sees on a whole head.
    for (int k = 1; k <= 50; ++k)
        EXPECT_GT(max_distance(g_poses.slot(k), g_mesh.neutral.data(), n), 0.15) << "pose " << k << " " << pose_name(k);
    // Starting b after a compares each of the 153 pairs of the 18 mouth shapes once and keeps a
    // shape from being compared with itself, where the distance is 0.
    for (int a = 33; a <= 50; ++a)
        for (int b = a + 1; b <= 50; ++b)
            EXPECT_GT(max_distance(g_poses.slot(a), g_poses.slot(b), n), 0.15)
                << pose_name(a) << " and " << pose_name(b) << " look alike";
}

TEST(SampleScene, ReadsBackWithKeysInsideTheAudio) {
    const long ms = wav_length_ms(kDir + "line1.wav");
    ASSERT_GT(ms, 2000);
    // Whole frames at 30 a second, less one: 3050 ms are 91.5 frames, cut to 91, so the last frame
    // is 90. The scene's range may then end at 88, 89 or 90.
    const int audioFrames = static_cast<int>(static_cast<double>(ms) / (1000.0 / 30.0)) - 1;  // the editor's range for this audio
    // Emptied before reading, so that the keys counted below are the file's own and not left over
    // from another test.
    reset_scene();
    clear_phoneme_tracks();
    SceneReadInfo info = read_scene((kDir + "take1.scene").c_str());
    ASSERT_TRUE(info.status.ok) << info.status.message;
    EXPECT_FLOAT_EQ(g_scene.frameRate, 30.0f);
    EXPECT_EQ(g_scene.rangeStart, 1);
    EXPECT_LE(g_scene.rangeEnd, audioFrames);
    EXPECT_GE(g_scene.rangeEnd, audioFrames - 2);
    // first and last keep -1 when track 1 has no key, which the check on first then reports.
    int keys1 = 0, keys2 = 0, first = -1, last = -1;
    for (int f = 1; f <= kLastKeyFrame; ++f) {
        int v = g_scene.tracks[0][f];
        // A negative entry means that the frame has no key.
        if (v >= 0) {
            ++keys1;
            if (first < 0) first = f;
            last = f;
            EXPECT_TRUE(v >= 33 && v <= 50) << "frame " << f << " pose " << v;
        }
        if (g_scene.tracks[1][f] >= 0) ++keys2;
    }
    EXPECT_GE(keys1, 40);
    EXPECT_GE(keys2, 2);
    EXPECT_GE(first, 1);
    EXPECT_LE(last, audioFrames);
    EXPECT_TRUE(g_scene.groups[0].enabled);  // brows
    EXPECT_TRUE(g_scene.groups[3].enabled);  // lids
    EXPECT_EQ(g_scene.groups[0].name, "brows");
}

// Every key of track 1 shows its own pose on its own frame: the segment of the frame
// starts at the key (t = 0), which a following key of the rest shape would prevent, as
// that never ends a segment. The mouth starts closed, on MM.
TEST(SampleScene, EveryTrackOneKeyShowsOnItsOwnFrame) {
    reset_scene();
    ASSERT_TRUE(read_scene((kDir + "take1.scene").c_str()).status.ok);
    // The key lists are derived from the tracks, so they are rebuilt after the read and before
    // locate_segments and the checks use them.
    rebuild_key_lists();
    const KeyList& list = g_scene.keyLists[0];
    ASSERT_GT(list.length, 2);
    EXPECT_EQ(list.entries[1].frame, 1);
    EXPECT_STREQ(pose_name(list.entries[1].pose), "MM");
    // Entry 1 is the first key of the track. The last entry is left out, as it has no following
    // key to make a segment with.
    for (int i = 1; i + 1 < list.length; ++i) {
        const int frame = list.entries[i].frame;
        if (frame >= g_scene.rangeEnd) break;  // evaluation holds frames below the range end
        locate_segments(frame);
        EXPECT_EQ(g_scene.segments[0].segment, i) << "key at frame " << frame;
        EXPECT_EQ(g_scene.segments[0].t, 0.0f) << "key at frame " << frame;
    }
}

TEST(SampleScene, ModelSequenceExportsThroughTheBatchTool) {
    // A writable array, because mkdtemp replaces the X characters in place with the name it made.
    char tmpl[] = "/tmp/parlimo-sample-seq-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string cmd = std::string(PARLIMO_CLI) + " sequence --model " + kDir + "head.obj --poses " + pose_file(1) +
                            " --scene " + kDir + "take1.scene --out " + dir + "/take.obj > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    // The tool ran as a process of its own, so this one has to load the model and scene itself to
    // know the vertex count and how many frames to expect.
    load_sample();
    reset_scene();
    read_scene((kDir + "take1.scene").c_str());
    const int n = g_mesh.vertexCount, end = g_scene.rangeEnd;
    const std::vector<Vec3> neutral(g_mesh.neutral.begin(), g_mesh.neutral.end());
    double biggest = 0;
    for (int f = 1; f <= end; ++f) {
        char name[64];
        std::snprintf(name, sizeof name, "/take.%04d.obj", f);
        PoseLoadInfo frame = load_pose_shape((dir + name).c_str());
        ASSERT_TRUE(frame.status.ok) << dir + name;
        ASSERT_EQ(frame.vertexLines, n);
        // load_pose_shape leaves the frame it read in the working shape, which is measured here
        // before the next read replaces it.
        biggest = std::max(biggest, max_distance(g_poses.working(), neutral.data(), n));
        std::remove((dir + name).c_str());
    }
    EXPECT_GT(biggest, 1.0) << "the mouth never opened in the exported sequence";
    // Works only on an empty directory, which is why each frame file is removed in the loop once
    // it has been measured.
    std::remove(dir.c_str());
}

TEST(SampleGenerator, ReproducesTheCommittedTake) {
    char tmpl[] = "/tmp/parlimo-sample-take-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string cmd = std::string(PARLIMO_SAMPLE_SCENE) + " --phonemes " + kDir + "line1.phonemes --out " + dir +
                            "/take1.scene > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    // Compared inside EXPECT_TRUE so that a difference does not print both files in full.
    EXPECT_TRUE(read_all(dir + "/take1.scene") == read_all(kDir + "take1.scene"));
    std::remove((dir + "/take1.scene").c_str());
    std::remove(dir.c_str());
}

// A phonemes file: its length and its phonemes (start in ms, name) in order.
struct PhonemeFile {
    long lengthMs = 0;
    std::vector<std::pair<long, std::string>> phonemes;
};

PhonemeFile read_phonemes(const std::string& path) {
    PhonemeFile f;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string a, b;
        fields >> a >> b;
        if (a == "length_ms") f.lengthMs = std::stol(b);
        else f.phonemes.push_back({std::stol(a), b});
    }
    return f;
}

// sample/make-dialogue.sh, with the espeak-ng program, makes the committed line1.wav byte
// for byte. The program gives no times, so its phonemes are estimated: the same phonemes
// as espeak-ng's own events, recorded in line1.phonemes when the sample was made (they end
// on one more pause), the releases of p, t and k where the events put them, the others
// near (measured: 32 ms apart in the median, 193 ms at most).
TEST(SampleGenerator, DialogueToolRemakesTheCommittedLine) {
    char tmpl[] = "/tmp/parlimo-sample-speak-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string build = std::filesystem::path(PARLIMO_SAMPLE_SPEAK).parent_path().parent_path().string();
    const CommandRun run = run_program({"bash", std::string(PARLIMO_SOURCE_DIR) + "/sample/make-dialogue.sh", build, dir});
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_TRUE(read_all(dir + "/line1.wav") == read_all(kDir + "line1.wav")) << "line1.wav differs";
    const PhonemeFile made = read_phonemes(dir + "/line1.phonemes"), events = read_phonemes(kDir + "line1.phonemes");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(made.lengthMs, events.lengthMs);
    ASSERT_EQ(made.phonemes.size() + 1, events.phonemes.size());
    EXPECT_EQ(events.phonemes.back().second, "_");
    std::vector<long> apart;
    for (size_t i = 0; i < made.phonemes.size(); ++i) {
        const auto& [ms, name] = made.phonemes[i];
        ASSERT_EQ(name, events.phonemes[i].second) << "phoneme " << i;
        apart.push_back(std::abs(ms - events.phonemes[i].first));
        if (name == "p" || name == "t" || name == "k" || name == "tS") {
            EXPECT_LE(apart.back(), 2) << name << " at " << ms << " ms, the event at " << events.phonemes[i].first;
        }
        EXPECT_LE(apart.back(), 250) << name << " at " << ms << " ms, the event at " << events.phonemes[i].first;
    }
    std::sort(apart.begin(), apart.end());
    EXPECT_LE(apart[apart.size() / 2], 40) << "the median distance from the events, ms";
}

TEST(SampleGenerator, ReproducesTheCommittedFiles) {
    char tmpl[] = "/tmp/parlimo-sample-gen-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string cmd = std::string(PARLIMO_SAMPLE_HEAD) + " --out " + dir + " > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_TRUE(read_all(dir + "/head.obj") == read_all(kDir + "head.obj"));
    // Five of the fifty poses are compared, taken from both ends and between.
    for (int k : {1, 14, 33, 45, 50}) {
        char name[64];
        std::snprintf(name, sizeof name, "/poses/head.%04d.obj", k);
        EXPECT_TRUE(read_all(dir + name) == read_all(kDir + name)) << name;
    }
    // The generator leaves more files than the ones compared, so the whole tree is removed.
    std::system(("rm -rf " + dir).c_str());
}

TEST(SampleGenerator, ReproducesTheCommittedAvatar) {
    char tmpl[] = "/tmp/parlimo-sample-avatar-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string cmd = std::string(PARLIMO_SAMPLE_AVATAR) + " --head " + kDir + "head.obj --names oculus --out " + dir +
                            "/head.glb 2> /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    EXPECT_TRUE(read_all(dir + "/head.glb") == read_all(kDir + "head.glb"));
    std::system(("rm -rf " + dir).c_str());
}

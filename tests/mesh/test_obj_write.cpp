// The OBJ writers: the exact text, the fast "%f", file names, and safe saving.
#include "tests/core/core_fixture.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <csignal>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>

#include "anim/scene_file.h"
#include "mesh/base_name.h"
#include "mesh/fixed_format.h"
#include "anim/model_sequence.h"
#include "mesh/obj_write.h"

namespace {

std::string printf_f(double v) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
}

std::string fixed(float v) {
    char buf[kFixedMaxChars];
    return std::string(buf, static_cast<size_t>(format_fixed6(v, buf)));
}

}  // namespace

TEST(FixedFormat, SameBytesAsPrintfForEveryKindOfFloat) {
    const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1e-7f, -1e-7f, 4.9999995e-7f, 5e-7f, 0.0078125f,
                             0.0234375f, 2.5e-6f, 1.5e-6f, 123456.789f, 8388608.0f, 1e12f, -3.4e38f, 3.4e38f,
                             1e-45f, 0.1f, 0.3f, 999999.9f, 1099511627776.0f, 1099511627775.0f * 2,
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    for (float v : special) EXPECT_EQ(fixed(v), printf_f(v)) << v;
    // Exact ties at the seventh decimal round to even, as printf does.
    for (int k = 0; k < 200; ++k) {
        const float tie = static_cast<float>(k) * 0.0000005f;
        EXPECT_EQ(fixed(tie), printf_f(tie)) << tie;
    }
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (int i = 0; i < 200000; ++i) {
        uint32_t bits = static_cast<uint32_t>(rng());
        float v;
        std::memcpy(&v, &bits, sizeof v);
        if (i % 2) v = std::ldexp(static_cast<float>(static_cast<int32_t>(bits)) / 2147483648.0f, static_cast<int>(rng() % 40) - 20);
        ASSERT_EQ(fixed(v), printf_f(v)) << bits;
    }
}

using ObjWrite = CoreTest;

TEST_F(ObjWrite, SingleModelTextAndReadingItBack) {
    load_text("v 1 2 3\nv 4 5 6.25\nv 7 8 9\nv 0 0 0\nusemtl skin\nf 1 2 3\nusemtl teeth\nf 3 4 1\nusemtl skin\nf 2 3 4\n");
    const std::string target = path("out.obj");
    SaveInfo info = save_single_model(target.c_str());
    ASSERT_TRUE(info.status.ok) << info.status.message;
    EXPECT_EQ(read_file(target),
              "#model output by Parlimo\n"
              "\n"
              "g parlm\n"
              "v 1.000000 2.000000 3.000000\n"
              "v 4.000000 5.000000 6.250000\n"
              "v 7.000000 8.000000 9.000000\n"
              "v 0.000000 0.000000 0.000000\n"
              "usemtl default\n"
              "usemtl skin\n"
              "f 1 2 3\n"
              "f 2 3 4\n"
              "usemtl teeth\n"
              "f 3 4 1\n"
              "\n\n");
    // Read back, "default" becomes group 0 without faces and the others move up one.
    load_model(target.c_str());
    ASSERT_EQ(g_mesh.groupCount, 3);
    EXPECT_EQ(g_mesh.groupNames[0], "default");
    EXPECT_EQ(g_mesh.groupNames[1], "skin");
    EXPECT_EQ(g_mesh.groupNames[2], "teeth");
    EXPECT_EQ(g_mesh.groupHasFaces[0], 0);
    EXPECT_TRUE(same(working_at(1), {4, 6.25f, 5}));
}

TEST_F(ObjWrite, LongMaterialNamesReadBackAsTheyWereWritten) {
    // "u" + a 252-character name is one line; as "usemtl <name>" it would not be, and
    // the rest ("v1234") would come back as a vertex line.
    load_text("v 0 0 0\nv 1 0 0\nv 0 1 0\nu " + std::string(247, 'm') + "v1234\nf 1 2 3\n");
    const std::string name = g_mesh.groupNames[0];
    EXPECT_EQ(name.size(), 247u);
    save_single_model(path("long.obj").c_str());
    load_model(path("long.obj").c_str());
    EXPECT_EQ(g_mesh.vertexCount, 3);
    EXPECT_EQ(g_mesh.groupNames[1], name);
}

TEST_F(ObjWrite, ModelWithoutMaterialsKeepsItsFaces) {
    load_text("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    save_single_model(path("plain.obj").c_str());
    EXPECT_NE(read_file(path("plain.obj")).find("usemtl default\nf 1 2 3\n"), std::string::npos);
    load_model(path("plain.obj").c_str());
    EXPECT_EQ(g_mesh.faceCount, 1);
}

TEST_F(ObjWrite, SingleModelNameIsCutAtDotOrBlankInTheFileNameOnly) {
    load_text("v 1 2 3\n");
    fs::create_directories(dir / "my.files");
    save_single_model(path("my.files/face and more.lwo").c_str());
    EXPECT_TRUE(fs::exists(dir / "my.files" / "face.obj"));
    EXPECT_FALSE(fs::exists(dir / "my.obj"));
}

TEST_F(ObjWrite, PoseSetIsFiftyFilesThatReadBackIntoThePoses) {
    load_text("v 1 2 3\nv 4 5 6\nv 7 8 9\nusemtl a\nf 1 2 3\n");
    for (int k = 1; k <= kPoseCount; ++k) g_poses.slot(k)[1] = {static_cast<float>(k), 0.5f, -0.25f};
    SaveInfo info = save_pose_models(path("set.obj").c_str());
    EXPECT_EQ(info.written, 50);
    EXPECT_TRUE(fs::exists(dir / "set.0001.obj"));
    EXPECT_TRUE(fs::exists(dir / "set.0050.obj"));
    EXPECT_NE(read_file(dir / "set.0007.obj").find("\ng parlm\nv 1.000000 2.000000 3.000000\nv 7.000000 -0.250000 0.500000\n"),
              std::string::npos);
    for (int k = 1; k <= kPoseCount; ++k) g_poses.slot(k)[1] = {};
    load_pose_sequence(path("set.0033.obj").c_str());
    for (int k = 1; k <= kPoseCount; ++k) ASSERT_TRUE(same(g_poses.slot(k)[1], {static_cast<float>(k), 0.5f, -0.25f})) << k;
}

TEST_F(ObjWrite, SequenceWritesEveryFrameOfTheRangeEvaluated) {
    load_text("v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n");
    for (int v = 0; v < 3; ++v) g_poses.slot(40)[v] = {5, 5, 5};
    g_scene.tracks[0][1] = 40;
    g_scene.rangeStart = 0;
    g_scene.rangeEnd = 2;
    static std::vector<int> draws;
    draws.clear();
    g_core_hooks.draw_view = [](int solid) { draws.push_back(solid); };
    rebuild_key_lists();
    SaveInfo info = save_model_sequence(path("take.obj").c_str());
    EXPECT_EQ(info.written, 3);
    for (const char* name : {"take.0000.obj", "take.0001.obj", "take.0002.obj"}) EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_FALSE(fs::exists(dir / "take.0003.obj"));
    const std::string text = read_file(dir / "take.0001.obj");
    EXPECT_EQ(text.rfind("#model output by Parlimo\ng snake\n\nv 5.000000 5.000000 5.000000\n", 0), 0u) << text;
    EXPECT_EQ(g_scene.currentFrame, 2);
    EXPECT_FALSE(g_scene.visibleOnly);
    EXPECT_EQ(draws, (std::vector<int>{0, 0, 0, 1, 1}));
    EXPECT_EQ(read_file(dir / "take.0002.obj"), model_file_text(g_poses.working(), true));
}

// A model large enough for its vertex lines to be formatted in several shares: every
// frame's file is, byte for byte, what printf("v %f %f %f\n") and printf(" %d") give
// for the evaluated shape and the faces.
TEST_F(ObjWrite, SequenceFilesAreWhatPrintfWritesForTheEvaluatedShape) {
    constexpr int kVertices = 40000, kFaces = 300;
    std::string model = "usemtl skin\n";
    char line[128];
    for (int v = 0; v < kVertices; ++v) {
        // Negative values, values that round to -0.000000, ties at the seventh decimal.
        const double x = (v % 2000 - 1000) * 0.0003, y = v % 7 == 0 ? -0.0000004 : 0.0000005 * (v % 11);
        std::snprintf(line, sizeof line, "v %.7f %.7f %.3f\n", x, y, 1000.0 - v * 0.05);
        model += line;
    }
    for (int f = 0; f < kFaces; ++f) model += "f " + std::to_string(f + 1) + " " + std::to_string(f + 2) + " " + std::to_string(f + 3) + "\n";
    ASSERT_TRUE(load_text(model).status);
    for (int v = 0; v < kVertices; ++v) g_poses.slot(40)[v] = {0.25f * static_cast<float>(v % 13), -1.5f, 3.0f};
    g_scene.tracks[0][1] = 40;
    g_scene.rangeStart = 0;
    g_scene.rangeEnd = 2;
    rebuild_key_lists();
    ASSERT_EQ(save_model_sequence(path("take.obj").c_str()).written, 3);

    std::string faces = "usemtl default\nusemtl skin\n";
    for (int f = 0; f < kFaces; ++f) {
        std::snprintf(line, sizeof line, "f %d %d %d\n", f + 1, f + 2, f + 3);
        faces += line;
    }
    faces += "\n\n";
    for (int f = 0; f <= 2; ++f) {
        evaluate_frame(f);
        std::string expected = "#model output by Parlimo\ng snake\n\n";
        for (int v = 0; v < kVertices; ++v) {
            const Vec3 p = working_at(v);
            std::snprintf(line, sizeof line, "v %f %f %f\n", p.x, p.z, p.y);
            expected += line;
        }
        expected += faces;
        const std::string written = read_file(dir / numbered_file_name("take", f));
        EXPECT_TRUE(written == expected) << "frame " << f << ": " << written.size() << " bytes, " << expected.size()
                                         << " expected";
    }
}

TEST_F(ObjWrite, AFailedSaveSaysSoAndKeepsThePreviousFile) {
    load_text("v 1 2 3\n");
    fs::create_directories(dir / "locked");
    write_file(dir / "locked" / "face.obj", "precious");
    chmod((dir / "locked").c_str(), 0500);
    const bool rootIgnoresPermissions = ::access((dir / "locked").c_str(), W_OK) == 0;
    static std::vector<std::string> texts;
    texts.clear();
    g_core_hooks.show_status = [](const char* t) { texts.emplace_back(t); };

    if (!rootIgnoresPermissions) {
        SaveInfo info = save_single_model(path("locked/face.obj").c_str());
        EXPECT_FALSE(info.status.ok);
        EXPECT_NE(info.status.message.find("face.obj"), std::string::npos);
        EXPECT_EQ(read_file(dir / "locked" / "face.obj"), "precious");
    }
    chmod((dir / "locked").c_str(), 0700);
    // A target that cannot be replaced (a folder in its place) fails for root too.
    fs::create_directories(dir / "face.obj" / "inside");
    SaveInfo info = save_single_model(path("face.obj").c_str());
    EXPECT_FALSE(info.status.ok);
    EXPECT_NE(texts.back().find("face.obj"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "face.obj" / "inside"));
    for (const auto& entry : fs::directory_iterator(dir)) EXPECT_EQ(entry.path().string().find(".partial-"), std::string::npos);
    // A missing folder fails too, and every file of a set is reported.
    info = save_pose_models(path("absent/set.obj").c_str());
    EXPECT_EQ(info.failed, 50);
    EXPECT_FALSE(info.status.ok);
}

namespace {

// While it lives, no file of this process may grow beyond `bytes`, and reaching the
// limit fails the write (EFBIG) instead of ending the process. Root is bound by it too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedHandler_);
    }
    bool ok() const { return ok_; }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*savedHandler_)(int) = SIG_DFL;
    bool ok_ = false;
};

}  // namespace

// A write that fails half-way (the disk full, a quota) must leave the file that was
// there as it was, and no temporary file beside it: neither renamed into place after
// the failure nor the old file removed before writing.
TEST_F(ObjWrite, AWriteThatFailsHalfWayKeepsThePreviousFileAndLeavesNoTemporaryFile) {
    std::string model = "usemtl skin\n";
    for (int v = 0; v < 40; ++v) model += "v " + std::to_string(v) + " 1 2\n";
    model += "f 1 2 3\n";
    load_text(model);
    g_scene.rangeStart = 1;
    g_scene.rangeEnd = 3;
    rebuild_key_lists();
    struct Case {
        const char* what;
        std::string target;                       // a file the save replaces
        std::function<FileStatus()> save;
    } cases[] = {
        {"single model", "face.obj", [&] { return save_single_model(path("face.obj").c_str()).status; }},
        {"pose set", "set.0001.obj", [&] { return save_pose_models(path("set.obj").c_str()).status; }},
        {"model sequence", "take.0002.obj", [&] { return save_model_sequence(path("take.obj").c_str()).status; }},
        {"scene", "take.scene", [&] { return write_scene(path("take.scene").c_str()); }},
    };
    const std::string previous = "the previous file, to be kept\n";
    for (const Case& c : cases) {
        write_file(dir / c.target, previous);
        FileStatus status;
        {
            FileSizeLimit limit(previous.size() + 8);  // far below any of these files
            ASSERT_TRUE(limit.ok());
            status = c.save();
        }
        EXPECT_FALSE(status.ok) << c.what;
        EXPECT_NE(status.message.find(c.target.substr(0, c.target.find('.'))), std::string::npos) << c.what << ": " << status.message;
        EXPECT_EQ(read_file(dir / c.target), previous) << c.what;
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos) << c.what << ": " << entry.path();
    }
    // Without the limit the same saves succeed and replace the file.
    for (const Case& c : cases) {
        EXPECT_TRUE(c.save().ok) << c.what;
        EXPECT_NE(read_file(dir / c.target), previous) << c.what;
    }
}

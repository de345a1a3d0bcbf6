// Parlimod in the substitute host: replayed frames held against the batch tool's,
// offsets and host rates, missing files, the panel, the host scene file and a
// non-mesh object.
#include "tests/minihost/host_fixture.h"

#include <cstring>

#include "hostplug/performance_set.h"
#include "minihost/chunk_file.h"
#include "minihost/panel.h"

namespace {

constexpr int kSceneButton = 1305, kModelButton = 1308, kPoseButton = 1309;
constexpr int kSceneStatic = 1001, kModelStatic = 1005, kPoseStatic = 1006, kStatusStatic = 1002;
constexpr int kSpinner = 1496;

}  // namespace

class ModifierTest : public HostTest {
protected:
    ModifierSession s;
    SampleTake& take = SampleTake::get();

    void open_on(const std::string& object, bool pointCloud = false) {
        std::string error;
        ASSERT_TRUE(s.open({fresh_copy(PARLIMOD_SO), object, pointCloud}, &error)) << error;
        s.begin_editing();
    }
    // The three files chosen one after the other, the host redrawing once after them.
    void choose_all(const std::string& scene, const std::string& model, const std::string& poses) {
        s.choose(kSceneButton, scene, false);
        s.choose(kModelButton, model, false);
        s.choose(kPoseButton, poses, false);
    }
    std::string status() { return open_panel() ? open_panel()->text(kStatusStatic) : "(no panel)"; }
};

// Host frame n shows the scene time n - offset (through seconds at other rates), whose
// frame is time + 1; between frames the later frame has the weight of the fraction.
struct TimeCase {
    int hostRate, offset, hostFrame;
    int laterFrame;
    double laterWeight;  // the earlier frame, laterFrame - 1, has the rest
};

TEST_F(ModifierTest, HostFramesFollowTheBatchToolsFrames) {
    const TimeCase cases[] = {
        {30, 0, 0, 1, 1.0},
        {30, 0, 9, 10, 1.0},
        {30, 0, 14, 15, 1.0},
        {30, 5, 15, 11, 1.0},
        {30, 5, 19, 15, 1.0},
        {24, 0, 8, 11, 1.0},    // 8 / 24 s is scene time 10
        {24, 0, 9, 12, 0.75},   // 11.25: three quarters of frame 12, a quarter of frame 11
        {24, 0, 12, 16, 1.0},
        {30, 30, 2, 1, 1.0},    // time -28 shows the scene at time 0 (frame 1)
        {30, 0, 12000, 20, 1.0},  // past the frame tables the range's last frame (20) holds
    };
    open_on(kHead);
    choose_all(take.scene, kHead, kPoses);
    for (const TimeCase& c : cases) {
        set_host_frame_rate(c.hostRate);
        s.set_offset(c.offset);
        const ObjectState os = s.evaluate_frame(c.hostFrame);
        const TimeValue t = c.hostFrame * (TIME_TICKSPERSEC / c.hostRate);
        EXPECT_EQ(os.obj->ChannelValidity(GEOM_CHAN_NUM), Interval(t, t));
        const Points got = points_of(os);
        Points want = take.frame(c.laterFrame);
        if (c.laterWeight < 1.0) {
            const Points& earlier = take.frame(c.laterFrame - 1);
            for (size_t i = 0; i < want.size(); ++i)
                for (int k = 0; k < 3; ++k)
                    want[i][k] = c.laterWeight * want[i][k] + (1 - c.laterWeight) * earlier[i][k];
        }
        // Both sides were written or compared at six decimals.
        EXPECT_LT(max_difference(got, want), 2e-6)
            << "host rate " << c.hostRate << ", offset " << c.offset << ", host frame " << c.hostFrame;
    }
    // The cases above mean something only where the face moves between the frames used.
    EXPECT_GT(max_difference(take.frame(15), take.frame(10)), 1e-3);
    EXPECT_GT(max_difference(take.frame(12), take.frame(11)), 1e-4);
    set_host_frame_rate(24);
    s.set_offset(0);
    s.evaluate_frame(9);
    EXPECT_EQ(status(), "Read is OK\n8741 vertices\nFrame: 9.0\nOffset: 0");
}

// The model says nothing of points beyond its vertices: they stay as the host has them.
TEST_F(ModifierTest, HostPointsBeyondTheModelStayWhereTheHostHasThem) {
    const std::string bigger = path("bigger.obj");
    spill(bigger, slurp(kHead) + "v 5 6 7\nv -1 -2 -3\n");
    open_on(bigger);
    choose_all(take.scene, kHead, kPoses);
    const Points got = points_of(s.evaluate_frame(14));
    ASSERT_EQ(got.size(), take.neutral.size() + 2);
    EXPECT_LT(max_difference(Points(got.begin(), got.end() - 2), take.frame(15)), 2e-6);
    EXPECT_EQ(got[got.size() - 2], (std::array<double, 3>{5, 6, 7}));
    EXPECT_EQ(got.back(), (std::array<double, 3>{-1, -2, -3}));
    EXPECT_EQ(status(), "Read is OK\n8743 vertices\nFrame: 14.0\nOffset: 0");
}

// Whatever is missing, the object passes through as it is and the panel says so.
TEST_F(ModifierTest, MissingFilesLeaveTheObjectUnchanged) {
    struct Case {
        const char* what;
        bool scene, model;        // the file chosen exists
        bool removeBeforeRedraw;  // chosen, then gone before the host evaluates
    } cases[] = {
        {"no scene", false, true, false},
        {"no model", true, false, false},
        {"nothing chosen", false, false, false},
        {"scene removed after the choice", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModifierSession session;
        std::string error;
        ASSERT_TRUE(session.open({fresh_copy(PARLIMOD_SO), kHead, false}, &error)) << error;
        session.begin_editing();
        const std::string scene = path("take.scene");
        fs::copy_file(take.scene, scene, fs::copy_options::overwrite_existing);
        session.choose(kSceneButton, c.scene ? scene : path("missing.scene"), false);
        session.choose(kModelButton, c.model ? kHead : path("missing.obj"), false);
        session.choose(kPoseButton, kPoses, false);
        if (c.removeBeforeRedraw) fs::remove(scene);
        const Points got = points_of(session.evaluate_frame(14));
        EXPECT_EQ(max_difference(got, points_of(ObjectState(session.node->base.get()))), 0.0);
        EXPECT_EQ(open_panel()->text(kStatusStatic), "File not found\n8741 vertices\nFrame: 14.0\nOffset: 0");
    }
}

// The node and its material are named after the object's file name, extension and all,
// as the host names an imported file; with usemtl lines the material is a multi-material.
TEST_F(ModifierTest, TheNodeAndItsMaterialAreNamedAfterTheFileName) {
    struct Case {
        const char* file;       // under the test's folder
        bool materials;         // the file has usemtl lines
        const char* node;       // its name, worked by hand
        const char* material;
    } cases[] = {
        {"head.obj", false, "head.obj", "head.obj"},
        {"sub/take.v2.obj", false, "take.v2.obj", "take.v2.obj"},
        {"sub/.obj", false, ".obj", ".obj"},
        {"sub/noext", false, "noext", "noext"},
        {"a.b/K\u00f6pfe \u00fc.obj", true, "K\u00f6pfe \u00fc.obj", "K\u00f6pfe \u00fc.obj multi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::create_directories(fs::path(path(c.file)).parent_path());
        spill(path(c.file), std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\n") + (c.materials ? "usemtl skin\n" : "") + "f 1 2 3\n");
        ModifierSession session;
        std::string error;
        ASSERT_TRUE(session.open({fresh_copy(PARLIMOD_SO), path(c.file), false}, &error)) << error;
        EXPECT_EQ(session.node->name, c.node);
        ASSERT_NE(session.node->material, nullptr);
        EXPECT_EQ(session.node->material->name, c.material);
        EXPECT_EQ(session.node->material->subs.size(), c.materials ? 1u : 0u);
    }
    // A name without a folder, from the working folder.
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    ModifierSession session;
    std::string error;
    const bool opened = session.open({fresh_copy(PARLIMOD_SO), "head.obj", false}, &error);
    fs::current_path(before);
    ASSERT_TRUE(opened) << error;
    EXPECT_EQ(session.node->name, "head.obj");
    EXPECT_EQ(session.node->material->name, "head.obj");
}

TEST_F(ModifierTest, PanelAsksForTheFilesAndShowsTheirNames) {
    const std::string longName = std::string(36, 'n') + ".obj";  // 40 characters
    spill(path(longName), "v 0 0 0\n");
    std::string error;
    ASSERT_TRUE(s.open({fresh_copy(PARLIMOD_SO), kHead, false}, &error)) << error;
    s.begin_editing(false);
    HostPanel* panel = open_panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->title(), "Parameters");
    EXPECT_EQ(panel->dialog().id, 101);
    EXPECT_EQ(panel->text(kStatusStatic), "Basetest");
    ASSERT_EQ(panel->params().size(), 1u);
    EXPECT_EQ(panel->params()[0].idEdit, 1490);
    EXPECT_EQ(panel->params()[0].idSpin, kSpinner);
    EXPECT_EQ(panel->params()[0].lowLimit, -10000.0f);
    EXPECT_EQ(panel->params()[0].highLimit, 10000.0f);
    for (int id : {kSceneStatic, kModelStatic, kPoseStatic}) EXPECT_EQ(panel->text(id), "");

    struct Choice {
        int button, shownStatic;
        std::string chosen, shown;
    } choices[] = {
        {kModelButton, kModelStatic, kHead, "head.obj"},
        {kPoseButton, kPoseStatic, path(longName), longName.substr(0, 31)},
        {kSceneButton, kSceneStatic, take.scene, "short.scene"},
        {kSceneButton, kSceneStatic, "", ""},  // cancelled
    };
    for (const Choice& c : choices) {
        s.choose(c.button, c.chosen, false);
        EXPECT_EQ(panel->text(c.shownStatic), c.shown) << c.chosen;
    }
    const struct {
        const char *title, *filter, *defExt;
    } asked[] = {
        {"Load A Neutral Object", "Parlimo Object File *.obj|*.obj", "obj"},
        {"Load A Pose File", "Parlimo Position File *.obj|*.obj", "pos"},
        {"Load A Scene File", "Parlimo Scene File *.scene|*.scene", "scene"},
    };
    ASSERT_EQ(g_host.dialogs.asked.size(), 4u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(g_host.dialogs.asked[k].title, asked[k].title);
        EXPECT_EQ(g_host.dialogs.asked[k].filter, asked[k].filter);
        EXPECT_EQ(g_host.dialogs.asked[k].defExt, asked[k].defExt);
        EXPECT_EQ(g_host.dialogs.asked[k].filterIndex, 1);
        EXPECT_EQ(g_host.dialogs.asked[k].flags, OFN_FILEMUSTEXIST);
    }
    // The spinner keeps to its limits, its change reaches the node through the
    // modifier, and the evaluation shows the offset it used.
    s.evaluate_frame(3);
    ASSERT_FALSE(s.node->changed);
    panel->set_spinner(kSpinner, 25000);
    EXPECT_TRUE(s.node->changed);
    EXPECT_EQ(panel->text(1490), "10000");
    s.evaluate_frame(3);
    EXPECT_EQ(status(), "File not found\n8741 vertices\nFrame: 3.0\nOffset: 10000");
}

TEST_F(ModifierTest, CancellingTheSceneDialogKeepsTheLoadedSet) {
    open_on(kHead);
    choose_all(take.scene, kHead, kPoses);
    s.evaluate_frame(9);
    s.choose(kSceneButton, "", true);
    EXPECT_EQ(open_panel()->text(kSceneStatic), "");
    EXPECT_LT(max_difference(points_of(s.evaluate_frame(14)), take.frame(15)), 2e-6);
    EXPECT_EQ(status(), "Read is OK\n8741 vertices\nFrame: 14.0\nOffset: 0");
}

// Redrawn after every choice, the set loads once scene and model are there, without
// poses; the poses come with the next load of the host scene.
TEST_F(ModifierTest, PosesChosenLastTakeEffectAfterTheHostSceneIsLoadedAgain) {
    open_on(kHead);
    s.choose(kSceneButton, take.scene, true);
    EXPECT_EQ(status().substr(0, 14), "File not found");
    s.choose(kModelButton, kHead, true);
    EXPECT_EQ(status().substr(0, 10), "Read is OK");
    s.choose(kPoseButton, kPoses, true);
    EXPECT_GT(max_difference(points_of(s.evaluate_frame(14)), take.frame(15)), 1e-3);

    const std::string saved = path("take.host");
    ASSERT_EQ(s.save(saved), "");
    std::string error;
    ASSERT_TRUE(s.load(saved, "", &error)) << error;
    EXPECT_LT(max_difference(points_of(s.evaluate_frame(14)), take.frame(15)), 2e-6);
}

TEST_F(ModifierTest, SavingAndLoadingTheHostSceneRestoresThePathsAndReloads) {
    open_on(kHead);
    choose_all(take.scene, kHead, kPoses);
    s.set_offset(3);
    const std::string saved = path("take.host");
    ASSERT_EQ(s.save(saved), "");

    // The modifier's data: six chunks, a length of 500 before each whole path buffer.
    const std::string bytes = slurp(saved);
    const std::string head(take.scene.c_str(), take.scene.size() + 1);
    const size_t at = bytes.find(head);
    ASSERT_NE(at, std::string::npos);
    ChunkReader data(bytes.data() + at - 16, bytes.size() - (at - 16));
    const unsigned short order[] = {1000, 1003, 1001, 1004, 1002, 1005};
    const std::string expected[] = {take.scene, kHead, kPoses};
    for (int k = 0; k < 6; ++k) {
        ASSERT_EQ(data.OpenChunk(), IO_OK);
        EXPECT_EQ(data.CurChunkID(), order[k]);
        std::string chunk(data.chunk_end() - data.position(), '\0');
        unsigned long got = 0;
        data.Read(chunk.data(), static_cast<unsigned long>(chunk.size()), &got);
        if (k % 2 == 0) {
            ASSERT_EQ(chunk.size(), 4u);
            int32_t length = 0;
            std::memcpy(&length, chunk.data(), 4);
            EXPECT_EQ(length, 500);
        } else {
            ASSERT_EQ(chunk.size(), 500u);
            EXPECT_STREQ(chunk.c_str(), expected[k / 2].c_str());
        }
        data.CloseChunk();
    }

    // A new host process: no panel, nothing chosen; the load alone brings the set back.
    s.end_editing();
    ModifierSession again;
    std::string error;
    ASSERT_TRUE(again.load(saved, fresh_copy(PARLIMOD_SO), &error)) << error;
    EXPECT_LT(max_difference(points_of(again.evaluate_frame(17)), take.frame(15)), 2e-6);
    const std::string resaved = path("again.host");
    ASSERT_EQ(again.save(resaved), "");
    EXPECT_EQ(slurp(resaved), bytes);
    // Names restored by a load are not shown when the panel opens.
    again.begin_editing();
    for (int id : {kSceneStatic, kModelStatic, kPoseStatic}) EXPECT_EQ(open_panel()->text(id), "");
    EXPECT_EQ(open_panel()->text(kStatusStatic), "Read is OK\n8741 vertices\nFrame: 17.0\nOffset: 3");
}

TEST_F(ModifierTest, NonMeshObjectRaisesTheAssertionReportAndIsStillDeformed) {
    open_on(kHead, true);
    choose_all(take.scene, kHead, kPoses);
    g_host.assertions.clear();
    const Points got = points_of(s.evaluate_frame(14));
    ASSERT_EQ(g_host.assertions.size(), 1u);
    EXPECT_NE(g_host.assertions[0].find("modifier.cpp line "), std::string::npos) << g_host.assertions[0];
    EXPECT_LT(max_difference(got, take.frame(15)), 2e-6);
}

// The chunk loader on damaged and hostile data: what it reads stays inside the path
// buffers, a chunk that ends early is an error, and a load that succeeds saves again
// as a well-formed set of six chunks.
TEST_F(ModifierTest, ChunkLoaderKeepsHostileDataInsideItsBuffers) {
    auto chunk = [](unsigned short id, const std::string& payload) {
        std::string c;
        c.push_back(static_cast<char>(id & 0xFF));
        c.push_back(static_cast<char>(id >> 8));
        const uint32_t n = static_cast<uint32_t>(payload.size());
        for (int k = 0; k < 4; ++k) c.push_back(static_cast<char>((n >> (8 * k)) & 0xFF));
        return c + payload;
    };
    auto int32 = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    const std::string full(500, 'a');
    struct Case {
        const char* what;
        std::string data;
        IOResult result;
        std::string scenePath;  // after the load
    } cases[] = {
        {"huge length", chunk(1000, int32(0x7FFFFFFF)) + chunk(1003, full + "tail"), IO_OK, std::string(499, 'a')},
        {"negative length", chunk(1000, int32(-5)) + chunk(1003, "abc"), IO_OK, ""},
        {"short length", chunk(1000, int32(3)) + chunk(1003, "abcdef"), IO_OK, "abc"},
        {"path without its length", chunk(1003, "abc"), IO_OK, ""},
        {"length chunk cut short", chunk(1000, "\x05"), IO_ERROR, ""},
        {"path chunk shorter than its length", chunk(1000, int32(50)) + chunk(1003, "abc"), IO_ERROR, "abc"},
        {"header cut short", chunk(1000, int32(3)) + std::string("\xeb\x03\x10", 3), IO_ERROR, ""},
        {"chunk longer than the data", chunk(1000, int32(3)).substr(0, 8), IO_ERROR, ""},
        {"unknown chunks skipped", chunk(7, "zz") + chunk(1000, int32(3)) + chunk(1003, "abc"), IO_OK, "abc"},
    };
    const std::string library = fresh_copy(PARLIMOD_SO);
    std::string error;
    LoadedPlugin plugin;
    ASSERT_TRUE(load_plugin(library, &plugin, &error)) << error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* m = static_cast<::Modifier*>(plugin.classDesc(0)->Create(1));
        ChunkReader in(c.data.data(), c.data.size());
        EXPECT_EQ(m->Load(&in), c.result);
        ChunkWriter out;
        ASSERT_EQ(m->Save(&out), IO_OK);
        ASSERT_EQ(out.bytes().size(), 3 * (6 + 4 + 6 + 500u));
        ChunkReader back(out.bytes().data(), out.bytes().size());
        ASSERT_EQ(back.OpenChunk(), IO_OK);
        back.CloseChunk();
        ASSERT_EQ(back.OpenChunk(), IO_OK);
        char path[500];
        unsigned long got = 0;
        ASSERT_EQ(back.Read(path, 500, &got), IO_OK);
        EXPECT_EQ(std::string(path, strnlen(path, 500)), c.scenePath);
        m->DeleteMe();
    }
}

TEST_F(ModifierTest, CloneHoldsACopyOfTheOffset) {
    std::string error;
    LoadedPlugin plugin;
    ASSERT_TRUE(load_plugin(fresh_copy(PARLIMOD_SO), &plugin, &error)) << error;
    auto* original = static_cast<::Modifier*>(plugin.classDesc(0)->Create(0));
    auto* block = static_cast<IParamBlock*>(original->GetReference(0));
    ASSERT_NE(block, nullptr);
    block->SetValue(0, 0, 12);
    RemapDir remap;
    auto* copy = static_cast<::Modifier*>(original->Clone(remap));
    auto* copied = static_cast<IParamBlock*>(copy->GetReference(0));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, block);
    block->SetValue(0, 0, 4);
    int value = 0;
    Interval valid = FOREVER;
    copied->GetValue(0, 0, value, valid);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(copy->NumSubs(), 1);
    EXPECT_STREQ(copy->SubAnimName(0).data(), "Parameters");
    original->DeleteMe();
    copy->DeleteMe();
}

// The clock conversions alone, on hand-worked values, including ranges no editor writes.
TEST(HostClock, HostTimeToSceneTime) {
    struct Case {
        float hostFrame;
        int hostRate;
        float sceneRate;
        int offset, rangeStart, rangeEnd;
        float sceneTime;
    } cases[] = {
        {10, 30, 30, 0, 1, 252, 10},       {10, 30, 30, 5, 1, 252, 5},
        {9, 24, 30, 0, 1, 252, 11.25f},    {10, 30, 25, 2, 1, 252, 25.0f / 3 - 2},
        // Times the tables hold, inside the range or not, as they stand.
        {300, 30, 30, 0, 1, 252, 300},     {5, 30, 30, 0, 100, 200, 5},
        {5, 30, 30, 0, 20000, 30000, 5},   {10, 30, 30, 0, 50, 10, 10},
        {9998.5f, 30, 30, 0, 1, 252, 9998.5f},
        // Before 0: time 0, wherever the range starts (with range 100-200 and offset 3,
        // host frames 0-2 show time 0 as frame 3 shows time 0); past the tables: the
        // range's last frame.
        {2, 30, 30, 30, 1, 252, 0},        {2, 30, 30, 30, 100, 200, 0},
        {0, 30, 30, 3, 100, 200, 0},       {2.5f, 30, 30, 3, 100, 200, 0},
        {3, 30, 30, 3, 100, 200, 0},       {4, 30, 30, 3, 100, 200, 1},
        {12000, 30, 30, 0, 1, 252, 251},   {20000, 30, 30, 0, 1, 9999, 9998},
        {20000, 30, 30, 0, 20000, 30000, 9998}, {-5, 30, 30, 0, 50, 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(scene_time(c.hostFrame, c.hostRate, c.sceneRate, c.offset, c.rangeStart, c.rangeEnd), c.sceneTime)
            << c.hostFrame << " at " << c.hostRate << " fps, scene " << c.sceneRate << ", offset " << c.offset;
    const struct {
        TimeValue t;
        int rate, ticksPerFrame;
        float frame;
    } frames[] = {{0, 30, 160, 0}, {4800 + 80, 30, 160, 30.5f}, {4799, 24, 200, 23.995f}, {3 * 4800, 25, 192, 75}};
    for (const auto& f : frames) EXPECT_FLOAT_EQ(host_frame(f.t, f.rate, f.ticksPerFrame), f.frame) << f.t;
}

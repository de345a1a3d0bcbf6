// Sculpting in the editor, driven as a person does it: both buttons drag out the circle
// on the sample head's mouth, the right button drags each tool, the TOOL and EDIT menus,
// Space zooms to the selection, ctrl+Z and ctrl+shift+Z step through the history.
// Input goes through the window system's queue into the real loop (offscreen window).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <unistd.h>

#include "anim/scene.h"
#include "editor/editor_state.h"
#include "mesh/mesh.h"
#include "platform/keys.h"
#include "platform/test_backend.h"
#include "render/draw.h"
#include "render/render_state.h"
#include "tests/editor/driver.h"
#include "tests/tools/state_bytes.h"
#include "tools/history.h"
#include "tools/tools_state.h"

namespace {

struct Point {
    float x = 0, y = 0;
};

// Where vertex v shows in the 3D view, in virtual units, with the matrix of the last draw.
Point screen_of(Vec3 p) {
    const float* m = g_view.viewMatrix;
    const float s = g_view.scale;
    const Vec3 q{(p.x + g_view.offset.x) * s, (p.y + g_view.offset.y) * s, (p.z + g_view.offset.z) * s};
    const float x = m[0] * q.x + m[4] * q.y + m[8] * q.z;
    const float y = m[1] * q.x + m[5] * q.y + m[9] * q.z;
    return {97 + (x + 1) / 2 * 653, 253 + (y + 1) / 2 * 702};
}

Vec3 centroid_of_group(const char* name) {
    const int g = find_group(name);
    double sx = 0, sy = 0, sz = 0;
    int n = 0;
    for (int v = 0; v < g_mesh.vertexCount; ++v) {
        if (g_mesh.vertexGroup[v] != g) continue;
        const Vec3 p = g_poses.working()[v];
        sx += p.x, sy += p.y, sz += p.z;
        ++n;
    }
    EXPECT_GT(n, 0) << name;
    return {static_cast<float>(sx / n), static_cast<float>(sy / n), static_cast<float>(sz / n)};
}

double distance(Vec3 a, Vec3 b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::string bytes_of(const std::vector<Vec3>& v) {
    return std::string(reinterpret_cast<const char*>(v.data()), sizeof(Vec3) * v.size());
}

// A slot's bytes, compared whole.
std::string slot_copy_bytes(int k) {
    return std::string(reinterpret_cast<const char*>(g_poses.slot(k)), sizeof(Vec3) * static_cast<size_t>(g_mesh.vertexCount));
}
std::vector<Vec3> slot_copy(int k) { return {g_poses.slot(k), g_poses.slot(k) + g_mesh.vertexCount}; }

// Which part of two everything() results differs first, for failure messages.
std::string first_difference(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return "sizes differ";
    const size_t n = static_cast<size_t>(g_mesh.vertexCount) * sizeof(Vec3);
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        if (i < n * kPoseSlots) return "slot " + std::to_string(i / n) + " vertex " + std::to_string(i % n / sizeof(Vec3));
        if (i < n * (kPoseSlots + 1)) return "neutral vertex " + std::to_string((i - n * kPoseSlots) / sizeof(Vec3));
        const size_t t = i - n * (kPoseSlots + 1);
        if (t < 2 * sizeof(PhonemeTrack)) return "track " + std::to_string(t / sizeof(PhonemeTrack)) + " frame " + std::to_string(t % sizeof(PhonemeTrack) / sizeof(int));
        return "group data at " + std::to_string(t - 2 * sizeof(PhonemeTrack));
    }
    return "none";
}

// Both buttons pressed at the centre, the circle dragged out to `radius`, the left
// button let go first (the right one's release then ends an empty drag).
void circle(Point centre, int radius) {
    const int x = static_cast<int>(std::lround(centre.x)), y = static_cast<int>(std::lround(centre.y));
    driver::move_to(x, y);
    driver::left(true);
    driver::right(true);
    EXPECT_EQ(g_app.state, AppState::CircleSelect);
    driver::move_to(x + radius / 2, y);
    driver::move_to(x + radius, y);
    driver::left(false);
    driver::right(false);
    EXPECT_EQ(g_app.state, AppState::Idle);
}

// A right-button drag from (400, 600) by (dx, dy), through a point on the way.
void right_drag(int dx, int dy) {
    driver::move_to(400, 600);
    driver::right(true);
    EXPECT_EQ(g_app.state, AppState::ToolDrag);
    driver::move_to(400 + 2 * dx, 600 - dy);
    driver::move_to(400 + dx, 600 + dy);
    driver::right(false);
    EXPECT_EQ(g_app.state, AppState::Idle);
}

enum EditItem { EditNeutral = 0, EditReplaceNeutral, EditDeformPoses, EditClearPhonemes, EditClearPerformances,
                EditStabilize, EditUndo };

class Sculpting : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        const std::string folder = sample_folder();
        get_model(folder + "/head.obj");
        ASSERT_EQ(g_mesh.vertexCount, 8741);
        get_poses(folder + "/poses/head.0001.obj");
        mouth = screen_of(centroid_of_group("lips"));
    }
    void TearDown() override {
        for (int k : {kScanLeftCtrl, kScanLeftShift, kScanZ, kScanSpace}) test_set_key_state(k, false);
    }
    // The vertices a selection gave a weight, and those it did not.
    static std::vector<int> weighted() {
        std::vector<int> out;
        for (int v = 0; v < g_mesh.vertexCount; ++v)
            if (g_mesh.selectWeight[v] != 0.0f) out.push_back(v);
        return out;
    }
    // Vertices outside the selection keep every byte.
    static void expect_only_selection_moved(const std::vector<Vec3>& before, const char* what) {
        int moved = 0, strays = 0;
        for (int v = 0; v < g_mesh.vertexCount; ++v) {
            const bool same = std::memcmp(&before[v], &g_poses.working()[v], sizeof(Vec3)) == 0;
            if (!same && g_mesh.selectWeight[v] == 0.0f) ++strays;
            if (!same) ++moved;
        }
        EXPECT_EQ(strays, 0) << what << ": vertices outside the selection moved";
        EXPECT_GT(moved, 10) << what << ": the selection did not move";
    }
    Point mouth;
};

TEST_F(Sculpting, BothButtonsSelectASoftCircleOnTheMouthAndTheViewColoursIt) {
    circle(mouth, 40);
    const int a = g_sculpt.anchor;
    ASSERT_GE(a, 0);
    const Point at = screen_of(g_poses.working()[a]);
    EXPECT_LT(std::hypot(at.x - mouth.x, at.y - mouth.y), 8.0f) << "the anchor is the vertex under the press";
    EXPECT_EQ(g_mesh.selectWeight[a], 1.0f);
    const double r = 40.0 / 653 / g_view.scale * 2;
    const std::vector<int> sel = weighted();
    EXPECT_GT(sel.size(), 50u);
    EXPECT_LT(sel.size(), static_cast<size_t>(g_mesh.vertexCount / 5));
    for (int v : sel) {
        const double d = distance(g_poses.working()[v], g_poses.working()[a]);
        if (g_mesh.selectWeight[v] > 1e-7f) EXPECT_LT(d, r) << "vertex " << v;
        else EXPECT_GE(d, r * 0.999) << "vertex " << v << " has only the ring's weight";
    }
    // The shaded view tints the selected faces toward (228, 168, 128); the rest is grey
    // under a faintly blue second light.
    const Rgb inside = driver::virtual_pixel(BufferFront, static_cast<int>(at.x), static_cast<int>(at.y));
    const Rgb forehead = driver::virtual_pixel(BufferFront, static_cast<int>(mouth.x), static_cast<int>(mouth.y) + 200);
    EXPECT_GT(inside.r, inside.b + 15) << to_string(inside);
    EXPECT_LE(forehead.r, forehead.b) << to_string(forehead);
    EXPECT_GT(forehead.r, 60) << "the forehead is on the head: " << to_string(forehead);
}

// A vertex half the circle's reach from the anchor weighs brush_falloff(0.5), just
// under a half because of the constant 3.14159; the anchor itself weighs 1 in single
// precision (0.999999999998).
TEST_F(Sculpting, HalfTheReachFromTheAnchorWeighsJustUnderAHalf) {
    circle(mouth, 40);
    const int a = g_sculpt.anchor;
    ASSERT_GE(a, 0);
    const std::vector<int> sel = weighted();
    const auto other = std::find_if(sel.begin(), sel.end(), [&](int v) { return v != a && g_mesh.selectWeight[v] > 0.01f; });
    ASSERT_NE(other, sel.end());
    const int v = *other;
    // The anchor on x = 0 and the other vertex beside it along x at half the reach of a
    // 40-unit circle, so that the distance between them is exactly half of it.
    const float reach = 40.0f / 653.0f / g_view.scale * 2.0f;
    Vec3* w = g_poses.working();
    w[a].x = 0.0f;
    w[v] = {reach / 2, w[a].y, w[a].z};
    circle(screen_of(w[a]), 40);
    ASSERT_EQ(g_sculpt.anchor, a) << "the press is on the anchor";
    EXPECT_FLOAT_EQ(g_mesh.selectWeight[v], 0.4999993f);
    EXPECT_EQ(g_mesh.selectWeight[a], 1.0f);
}

TEST_F(Sculpting, ACircleOfRadiusZeroSelectsNothing) {
    circle(mouth, 0);
    EXPECT_TRUE(weighted().empty());
    const std::string before = everything();
    right_drag(80, 30);
    EXPECT_TRUE(everything() == before);
}

TEST_F(Sculpting, SpaceZoomsToTheSelection) {
    circle(mouth, 40);
    const float scale = g_view.scale;
    driver::tap(kScanSpace);
    EXPECT_GT(g_view.scale, scale * 3) << "the mouth fills the view";
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (int v : weighted()) {
        const Vec3 p = g_poses.working()[v];
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    EXPECT_FLOAT_EQ(g_view.offset.x, -(lo.x + hi.x) / 2);
    EXPECT_FLOAT_EQ(g_view.offset.y, -(lo.y + hi.y) / 2);
    const float extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    EXPECT_FLOAT_EQ(g_view.scale, 2.0f / extent * 0.9f);
}

TEST_F(Sculpting, EachToolMovesOnlyTheSelection) {
    circle(mouth, 40);
    const int a = g_sculpt.anchor;
    const Vec3 start = g_poses.working()[a];

    // Translate, from the start view (turned half around): right on the screen is -x.
    std::vector<Vec3> before = slot_copy(0);
    right_drag(100, 0);
    expect_only_selection_moved(before, "Translate");
    EXPECT_NEAR(g_poses.working()[a].x - start.x, -2.0 * (100.0 / 653) / g_view.scale, 1e-3);
    EXPECT_NEAR(g_poses.working()[a].y, start.y, 1e-3);

    // To Neutral back from there: 200 units reach the neutral, a drag left does nothing.
    driver::choose(MenuTool, 2);
    EXPECT_EQ(g_sculpt.tool, SculptToNeutral);
    before = slot_copy(0);
    right_drag(-50, 0);
    EXPECT_TRUE(slot_copy_bytes(0) == bytes_of(before)) << "a drag to the left leaves the shape";
    right_drag(200, 0);
    EXPECT_NEAR(g_poses.working()[a].x, g_mesh.neutral[a].x, 1e-4);
    EXPECT_NEAR(g_poses.working()[a].z, g_mesh.neutral[a].z, 1e-4);

    // Inflate: along the anchor's normal, at a tenth of the fitted corner's distance
    // for a full view width.
    driver::choose(MenuTool, 1);
    before = slot_copy(0);
    const Vec3 n = g_mesh.normals[a];
    right_drag(100, 0);
    expect_only_selection_moved(before, "Inflate");
    const Vec3 c = g_view.minCorner;
    const double L = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    const Vec3 moved = g_poses.working()[a];
    const double along = (moved.x - before[a].x) * n.x + (moved.y - before[a].y) * n.y + (moved.z - before[a].z) * n.z;
    EXPECT_NEAR(along, 100.0 / 653 * 0.1 * L, 1e-3);

    // sharpen/smooth (its exact values: SharpenSmoothOnAStripLandsOnFivePassesOfSmoothing).
    driver::choose(MenuTool, 3);
    before = slot_copy(0);
    right_drag(327, 0);
    expect_only_selection_moved(before, "sharpen/smooth");
    EXPECT_GT(distance(g_poses.working()[a], before[a]), 1e-3);
}

// A strip of two quads over three columns of vertices (x 0, 0.5, 1; y 0 and 1) opened
// in the editor, every vertex given full weight, dragged 327 units right: each lands
// on its position after five passes of centroid smoothing, worked by hand (the end
// columns close in on x 0.5 by half their distance per pass: 0.5 -+ 1/64; every y
// is 0.5 after the first pass).
TEST_F(Sculpting, SharpenSmoothOnAStripLandsOnFivePassesOfSmoothing) {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("parlimo-sculpt-strip-" + std::to_string(getpid()) + ".obj")).string();
    {
        // The file's y and z are the core's z and y.
        std::ofstream out(file);
        out << "v 0 0 0\nv 0.5 0 0\nv 1 0 0\nv 0 0 1\nv 0.5 0 1\nv 1 0 1\nf 1 2 5 4\nf 2 3 6 5\n";
    }
    get_model(file);
    std::filesystem::remove(file);
    ASSERT_EQ(g_mesh.vertexCount, 6);
    circle(screen_of(g_poses.working()[1]), 20);
    for (int v = 0; v < g_mesh.vertexCount; ++v) g_mesh.selectWeight[v] = 1.0f;
    driver::choose(MenuTool, 3);
    ASSERT_EQ(g_sculpt.tool, SculptSharpenSmooth);
    right_drag(327, 0);
    const float smoothedX[3] = {0.484375f, 0.5f, 0.515625f};
    for (int v = 0; v < 6; ++v) {
        EXPECT_FLOAT_EQ(g_poses.working()[v].x, smoothedX[v % 3]) << "vertex " << v;
        EXPECT_FLOAT_EQ(g_poses.working()[v].y, 0.5f) << "vertex " << v;
        EXPECT_EQ(g_poses.working()[v].z, 0.0f) << "vertex " << v;
    }
}

TEST_F(Sculpting, TranslateFollowsTheViewAfterAHalfTurn) {
    circle(mouth, 40);
    const int a = g_sculpt.anchor;
    double moves[2];
    for (double& move : moves) {
        const float x = g_poses.working()[a].x;
        right_drag(60, 0);
        move = g_poses.working()[a].x - x;
        // A left drag of 450 units inside the view turns the head another 180 degrees.
        driver::move_to(200, 600);
        driver::left(true);
        driver::move_to(425, 600);
        driver::move_to(650, 600);
        driver::left(false);
    }
    EXPECT_FLOAT_EQ(g_view.rotY, 540);
    EXPECT_LT(moves[0], -1e-3) << "turned half around at start: the vertex moves toward -x";
    EXPECT_NEAR(moves[1], -moves[0], 1e-4) << "turned back: the same drag moves it toward +x";
}

TEST_F(Sculpting, ALockedGroupNeverMoves) {
    const int lips = find_group("lips");
    ASSERT_GE(lips, 0);
    g_mesh.groupState[lips] = GroupLocked;
    circle(mouth, 60);
    ASSERT_GE(g_sculpt.anchor, 0);
    EXPECT_NE(g_mesh.vertexGroup[g_sculpt.anchor], lips);
    // Even vertices the ring reaches or a weight forced on them stay put.
    for (int v = 0; v < g_mesh.vertexCount; ++v)
        if (g_mesh.vertexGroup[v] == lips) g_mesh.selectWeight[v] = 1.0f;
    for (int tool = 0; tool < kToolCount; ++tool) {
        driver::choose(MenuTool, tool);
        const std::vector<Vec3> before = slot_copy(0);
        right_drag(150, 40);
        int movedLips = 0, movedOthers = 0;
        for (int v = 0; v < g_mesh.vertexCount; ++v) {
            const bool same = std::memcmp(&before[v], &g_poses.working()[v], sizeof(Vec3)) == 0;
            if (!same) ++(g_mesh.vertexGroup[v] == lips ? movedLips : movedOthers);
        }
        EXPECT_EQ(movedLips, 0) << "tool " << tool;
        EXPECT_GT(movedOthers, 0) << "tool " << tool;
    }
}

TEST_F(Sculpting, EditUndoTakesBackTheLastDragOnly) {
    circle(mouth, 40);
    right_drag(50, 0);
    const std::vector<Vec3> afterFirst = slot_copy(0);
    right_drag(0, 70);
    EXPECT_FALSE(slot_copy_bytes(0) == bytes_of(afterFirst));
    driver::choose(MenuEdit, EditUndo);
    EXPECT_TRUE(slot_copy_bytes(0) == bytes_of(afterFirst));
    driver::choose(MenuEdit, EditUndo);
    EXPECT_TRUE(slot_copy_bytes(0) == bytes_of(afterFirst)) << "a second undo changes nothing";
}

TEST_F(Sculpting, DeformPosesRightAfterEditNeutralChangesNothing) {
    driver::choose(MenuEdit, EditNeutral);
    const std::string before = everything();
    const size_t entries = history_undo_count();
    driver::choose(MenuEdit, EditDeformPoses);
    EXPECT_TRUE(everything() == before);
    EXPECT_EQ(history_undo_count(), entries) << "no change, no entry";
}

TEST_F(Sculpting, EditNeutralSculptAndDeformCarryTheChangeIntoEveryPose) {
    std::vector<std::vector<Vec3>> poses;
    for (int p = 1; p <= kPoseCount; ++p) poses.push_back(slot_copy(p));
    const std::vector<Vec3> neutral(g_mesh.neutral.begin(), g_mesh.neutral.begin() + g_mesh.vertexCount);
    driver::choose(MenuEdit, EditNeutral);
    circle(mouth, 40);
    right_drag(0, 60);  // the mouth up
    const std::vector<Vec3> sculpted = slot_copy(0);
    driver::choose(MenuEdit, EditDeformPoses);
    for (int v = 0; v < g_mesh.vertexCount; ++v) {
        const Vec3 d{sculpted[v].x - neutral[v].x, sculpted[v].y - neutral[v].y, sculpted[v].z - neutral[v].z};
        for (int p = 1; p <= kPoseCount; p += 7) {
            const Vec3 got = g_poses.slot(p)[v], was = poses[static_cast<size_t>(p - 1)][v];
            EXPECT_FLOAT_EQ(got.y, was.y + d.y) << "pose " << p << " vertex " << v;
        }
        EXPECT_TRUE(std::memcmp(&g_mesh.neutral[v], &sculpted[v], sizeof(Vec3)) == 0);
    }
    EXPECT_TRUE(std::memcmp(g_poses.slot(kRestSlot), g_mesh.neutral.data(), sizeof(Vec3) * 8741) == 0);
}

// A change the history cannot hold empties it; the status line says so.
TEST_F(Sculpting, AChangeLargerThanTheHistoryHoldsSaysItCannotBeUndone) {
    driver::choose(MenuEdit, EditNeutral);
    for (int v = 0; v < g_mesh.vertexCount; ++v) g_poses.working()[v].x += 0.01f;  // the whole face
    history_set_limit(size_t{1} << 20);
    driver::choose(MenuEdit, EditDeformPoses);
    const std::string said = g_status.lastMessage;
    history_set_limit(kHistoryLimit);
    EXPECT_EQ(said, "Deform Poses is larger than the edit history holds (1 MB): it and the changes before it cannot be undone");
    EXPECT_EQ(history_undo_count(), 0u);
    // A change it holds says nothing of the kind.
    show_status("before the drag");
    circle(mouth, 40);
    right_drag(0, 20);
    EXPECT_EQ(history_undo_count(), 1u);
    EXPECT_EQ(g_status.lastMessage, "before the drag");
}

// Edit Neutral, one vertex moved by (1, 0, 0), Deform Poses: that vertex moves by
// (1, 0, 0) in every pose and in the neutral, and the rest shape is the new neutral.
TEST_F(Sculpting, AVertexMovedInTheNeutralMovesInEveryPose) {
    driver::choose(MenuEdit, EditNeutral);
    const int v = 1234;
    std::vector<Vec3> was;
    for (int p = 1; p <= kPoseCount; ++p) was.push_back(g_poses.slot(p)[v]);
    const Vec3 neutral = g_mesh.neutral[v];
    g_poses.working()[v].x += 1.0f;
    driver::choose(MenuEdit, EditDeformPoses);
    for (int p = 1; p <= kPoseCount; ++p) {
        const Vec3 got = g_poses.slot(p)[v], before = was[static_cast<size_t>(p - 1)];
        EXPECT_NEAR(got.x - before.x, 1.0, 1e-5) << "pose " << p;
        EXPECT_EQ(got.y, before.y) << "pose " << p;
        EXPECT_EQ(got.z, before.z) << "pose " << p;
    }
    EXPECT_NEAR(g_mesh.neutral[v].x - neutral.x, 1.0, 1e-5);
    EXPECT_EQ(g_mesh.neutral[v].y, neutral.y);
    EXPECT_TRUE(std::memcmp(g_poses.slot(kRestSlot), g_mesh.neutral.data(), sizeof(Vec3) * g_mesh.vertexCount) == 0);
}

TEST_F(Sculpting, StabilisePutsEveryPoseAnchorOnTheWorkingShape) {
    driver::choose(MenuEdit, EditStabilize);
    EXPECT_EQ(g_status.lastMessage, "no anchor vertex: select with both mouse buttons first");
    // A selection anchored on vertex 0 aligns nothing either, and says so.
    g_sculpt.anchor = 0;
    const std::vector<Vec3> pose3 = slot_copy(3);
    driver::choose(MenuEdit, EditStabilize);
    EXPECT_EQ(g_status.lastMessage, "stabilize poses does not align on vertex 0: select around another vertex");
    EXPECT_TRUE(std::memcmp(g_poses.slot(3), pose3.data(), sizeof(Vec3) * pose3.size()) == 0);
    // The top of the head: the scalp's centre.
    const int scalp = find_group("scalp");
    g_mesh.groupState[scalp] = GroupEditable;
    circle(screen_of(centroid_of_group("scalp")), 10);
    const int a = g_sculpt.anchor;
    ASSERT_GT(a, 0);
    std::vector<std::vector<Vec3>> poses;
    for (int p = 1; p <= kPoseCount; ++p) poses.push_back(slot_copy(p));
    driver::choose(MenuEdit, EditStabilize);
    const Vec3 w = g_poses.working()[a];
    for (int p = 1; p <= kPoseCount; ++p) {
        const Vec3* pose = g_poses.slot(p);
        EXPECT_NEAR(pose[a].x, w.x, 1e-4) << "pose " << p;
        EXPECT_NEAR(pose[a].y, w.y, 1e-4) << "pose " << p;
        EXPECT_NEAR(pose[a].z, w.z, 1e-4) << "pose " << p;
        const Vec3 was = poses[static_cast<size_t>(p - 1)][a];
        for (int v = 0; v < g_mesh.vertexCount; v += 97) {
            const Vec3 old = poses[static_cast<size_t>(p - 1)][v];
            EXPECT_NEAR(old.x - pose[v].x, was.x - w.x, 1e-4) << "pose " << p << " vertex " << v;
            EXPECT_NEAR(old.z - pose[v].z, was.z - w.z, 1e-4) << "pose " << p << " vertex " << v;
        }
    }
}

// The state after an undo or redo is `state` byte for byte; but for a step that does
// not write the working shape, the view's shape is the face the restored state gives at
// the current frame (which a fresh evaluation leaves as it is).
bool restored(const std::string& state, bool shape) {
    const std::string now = everything();
    if (shape) return now == state;
    const size_t n = static_cast<size_t>(g_mesh.vertexCount) * sizeof(Vec3);
    if (now.size() != state.size() || now.compare(n, std::string::npos, state, n, std::string::npos) != 0) return false;
    const std::string shown = slot_copy_bytes(0);
    rebuild_key_lists();
    const bool evaluated = slot_copy_bytes(0) == shown;
    std::memcpy(g_poses.working(), shown.data(), n);
    return evaluated;
}

// The history through the editor: each change an animator makes, then ctrl+Z back to
// the start and ctrl+shift+Z forward again, every state byte for byte.
TEST_F(Sculpting, CtrlZAndCtrlShiftZStepThroughEveryChangeByteForByte) {
    g_scene.rangeStart = 1;
    g_scene.rangeEnd = 12;
    // `shape`: the step writes the working shape, so its undo and redo put that back;
    // after any other step's the view shows the face the restored state gives.
    struct Step {
        const char* label;
        bool shape;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"Translate", true, [&] { circle(mouth, 40); right_drag(60, 20); }},
        {"Store Pose", false, [] { driver::click(910, 578); }},   // the right arrow of pose 5
        {"Inflate", true, [] { driver::choose(MenuTool, 1); right_drag(80, 0); }},
        {"undo", true, [] { driver::choose(MenuEdit, EditUndo); }},
        {"Replace Neutral", false, [] { driver::choose(MenuEdit, EditReplaceNeutral); }},
        {"Translate", true, [] { driver::choose(MenuTool, 0); right_drag(0, 50); }},
        {"Edit Neutral", true, [] { driver::choose(MenuEdit, EditNeutral); }},
        {"Translate", true, [] { right_drag(-40, 0); }},
        {"Deform Poses", false, [] { driver::choose(MenuEdit, EditDeformPoses); }},
        {"stabilize poses", false, [] { driver::choose(MenuEdit, EditStabilize); }},
        {"phoneme key", true, [] { driver::click(1150, 440); }},  // the lower part of pose 35 ("OO/W")
        {"recording", true,
         [] {
             driver::move_to(600, 700);
             driver::tap(kScanX);
             for (int i = 0; i < 100 && g_app.state == AppState::Recording; ++i) driver::pump_for(20);
             EXPECT_EQ(g_app.state, AppState::Idle);
         }},
        {"recording", true,   // a take cut short with Esc keeps the frames it recorded
         [] {
             g_scene.rangeEnd = 400;
             driver::move_to(300, 500);
             driver::tap(kScanX);
             driver::pump_for(150);
             EXPECT_EQ(g_app.state, AppState::Recording);
             driver::tap(kScanEscape);
             EXPECT_EQ(g_app.state, AppState::Idle);
         }},
        {"clear performances", false, [] { driver::tap(kScanC); }},
        {"clear phonemes", false, [] { driver::choose(MenuEdit, EditClearPhonemes); }},
        {"phoneme key", true, [] { driver::click(1150, 515); }},  // pose 36 ("OH")
        {"phoneme key", true, [] { driver::tap(kScanBackspace); }},
    };
    std::vector<std::string> states{everything()};
    std::vector<std::string> labels;
    std::vector<bool> shapes;
    for (const Step& s : steps) {
        const size_t entries = history_undo_count();
        s.run();
        ASSERT_EQ(history_undo_count(), entries + 1) << s.label << " made no entry, or more than one";
        states.push_back(everything());
        labels.push_back(s.label);
        shapes.push_back(s.shape);
        ASSERT_NE(states.back(), states[states.size() - 2]) << s.label << " changed nothing";
        if (std::string(s.label) == "recording") {
            EXPECT_TRUE(g_scene.groups[0].enabled);
            EXPECT_NE(g_scene.groups[0].padX[5], 0.0f);
        }
        if (std::string(s.label) == "clear performances") {
            EXPECT_EQ(g_status.lastMessage, "cleared the performance of group0: ctrl+Z brings it back");
        }
        if (std::string(s.label) == "clear phonemes") {
            EXPECT_FALSE(track_has_keys(0)) << "the key at frame 1 went";
        }
    }
    ASSERT_EQ(history_undo_count(), labels.size());

    for (size_t i = labels.size(); i-- > 0;) {
        driver::ctrl_z(false);
        EXPECT_EQ(std::string(g_status.lastMessage), "undone: " + labels[i]);
        EXPECT_TRUE(restored(states[i], shapes[i])) << "after undoing " << i << ": " << labels[i] << ", "
                                                    << first_difference(everything(), states[i]);
        if (labels[i] == "clear performances") {
            EXPECT_STREQ(g_pose_panel.groups[0].label, "group0 *") << "the label shows the performance back";
        }
    }
    driver::ctrl_z(false);
    EXPECT_EQ(g_status.lastMessage, "nothing to undo");
    for (size_t i = 0; i < labels.size(); ++i) {
        driver::ctrl_z(true);
        EXPECT_EQ(std::string(g_status.lastMessage), "redone: " + labels[i]);
        EXPECT_TRUE(restored(states[i + 1], shapes[i])) << "after redoing " << i << ": " << labels[i] << ", "
                                                        << first_difference(everything(), states[i + 1]);
    }
    driver::ctrl_z(true);
    EXPECT_EQ(g_status.lastMessage, "nothing to redo");
}

// The nose's tip: the skin vertex farthest toward the viewer (-z) near the middle.
int nose_tip() {
    const int skin = find_group("skin");
    int best = -1;
    for (int v = 0; v < g_mesh.vertexCount; ++v) {
        const Vec3 p = g_mesh.neutral[v];
        if (g_mesh.vertexGroup[v] != skin || std::fabs(p.x) > 0.05f) continue;
        if (best < 0 || p.z < g_mesh.neutral[best].z) best = v;
    }
    return best;
}

// Edit Neutral, the nose moved sideways, Deform Poses, ctrl+Z, Right, Left, ctrl+shift+Z:
// the view shows the long nose the redone poses hold, and stabilize poses, anchored on
// the nose, has nothing to move in a pose that does not move the nose.
TEST_F(Sculpting, RedoShowsTheRestoredPosesAndStabiliseReadsThem) {
    const int tip = nose_tip();
    ASSERT_GE(tip, 0);
    driver::choose(MenuEdit, EditNeutral);
    circle(screen_of(g_poses.working()[tip]), 30);
    const int a = g_sculpt.anchor;
    ASSERT_GT(a, 0);
    std::vector<int> still;   // poses that leave the anchor where the neutral has it
    for (int p = 1; p <= kPoseCount; ++p)
        if (std::memcmp(&g_poses.slot(p)[a], &g_mesh.neutral[a], sizeof(Vec3)) == 0) still.push_back(p);
    ASSERT_GE(still.size(), 10u);
    const Vec3 shortNose = g_poses.working()[a];
    right_drag(60, 0);
    const std::vector<Vec3> longNose = slot_copy(0);
    ASSERT_GT(distance(longNose[static_cast<size_t>(a)], shortNose), 0.05);
    driver::choose(MenuEdit, EditDeformPoses);

    driver::ctrl_z(false);
    EXPECT_EQ(g_status.lastMessage, "undone: Deform Poses");
    // Nothing is keyed: the face at this frame is the rest shape, the neutral before the
    // change, so the short nose.
    EXPECT_LT(distance(g_poses.working()[a], shortNose), 1e-5) << "the undone poses' face";
    driver::tap(kScanRight);
    driver::tap(kScanLeft);
    driver::ctrl_z(true);
    EXPECT_EQ(g_status.lastMessage, "redone: Deform Poses");
    for (int v = 0; v < g_mesh.vertexCount; v += 13)
        ASSERT_LT(distance(g_poses.working()[v], longNose[static_cast<size_t>(v)]), 1e-5) << "vertex " << v;
    EXPECT_LT(distance(g_poses.working()[a], longNose[static_cast<size_t>(a)]), 1e-5) << "the redone poses' face";

    std::vector<std::vector<Vec3>> before;
    for (int p : still) before.push_back(slot_copy(p));
    driver::choose(MenuEdit, EditStabilize);
    for (size_t i = 0; i < still.size(); ++i) {
        int moved = 0;
        for (int v = 0; v < g_mesh.vertexCount; ++v)
            if (distance(g_poses.slot(still[i])[v], before[i][static_cast<size_t>(v)]) > 1e-5) ++moved;
        EXPECT_EQ(moved, 0) << "pose " << still[i] << " moved by stabilize poses";
    }
}

// A redo that gives the tracks back their keys, or takes them away, shows the face they
// give at this frame (as one of auto phonemes does).
TEST_F(Sculpting, UndoAndRedoOfTheTracksShowTheirFace) {
    driver::click(1150, 440);   // the lower part of pose 35 ("OO/W"): a key at frame 1
    ASSERT_EQ(g_scene.tracks[0][1], 35);
    const std::vector<Vec3> keyed = slot_copy(0);
    ASSERT_FALSE(slot_copy_bytes(0) == slot_copy_bytes(kRestSlot)) << "the key moves the face";
    driver::choose(MenuEdit, EditClearPhonemes);
    driver::ctrl_z(false);
    EXPECT_EQ(g_scene.tracks[0][1], 35);
    EXPECT_TRUE(slot_copy_bytes(0) == bytes_of(keyed));
    driver::ctrl_z(true);
    EXPECT_FALSE(track_has_keys(0));
    // No key: the rest shape.
    double off = 0;
    for (int v = 0; v < g_mesh.vertexCount; ++v) off = std::max(off, distance(g_poses.working()[v], g_poses.slot(kRestSlot)[v]));
    EXPECT_LT(off, 1e-6) << "the redone clear still shows the key's face";
}

TEST_F(Sculpting, BothButtonsDuringADragEndItAsOneChange) {
    circle(mouth, 40);
    const std::string before = everything();
    driver::move_to(400, 600);
    driver::right(true);
    driver::move_to(460, 600);
    ASSERT_EQ(g_app.state, AppState::ToolDrag);
    driver::left(true);
    EXPECT_EQ(g_app.state, AppState::CircleSelect);
    driver::move_to(480, 600);
    driver::right(false);   // the right one first: no new drag begins
    driver::left(false);
    EXPECT_EQ(g_app.state, AppState::Idle);
    ASSERT_EQ(history_undo_count(), 1u);
    EXPECT_FALSE(everything() == before);
    driver::ctrl_z(false);
    EXPECT_EQ(g_status.lastMessage, "undone: Translate");
    EXPECT_TRUE(everything() == before);
}

TEST_F(Sculpting, LoadingAModelClearsTheHistory) {
    circle(mouth, 40);
    right_drag(60, 0);
    ASSERT_EQ(history_undo_count(), 1u);
    get_model(sample_folder() + "/head.obj");
    EXPECT_EQ(history_undo_count(), 0u);
    EXPECT_EQ(g_sculpt.anchor, -1);
    EXPECT_TRUE(weighted().empty());
    driver::ctrl_z(false);
    EXPECT_EQ(g_status.lastMessage, "nothing to undo");
    // Z without ctrl is no undo.
    circle(mouth, 40);
    right_drag(60, 0);
    const std::vector<Vec3> dragged = slot_copy(0);
    driver::tap(kScanZ);
    EXPECT_TRUE(slot_copy_bytes(0) == bytes_of(dragged));
    EXPECT_EQ(history_undo_count(), 1u);
}

}  // namespace

// Neutral editing, Deform Poses and stabilize poses on a strip whose poses differ from
// the neutral by values exact in binary, so that moves can be compared exactly.
#include "tools_fixture.h"

#include <cstring>
#include <random>

#include "tools/deform.h"

namespace {

// Each test copies slots with slot_copy, runs one of the neutral or pose tools on the global
// shapes and compares the result with the copies. The working shape is where a user sculpts:
// edit_neutral loads the neutral into it, and replace_neutral or deform_poses takes it back as the
// new neutral, the latter also carrying the difference into the poses. stabilize_poses takes the
// working shape only as a target. What a tool must not touch is compared byte for byte.
std::vector<Vec3> slot_copy(int k) { return std::vector<Vec3>(g_poses.slot(k), g_poses.slot(k) + g_mesh.vertexCount); }

// Compares bytes and not values, so that -0 and +0, which are equal as floats, count as different.
bool same_bytes(const Vec3* a, const Vec3* b, int n) { return std::memcmp(a, b, sizeof(Vec3) * static_cast<size_t>(n)) == 0; }

class Deform : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // g_sculpt is global, so a selection or tool from an earlier test would otherwise still be
        // set.
        g_sculpt = SculptState{};
        load_strip(5);
        // Pose p moves vertex v by (p/8, v/4, -p/16).
        for (int p = 1; p <= kPoseCount; ++p)
            for (int v = 0; v < g_mesh.vertexCount; ++v) {
                const Vec3 n = g_mesh.neutral[v];
                // Eighths, quarters and sixteenths of small whole numbers have no rounding error
                // as floats. Pose 3 moves vertex 6 by (0.375, 1.5, -0.1875).
                g_poses.slot(p)[v] = {n.x + static_cast<float>(p) / 8, n.y + static_cast<float>(v) / 4, n.z - static_cast<float>(p) / 16};
            }
    }
};

TEST_F(Deform, EditNeutralThenReplaceNeutralMoveTheNeutralInAndOut) {
    // Puts the working shape off the neutral, so that the comparison after edit_neutral shows a
    // real copy.
    g_poses.working()[3] = {7, 7, 7};
    edit_neutral();
    EXPECT_TRUE(same_bytes(g_poses.working(), g_mesh.neutral.data(), g_mesh.vertexCount));
    g_poses.working()[3] = {1.5f, 2, -1};
    const auto poses = slot_copy(9);
    replace_neutral();
    EXPECT_TRUE(same(g_mesh.neutral[3], {1.5f, 2, -1}));
    // The neutral is held twice, in the mesh and in the rest slot, and both have to follow the
    // working shape.
    EXPECT_TRUE(same_bytes(g_poses.slot(kRestSlot), g_poses.working(), g_mesh.vertexCount));
    EXPECT_TRUE(same_bytes(g_poses.slot(9), poses.data(), g_mesh.vertexCount)) << "poses stay";
}

TEST_F(Deform, DeformPosesRightAfterEditNeutralChangesNothing) {
    // Negative zeros, as "-0.000000" in a file reads: 0 added to -0 would give +0.
    g_poses.slot(3)[2] = {-0.0f, -0.0f, 1.0f};
    g_mesh.neutral[4] = {-0.0f, 2.0f, -0.0f};
    // The slot gets the same value as the neutral, so that the two agree before the tools run.
    g_poses.slot(51)[4] = g_mesh.neutral[4];
    std::vector<std::vector<Vec3>> before;
    for (int k = 0; k < kPoseSlots; ++k) before.push_back(slot_copy(k));
    const std::vector<Vec3> neutral(g_mesh.neutral.begin(), g_mesh.neutral.begin() + g_mesh.vertexCount);
    // This edit must vanish: edit_neutral overwrites the working shape, so deform_poses then finds
    // no difference to pass on.
    g_poses.working()[2] = {4, 4, 4};
    edit_neutral();
    deform_poses();
    // Starts at 1 because slot 0 is not expected to stay as it was.
    for (int k = 1; k < kPoseSlots; ++k)
        EXPECT_TRUE(same_bytes(g_poses.slot(k), before[k].data(), g_mesh.vertexCount)) << "slot " << k;
    EXPECT_TRUE(same_bytes(g_mesh.neutral.data(), neutral.data(), g_mesh.vertexCount));
}

TEST_F(Deform, AVertexMovedInTheNeutralMovesInEveryPose) {
    std::vector<std::vector<Vec3>> before;
    for (int k = 0; k <= kPoseCount; ++k) before.push_back(slot_copy(k));
    const Vec3 oldNeutral = g_mesh.neutral[6];
    edit_neutral();
    g_poses.working()[6].x += 1.0f;
    deform_poses();
    for (int p = 1; p <= kPoseCount; ++p) {
        for (int v = 0; v < g_mesh.vertexCount; ++v) {
            Vec3 want = before[p][v];
            // Only the difference between working shape and old neutral is added. Pose 3 held
            // vertex 6 at 0.375 from the old neutral in x; it is now 1.375 from the old one and
            // still 0.375 from the new one.
            if (v == 6) want.x += 1.0f;
            EXPECT_TRUE(same(g_poses.slot(p)[v], want)) << "pose " << p << " vertex " << v;
        }
    }
    EXPECT_TRUE(same(g_mesh.neutral[6], {oldNeutral.x + 1, oldNeutral.y, oldNeutral.z}));
    EXPECT_TRUE(same_bytes(g_poses.slot(kRestSlot), g_mesh.neutral.data(), g_mesh.vertexCount)) << "rest = new neutral";
}

TEST_F(Deform, StabilisePutsEveryAnchorOnTheWorkingShapeAndMovesEachPoseRigidly) {
    // A fixed seed gives the same shapes on each run; it is printed so that a failure can be
    // repeated.
    const unsigned seed = 20261222;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> any(-3, 3);
    for (int p = 1; p <= kPoseCount; ++p)
        for (int v = 0; v < g_mesh.vertexCount; ++v) g_poses.slot(p)[v] = {any(rng), any(rng), any(rng)};
    g_poses.working()[7] = {0.25f, 1.5f, -2};
    // Vertex 7 was just placed in the working shape; vertex 1 was not. The second round starts
    // from poses the first has already moved.
    for (int anchor : {7, 1}) {
        std::vector<std::vector<Vec3>> before;
        for (int k = 0; k < kPoseSlots; ++k) before.push_back(slot_copy(k));
        const std::vector<Vec3> neutral(g_mesh.neutral.begin(), g_mesh.neutral.begin() + g_mesh.vertexCount);
        ASSERT_TRUE(stabilize_poses(anchor)) << "anchor " << anchor;
        const Vec3 target = g_poses.working()[anchor];
        for (int p = 1; p <= kPoseCount; ++p) {
            const Vec3* pose = g_poses.slot(p);
            EXPECT_NEAR(pose[anchor].x, target.x, 1e-6) << "seed " << seed << " pose " << p;
            EXPECT_NEAR(pose[anchor].y, target.y, 1e-6) << "pose " << p;
            EXPECT_NEAR(pose[anchor].z, target.z, 1e-6) << "pose " << p;
            // How far the anchor had to travel in this pose. Every other vertex must have moved by
            // the same amount, within float rounding, or the pose was bent and not just shifted.
            const Vec3 shift{before[p][anchor].x - target.x, before[p][anchor].y - target.y, before[p][anchor].z - target.z};
            for (int v = 0; v < g_mesh.vertexCount; ++v) {
                EXPECT_NEAR(before[p][v].x - pose[v].x, shift.x, 2e-6) << "pose " << p << " vertex " << v;
                EXPECT_NEAR(before[p][v].y - pose[v].y, shift.y, 2e-6) << "pose " << p << " vertex " << v;
                EXPECT_NEAR(before[p][v].z - pose[v].z, shift.z, 2e-6) << "pose " << p << " vertex " << v;
            }
        }
        // The working shape supplies the target, so it must not move itself, and neither may the
        // rest shape.
        for (int k : {kWorkingSlot, kRestSlot})
            EXPECT_TRUE(same_bytes(g_poses.slot(k), before[k].data(), g_mesh.vertexCount)) << "slot " << k;
        EXPECT_TRUE(same_bytes(g_mesh.neutral.data(), neutral.data(), g_mesh.vertexCount));
    }
}

TEST_F(Deform, StabiliseWithoutAnAnchorOrOnVertexZeroChangesNothing) {
    const auto pose = slot_copy(4);
    // No anchor, vertex zero, the first index past the end and one far beyond. Each must be
    // refused before a pose is written.
    for (int anchor : {-1, 0, g_mesh.vertexCount, 1 << 20}) {
        EXPECT_FALSE(stabilize_poses(anchor)) << anchor;
        EXPECT_TRUE(same_bytes(g_poses.slot(4), pose.data(), g_mesh.vertexCount)) << anchor;
    }
}

}  // namespace

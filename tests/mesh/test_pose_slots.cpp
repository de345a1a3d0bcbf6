// The pose slots after a model load: every slot but the working one holds the file's
// shape, shares it until first written, and reads as its own copy would, from any
// thread.
#include "tests/core/core_fixture.h"

#include <thread>
#include <utility>

namespace {

// The OBJ lines hold x, z, y: "v 1 2 3" is the core's (1, 3, 2).
const char* kTriangle = "v 1 2 3\nv 4 5 6\nv 7 8 9\nf 1 2 3\n";
const Vec3 kLoaded[] = {{1, 3, 2}, {4, 6, 5}, {7, 9, 8}};

// Slot k as a reader sees it, through the const and the writable accessor.
void expect_slot(int k, const Vec3 (&shape)[3]) {
    for (int v = 0; v < 3; ++v) {
        EXPECT_TRUE(same(std::as_const(g_poses).slot(k)[v], shape[v])) << "slot " << k << ", vertex " << v;
    }
}

}  // namespace

TEST(PoseSlots, EverySlotReadsTheLoadedShapeAndAWriteChangesOnlyItsSlot) {
    start_up_quiet();
    ASSERT_TRUE(load_text(kTriangle).status);
    for (int k = 1; k < kPoseSlots; ++k) expect_slot(k, kLoaded);
    EXPECT_TRUE(g_poses.shares(9));

    g_poses.slot(7)[1] = {0, 0, 0};
    EXPECT_FALSE(g_poses.shares(7));
    expect_slot(7, {kLoaded[0], {0, 0, 0}, kLoaded[2]});
    expect_slot(6, kLoaded);
    expect_slot(8, kLoaded);

    // The slots hold the loaded shape, not the neutral: a new neutral leaves them.
    g_mesh.neutral[0] = {9, 9, 9};
    expect_slot(9, kLoaded);

    // Store and fetch: the working shape into one slot, a shared slot into the working shape.
    g_poses.working()[2] = {5, 5, 5};
    store_pose(12);
    expect_slot(12, {kLoaded[0], kLoaded[1], {5, 5, 5}});
    expect_slot(13, kLoaded);
    fetch_pose(20);
    EXPECT_TRUE(same(working_at(2), kLoaded[2]));
    EXPECT_TRUE(g_poses.shares(20));  // reading it made no copy

    // A model of the same vertex count keeps the poses as they are; another count gives
    // every slot the new shape.
    ASSERT_TRUE(load_text("v 0 0 0\nv 1 1 1\nv 2 2 2\nf 1 2 3\n").status);
    expect_slot(7, {kLoaded[0], {0, 0, 0}, kLoaded[2]});
    expect_slot(9, kLoaded);
    ASSERT_TRUE(load_text("v 1 0 0\nv 0 1 0\nv 0 0 1\nv 2 2 2\nf 1 2 3\n").status);
    for (int k = 1; k < kPoseSlots; ++k) {
        EXPECT_TRUE(same(std::as_const(g_poses).slot(k)[3], Vec3{2, 2, 2})) << k;
        EXPECT_TRUE(same(g_poses.slot(k)[1], Vec3{0, 0, 1})) << k;
    }
}

// Threads that write one shared slot for the first time at once: the slot is copied
// once, before any of their writes, so every write stays.
TEST(PoseSlots, FirstWritesFromManyThreadsAllStay) {
    start_up_quiet();
    std::string text;
    constexpr int kVertices = 4000, kThreads = 8;
    for (int v = 0; v < kVertices; ++v) text += "v " + std::to_string(v) + " 0 0\n";
    text += "f 1 2 3\n";
    for (int round = 0; round < 20; ++round) {
        start_up_quiet();
        ASSERT_TRUE(load_text(text).status);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([t] {
                for (int v = t; v < kVertices; v += kThreads) g_poses.slot(30)[v].y = 1.0f;
            });
        for (std::thread& th : threads) th.join();
        int written = 0;
        for (int v = 0; v < kVertices; ++v) {
            const Vec3 p = std::as_const(g_poses).slot(30)[v];
            written += p.y == 1.0f && p.x == static_cast<float>(v);
        }
        ASSERT_EQ(written, kVertices) << "round " << round;
        EXPECT_EQ(std::as_const(g_poses).slot(31)[5].y, 0.0f);
    }
}

// Frame evaluation: pad weights, group blends, key lists, segments, splines, the
// working shape, fractional times, and the guards against numbers from files.
#include "core_fixture.h"

#include <cmath>
#include <random>

namespace {

// A model of `n` vertices in one group whose pose k moves every vertex by (k, 2k, 3k)
// scaled by `scale`, and whose rest shape is the neutral.
void make_model(int n, float scale = 0.01f) {
    // Vertex v sits at (v, v % 7, 0.5), so neighbouring vertices differ and a result read from the
    // wrong one shows.
    std::string text;
    for (int v = 0; v < n; ++v) text += "v " + std::to_string(v) + " " + std::to_string(v % 7) + " 0.5\n";
    text += "usemtl skin\n";
    // Triangles take the vertices three at a time; the last n % 3 stay in no face. With n = 4
    // there is one face and vertex 3 is loose, yet it is still evaluated, because its group has a
    // face.
    for (int v = 0; v + 2 < n; v += 3) text += "f " + std::to_string(v + 1) + " " + std::to_string(v + 2) + " " + std::to_string(v + 3) + "\n";
    load_text(text);
    // The poses are written after the load, since they are built from the neutral the load has
    // just filled. At the default scale pose 10 moves a vertex by (0.1, 0.2, 0.3).
    for (int k = 1; k <= kPoseCount; ++k)
        for (int v = 0; v < n; ++v) {
            const Vec3 nv = g_mesh.neutral[v];
            const float d = scale * static_cast<float>(k);
            g_poses.slot(k)[v] = {nv.x + d, nv.y + 2 * d, nv.z + 3 * d};
        }
}

// Random poses and pads, eight enabled groups and keys on both tracks.
void make_busy_scene(std::mt19937& rng, int n) {
    // Pads reach 1.4 in both directions, past the unit square, so the random scenes also exercise
    // negative corner weights. For a given seed the scene repeats only while the draws keep their
    // order; the braces below fix it within each vertex.
    std::uniform_real_distribution<float> pos(-5, 5), pad(-1.4f, 1.4f);
    for (int k = 1; k <= kPoseCount; ++k)
        for (int v = 0; v < n; ++v) g_poses.slot(k)[v] = {pos(rng), pos(rng), pos(rng)};
    for (int g = 0; g < kGroupCount; ++g) {
        PerformanceGroup& group = g_scene.groups[g];
        group.enabled = true;
        for (int k = 0; k < 4; ++k) group.links[k] = 1 + static_cast<int>(rng() % 50);
        // Pads are filled to frame 199, past the range's end at 160, so that groups still move in
        // frames where the phoneme tracks are already clamped.
        for (int f = 0; f < 200; ++f) {
            group.padX[f] = pad(rng);
            group.padY[f] = pad(rng);
        }
    }
    // The first track gets keys 1 to 9 frames apart with poses 33 to 50, the second keys 10 to 29
    // frames apart with poses 1 to 50. Both start after frame 1 and stop before 150, which leaves
    // frames before the first key and after the last one to evaluate.
    for (int f = 3; f < 150; f += 1 + static_cast<int>(rng() % 9)) g_scene.tracks[0][f] = 33 + static_cast<int>(rng() % 18);
    for (int f = 5; f < 150; f += 10 + static_cast<int>(rng() % 20)) g_scene.tracks[1][f] = 1 + static_cast<int>(rng() % 50);
    g_scene.rangeStart = 1;
    g_scene.rangeEnd = 160;
}

}  // namespace

TEST(PadWeights, CornersCentreCircleAndExtrapolation) {
    // The expected weights are bilinear, (1 ± x)(1 ± y) / 4, times the distance from the centre
    // capped at 1; the neutral takes the remainder. At (0, 0.5) the first is 1 * 1.5 / 4 * 0.5 =
    // 0.1875 and the neutral 0.5. Past the square the cap holds but the corners extrapolate: (2,
    // 0) gives 3 / 4 and -1 / 4. In each row the five weights add up to 1.
    struct Case {
        float x, y;
        float w0, w1, w2, w3, neutral;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 1},
        {1, 1, 1, 0, 0, 0, 0},
        {1, 0, 0.5f, 0, 0.5f, 0, 0},
        {0.6f, 0.8f, 0.72f, 0.18f, 0.08f, 0.02f, 0},
        {0, 0.5f, 0.1875f, 0.1875f, 0.0625f, 0.0625f, 0.5f},
        {2, 0, 0.75f, -0.25f, 0.75f, -0.25f, 0},
        {-1, -1, 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        const PadWeights w = pad_to_weights(c.x, c.y);
        EXPECT_NEAR(w.weights[0], c.w0, 1e-6) << c.x << "," << c.y;
        EXPECT_NEAR(w.weights[1], c.w1, 1e-6) << c.x << "," << c.y;
        EXPECT_NEAR(w.weights[2], c.w2, 1e-6) << c.x << "," << c.y;
        EXPECT_NEAR(w.weights[3], c.w3, 1e-6) << c.x << "," << c.y;
        EXPECT_NEAR(w.neutralWeight, c.neutral, 1e-6) << c.x << "," << c.y;
    }
}

TEST(CatmullRom, PassesThroughItsInnerPointsAndCoefficientsSumToOne) {
    // The ends are compared exactly: at t = 0 and t = 1 the outer points 5 and 9 must leave no
    // trace in the result.
    EXPECT_EQ(catmull_rom(5, 1, 2, 9, 0.0), 1.0);
    EXPECT_EQ(catmull_rom(5, 1, 2, 9, 1.0), 2.0);
    for (double t : {0.1, 0.25, 0.5, 0.77})
        EXPECT_NEAR(catmull_rom(3, 3, 3, 3, t), 3.0, 1e-6) << t;
    // t2 and t3 are rounded to single precision before use.
    const double t = 0.1;
    // The time 0.1 is chosen because its square and cube change when rounded to float. At 0.5 they
    // are exact, 0.25 and 0.125, and the test could not tell the two precisions apart.
    const double t2 = static_cast<float>(t * t), t3 = static_cast<float>(t * t * t);
    // Control points 1, 0, 0, 0 single out the first point's coefficient, here about (-0.1 + 0.02
    // - 0.001) / 2 = -0.0405.
    EXPECT_EQ(catmull_rom(1, 0, 0, 0, t), (-t + 2 * t2 - t3) / 2);
}

using Evaluate = CoreTest;

// All four links name pose 10 and the pad stands at (1, 1), so the blend is that pose alone at
// weight 1. Its x displacement of 0.1 must come out as 0.13.
TEST_F(Evaluate, GroupDisplacementHasTheGainOfOnePointThree) {
    make_model(6);
    PerformanceGroup& g = g_scene.groups[2];
    g.enabled = true;
    g.links = {10, 10, 10, 10};
    g.padX[4] = 1;
    g.padY[4] = 1;
    g.padX[5] = 0;
    g.padY[5] = 0;
    rebuild_key_lists();
    const Vec3 d = group_offset(4, 3);
    EXPECT_FLOAT_EQ(d.x, static_cast<float>(1.3 * (g_poses.slot(10)[3].x - g_mesh.neutral[3].x)));
    EXPECT_FLOAT_EQ(d.z, static_cast<float>(1.3 * (g_poses.slot(10)[3].z - g_mesh.neutral[3].z)));
    EXPECT_TRUE(same(group_offset(5, 3), {0, 0, 0}));  // the pad centre moves nothing
    // A vertex beyond the last is the last vertex.
    EXPECT_TRUE(same(group_offset(4, 99), group_offset(4, 5)));
    // The flag is read when the offset is computed: no rebuild is needed for a disabled group to
    // drop out.
    g.enabled = false;
    EXPECT_TRUE(same(group_offset(4, 3), {0, 0, 0}));
}

// The sentinel at frame 0 repeats the pose of the first key and the one at 9999 that of the last,
// so a frame before, between or after the keys lies in some segment. Without keys both hold 51,
// the rest shape.
TEST_F(Evaluate, KeyListsHaveSentinelsAtBothEnds) {
    auto entries = [](int t) {
        std::vector<std::pair<int, int>> out;
        const KeyList& l = g_scene.keyLists[t];
        for (int i = 0; i < l.length; ++i) out.emplace_back(l.entries[i].frame, l.entries[i].pose);
        return out;
    };
    make_model(3);
    rebuild_key_lists();
    using L = std::vector<std::pair<int, int>>;
    EXPECT_EQ(entries(0), (L{{0, 51}, {9999, 51}}));
    EXPECT_EQ(entries(1), (L{{0, 51}, {9999, 51}}));
    // The later key is stored first; the list must still come out in frame order.
    g_scene.tracks[0][20] = 40;
    g_scene.tracks[0][10] = 35;
    g_scene.tracks[0][0] = 7;       // never a key
    g_scene.tracks[0][10000] = 8;   // never a key
    rebuild_key_lists();
    EXPECT_EQ(entries(0), (L{{0, 35}, {10, 35}, {20, 40}, {9999, 40}}));
}

// The second track stays empty, so it holds the rest shape, which equals the neutral here and adds
// nothing. What the working shape shows is the first track alone.
TEST_F(Evaluate, PhonemeTrackBetweenAndAroundKeys) {
    make_model(4);
    g_scene.tracks[0][10] = 35;
    g_scene.tracks[0][20] = 40;
    rebuild_key_lists();
    auto shows_pose = [](int frame, int pose) {
        evaluate_frame(frame);
        for (int v = 0; v < 4; ++v) {
            const Vec3 w = working_at(v), p = g_poses.slot(pose)[v];
            if (std::abs(w.x - p.x) > 1e-5f || std::abs(w.y - p.y) > 1e-5f || std::abs(w.z - p.z) > 1e-5f) return false;
        }
        return true;
    };
    EXPECT_TRUE(shows_pose(10, 35));
    EXPECT_TRUE(shows_pose(20, 40));
    evaluate_frame(15);
    // At frame 15 the control points are 35, 35, 40, 40. With the weights -1/16, 9/16, 9/16, -1/16
    // of t = 0.5 each pose gets 8/16, which is the plain mean.
    const float mid = (g_poses.slot(35)[2].x + g_poses.slot(40)[2].x) / 2;
    EXPECT_NEAR(working_at(2).x, mid, 1e-5);
    // Before the first key the control points are 35, 35, 35, 40 at t = 0.5.
    evaluate_frame(5);
    EXPECT_EQ(g_scene.segments[0].segment, 0);
    EXPECT_EQ(g_scene.segments[0].t, 0.5f);
    const double n = g_mesh.neutral[1].y;
    const double p35 = g_poses.slot(35)[1].y, p40 = g_poses.slot(40)[1].y;
    // The weights add up to 17/16 of pose 35 and -1/16 of pose 40. For vertex 1 the poses have y =
    // 1.7 and 1.8, so the result is 1.69375: the shape leans slightly away from the coming pose.
    EXPECT_FLOAT_EQ(working_at(1).y, static_cast<float>(catmull_rom(p35, p35, p35, p40, 0.5) - n + n));
}

// Both sentinels copy the only key, so the four control points are the same pose in either segment
// and the spline is flat.
TEST_F(Evaluate, OneKeyShowsItsPoseEverywhere) {
    make_model(4);
    g_scene.tracks[0][10] = 35;
    rebuild_key_lists();
    for (int frame : {1, 10, 11, 300, 9998}) {
        evaluate_frame(frame);
        EXPECT_NEAR(working_at(3).z, g_poses.slot(35)[3].z, 1e-5) << frame;
    }
}

TEST_F(Evaluate, TrackTwoNeedsAKeyAboveZeroToStartASegment) {
    // The same keys on both tracks: track 1 takes pose 0 as a segment start, track 2 not.
    make_model(3);
    for (int t = 0; t < 2; ++t) {
        g_scene.tracks[t][10] = 0;
        g_scene.tracks[t][20] = 40;
    }
    rebuild_key_lists();
    // Frame 15 lies halfway between the keys at 10 and 20, hence t = 0.5 on the first track. The
    // value 0 there is a key, not an empty cell.
    locate_segments(15);
    EXPECT_EQ(g_scene.segments[0].segment, 1);
    EXPECT_EQ(g_scene.segments[0].t, 0.5f);
    EXPECT_EQ(g_scene.segments[1].segment, 1);  // no qualifying segment: the defaults
    EXPECT_EQ(g_scene.segments[1].t, 0.0f);
}

// The last phoneme frame is rangeEnd - 1: frame 100 is taken as 29, which gives (29 - 12) / 28.
// Frame 2 is taken as 10, which gives 10 / 12 in the segment from the opening sentinel. The key at
// 40 lies outside the range but still ends its segment.
TEST_F(Evaluate, PhonemeFrameIsClampedToTheRangeButGroupFrameIsNot) {
    make_model(3);
    g_scene.rangeStart = 10;
    g_scene.rangeEnd = 30;
    g_scene.tracks[0][12] = 35;
    g_scene.tracks[0][40] = 40;
    rebuild_key_lists();
    locate_segments(100);
    EXPECT_EQ(g_scene.segments[0].segment, 1);
    EXPECT_FLOAT_EQ(g_scene.segments[0].t, (29.0f - 12) / 28);
    locate_segments(2);
    EXPECT_EQ(g_scene.segments[0].segment, 0);
    EXPECT_FLOAT_EQ(g_scene.segments[0].t, 10.0f / 12);

    PerformanceGroup& g = g_scene.groups[0];
    g.enabled = true;
    g.padX[100] = 1;
    g.padY[100] = 1;
    // Only frame 100 has its pad away from the centre. Were the group's frame clamped as well, it
    // would read the pad of frame 29 and give zero.
    EXPECT_NE(group_offset(100, 1).x, 0.0f);
    EXPECT_EQ(group_offset(29, 1).x, 0.0f);
}

TEST_F(Evaluate, BlockKernelAgreesExactlyWithThePerVertexFunctions) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const int n = 1000;  // not a multiple of the kernel's block
    make_model(n);
    make_busy_scene(rng, n);
    rebuild_key_lists();
    // The list takes in a frame before the first key, the last frame the phoneme tracks reach
    // (159) and one past the range (170).
    for (int frame : {1, 4, 37, 90, 159, 170}) {
        // This must come before the per-vertex calls: phoneme_offset takes no frame and works from
        // the segments located here.
        evaluate_frame(frame);
        for (int v = 0; v < n; ++v) {
            const Vec3 gsum = group_offset(frame, v), psum = phoneme_offset(v), nv = g_mesh.neutral[v];
            // Float addition depends on its order. Groups plus phonemes first, then the neutral,
            // is the order the kernel has to follow for the comparison to be exact.
            const Vec3 expect{(gsum.x + psum.x) + nv.x, (gsum.y + psum.y) + nv.y, (gsum.z + psum.z) + nv.z};
            ASSERT_TRUE(same(working_at(v), expect)) << "frame " << frame << " vertex " << v;
        }
    }
}

TEST_F(Evaluate, SkipsHiddenFromViewAndFacelessGroupVertices) {
    // Vertex 3 is used by no face: its group 0 ("a") has faces, so it is evaluated.
    // Group "b" has no faces: vertex 4 assigned to it keeps its shape.
    load_text("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 5 5\nv 6 6 6\nusemtl a\nf 1 2 3\nusemtl b\n");
    for (int v = 0; v < 5; ++v) g_poses.slot(35)[v] = {7, 7, 7};
    g_mesh.vertexGroup[4] = 1;
    g_scene.tracks[0][5] = 35;
    rebuild_key_lists();
    evaluate_frame(5);
    EXPECT_TRUE(same(working_at(3), {7, 7, 7}));
    EXPECT_TRUE(same(working_at(4), {6, 6, 6}));

    // Pose 51 is the rest shape, so a vertex that is evaluated goes back to its neutral, while one
    // that is skipped keeps the 7s from before.
    g_scene.tracks[0][5] = 51;
    g_scene.visibleOnly = true;
    g_mesh.drawn.assign(5, 0);
    g_mesh.drawn[1] = 1;
    rebuild_key_lists();
    EXPECT_TRUE(same(working_at(0), {7, 7, 7}));  // not drawn: untouched
    EXPECT_TRUE(same(working_at(1), g_mesh.neutral[1]));
}

TEST_F(Evaluate, FractionalTimeBlendsNeighbouringFrames) {
    make_model(5);
    g_scene.tracks[0][3] = 33;
    g_scene.tracks[0][9] = 50;
    PerformanceGroup& g = g_scene.groups[1];
    g.enabled = true;
    // The pad moves with the frame, so neighbouring frames differ through the group as well as
    // through the phoneme spline.
    for (int f = 0; f < 20; ++f) g.padX[f] = 0.1f * static_cast<float>(f);

    auto frame_shape = [](int f) {
        evaluate_frame(f);
        // The shape is copied out because the next evaluation overwrites the working slot.
        return std::vector<Vec3>(g_poses.working(), g_poses.working() + 5);
    };
    rebuild_key_lists();
    const auto f5 = frame_shape(5), f6 = frame_shape(6);
    // Set on purpose: evaluate_at_time must clear the flag.
    g_scene.visibleOnly = true;
    evaluate_at_time(5.0f);
    EXPECT_FALSE(g_scene.visibleOnly);
    EXPECT_EQ(g_scene.currentFrame, 6);
    for (int v = 0; v < 5; ++v) EXPECT_TRUE(same(working_at(v), f6[v])) << v;
    evaluate_at_time(5.25f);
    // At 5.25 the fraction 0.25 is the weight of frame 5 and the remaining 0.75 that of frame 6,
    // in line with time 5.0 giving frame 6 whole.
    for (int v = 0; v < 5; ++v) EXPECT_FLOAT_EQ(working_at(v).x, 0.75f * f6[v].x + 0.25f * f5[v].x) << v;
    evaluate_at_time(-3.0f);  // before the first frame: frame 1
    EXPECT_EQ(g_scene.currentFrame, 1);
}

TEST_F(Evaluate, NumbersFromFilesNeverIndexOutsideTheirTables) {
    make_model(4);
    PerformanceGroup& g = g_scene.groups[0];
    g.enabled = true;
    g.links = {-5, 52, 1000000, 3};
    g.padX[10001] = 1;
    g.padY[10001] = 1;
    g_scene.tracks[0][5] = 999;    // pose numbers beyond the pose set
    g_scene.tracks[0][9] = 52;
    g_scene.tracks[1][6] = 12345;
    rebuild_key_lists();
    // The frames run from below zero to far past the tables, and 5, 7 and 9 meet the oversized
    // pose numbers. The finite check afterwards catches only gross damage; a stray read is the
    // sanitizer's to report.
    for (int frame : {-40, 0, 5, 7, 9, 10001, 10002, 50000}) evaluate_frame(frame);
    for (int v = 0; v < 4; ++v) EXPECT_TRUE(std::isfinite(working_at(v).x));
    // Slots outside the pose set stand for the rest shape: no displacement.
    g.links = {52, 52, 52, 52};
    // The pad at (1, 1) puts full weight on the first link, so a zero here comes from the slot
    // number and not from a centred pad.
    EXPECT_TRUE(same(group_offset(10001, 2), {0, 0, 0}));
}

// The weights multiply displacements from the neutral, so they need not add up to 1. Each track
// contributes 1 in total, and an empty one puts it all on slot 51: two empty tracks give 2.0. The
// pad adds 1.3 * 0.5 = 0.65 to poses 5 and 7 without taking anything from the rest.
TEST_F(Evaluate, PoseWeightsOfPadsAndKeysByHand) {
    make_model(3);
    PerformanceGroup& g = g_scene.groups[2];
    g.links = {5, 6, 7, 7};
    g.padX[4] = 1;  // weights 0.5, 0, 0.5, 0
    struct Case {
        const char* what;
        bool group;
        std::vector<std::pair<int, int>> keys;  // track 1: (frame, pose)
        int frame;
        std::vector<std::pair<int, double>> slots;  // every slot not listed has weight 0
    };
    const Case cases[] = {
        {"empty tracks show the rest shape once each", false, {}, 4, {{51, 2.0}}},
        {"a pad at (1, 0) with the gain", true, {}, 4, {{5, 0.65}, {7, 0.65}, {51, 2.0}}},
        {"one key holds its pose everywhere", false, {{10, 35}}, 4, {{35, 1.0}, {51, 1.0}}},
        {"halfway between two keys", false, {{10, 35}, {20, 40}}, 15, {{35, 0.5}, {40, 0.5}, {51, 1.0}}},
        {"anticipation before the first key", false, {{10, 35}, {20, 40}}, 5, {{35, 1.0625}, {40, -0.0625}, {51, 1.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The scene is shared by all the cases, so keys of the case before have to go first; the
        // pad stays and only the group's flag switches it.
        clear_phoneme_tracks();
        for (auto [frame, pose] : c.keys) g_scene.tracks[0][frame] = pose;
        g.enabled = c.group;
        rebuild_key_lists();
        const PoseWeights w = pose_weights(c.frame);
        std::array<double, kPoseSlots> expect{};
        for (auto [slot, weight] : c.slots) expect[slot] = weight;
        for (int k = 0; k < kPoseSlots; ++k) EXPECT_NEAR(w.slot[k], expect[k], 1e-12) << "slot " << k;
        EXPECT_EQ(g_scene.currentFrame, 1) << "the weights make no frame current";
    }
}

TEST_F(Evaluate, PoseWeightsAppliedToThePosesGiveTheFrame) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const int n = 700;
    make_model(n);
    make_busy_scene(rng, n);
    // A head's coordinates (centimetres) and poses that move it by up to two, and a rest
    // shape that differs from the neutral, so that the rest slot's weight shows.
    std::uniform_real_distribution<float> pos(-12, 12), move(-2, 2);
    for (int v = 0; v < n; ++v) {
        Vec3& nv = g_mesh.neutral[v];
        nv = {pos(rng), pos(rng), pos(rng)};
        // This replaces the busy scene's poses, which were not placed around the new neutral. The
        // loop includes the rest slot, which therefore moves vertices too.
        for (int k = 1; k < kPoseSlots; ++k) g_poses.slot(k)[v] = {nv.x + move(rng), nv.y + move(rng), nv.z + move(rng)};
    }
    rebuild_key_lists();
    double worst = 0.0;
    for (int frame = g_scene.rangeStart; frame <= g_scene.rangeEnd; ++frame) {
        const PoseWeights w = pose_weights(frame);
        evaluate_frame(frame);
        for (int v = 0; v < n; ++v) {
            const Vec3 nv = g_mesh.neutral[v];
            // The reference is summed in double, so the difference measured is the rounding of the
            // float evaluation.
            double x = nv.x, y = nv.y, z = nv.z;
            for (int k = 1; k < kPoseSlots; ++k) {
                const Vec3 p = g_poses.slot(k)[v];
                x += w.slot[k] * (p.x - nv.x);
                y += w.slot[k] * (p.y - nv.y);
                z += w.slot[k] * (p.z - nv.z);
            }
            const Vec3 got = working_at(v);
            worst = std::max({worst, std::abs(got.x - x), std::abs(got.y - y), std::abs(got.z - z)});
        }
    }
    // Near 12 neighbouring floats are about 1e-6 apart, so the bound allows some ten steps of
    // accumulated rounding.
    EXPECT_LT(worst, 1e-5);
}

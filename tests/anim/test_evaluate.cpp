// Frame evaluation: pad weights, group blends, key lists, segments, splines, the
// working shape, fractional times, and the guards against numbers from files.
#include "tests/core/core_fixture.h"

#include <cmath>
#include <random>

namespace {

// A model of `n` vertices in one group whose pose k moves every vertex by (k, 2k, 3k)
// scaled by `scale`, and whose rest shape is the neutral.
void make_model(int n, float scale = 0.01f) {
    std::string text;
    for (int v = 0; v < n; ++v) text += "v " + std::to_string(v) + " " + std::to_string(v % 7) + " 0.5\n";
    text += "usemtl skin\n";
    for (int v = 0; v + 2 < n; v += 3) text += "f " + std::to_string(v + 1) + " " + std::to_string(v + 2) + " " + std::to_string(v + 3) + "\n";
    load_text(text);
    for (int k = 1; k <= kPoseCount; ++k)
        for (int v = 0; v < n; ++v) {
            const Vec3 nv = g_mesh.neutral[v];
            const float d = scale * static_cast<float>(k);
            g_poses.slot(k)[v] = {nv.x + d, nv.y + 2 * d, nv.z + 3 * d};
        }
}

// Random poses and pads, eight enabled groups and keys on both tracks.
void make_busy_scene(std::mt19937& rng, int n) {
    std::uniform_real_distribution<float> pos(-5, 5), pad(-1.4f, 1.4f);
    for (int k = 1; k <= kPoseCount; ++k)
        for (int v = 0; v < n; ++v) g_poses.slot(k)[v] = {pos(rng), pos(rng), pos(rng)};
    for (int g = 0; g < kGroupCount; ++g) {
        PerformanceGroup& group = g_scene.groups[g];
        group.enabled = true;
        for (int k = 0; k < 4; ++k) group.links[k] = 1 + static_cast<int>(rng() % 50);
        for (int f = 0; f < 200; ++f) {
            group.padX[f] = pad(rng);
            group.padY[f] = pad(rng);
        }
    }
    for (int f = 3; f < 150; f += 1 + static_cast<int>(rng() % 9)) g_scene.tracks[0][f] = 33 + static_cast<int>(rng() % 18);
    for (int f = 5; f < 150; f += 10 + static_cast<int>(rng() % 20)) g_scene.tracks[1][f] = 1 + static_cast<int>(rng() % 50);
    g_scene.rangeStart = 1;
    g_scene.rangeEnd = 160;
}

}  // namespace

TEST(PadWeights, CornersCentreCircleAndExtrapolation) {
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

// Weights at a grid of pad positions, exactly. Derived by hand arithmetic in exact
// fractions: u = (x + 1) / 2 and v = (y + 1) / 2 rounded to the nearest float, m the
// distance capped at 1 (to double precision), each weight rounded to the nearest float.
// Where x or y is not a multiple of 1/2, an unrounded u or v moves the last bit.
TEST(PadWeights, AGridOfPositionsExactly) {
    struct Case {
        float x, y;
        float w0, w1, w2, w3, neutral;
    } cases[] = {
        {-0.899999976f, -0.899999976f, 0.00250000111f, 0.0475000106f, 0.0475000106f, 0.902499974f, 0.0f},
        {-0.899999976f, -0.5f, 0.012500003f, 0.237499997f, 0.0375000089f, 0.712499976f, 0.0f},
        {-0.899999976f, -0.100000001f, 0.0203746203f, 0.387117684f, 0.0249023158f, 0.473143876f, 0.0944615081f},
        {-0.899999976f, 0.300000012f, 0.0308322124f, 0.585811913f, 0.016601963f, 0.315437198f, 0.0513167195f},
        {-0.899999976f, 0.699999988f, 0.0425000116f, 0.807500005f, 0.00750000076f, 0.142499968f, 0.0f},
        {-0.5f, -0.899999976f, 0.012500003f, 0.0375000089f, 0.237499997f, 0.712499976f, 0.0f},
        {-0.5f, -0.5f, 0.0441941731f, 0.132582515f, 0.132582515f, 0.397747576f, 0.292893231f},
        {-0.5f, -0.100000001f, 0.0573639683f, 0.172091901f, 0.0701115206f, 0.210334554f, 0.490098059f},
        {-0.5f, 0.300000012f, 0.0947529674f, 0.284258902f, 0.0510208346f, 0.153062493f, 0.416904807f},
        {-0.5f, 0.699999988f, 0.182799414f, 0.548398256f, 0.0322587155f, 0.0967761427f, 0.139767483f},
        {-0.100000001f, -0.899999976f, 0.0203746203f, 0.0249023158f, 0.387117684f, 0.473143876f, 0.0944615081f},
        {-0.100000001f, -0.5f, 0.0573639683f, 0.0701115206f, 0.172091901f, 0.210334554f, 0.490098059f},
        {-0.100000001f, -0.100000001f, 0.0286378227f, 0.0350017846f, 0.0350017846f, 0.0427799635f, 0.858578622f},
        {-0.100000001f, 0.300000012f, 0.0924966186f, 0.113051429f, 0.0498058759f, 0.0608738512f, 0.683772206f},
        {-0.100000001f, 0.699999988f, 0.270468354f, 0.330572426f, 0.0477296971f, 0.0583362989f, 0.292893231f},
        {0.300000012f, -0.899999976f, 0.0308322124f, 0.016601963f, 0.585811913f, 0.315437198f, 0.0513167195f},
        {0.300000012f, -0.5f, 0.0947529674f, 0.0510208346f, 0.284258902f, 0.153062493f, 0.416904807f},
        {0.300000012f, -0.100000001f, 0.0924966186f, 0.0498058759f, 0.113051429f, 0.0608738512f, 0.683772206f},
        {0.300000012f, 0.300000012f, 0.179251567f, 0.0965200812f, 0.0965200812f, 0.0519723594f, 0.575735927f},
        {0.300000012f, 0.699999988f, 0.42077145f, 0.226569265f, 0.0742537752f, 0.0399828032f, 0.238422692f},
        {0.699999988f, -0.899999976f, 0.0425000116f, 0.00750000076f, 0.807500005f, 0.142499968f, 0.0f},
        {0.699999988f, -0.5f, 0.182799414f, 0.0322587155f, 0.548398256f, 0.0967761427f, 0.139767483f},
        {0.699999988f, -0.100000001f, 0.270468354f, 0.0477296971f, 0.330572426f, 0.0583362989f, 0.292893231f},
        {0.699999988f, 0.300000012f, 0.42077145f, 0.0742537752f, 0.226569265f, 0.0399828032f, 0.238422692f},
        {0.699999988f, 0.699999988f, 0.715238512f, 0.126218542f, 0.126218542f, 0.0222738553f, 0.0100505231f},
    };
    for (const Case& c : cases) {
        const PadWeights w = pad_to_weights(c.x, c.y);
        const std::vector<float> got{w.weights[0], w.weights[1], w.weights[2], w.weights[3], w.neutralWeight};
        EXPECT_EQ(got, (std::vector<float>{c.w0, c.w1, c.w2, c.w3, c.neutral})) << c.x << "," << c.y;
    }
}

TEST(CatmullRom, PassesThroughItsInnerPointsAndCoefficientsSumToOne) {
    EXPECT_EQ(catmull_rom(5, 1, 2, 9, 0.0), 1.0);
    EXPECT_EQ(catmull_rom(5, 1, 2, 9, 1.0), 2.0);
    for (double t : {0.1, 0.25, 0.5, 0.77})
        EXPECT_NEAR(catmull_rom(3, 3, 3, 3, t), 3.0, 1e-6) << t;
}

// The first and the last coefficient alone, at t = 0.1 ... 0.9 as a segment of ten
// frames gives them (the nearest floats), exactly. Derived by hand in exact fractions:
// t2 and t3 are t·t and t·t·t rounded to the nearest float, and with the other points
// 0 the results -t + 2·t2 - t3 and t3 - t2 need no rounding. Only at t = 0.5 would an
// unrounded t2 or t3 give the same.
TEST(CatmullRom, SquareAndCubeAreRoundedToSinglePrecision) {
    struct Case {
        float t;
        double first, last;  // catmull_rom(2, 0, 0, 0, t) and catmull_rom(0, 0, 0, 2, t)
    } cases[] = {
        {0.100000001f, -0.081000000122003257, -0.0090000006603077054},
        {0.200000003f, -0.1279999976977706, -0.032000002451241016},
        {0.300000012f, -0.14700000733137131, -0.063000001013278961},
        {0.400000006f, -0.14399998635053635, -0.096000008285045624},
        {0.5f, -0.125, -0.125},
        {0.600000024f, -0.096000015735626221, -0.14399999380111694},
        {0.699999988f, -0.063000023365020752, -0.14699998497962952},
        {0.800000012f, -0.031999945640563965, -0.12800002098083496},
        {0.899999976f, -0.0090000033378601074, -0.081000030040740967},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(catmull_rom(2, 0, 0, 0, c.t), c.first) << c.t;
        EXPECT_EQ(catmull_rom(0, 0, 0, 2, c.t), c.last) << c.t;
    }
}

using Evaluate = CoreTest;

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
    // Pose 10 moves every vertex by (0.1, 0.2, 0.3); the pad's corner (1, 1) takes link 0
    // fully, and the gain makes 30 % more of it.
    const Vec3 d = group_offset(4, 3);
    EXPECT_NEAR(d.x, 0.13f, 1e-6);
    EXPECT_NEAR(d.y, 0.26f, 1e-6);
    EXPECT_NEAR(d.z, 0.39f, 1e-6);
    EXPECT_TRUE(same(group_offset(5, 3), {0, 0, 0}));  // the pad centre moves nothing
    // A vertex beyond the last is the last vertex.
    EXPECT_TRUE(same(group_offset(4, 99), group_offset(4, 5)));
    g.enabled = false;
    EXPECT_TRUE(same(group_offset(4, 3), {0, 0, 0}));
}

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
    g_scene.tracks[0][20] = 40;
    g_scene.tracks[0][10] = 35;
    g_scene.tracks[0][0] = 7;       // never a key
    g_scene.tracks[0][10000] = 8;   // never a key
    rebuild_key_lists();
    EXPECT_EQ(entries(0), (L{{0, 35}, {10, 35}, {20, 40}, {9999, 40}}));
}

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
    const float mid = (g_poses.slot(35)[2].x + g_poses.slot(40)[2].x) / 2;
    EXPECT_NEAR(working_at(2).x, mid, 1e-5);
    // Before the first key the control points are 35, 35, 35, 40 at t = 0.5.
    evaluate_frame(5);
    EXPECT_EQ(g_scene.segments[0].segment, 0);
    EXPECT_EQ(g_scene.segments[0].t, 0.5f);
    // At t = 0.5 the coefficients are -1/8, 9/8, 9/8, -1/8: the face shows 17/16 of pose 35
    // less 1/16 of pose 40, anticipating the move. Pose k raises y by 0.02 k.
    const float n = g_mesh.neutral[1].y;
    EXPECT_NEAR(working_at(1).y, n + 0.69375f, 1e-5);
}

// Frames 21 to 29 of the segment that starts at frame 20, which is keyed between keys at
// frames 10, 20, 30 and 40 (t = 0.1 ... 0.9), exactly: each of four vertices takes one
// control point alone (2 in x at it, 0 elsewhere and in the neutral), so the working
// shape shows one coefficient of the spline, rounded to a float once. Derived by hand
// in exact fractions with t2 and t3 the nearest floats to t·t and t·t·t; an unrounded
// square or cube changes the last bit of some of them.
TEST_F(Evaluate, SplineFramesAcrossASegmentExactly) {
    load_text("v 0 0 0\nv 0 0 0\nv 0 0 0\nv 0 0 0\nusemtl skin\nf 1 2 3 4\n");
    const int control[4] = {33, 34, 35, 36};  // keyed at frames 10, 20, 30, 40
    const int vertexOf[4] = {0, 2, 3, 1};     // the vertex that takes control point k
    for (int k = 0; k < 4; ++k) {
        g_scene.tracks[0][10 * (k + 1)] = control[k];
        g_poses.slot(control[k])[vertexOf[k]].x = 2.0f;
    }
    rebuild_key_lists();
    struct Case {
        int frame;
        float x[4];  // vertices 0-3: -t + 2·t2 - t3, t3 - t2, 2 - 5·t2 + 3·t3, t + 4·t2 - 3·t3
    } cases[] = {
        {21, {-0.0810000002f, -0.00900000054f, 1.95299995f, 0.137000009f}},
        {22, {-0.127999991f, -0.0320000015f, 1.824f, 0.336000025f}},
        {23, {-0.147000015f, -0.063000001f, 1.63100004f, 0.578999996f}},
        {24, {-0.143999994f, -0.0960000083f, 1.39199996f, 0.84800005f}},
        {25, {-0.125f, -0.125f, 1.125f, 1.125f}},
        {26, {-0.0960000157f, -0.143999994f, 0.84799999f, 1.39199996f}},
        {27, {-0.0630000234f, -0.146999985f, 0.579000115f, 1.63099992f}},
        {28, {-0.0319999456f, -0.128000021f, 0.335999846f, 1.82400012f}},
        {29, {-0.00900000334f, -0.08100003f, 0.137000024f, 1.95300007f}},
    };
    for (const Case& c : cases) {
        evaluate_frame(c.frame);
        ASSERT_EQ(g_scene.segments[0].segment, 2) << c.frame;
        for (int v = 0; v < 4; ++v) EXPECT_EQ(working_at(v).x, c.x[v]) << "frame " << c.frame << " vertex " << v;
    }
}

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
    locate_segments(15);
    EXPECT_EQ(g_scene.segments[0].segment, 1);
    EXPECT_EQ(g_scene.segments[0].t, 0.5f);
    EXPECT_EQ(g_scene.segments[1].segment, 1);  // no qualifying segment: the defaults
    EXPECT_EQ(g_scene.segments[1].t, 0.0f);
}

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
    for (int frame : {1, 4, 37, 90, 159, 170}) {
        evaluate_frame(frame);
        for (int v = 0; v < n; ++v) {
            const Vec3 gsum = group_offset(frame, v), psum = phoneme_offset(v), nv = g_mesh.neutral[v];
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
    for (int f = 0; f < 20; ++f) g.padX[f] = 0.1f * static_cast<float>(f);

    auto frame_shape = [](int f) {
        evaluate_frame(f);
        return std::vector<Vec3>(g_poses.working(), g_poses.working() + 5);
    };
    rebuild_key_lists();
    const auto f5 = frame_shape(5), f6 = frame_shape(6);
    g_scene.visibleOnly = true;
    evaluate_at_time(5.0f);
    EXPECT_FALSE(g_scene.visibleOnly);
    EXPECT_EQ(g_scene.currentFrame, 6);
    for (int v = 0; v < 5; ++v) EXPECT_TRUE(same(working_at(v), f6[v])) << v;
    evaluate_at_time(5.25f);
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
    for (int frame : {-40, 0, 5, 7, 9, 10001, 10002, 50000}) evaluate_frame(frame);
    for (int v = 0; v < 4; ++v) EXPECT_TRUE(std::isfinite(working_at(v).x));
    // Slots outside the pose set stand for the rest shape: no displacement.
    g.links = {52, 52, 52, 52};
    EXPECT_TRUE(same(group_offset(10001, 2), {0, 0, 0}));
}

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
        for (int k = 1; k < kPoseSlots; ++k) g_poses.slot(k)[v] = {nv.x + move(rng), nv.y + move(rng), nv.z + move(rng)};
    }
    rebuild_key_lists();
    double worst = 0.0;
    for (int frame = g_scene.rangeStart; frame <= g_scene.rangeEnd; ++frame) {
        const PoseWeights w = pose_weights(frame);
        evaluate_frame(frame);
        for (int v = 0; v < n; ++v) {
            const Vec3 nv = g_mesh.neutral[v];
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
    EXPECT_LT(worst, 1e-5);
}

// The circle selection and the four drag tools on small models whose weights, smoothed
// shapes and moves can be worked out by hand.
#include "tools_fixture.h"

#include <cmath>
#include <cstring>

namespace {

class Sculpt : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        g_sculpt = SculptState{};
    }
};

// Weight of every vertex after a selection with the circle on vertex 0.
TEST_F(Sculpt, WeightsFallOffAroundTheAnchorAndTheRingJoinsFaintly) {
    load_strip(4);  // bottom 0..3 at x 0, .5, 1, 1.5; top 4..7
    select_in_circle(plain_view(), kCentreX, kCentreY, kUnitRadius);
    EXPECT_EQ(g_sculpt.anchor, 0);
    const float* w = g_mesh.selectWeight.data();
    // The anchor: falloff(1) is 0.999999999998 with the brush's constant, 1 as a float.
    EXPECT_EQ(w[0], 1.0f);
    // Half the radius away: 0.4999993, not the 0.5 a full-precision pi would give.
    EXPECT_NEAR(w[1], 0.4999993, 5e-8);
    EXPECT_LT(w[1], 0.5f);
    // Exactly at the radius: outside, but on a face with vertex 1, so in the ring.
    EXPECT_EQ(w[2], kRingWeight);
    EXPECT_EQ(w[3], 0.0f) << "its only face has no selected corner";
    EXPECT_EQ(w[4], kRingWeight) << "distance 1 from the anchor, on the anchor's face";
    EXPECT_EQ(w[5], kRingWeight) << "distance 1.118";
    EXPECT_EQ(w[6], kRingWeight) << "on vertex 1's second face";
    EXPECT_EQ(w[7], 0.0f);
}

TEST_F(Sculpt, FalloffUsesTheBrushConstant) {
    EXPECT_EQ(brush_falloff(0.0), 0.0);
    EXPECT_NEAR(brush_falloff(1.0), 0.999999999998, 1e-12);
    EXPECT_LT(brush_falloff(1.0), 1.0);
    EXPECT_NEAR(brush_falloff(0.5), 0.49999934, 1e-8);
    EXPECT_NEAR(brush_falloff(0.25), 0.146446375, 1e-8);  // pi would give 0.1464466
}

TEST_F(Sculpt, TheAnchorIsTheNearestVertexOnScreenFacingTheViewer) {
    load_strip(4);
    // Virtual (423.5 + 326.5 * 1.2, 604 + 351 * 0.9): nearest on screen is top vertex 6 at (1, 1).
    select_in_circle(plain_view(), kCentreX + 163.25f * 1.2f, kCentreY + 175.5f * 0.9f, kUnitRadius * 0.25f);
    EXPECT_EQ(g_sculpt.anchor, 6);
    EXPECT_EQ(g_mesh.selectWeight[6], 1.0f);

    // Turned half around about y, every face looks away: nothing qualifies, so nothing
    // is selected (and no vertex the user did not point at becomes the anchor).
    SculptView away = plain_view();
    const float half[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    std::copy_n(half, 16, away.viewMatrix);
    std::copy_n(half, 16, away.inverseViewMatrix);
    select_in_circle(away, kCentreX, kCentreY, kUnitRadius);
    EXPECT_EQ(g_sculpt.anchor, -1);
    for (int v = 0; v < g_mesh.vertexCount; ++v) EXPECT_EQ(g_mesh.selectWeight[v], 0.0f) << v;
}

// Two vertices at one point of the screen (one behind the other, both facing the
// viewer): the lower index is the anchor, whichever is nearer the viewer.
TEST_F(Sculpt, ATieOnScreenGivesTheLowerIndex) {
    load_fixture({{0, 0, -1}, {1, 0, -1}, {1, 1, -1}, {0, 1, -1}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                 {{{0, 1, 2, 3}, 0}, {{4, 5, 6, 7}, 0}});
    select_in_circle(plain_view(), kCentreX, kCentreY, kUnitRadius * 0.25f);
    EXPECT_EQ(g_sculpt.anchor, 0);
    select_in_circle(plain_view(), kCentreX + 163.25f, kCentreY + 175.5f, kUnitRadius * 0.25f);
    EXPECT_EQ(g_sculpt.anchor, 2);
}

// A centre between the rows y 0 and y 1, at y 0.4 (virtual 604 + 175.5 x 0.4): in
// view units 0.2, nearer the bottom row's 0 than the top row's 0.5. The vertical
// position is measured in the view's height (702 units); measured in its width (653)
// it would read 0.29 and pick the top row.
TEST_F(Sculpt, ACircleBetweenTwoRowsPicksTheNearerRow) {
    load_strip(3);
    select_in_circle(plain_view(), kCentreX + 163.25f * 0.5f, kCentreY + 175.5f * 0.4f, kUnitRadius * 0.25f);
    EXPECT_EQ(g_sculpt.anchor, 1);
    select_in_circle(plain_view(), kCentreX + 163.25f * 0.5f, kCentreY + 175.5f * 0.6f, kUnitRadius * 0.25f);
    EXPECT_EQ(g_sculpt.anchor, 4);
}

TEST_F(Sculpt, ACircleOfRadiusZeroSelectsNothingAndDragsChangeNothing) {
    load_strip(4);
    select_in_circle(plain_view(), kCentreX, kCentreY, 0.0f);
    EXPECT_EQ(g_sculpt.anchor, 0);
    for (int v = 0; v < g_mesh.vertexCount; ++v) EXPECT_EQ(g_mesh.selectWeight[v], 0.0f) << v;
    const auto before = working_copy();
    for (int tool = 0; tool < kToolCount; ++tool) {
        select_tool(tool);
        begin_tool_drag(400, 600);
        tool_drag_to(plain_view(), 700, 800);
        end_tool_drag(plain_view());
        for (int v = 0; v < g_mesh.vertexCount; ++v) EXPECT_TRUE(same(working_at(v), before[v])) << tool_name(tool) << " " << v;
    }
}

TEST_F(Sculpt, LockedAndHiddenGroupsAreNeitherSelectedNorMoved) {
    // Quads 3 and 4 (x 1.5 .. 2.5) in group g1; the vertices they share with quad 2
    // (3 and 9) take the group of the later face, so g1 holds 3, 4, 5, 9, 10, 11.
    load_strip(6, 3);
    const int g0 = find_group("g0"), g1 = find_group("g1");
    ASSERT_GE(g1, 0);
    SculptView view = plain_view();
    view.minCorner = {1, 0, 0};
    g_mesh.neutral[4] = {9, 9, 9};
    g_mesh.neutral[0] = {-3, -3, -3};
    for (int state : {GroupLocked, GroupHidden}) {
        g_mesh.groupState[g1] = state;
        g_mesh.groupState[g0] = GroupEditable;
        // Centre on vertex 4 (x 2, in g1): the anchor must be an editable vertex.
        select_in_circle(view, kCentreX + 163.25f * 2.0f, kCentreY, kUnitRadius * 2.0f);
        ASSERT_EQ(g_sculpt.anchor, 2) << "x 1 is the nearest editable vertex";
        EXPECT_EQ(g_mesh.selectWeight[4], 0.0f) << "in g1, on no face with a selected corner";
        EXPECT_EQ(g_mesh.selectWeight[5], 0.0f);
        EXPECT_EQ(g_mesh.selectWeight[3], kRingWeight) << "on quad 2 with the anchor: shown, never moved";
        // Even with full weight a locked or hidden vertex stays where it is.
        for (int v = 0; v < g_mesh.vertexCount; ++v) g_mesh.selectWeight[v] = 1.0f;
        const auto before = working_copy();
        for (int tool = 0; tool < kToolCount; ++tool) {
            select_tool(tool);
            begin_tool_drag(400, 600);
            tool_drag_to(view, 700, 300);
            end_tool_drag(view);
            for (int v : {3, 4, 5, 9, 10, 11})
                EXPECT_TRUE(same(working_at(v), before[v])) << tool_name(tool) << " state " << state << " vertex " << v;
            EXPECT_FALSE(same(working_at(0), before[0])) << tool_name(tool) << ": the editable side moves";
            undo_tool();
        }
    }
}

TEST_F(Sculpt, ToNeutralReachesTheNeutralToTheRightAndDoesNothingToTheLeft) {
    load_strip(4);
    select_in_circle(plain_view(), kCentreX, kCentreY, kUnitRadius);
    // A pose on the working shape: vertex 0 away from the neutral.
    g_poses.working()[0] = {0.25f, -0.5f, 1.0f};
    g_poses.working()[1] = {0.5f, 0.0f, 2.0f};
    select_tool(SculptToNeutral);
    begin_tool_drag(300, 500);
    struct Case {
        int dx;
        Vec3 v0;
        float near;  // 0: exact to a few units in the last place
    } cases[] = {
        {200, {0, 0, 0}, 0},             // past 163.25: on the neutral
        // 652/653 of the way: 1/653 of the start is left, give or take the rounding of
        // 1 - 652/653 in single precision.
        {163, {0.000382848f, -0.000765697f, 0.00153139f}, 2e-7f},
        {-50, {0.25f, -0.5f, 1.0f}, 0},  // left: the start of the drag
        {0, {0.25f, -0.5f, 1.0f}, 0},
    };
    for (const Case& c : cases) {
        tool_drag_to(plain_view(), 300 + c.dx, 500 + 77);
        if (c.near == 0) {
            expect_vec(working_at(0), c.v0, "To Neutral", c.dx);
        } else {
            EXPECT_NEAR(working_at(0).x, c.v0.x, c.near) << "To Neutral " << c.dx;
            EXPECT_NEAR(working_at(0).y, c.v0.y, c.near) << "To Neutral " << c.dx;
            EXPECT_NEAR(working_at(0).z, c.v0.z, c.near) << "To Neutral " << c.dx;
        }
    }
    tool_drag_to(plain_view(), 500, 500);
    // Vertex 1 (weight 0.4999993) goes that share of the way from z 2 toward 0.
    EXPECT_NEAR(working_at(1).z, 2.0f - 0.4999993f * 2.0f, 1e-6);
}

// Five passes of centroid smoothing on a strip of two quads over three columns of
// vertices (x 0, 0.5, 1; y 0 and 1), worked by hand. A pass puts each end column on
// its quad's centroid and the middle column on the mean of both centroids, so the
// ends close in on x 0.5 by half their distance: 0.25, 0.125, ... 1/64 after five
// passes, x 0.484375 and 0.515625 (four passes would leave 0.46875 and 0.53125).
// Every y is 0.5 after the first pass. A vertex on no face stays where it is.
TEST_F(Sculpt, SharpenSmoothMovesTowardAndAwayFromFivePassesOfSmoothing) {
    load_fixture({{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, 1, 0}, {1, 1, 0}, {5, 5, 5}},
                 {{{0, 1, 4, 3}, 0}, {{1, 2, 5, 4}, 0}});
    select_in_circle(plain_view(), kCentreX, kCentreY, kUnitRadius);
    ASSERT_EQ(g_sculpt.anchor, 0);
    for (int v = 0; v < g_mesh.vertexCount; ++v) g_mesh.selectWeight[v] = 1.0f;
    select_tool(SculptSharpenSmooth);
    begin_tool_drag(400, 400);
    const float smoothedX[3] = {0.484375f, 0.5f, 0.515625f};
    for (int v = 0; v < 6; ++v) expect_vec(g_mesh.toolB[v], {smoothedX[v % 3], 0.5f, 0.0f}, "smoothed", v);
    expect_vec(g_mesh.toolB[6], {5, 5, 5}, "a vertex on no face stays", 6);
    struct Case {
        int dx;
        Vec3 v0, v5;
    } cases[] = {
        {327, {0.484375f, 0.5f, 0}, {0.515625f, 0.5f, 0}},  // t clamped to 0.5: on the smoothed shape
        {2000, {0.484375f, 0.5f, 0}, {0.515625f, 0.5f, 0}},
        {-327, {-0.484375f, -0.5f, 0}, {1.484375f, 1.5f, 0}},  // as far beyond the start the other way
        {-900, {-0.484375f, -0.5f, 0}, {1.484375f, 1.5f, 0}},
        // 163/326.5 of the way: 0.484375 x 0.49923430 and 1 - 0.484375 x 0.49923430.
        {163, {0.24181662f, 0.24961715f, 0}, {0.75818338f, 0.75038285f, 0}},
    };
    for (const Case& c : cases) {
        tool_drag_to(plain_view(), 400 + c.dx, 400);
        expect_vec(working_at(0), c.v0, "sharpen/smooth", c.dx);
        expect_vec(working_at(5), c.v5, "sharpen/smooth", c.dx);
    }
}

TEST_F(Sculpt, TranslateFollowsTheInverseViewMatrix) {
    load_strip(3);
    select_tool(SculptTranslate);
    const float half[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};  // half turn about y
    SculptView turned = plain_view();
    std::copy_n(half, 16, turned.viewMatrix);
    std::copy_n(half, 16, turned.inverseViewMatrix);
    struct Case {
        const SculptView view;
        int dx, dy;
        Vec3 move;  // of a vertex of weight 1; scale 0.5 turns a full box width into 4 units
    } cases[] = {
        {plain_view(), 653, 0, {4, 0, 0}},
        {plain_view(), 0, 702, {0, 4, 0}},
        {plain_view(), -653, -351, {-4, -2, 0}},
        {turned, 653, 0, {-4, 0, 0}},    // right on screen is -x in the model after a half turn
        {turned, 0, 702, {0, 4, 0}},
    };
    for (const Case& c : cases) {
        g_mesh.selectWeight[0] = 1.0f;
        g_mesh.selectWeight[1] = 0.25f;
        begin_tool_drag(100, 300);
        tool_drag_to(c.view, 100 + c.dx, 300 + c.dy);
        expect_vec(working_at(0), c.move, "weight 1", c.dx);
        expect_vec(working_at(1), {0.5f + 0.25f * c.move.x, 0.25f * c.move.y, 0}, "weight 0.25", c.dx);
        expect_vec(working_at(2), {1, 0, 0}, "weight 0", c.dx);
        undo_tool();
    }
}

TEST_F(Sculpt, InflatePushesAlongTheNormalsAtTheSpeedOfTheFittedCorner) {
    load_strip(3);
    g_mesh.selectWeight[1] = 1.0f;
    SculptView view = plain_view();
    view.minCorner = {3, 0, -4};   // L = 5: a full box width moves 0.5 units
    select_tool(SculptInflate);
    begin_tool_drag(200, 200);
    tool_drag_to(view, 200 + 653, 250);
    expect_vec(working_at(1), {0.5f, 0, 0.5f}, "inflated", 1);
    tool_drag_to(view, 200 - 653, 0);
    expect_vec(working_at(1), {0.5f, 0, -0.5f}, "deflated", 1);
    EXPECT_EQ(g_sculpt.lastDx, -653);
    EXPECT_EQ(g_sculpt.lastDy, -200);
}

TEST_F(Sculpt, ADragThatMovesNothingLeavesEveryByte) {
    load_strip(4);
    g_poses.working()[0] = {-0.0f, -0.0f, -0.0f};
    g_poses.working()[1].z = -0.0f;
    select_in_circle(plain_view(), kCentreX, kCentreY, kUnitRadius);
    const auto before = working_copy();
    SculptView view = plain_view();
    view.minCorner = {1, 1, 1};
    for (int tool = 0; tool < kToolCount; ++tool) {
        select_tool(tool);
        begin_tool_drag(400, 500);
        tool_drag_to(view, 400, tool == SculptTranslate ? 500 : 560);  // no move for the tool
        end_tool_drag(view);
        EXPECT_EQ(std::memcmp(before.data(), g_poses.working(), before.size() * sizeof(Vec3)), 0) << tool_name(tool);
    }
}

TEST_F(Sculpt, ADragDependsOnlyOnItsTotalOffsetAndEndsOnTheLastStep) {
    load_strip(4);
    select_in_circle(plain_view(), kCentreX, kCentreY, kUnitRadius * 2);
    select_tool(SculptTranslate);
    begin_tool_drag(500, 500);
    tool_drag_to(plain_view(), 900, 100);
    tool_drag_to(plain_view(), 520, 530);
    const auto wandered = working_copy();
    undo_tool();
    begin_tool_drag(500, 500);
    tool_drag_to(plain_view(), 520, 530);
    end_tool_drag(plain_view());
    for (int v = 0; v < g_mesh.vertexCount; ++v) EXPECT_TRUE(same(working_at(v), wandered[v])) << v;
}

TEST_F(Sculpt, UndoRestoresTheShapeBeforeTheLastDragAndOnlyThat) {
    load_strip(4);
    select_in_circle(plain_view(), kCentreX, kCentreY, kUnitRadius);
    select_tool(SculptTranslate);
    const auto original = working_copy();
    begin_tool_drag(400, 400);
    tool_drag_to(plain_view(), 450, 400);
    end_tool_drag(plain_view());
    const auto afterFirst = working_copy();
    begin_tool_drag(400, 400);
    tool_drag_to(plain_view(), 400, 470);
    end_tool_drag(plain_view());
    EXPECT_FALSE(same(working_at(0), afterFirst[0]));
    undo_tool();
    for (int v = 0; v < g_mesh.vertexCount; ++v) EXPECT_TRUE(same(working_at(v), afterFirst[v])) << v;
    undo_tool();  // one level: nothing more
    for (int v = 0; v < g_mesh.vertexCount; ++v) EXPECT_TRUE(same(working_at(v), afterFirst[v])) << v;
    EXPECT_FALSE(same(afterFirst[0], original[0]));
}

TEST_F(Sculpt, SelectToolKeepsExactlyOneTool) {
    EXPECT_EQ(g_sculpt.tool, SculptTranslate);
    select_tool(SculptToNeutral);
    EXPECT_EQ(g_sculpt.tool, SculptToNeutral);
    select_tool(7);
    EXPECT_EQ(g_sculpt.tool, SculptToNeutral);
    EXPECT_STREQ(tool_name(SculptSharpenSmooth), "sharpen/smooth");
}

}  // namespace

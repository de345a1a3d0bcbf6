// 3D view tests on the real window code (offscreen): shaded and wireframe passes, drawn
// flags, wireframe thinning above 5500 visible edges, hidden and locked groups, selection
// colours, the circle, fitting, rotation and the matrix inverse. A 1296 x 1020 window, so
// the main view is the pixel box x 97..750, y 253..955.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "editor/editor_state.h"
#include "mesh/mesh.h"
#include "render/draw.h"
#include "render/viewport.h"
#include "editor/screen.h"
#include "tests/editor/driver.h"

namespace {


// View coordinates (after offset and scale, -1..1) to window pixels.
int px_x(float x) {
    // The box is 653 pixels wide, so x = -1 gives 97, x = 0 gives 423 and x = 0.5 gives 586. The
    // cast drops the fraction, which is why the line checks below scan a few pixels to either side
    // of an expected edge.
    return static_cast<int>(97 + (x + 1) / 2 * 653);
}
// Window y grows upwards here, as in GL, with 702 pixels for the view's height: y = 0 gives 604
// and y = -0.5 gives 428.
int px_y(float y) {
    return static_cast<int>(253 + (y + 1) / 2 * 702);
}

// Each test starts from an unrotated, centred view at scale 0.5, with both colour buffers filled
// with a marker colour. A pixel that still reads (10, 20, 30) was not painted by the test's own
// drawing.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver::reset_unpainted(1296, 1020);
        g_view.rotX = g_view.rotY = g_view.rotZ = 0;
        g_view.scale = 0.5f;
        g_view.offset = Vec3{};
        reset_2d();
        set_color(10, 20, 30);
        select_front_buffer();
        // Both buffers get the marker: the front one shows whether a swap happened, the back one
        // whether a draw went outside the view box. The back buffer is selected last, so it is the
        // one in use when the test body begins.
        clear_color_buffer();
        select_back_buffer();
        clear_color_buffer();
    }
    // Draws one frame without the swap, so that at() can read the result from the back buffer.
    // State and solid go in first because the choice between shaded and wireframe depends on both.
    static void draw(AppState state, int solid) {
        g_app.state = state;
        g_view.solid = solid;
        // Needed before every draw: it also marks the selection circle as pending, which
        // draw_main_view uses up.
        set_main_view();
        draw_main_view(view_mode(false));
    }
    static Rgb at(float x, float y) {
        return driver::pixel(BufferBack, px_x(x), px_y(y));
    }
};

// Equal channels mean that no selection or lock tint is mixed in; the lower bound tells a lit face
// from a dark one.
bool greyish_lit(Rgb c) {
    return c.r == c.g && c.g == c.b && c.r > 150;
}

// [SECTION] passes

TEST_F(ViewTest, EmptyModelClearsOnlyTheViewBoxAndSwaps) {
    g_mesh.vertexCount = 0;
    g_app.state = AppState::Idle;
    set_main_view();
    draw_main_view(view_mode());   // swaps: the picture is now in front
    EXPECT_EQ(driver::pixel(BufferFront, 400, 600), kViewBackground);
    EXPECT_EQ(driver::pixel(BufferFront, 98, 254), kViewBackground);
    // x = 90 is left of the box and y = 960 above it. After the swap the front shows the former
    // back buffer, so the marker expected here is the one SetUp put into the back.
    EXPECT_EQ(driver::pixel(BufferFront, 90, 600), (Rgb{10, 20, 30})) << "the clear leaked out of the view box";
    EXPECT_EQ(driver::pixel(BufferFront, 400, 960), (Rgb{10, 20, 30}));
}

TEST_F(ViewTest, AViewDrawWithoutSwapLeavesThePictureInTheBackBuffer) {
    load_unit_quad();
    draw(AppState::Idle, 1);
    EXPECT_TRUE(greyish_lit(at(0, 0))) << to_string(at(0, 0));
    EXPECT_EQ(driver::pixel(BufferFront, px_x(0), px_y(0)), (Rgb{10, 20, 30}));
}

TEST_F(ViewTest, ShadedAndWireframePasses) {
    load_unit_quad();   // corners at +-1, scale 0.5: the quad spans -0.5 .. 0.5 in view
    struct Case {
        AppState state;
        int solid;
        bool shaded;
    };
    // Solid set to 1 does not decide alone: CircleSelect and ToolDrag are expected in wireframe
    // even so, while Playing stays shaded. RotatingView is wireframe here with solid 0.
    const Case cases[] = {
        {AppState::Idle, 1, true}, {AppState::Idle, 0, false}, {AppState::RotatingView, 0, false}, {AppState::CircleSelect, 1, false}, {AppState::ToolDrag, 1, false},
        {AppState::Playing, 1, true},
    };
    for (const Case& c : cases) {
        draw(c.state, c.solid);
        Rgb centre = at(0, 0);
        if (c.shaded) {
            EXPECT_TRUE(greyish_lit(centre)) << c.state << " " << to_string(centre);
            // The strip covers x 257..262 across the quad's left edge at 260; a shaded pass must
            // leave no wire colour there.
            EXPECT_EQ(driver::count(BufferBack, px_x(-0.5f) - 3, px_y(0), 6, 1, kWire), 0) << c.state;
        } else {
            EXPECT_EQ(centre, kViewBackground) << c.state;
            // The edge is upright and the band 100 rows high, so a one pixel line gives about 100
            // hits. The bound of 90 and the width of 5 allow for rounding in where the line lands.
            EXPECT_GT(driver::count(BufferBack, px_x(-0.5f) - 2, px_y(-0.3f), 5, 100, kWire), 90) << c.state;
            EXPECT_GT(driver::count(BufferBack, px_x(-0.3f), px_y(0.5f) - 2, 100, 5, kWire), 90) << c.state;
        }
        // Outside the quad, which ends at 0.5. It holds in every round only if each draw clears
        // the box first.
        EXPECT_EQ(at(0.8f, 0.8f), kViewBackground) << c.state;
    }
}

TEST_F(ViewTest, AnyStateButIdleTurnsThePreferredSolidOn) {
    load_unit_quad();
    g_view.preferSolid = 1;
    draw(AppState::RotatingView, 0);
    EXPECT_EQ(g_view.solid, 1);
    EXPECT_TRUE(greyish_lit(at(0, 0)));
    // Set again so that the Idle half does not depend on what the first draw did with the
    // preference.
    g_view.preferSolid = 1;
    draw(AppState::Idle, 0);
    EXPECT_EQ(g_view.solid, 0);
    EXPECT_EQ(at(0, 0), kViewBackground);
}

TEST_F(ViewTest, BackFacesAreCulledInTheMainViewButNotInThePlainDraw) {
    // The corner order is the unit quad's reversed, which turns the face's normal to -z, away from
    // the viewer.
    load_test_model({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, {{{0, 3, 2, 1}, 0}});   // clockwise
    draw(AppState::Idle, 1);
    EXPECT_EQ(at(0, 0), kViewBackground);
    set_main_view();
    draw_model_plain();
    // Drawn, though lit from behind: only the second, bluish light reaches its normal.
    Rgb c = at(0, 0);
    EXPECT_FALSE(c == kViewBackground);
    EXPECT_GT(c.r, 10) << to_string(c);
    EXPECT_GT(c.b, c.r) << to_string(c);
    load_unit_quad();
    set_main_view();
    draw_model_plain();
    c = at(0, 0);
    EXPECT_EQ(c.r, c.g);
    EXPECT_GT(c.r, 100) << to_string(c);
    EXPECT_LT(c.r, 160) << "the plain draw is a darker grey than the main view";
}

TEST_F(ViewTest, PlainDrawSetsSolidAndLeavesDrawnFlags) {
    // With no vertices there is nothing to draw, yet solid must still be switched on.
    g_mesh.vertexCount = 0;
    g_view.solid = 0;
    set_main_view();
    draw_model_plain();
    EXPECT_EQ(g_view.solid, 1);
    load_unit_quad();
    // 7 is neither of the values the main view writes (0 and 1), so any write by the plain draw
    // would show.
    for (int v = 0; v < 4; ++v) g_mesh.drawn[v] = 7;
    set_main_view();
    draw_model_plain();
    for (int v = 0; v < 4; ++v) EXPECT_EQ(g_mesh.drawn[v], 7);
}

// [SECTION] drawn flags, hidden and locked groups

// Two quads side by side: group 0 left (vertices 0-3), group 1 right (4-7); vertex 8 is
// used only by a triangle of group 1 and vertex 3 is shared with it.
void load_two_groups() {
    // At scale 0.5 the left quad covers x -0.9..-0.1 in view and the right one 0.1..0.9, both y
    // -0.25..0.25. Vertices 2 and 3 are corners of the left quad and of group 1's triangle, so
    // they must stay flagged when group 1 is hidden.
    std::vector<Vec3> p = {{-1.8f, -0.5f, 0}, {-0.2f, -0.5f, 0}, {-0.2f, 0.5f, 0}, {-1.8f, 0.5f, 0},
                           {0.2f, -0.5f, 0},  {1.8f, -0.5f, 0},  {1.8f, 0.5f, 0},  {0.2f, 0.5f, 0}, {0, 1.5f, 0}};
    load_test_model(p, {{{0, 1, 2, 3}, 0}, {{4, 5, 6, 7}, 1}, {{3, 2, 8}, 1}}, 2);
}

TEST_F(ViewTest, HiddenGroupsAreNeitherDrawnNorFlagged) {
    for (int solid : {1, 0}) {
        load_two_groups();
        g_mesh.groupState[1] = GroupHidden;
        // Hiding or showing a group changes which edges are visible, so the stored count has to be
        // brought up to date before the draw that relies on it.
        count_visible_edges();
        draw(AppState::Idle, solid);
        for (int v : {0, 1, 2, 3}) EXPECT_EQ(g_mesh.drawn[v], 1) << "solid " << solid << " vertex " << v;
        for (int v : {4, 5, 6, 7, 8}) EXPECT_EQ(g_mesh.drawn[v], 0) << "solid " << solid << " vertex " << v;
        EXPECT_EQ(at(0.5f, 0), kViewBackground) << solid;
        EXPECT_EQ(driver::count(BufferBack, px_x(0.1f), px_y(-0.5f), px_x(0.9f) - px_x(0.1f), px_y(0.5f) - px_y(-0.5f), kWire), 0);
        g_mesh.groupState[1] = GroupEditable;
        count_visible_edges();
        draw(AppState::Idle, solid);
        for (int v = 0; v < 9; ++v) EXPECT_EQ(g_mesh.drawn[v], 1) << "solid " << solid << " vertex " << v;
    }
}

TEST_F(ViewTest, LockedGroupsAreTeal) {
    load_two_groups();
    g_view.scale = 0.5f;
    g_mesh.groupState[1] = GroupLocked;
    draw(AppState::Idle, 0);
    // The right quad's left edge runs at x = 0.1 in view.
    EXPECT_GT(driver::count(BufferBack, px_x(0.1f) - 2, px_y(-0.2f), 5, 100, kLockedGroup), 90);
    EXPECT_GT(driver::count(BufferBack, px_x(-0.9f) - 2, px_y(-0.2f), 5, 100, kWire), 90);
    draw(AppState::Idle, 1);
    // These are the centres of the right and the left quad. Lighting alters the locked colour, so
    // the checks compare channels instead of asking for an exact value.
    Rgb locked = at(0.5f, 0), editable = at(-0.5f, 0);
    EXPECT_LT(locked.r, 40) << to_string(locked);
    EXPECT_GT(locked.g, 100);
    EXPECT_GT(locked.b, locked.g);
    EXPECT_TRUE(greyish_lit(editable)) << to_string(editable);
}

TEST_F(ViewTest, DuringPlaybackAFaceAfterALockedOneStaysTeal) {
    // Face 0 locked (group 1), face 1 editable (group 0): while playing the editable face
    // sets no colour of its own.
    std::vector<Vec3> p = {{0.2f, -0.5f, 0}, {1.8f, -0.5f, 0}, {1.8f, 0.5f, 0},  {0.2f, 0.5f, 0},
                           {-1.8f, -0.5f, 0}, {-0.2f, -0.5f, 0}, {-0.2f, 0.5f, 0}, {-1.8f, 0.5f, 0}};
    load_test_model(p, {{{0, 1, 2, 3}, 1}, {{4, 5, 6, 7}, 0}}, 2);
    g_mesh.groupState[1] = GroupLocked;
    compute_vertex_normals();
    draw(AppState::Playing, 1);
    Rgb follower = at(-0.5f, 0);
    EXPECT_LT(follower.r, 40) << to_string(follower);
    EXPECT_GT(follower.b, follower.g);
    // The same model drawn in Idle turns grey again, so the teal above comes from the playing
    // state and not from the face's data.
    draw(AppState::Idle, 1);
    EXPECT_TRUE(greyish_lit(at(-0.5f, 0)));
}

TEST_F(ViewTest, SelectionColoursFollowTheFirstCorner) {
    load_two_groups();
    g_mesh.selectWeight[0] = 1.0f;   // first corner of the left quad
    g_mesh.selectWeight[5] = 1.0f;   // not a first corner: the right quad stays white
    draw(AppState::Idle, 1);
    Rgb sel = at(-0.5f, 0), other = at(0.5f, 0);
    // The selected tint is lit as well, so only its order is checked: red over green over blue.
    EXPECT_GT(sel.r, sel.g) << to_string(sel);
    EXPECT_GT(sel.g, sel.b);
    EXPECT_TRUE(greyish_lit(other)) << to_string(other);
    draw(AppState::Idle, 0);
    // Edge (0, 1), the bottom of the left quad, starts at a selected vertex.
    EXPECT_GT(driver::count(BufferBack, px_x(-0.8f), px_y(-0.25f) - 2, 100, 5, kSelected), 90);
    // Edge (1, 2) starts at vertex 1, which is not selected.
    EXPECT_GT(driver::count(BufferBack, px_x(-0.1f) - 2, px_y(-0.2f), 5, 100, kWire), 90);
}

// [SECTION] thinning

// `rows` x 50 small quads, 4 edges each in the order bottom, right, top, left.
void load_quad_grid(int rows) {
    std::vector<Vec3> p;
    std::vector<TestFace> faces;
    // At scale 1 a quad is about 6.5 x 7 pixels with gaps of about 5 between quads, enough to scan
    // 2 pixels beyond an edge without meeting the neighbour. 50 columns and 55 rows stay inside
    // -1..1.
    const float cell = 0.035f, side = 0.02f;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 50; ++c) {
            float x0 = -0.875f + static_cast<float>(c) * cell, y0 = -0.9625f + static_cast<float>(r) * cell;
            int b = static_cast<int>(p.size());
            p.push_back({x0, y0, 0});
            p.push_back({x0 + side, y0, 0});
            p.push_back({x0 + side, y0 + side, 0});
            p.push_back({x0, y0 + side, 0});
            faces.push_back({{b, b + 1, b + 2, b + 3}, 0});
        }
    load_test_model(p, faces);
}

// The two counts are kept apart because thinning by a step of 2 keeps edges 0 and 2 of each quad
// (bottom, top) and drops 1 and 3 (right, left).
struct GridLines {
    int sides = 0;     // line pixels met crossing the quads horizontally (left, right edges)
    int caps = 0;      // crossing vertically (top, bottom edges)
};

// Looks at a spread of quads only: 55 rows give 8 sampled rows by 6 columns, 27 rows give 4 by 6.
GridLines sample_grid(int rows) {
    GridLines out;
    for (int r = 1; r < rows; r += 7)
        for (int c = 2; c < 50; c += 9) {
            // Must use the same origin, cell and side as load_quad_grid, or the scans miss the
            // quads.
            float x0 = -0.875f + static_cast<float>(c) * 0.035f, y0 = -0.9625f + static_cast<float>(r) * 0.035f;
            int left = px_x(x0) - 2, right = px_x(x0 + 0.02f) + 2;
            int bottom = px_y(y0) - 2, top = px_y(y0 + 0.02f) + 2;
            // At half height the scan crosses only the left and right edges; the next one, at half
            // width, crosses only bottom and top.
            out.sides += driver::count(BufferBack, left, px_y(y0 + 0.01f), right - left + 1, 1, kWire);
            out.caps += driver::count(BufferBack, px_x(x0 + 0.01f), bottom, 1, top - bottom + 1, kWire);
        }
    return out;
}

TEST_F(ViewTest, WireframeThinsAboveFiftyFiveHundredVisibleEdges) {
    // sample_grid takes model coordinates as view coordinates, which holds only at scale 1.
    g_view.scale = 1.0f;
    struct Case {
        int rows;
        AppState state;
        int fullDetail;
        bool sidesDrawn;
    };
    const Case cases[] = {
        {55, AppState::Idle, 0, true},            // 11000 edges, idle: everything
        {55, AppState::RotatingView, 0, false},   // step 2: bottoms and tops only
        {55, AppState::ToolDrag, 0, false},
        {55, AppState::RotatingView, 1, true},    // full detail wins
        {55, AppState::Playing, 0, false},
        {27, AppState::RotatingView, 0, true},    // 5400 edges: no thinning
    };
    for (const Case& c : cases) {
        load_quad_grid(c.rows);
        // Each row has 50 quads of 4 edges, hence 200: 55 rows give 11000 edges and 27 give 5400,
        // one on each side of the limit.
        ASSERT_EQ(g_mesh.visibleEdgeCount, c.rows * 200);
        g_view.fullDetail = c.fullDetail;
        draw(c.state, 0);
        GridLines lines = sample_grid(c.rows);
        EXPECT_GT(lines.caps, 0) << c.rows << " " << c.state;
        if (c.sidesDrawn) {
            EXPECT_GE(lines.sides, lines.caps / 2) << c.rows << " " << c.state << " " << c.fullDetail;
        } else {
            EXPECT_EQ(lines.sides, 0) << c.rows << " " << c.state;
        }
        g_view.fullDetail = 0;
    }
}

TEST_F(ViewTest, HiddenEdgesDoNotCountTowardsThinning) {
    // 11000 edges of which half belong to a hidden group: 5500 visible, nothing thinned.
    load_quad_grid(55);
    // 2750 faces, of which the first 1375 go to group 1. That hides 5500 edges and leaves exactly
    // 5500, so the test also pins the limit as exclusive: thinning starts above it, not at it.
    for (int f = 0; f < g_mesh.faceCount / 2; ++f) g_mesh.faceGroup[f] = 1;
    g_mesh.groupCount = 2;
    g_mesh.groupState[1] = GroupHidden;
    count_visible_edges();
    ASSERT_EQ(g_mesh.visibleEdgeCount, 5500);
    g_view.scale = 1.0f;
    draw(AppState::RotatingView, 0);
    // The lower half of the grid is hidden, so the lines counted come from the rows above it, such
    // as 29, 36, 43 and 50.
    GridLines lines = sample_grid(55);
    EXPECT_GT(lines.sides, 0);
}

// [SECTION] circle

TEST_F(ViewTest, CircleShowsOnceWhileBothButtonsAreHeld) {
    load_unit_quad();
    g_input.left = Pressed;
    g_input.right = Pressed;
    g_view.circleCentre = Vec3{400, 600, 0};
    g_view.circleRadius = 100.7f;
    draw(AppState::CircleSelect, 0);
    const Rgb circle = kSelectionCircle;
    // Centre and radius are in window pixels: the rightmost point lies near x = 500 and the
    // topmost near y = 700, and each strip is centred on one of them.
    EXPECT_GT(driver::count(BufferBack, 498, 597, 5, 7, circle), 0);
    EXPECT_GT(driver::count(BufferBack, 397, 698, 7, 5, circle), 0);
    EXPECT_EQ(g_view.circlePending, 0);
    // Near the view's edge the circle is cut at the box.
    g_view.circleCentre = Vec3{130, 600, 0};
    // draw calls set_main_view again, which makes the circle pending once more. Its leftmost point
    // would be at about x = 29, well outside the box that starts at 97.
    draw(AppState::CircleSelect, 0);
    EXPECT_EQ(driver::count(BufferBack, 0, 253, 97, 702, circle), 0);
    EXPECT_GT(driver::count(BufferBack, 97, 253, 60, 702, circle), 0);
    // Without set_main_view nothing is pending and no circle is drawn.
    g_view.circleCentre = Vec3{400, 600, 0};
    g_app.state = AppState::CircleSelect;
    draw_main_view(view_mode(false));
    EXPECT_EQ(driver::count(BufferBack, 97, 253, 653, 702, circle), 0);
}

// [SECTION] fitting

TEST_F(ViewTest, FitViewCentresAndScalesTheQualifyingVertices) {
    std::vector<Vec3> p = {{0, 0, -2}, {10, 4, 2}, {5, 1, 0}, {100, 100, 100}, {-50, 0, 0}, {0, -50, 0}};
    load_test_model(p, {{{0, 1, 2}, 0}, {{3, 4, 5}, 1}}, 2);
    g_mesh.groupState[1] = GroupHidden;   // vertices 3, 4 and 5 drop out
    fit_view(false);
    // The box of vertices 0 to 2 is 10 x 4 x 4. Its longest side is fitted to the view's width of
    // 2 with a margin of a tenth, giving 0.18, and the offset is minus the box's centre (5, 2, 0).
    EXPECT_FLOAT_EQ(g_view.scale, 2.0f / 10.0f * 0.9f);
    EXPECT_FLOAT_EQ(g_view.offset.x, -5);
    EXPECT_FLOAT_EQ(g_view.offset.y, -2);
    EXPECT_FLOAT_EQ(g_view.offset.z, 0);
    EXPECT_FLOAT_EQ(g_view.minCorner.x, 0);
    EXPECT_FLOAT_EQ(g_view.minCorner.z, -2);

    g_mesh.selectWeight[1] = 0.5f;
    g_mesh.selectWeight[3] = 1.0f;   // selected counts even in a hidden group
    fit_view(true);
    // The selected vertices are (10, 4, 2) and (100, 100, 100), with spans of 90, 96 and 98. The
    // longest is now z, and the centre in x is 55. A partial weight of 0.5 counts as selected.
    EXPECT_FLOAT_EQ(g_view.scale, 2.0f / 98.0f * 0.9f);
    EXPECT_FLOAT_EQ(g_view.offset.x, -55);
}

TEST_F(ViewTest, FitViewWithNothingToFitKeepsTheView) {
    load_unit_quad();
    g_view.scale = 0.37f;
    g_view.offset = Vec3{1, 2, 3};
    // Without any vertex there is no extent to divide by, so scale and offset must stay as they
    // were.
    fit_view(true);   // nothing is selected
    EXPECT_FLOAT_EQ(g_view.scale, 0.37f);
    EXPECT_FLOAT_EQ(g_view.offset.x, 1);
    EXPECT_TRUE(std::isfinite(g_view.scale));
}

// [SECTION] matrices

void expect_matrix_near(const float* a, const float* b, float tol) {
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(a[k], b[k], tol) << "element " << k;
}

TEST_F(ViewTest, InverseOfIdentityRotationAndSingular) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float out[16];
    invert_matrix(identity, out);
    expect_matrix_near(out, identity, 0);

    float rot[16], transposed[16];
    // GL's modelview matrix serves as the calculator here: start from identity, apply three turns,
    // read the product back.
    use_modelview(0);
    glLoadIdentity();
    rotate_axis(31, 'x');
    rotate_axis(-72, 'y');
    rotate_axis(12, 'z');
    read_modelview(rot);
    // The inverse of a pure rotation is its transpose, which gives an expected value that does not
    // come from the code under test.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) transposed[4 * c + r] = rot[4 * r + c];
    invert_matrix(rot, out);
    expect_matrix_near(out, transposed, 1e-6f);

    // The second column is twice the first, so no inverse exists. The call must report this on
    // standard output and leave the identity in the result.
    const float singular[16] = {1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    testing::internal::CaptureStdout();
    invert_matrix(singular, out);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Non-singular matrix, no inverse!\n");
    expect_matrix_near(out, identity, 0);
}

TEST_F(ViewTest, InverseTimesMatrixIsIdentity) {
    // A new seed on every run; the trace prints it with a failure, so that the same matrices can
    // be made again.
    unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-3, 3);
    for (int trial = 0; trial < 50; ++trial) {
        float m[16], inv[16];
        for (float& x : m) x = d(rng);
        invert_matrix(m, inv);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                double s = 0;
                // Matrices are stored column by column, so m[4 * k + r] is row r, column k. The
                // sum is the element (r, c) of m times inv, taken in double to keep rounding in
                // the check itself small.
                for (int k = 0; k < 4; ++k) s += static_cast<double>(m[4 * k + r]) * inv[4 * c + k];
                // This is the distance from the identity's element, not a determinant.
                double det_guard = std::fabs(s - (r == c ? 1.0 : 0.0));
                EXPECT_LT(det_guard, 1e-3) << "trial " << trial;
            }
    }
}

TEST_F(ViewTest, MainViewKeepsItsMatrixAndInverse) {
    load_unit_quad();
    g_view.rotY = 90;
    draw(AppState::Idle, 0);
    Vec3 x = transform_point(g_view.viewMatrix, Vec3{1, 0, 0});
    // The length stays 1 although the view scale is 0.5, so the kept matrix carries the rotation
    // without the scale.
    EXPECT_NEAR(x.z, -1, 1e-6);   // x turned onto -z
    Vec3 back = transform_point(g_view.inverseViewMatrix, x);
    EXPECT_NEAR(back.x, 1, 1e-6);
    EXPECT_NEAR(back.z, 0, 1e-6);
}

TEST_F(ViewTest, CameraTurnsAboutZFirstThenYThenX) {
    // A thin triangle: its long edge, 1.6 units, is 0.8 in view, and the third corner lies only
    // 0.1 to the side, so both long lines fall close together.
    load_test_model({{0, 0, 0}, {1.6f, 0, 0}, {1.6f, 0.1f, 0}}, {{{0, 1, 2}, 0}});
    g_view.rotZ = 90;   // the long edge along +x turns to +y before anything else
    g_view.rotX = 0;
    draw(AppState::Idle, 0);
    EXPECT_GT(driver::count(BufferBack, px_x(0) - 6, px_y(0.2f), 8, 100, kWire), 50);
    // The place where the long edge would lie without the turn must be empty.
    EXPECT_EQ(driver::count(BufferBack, px_x(0.2f), px_y(0) - 3, 100, 6, kWire), 0);
}

}  // namespace

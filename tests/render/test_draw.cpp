// Drawing layer tests on the real window code (offscreen): colours and clearing, region
// and scissor mapping, reset_2d, text in the full-window space, the status line in both
// buffers, and the bevelled widgets at exact pixels. Mostly a 1296 x 1020 window, where
// one virtual unit is one pixel.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "render/draw.h"
#include "render/widgets.h"
#include "tests/editor/driver.h"

namespace {

// The tests read this colour as "nothing was drawn here", so a colour under test has to differ
// from it.
constexpr Rgb kBackground{10, 20, 30};

// Gives each test a window of known size with both buffers in kBackground, the plain 2D state and
// the back buffer selected for drawing. The current colour is then kBackground too, so a test has
// to set its own before it draws.
class DrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver::reset_unpainted(1296, 1020);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the fixed pixel
        // positions are not checked against a window of another size.
        ASSERT_EQ(g_screen.width, 1296);
        ASSERT_EQ(g_screen.height, 1020);
        clear_both(kBackground);
    }
    // reset_2d comes first because glClear obeys the scissor box, and a region left by a test
    // would confine the clear to it. The back buffer is cleared last so that it stays selected for
    // what the test draws next.
    static void clear_both(Rgb c) {
        reset_2d();
        set_color(c.r, c.g, c.b);
        select_front_buffer();
        clear_color_buffer();
        select_back_buffer();
        clear_color_buffer();
    }
};

// Left, bottom, width and height in window pixels, in the order glGetIntegerv stores them.
std::array<int, 4> viewport() {
    std::array<int, 4> v{};
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

// OpenGL reports the box whether or not the scissor test is on, so a test that cares must also ask
// glIsEnabled(GL_SCISSOR_TEST).
std::array<int, 4> scissor_box() {
    std::array<int, 4> v{};
    glGetIntegerv(GL_SCISSOR_BOX, v.data());
    return v;
}

// Distinct colours met along a line of pixels, runs collapsed.
std::vector<Rgb> colour_runs(const std::vector<Rgb>& pixels) {
    // A colour that returns later starts a new run: A A B A gives A B A. Widths are lost, so
    // comparisons of runs check the order of colours along a line and not their thickness.
    std::vector<Rgb> runs;
    for (const Rgb& c : pixels)
        if (runs.empty() || !(runs.back() == c)) runs.push_back(c);
    return runs;
}

// Both ends are included: yTop 160 and yBottom 90 read 71 pixels. Rows come bottom first from the
// read, so they are reversed to put yTop in front.
std::vector<Rgb> column_top_down(GlBuffer b, int x, int yTop, int yBottom) {
    std::vector<Rgb> col = driver::read(b, x, yBottom, 1, yTop - yBottom + 1);
    return std::vector<Rgb>(col.rbegin(), col.rend());
}

// Spells the runs out for the message of a failed comparison.
std::string describe(const std::vector<Rgb>& runs) {
    std::string s;
    for (const Rgb& c : runs) s += to_string(c) + " ";
    return s;
}

// Rows and columns (pixels) holding any pixel of `colour` inside a box.
struct Ink {
    // The starting limits lie outside any window, so the first hit replaces all four. With no hit
    // they stay at 1 << 30 and -1, where a check such as maxX < limit passes by itself; count has
    // to be checked as well.
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1, count = 0;
};
// Pixels are stored row by row from the bottom, so column i of row j is at j * w + i. The limits
// are returned in window coordinates, not relative to the box, and a pixel counts on an exact
// colour match.
Ink find_ink(GlBuffer b, int x, int y, int w, int h, Rgb colour) {
    Ink ink;
    std::vector<Rgb> px = driver::read(b, x, y, w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (px[static_cast<size_t>(j * w + i)] == colour) {
                ink.count++;
                ink.minX = std::min(ink.minX, x + i);
                ink.maxX = std::max(ink.maxX, x + i);
                ink.minY = std::min(ink.minY, y + j);
                ink.maxY = std::max(ink.maxY, y + j);
            }
    return ink;
}

// [SECTION] colour and clearing

TEST_F(DrawTest, ClearUsesTheCurrentColourEvenAfterALine) {
    struct Case {
        Rgb colour;
        bool lineFirst;
    };
    // Red appears with and without a line before the clear, so a difference between the two comes
    // from the line drawing and not from the colour.
    const Case cases[] = {{{255, 0, 0}, false}, {{0, 128, 255}, false}, {{255, 0, 0}, true}, {{17, 201, 99}, true}};
    for (const Case& c : cases) {
        clear_both(kBackground);
        set_color(c.colour.r, c.colour.g, c.colour.b);
        if (c.lineFirst) {
            move_to(10, 10);
            line_to(500, 500);
        }
        clear_color_buffer();
        EXPECT_EQ(driver::pixel(BufferBack, 0, 0), c.colour);
        EXPECT_EQ(driver::pixel(BufferBack, 1295, 1019), c.colour);
        EXPECT_EQ(driver::pixel(BufferBack, 640, 300), c.colour);
        EXPECT_EQ(driver::pixel(BufferFront, 640, 300), kBackground) << "clearing the back buffer touched the front";
    }
}

TEST_F(DrawTest, ClearScreenIsTheInterfaceGrey) {
    // A small region is left active on purpose: if the clear were confined to it, the pixels
    // checked near the window corners would keep kBackground.
    set_region(100, 200, 100, 200);
    clear_screen();
    EXPECT_EQ(driver::pixel(BufferBack, 5, 5), (kRaisedFill));
    EXPECT_EQ(driver::pixel(BufferBack, 1290, 1015), (kRaisedFill));
}

TEST_F(DrawTest, LineToChainsAndDrawsInTheCurrentColour) {
    set_color(250, 10, 10);
    move_to(100, 400);
    line_to(300, 400);
    set_color(10, 250, 10);
    // No move_to precedes this: the segment starts at (300, 400), where the last one ended.
    line_to(300, 600);
    EXPECT_EQ(g_draw.penX, 300);
    EXPECT_EQ(g_draw.penY, 600);
    // The strip is four rows high, 398 to 401, so the exact row the line is rasterised on does not
    // matter. More than 150 of its 200 columns must be covered.
    EXPECT_GT(driver::count(BufferBack, 100, 398, 200, 4, {250, 10, 10}), 150);
    EXPECT_GT(driver::count(BufferBack, 298, 402, 4, 190, {10, 250, 10}), 150);
}

// [SECTION] regions

TEST_F(DrawTest, RegionMappingTruncatesAtEveryWindowSize) {
    struct Case {
        int w, h;
        int x0, x1, y0, y1;
        std::array<int, 4> expected;   // left, bottom, width, height in pixels
    };
    // Second row, worked through: left 97 * 800 / 1296 = 59.9 gives 59, bottom 253 * 600 / 1020 =
    // 148.8 gives 148. The size is scaled from the difference of the edges: 702 * 600 / 1020 =
    // 412.9 gives 412, whereas subtracting the scaled edges would give 561 - 148 = 413.
    const Case cases[] = {
        {1296, 1020, 97, 750, 253, 955, {97, 253, 653, 702}},
        {800, 600, 97, 750, 253, 955, {59, 148, 403, 412}},
        {800, 600, 0, 1296, 0, 1020, {0, 0, 800, 600}},
        {1600, 1200, 0, 1296, 0, 1020, {0, 0, 1600, 1200}},
        {800, 600, 470, 1275, 49, 119, {290, 28, 496, 41}},
    };
    for (const Case& c : cases) {
        // The size must change before set_region, since the mapping to pixels depends on the
        // current window.
        driver::resize(c.w, c.h);
        set_region(c.x0, c.x1, c.y0, c.y1);
        EXPECT_EQ(viewport(), c.expected) << c.w << "x" << c.h;
        EXPECT_EQ(scissor_box(), c.expected);
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    }
}

TEST_F(DrawTest, PixelRegionsGoThroughVirtualUnits) {
    // The main view box at 800 x 600: to pixels (59, 462, 148, 561), back to virtual units
    // (95, 748, 251, 953) and to pixels again, losing a little at each truncation.
    driver::resize(800, 600);
    set_region_px(59, 462, 148, 561);
    // The origin lands one pixel left of and below the one asked for: 59 becomes 95 units, and 95
    // * 800 / 1296 = 58.6 is cut to 58.
    EXPECT_EQ(viewport(), (std::array<int, 4>{58, 147, 403, 412}));
    // The full window converts without a remainder, 800 pixels to 1296 units and back, so it has
    // to survive exactly.
    set_region_px(0, 800, 0, 600);
    EXPECT_EQ(viewport(), (std::array<int, 4>{0, 0, 800, 600}));
}

TEST_F(DrawTest, ScissorIsShrunkAndLeavesTheViewport) {
    driver::resize(800, 600);
    set_region(0, 1296, 0, 1020);
    set_scissor(97, 750, 253, 955);
    // As a region the same box is 403 x 412 pixels; as a scissor it keeps its corner but is one
    // pixel narrower and two lower.
    EXPECT_EQ(scissor_box(), (std::array<int, 4>{59, 148, 402, 410}));
    EXPECT_EQ(viewport(), (std::array<int, 4>{0, 0, 800, 600}));
}

TEST_F(DrawTest, Reset2dRestoresTheFullWindow) {
    set_region(100, 200, 100, 200);
    set_ortho(-1, 1, -1, 1, -2, 2);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    reset_2d();
    EXPECT_EQ(viewport(), (std::array<int, 4>{0, 0, 1296, 1020}));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    // Matrix calls act on the current stack, so a mode left at GL_PROJECTION would send later
    // modelview changes to the projection.
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    // Besides the queried state, a fill in virtual units has to reach the window corners, which
    // needs viewport, scissor and projection all restored. The point (150, 150) lies inside the
    // old region, the corners outside it.
    set_color(1, 2, 3);
    fill_rect(0, 0, 1296, 1020);
    for (auto [x, y] : {std::pair{0, 0}, {1295, 0}, {0, 1019}, {1295, 1019}, {150, 150}})
        EXPECT_EQ(driver::pixel(BufferBack, x, y), (Rgb{1, 2, 3})) << x << "," << y;
}

// Widgets, a pen line and text, as the interface draws them after reset_2d.
void draw_sample_interface() {
    // Everything drawn here has to stay within x 90 to 619 and y 90 to 329, the box that the state
    // test reads back; whatever lies outside is not compared.
    draw_box_sunken(make_point(100, 100, 0), make_point(300, 200, 0));
    draw_round_button(make_point(400, 100, 0), make_point(470, 170, 0));
    draw_arrow_right(make_point(500, 100, 0), make_point(570, 160, 0));
    set_color(kStatusText);
    move_to(100, 300);
    line_to(600, 320);
    set_text_pos(120, 250);
    draw_text("Hq status");
}

// Every switch an earlier 3D, clipped or picture draw might leave set, each of which
// would change or hide some of the drawing above.
void leave_every_state_dirty() {
    set_region(600, 700, 600, 700);
    set_ortho(-1, 1, -1, 1, -2, 2);
    glRotatef(30, 0, 0, 1);
    glClearDepth(0.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);                // nothing passes against a depth of 0
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    // Drops front faces, which are the counter-clockwise ones under OpenGL's default winding.
    glCullFace(GL_FRONT);
    glEnable(GL_CULL_FACE);
    // Source times zero plus destination times one: a blended draw leaves the buffer as it was.
    glBlendFunc(GL_ZERO, GL_ONE);
    glEnable(GL_BLEND);
    // GL_NEVER rejects every fragment, whatever its alpha.
    glAlphaFunc(GL_NEVER, 0);
    glEnable(GL_ALPHA_TEST);
    const GLfloat red[4] = {1, 0, 0, 1};
    glFogfv(GL_FOG_COLOR, red);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    // At distance 0 the linear factor is (-1 - 0) / (-1 + 2) = -1, clamped to 0, which leaves the
    // red fog colour alone.
    glFogf(GL_FOG_START, -2);               // every fragment fully fogged
    glFogf(GL_FOG_END, -1);
    glEnable(GL_FOG);
    glShadeModel(GL_FLAT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(3.0f);
    // Comes last so that the projection stack is the current one when reset_2d starts.
    glMatrixMode(GL_PROJECTION);
}

// The same sample is drawn from a fresh state and again after the dirty one, with reset_2d before
// each, and the two readbacks are compared pixel by pixel. A new switch that drawing code may
// leave set belongs in leave_every_state_dirty, or this comparison says nothing about it.
TEST_F(DrawTest, Reset2dUndoesEveryStateAnEarlierDrawLeft) {
    reset_2d();
    draw_sample_interface();
    const std::vector<Rgb> clean = driver::read(BufferBack, 90, 90, 530, 240);
    // Two equally empty pictures would also compare equal, so the first one must be shown to hold
    // a box and text.
    ASSERT_EQ(driver::pixel(BufferBack, 200, 150), kSunkenFill) << "the box is where it belongs";
    ASSERT_GT(find_ink(BufferBack, 100, 240, 200, 30, kStatusText).count, 30) << "and so is the text";
    clear_both(kBackground);
    leave_every_state_dirty();
    reset_2d();
    draw_sample_interface();
    const std::vector<Rgb> after = driver::read(BufferBack, 90, 90, 530, 240);
    int differing = 0;
    for (size_t i = 0; i < clean.size(); ++i) differing += !(clean[i] == after[i]);
    EXPECT_EQ(differing, 0) << "pixels that differ from the same drawing in a fresh state";
    // Back to OpenGL's initial values. These show up only when depth is cleared or when culling or
    // fog is switched on again, so the pixel comparison does not cover them.
    glClearDepth(1.0);
    glCullFace(GL_BACK);
    glFogf(GL_FOG_START, 0);
    glFogf(GL_FOG_END, 1);
}

TEST_F(DrawTest, Projection2dCoversTheVirtualScreenAtAnySize) {
    for (auto [w, h] : {std::pair{1296, 1020}, {800, 600}, {1600, 1200}}) {
        driver::resize(w, h);
        clear_both(kBackground);
        set_color(200, 100, 50);
        fill_rect(1286, 1010, 1296, 1020);   // the top-right 10 x 10 units
        EXPECT_EQ(driver::pixel(BufferBack, w - 1, h - 1), (Rgb{200, 100, 50})) << w;
        // Steps back far enough to leave the square at each size. At 800 x 600 this is pixel (783,
        // 587), while the square starts near (794, 594).
        EXPECT_EQ(driver::pixel(BufferBack, w - 1 - w / 50, h - 1 - h / 50), kBackground) << w;
    }
}

TEST_F(DrawTest, RotateAxisIgnoresUnknownLetters) {
    use_modelview(0);
    glLoadIdentity();
    // An unknown letter must leave the identity untouched, which also matters for the next step,
    // as the z rotation is multiplied onto this matrix.
    rotate_axis(30, 'w');
    float m[16];
    read_modelview(m);
    // Indices 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix.
    for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(m[k], k % 5 == 0 ? 1.0f : 0.0f);
    rotate_axis(90, 'z');
    read_modelview(m);
    // The matrix is stored by columns: m[0] to m[2] is where the x axis goes, here (0, 1, 0), and
    // m[4] starts the image of the y axis, (-1, 0, 0).
    EXPECT_NEAR(m[0], 0, 1e-6);
    EXPECT_NEAR(m[1], 1, 1e-6);
    EXPECT_NEAR(m[4], -1, 1e-6);
    // Rotations accumulate, so the x axis is tested from a fresh identity.
    glLoadIdentity();
    rotate_axis(90, 'x');
    read_modelview(m);
    EXPECT_NEAR(m[6], 1, 1e-6);   // y axis turned onto z
}

// [SECTION] text

TEST_F(DrawTest, TextDrawsInFullWindowSpaceWhateverTheRegion) {
    // The text position lies far outside this region, so the text would be clipped or misplaced if
    // draw_text kept to it.
    set_region(100, 200, 100, 200);
    // The ink is searched for as kStatusText, so that constant has to be this same yellow.
    set_color(255, 255, 0);
    set_text_pos(600, 500);
    draw_text("HELLO");
    Ink ink = find_ink(BufferBack, 590, 490, 200, 40, kStatusText);
    EXPECT_GT(ink.count, 30);
    EXPECT_GE(ink.minX, 602);   // text starts two units right of its position
    EXPECT_EQ(ink.minY, 500);   // the baseline: capitals sit on it
    EXPECT_EQ(viewport(), (std::array<int, 4>{0, 0, 1296, 1020})) << "draw_text left the region set";
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(DrawTest, GlyphsStayInsideTheFifteenPixelCell) {
    set_color(255, 255, 255);
    set_text_pos(200, 500);
    draw_text("\xC5g\xC9jy|Mq");   // Windows-1252 capitals with rings and accents, descenders
    // The search box reaches 20 rows below the baseline and 29 above, well past the allowed cell,
    // so ink that strays out of it is caught by the limits below.
    Ink ink = find_ink(BufferBack, 190, 480, 300, 50, {255, 255, 255});
    ASSERT_GT(ink.count, 50);
    // Three rows below the baseline, the baseline itself and eleven above make the 15 of the cell.
    // Ink must also span at least 13 of them, so a font that is too small fails as well.
    EXPECT_GE(ink.minY, 500 - 3);
    EXPECT_LE(ink.maxY, 500 + 11);
    EXPECT_GE(ink.maxY - ink.minY + 1, 13);
}

TEST_F(DrawTest, Utf8TextDrawsTheWindows1252GlyphsOrAQuestionMark) {
    struct Case {
        const char* text;
        const char* same;   // draws exactly like this, or nullptr
    };
    // Some literals are split after an escape because \x takes in every hex digit that follows:
    // "\x07B" would be the single code 0x7B instead of a control followed by B.
    const Case cases[] = {
        {"\xE2\x82\xAC", nullptr},            // euro sign, code 128
        {"\xE2\x84\xA2", nullptr},            // trade mark, code 153
        {"\xC3\xA9", nullptr},                // e acute
        {"\xC3\xBF", nullptr},                // y diaeresis, the last code
        {"A\x07" "B", "AB"},                  // controls are empty
        {"A\xE6\x97\xA5" "B", "A?B"},          // no glyph in the font
        {"A\xFC" "B", "A?B"},                 // a Latin-1 byte is no UTF-8
    };
    for (const Case& c : cases) {
        clear_both(kBackground);
        set_color(255, 255, 255);
        set_text_pos(100, 300);
        draw_text(c.text);
        // Kept before the second clear, which wipes the picture that the text in `same` is
        // compared with.
        std::vector<Rgb> drawn = driver::read(BufferBack, 90, 290, 80, 30);
        EXPECT_GT(find_ink(BufferBack, 90, 290, 80, 30, {255, 255, 255}).count, 0) << c.text;
        if (c.same) {
            clear_both(kBackground);
            set_color(255, 255, 255);
            set_text_pos(100, 300);
            draw_text(c.same);
            EXPECT_EQ(driver::read(BufferBack, 90, 290, 80, 30), drawn) << c.text;
        }
    }
}

// Windows-1252 codes straight from the font's glyph lists, where draw_text would start
// for the text position (x, y): what the conversion to the font's codes must come to.
void draw_codes_directly(int x, int y, const std::string& codes, Rgb colour) {
    draw_text("");   // builds the font
    reset_2d();
    // The colour must be set before glRasterPos2i: OpenGL stores the current colour with the
    // raster position, and bitmaps are drawn in that stored colour.
    set_color(colour.r, colour.g, colour.b);
    // Two units right of the text position, as draw_text does; if that offset changes, this one
    // has to follow.
    glRasterPos2i(x + 2, y);
    // glCallLists adds the list base to each byte, so code 0xFC calls list g_font.base + 252.
    glListBase(g_font.base);
    glCallLists(static_cast<GLsizei>(codes.size()), GL_UNSIGNED_BYTE, codes.data());
    glListBase(0);
}

// Which pixels of a box hold `colour`, row by row.
std::vector<bool> ink_mask(GlBuffer b, int x, int y, int w, int h, Rgb colour) {
    // The colour behind the text drops out, so text drawn on kBackground can be compared with the
    // same text on the status box.
    std::vector<bool> mask;
    for (const Rgb& c : driver::read(b, x, y, w, h)) mask.push_back(c == colour);
    return mask;
}

TEST_F(DrawTest, UmlautDrawsTheFontsGlyphOfItsWindows1252Code) {
    const Rgb white{255, 255, 255};
    // Draws at the same position and reads the same box as codes_drawn, so the two results can be
    // compared directly.
    auto text_drawn = [&](const char* utf8) {
        clear_both(kBackground);
        set_color(white.r, white.g, white.b);
        set_text_pos(100, 300);
        draw_text(utf8);
        return driver::read(BufferBack, 90, 290, 80, 30);
    };
    auto codes_drawn = [&](const std::string& codes) {
        clear_both(kBackground);
        draw_codes_directly(100, 300, codes, white);
        return driver::read(BufferBack, 90, 290, 80, 30);
    };
    const std::vector<Rgb> glyph = codes_drawn("\xFC");
    ASSERT_GT(find_ink(BufferBack, 90, 290, 80, 30, white).count, 10) << "the font has no glyph at 0xFC";
    // The two bytes decode as (0x03 << 6) | 0x3C = 0xFC, and Windows-1252 has the same letter at
    // that code.
    EXPECT_TRUE(text_drawn("\xC3\xBC") == glyph) << "UTF-8 C3 BC is the glyph of code 0xFC";
    // Its bytes taken as codes would draw "Ã¼"; without its accent it would be "u".
    EXPECT_TRUE(codes_drawn("\xC3\xBC") == text_drawn("\xC3\x83\xC2\xBC"));
    EXPECT_FALSE(text_drawn("\xC3\xBC") == codes_drawn("\xC3\xBC")) << "drawn as its two bytes";
    EXPECT_FALSE(text_drawn("\xC3\xBC") == text_drawn("u")) << "drawn without its accent";
}

TEST_F(DrawTest, CodesTheFontLeavesUndefinedHaveEmptyLists) {
    draw_text("");   // builds the font
    set_color(255, 255, 255);
    for (int code : {0x81, 0x8D, 0x8F, 0x90, 0x9D, 0x07}) {
        clear_both(kBackground);
        // Needed again in each round, since clear_both leaves kBackground as the current colour,
        // in which a glyph would not be seen.
        set_color(255, 255, 255);
        glRasterPos2i(100, 300);
        // Unlike glCallLists, glCallList ignores the list base, so it is added by hand.
        glCallList(g_font.base + static_cast<unsigned>(code));
        EXPECT_EQ(find_ink(BufferBack, 90, 290, 80, 30, {255, 255, 255}).count, 0) << code;
        EXPECT_EQ(g_font.advance[code], 0) << code;
    }
    reset_2d();
}

TEST_F(DrawTest, OutlineGlyphListsExistAtTheirBase) {
    // Built at window creation for codes 0-126 from list 1000; 'A' is list 1065.
    EXPECT_TRUE(glIsList(1000 + 'A'));
    EXPECT_TRUE(glIsList(1000 + 126));
    set_region(0, 1296, 0, 1020);
    // The view is only 1.2 x 1.3 units, so a letter about one unit high covers a large part of the
    // window. The 10000 pixels asked for below are under one percent of its 1,321,920.
    set_ortho(-0.2f, 1.0f, -0.3f, 1.0f, -2, 2);
    set_color(0, 255, 0);
    glCallList(1000 + 'A');
    EXPECT_GT(find_ink(BufferBack, 0, 0, 1296, 1020, {0, 255, 0}).count, 10000);
    reset_2d();
}

TEST_F(DrawTest, TextDoesNotMoveTheTextPosition) {
    set_text_pos(100, 300);
    draw_text("abc");
    // A second draw_text without a new set_text_pos therefore starts at the same place and not
    // after the first text.
    EXPECT_EQ(g_draw.textX, 100);
    EXPECT_EQ(g_draw.textY, 300);
}

// [SECTION] status line

TEST_F(DrawTest, ShowStatusSurvivesLaterSwaps) {
    show_status("Loading head.obj.");
    EXPECT_EQ(g_status.lastMessage, "Loading head.obj.");
    // The checks run before each swap, so both buffers are examined after none, one and two swaps.
    for (int swaps = 0; swaps < 3; ++swaps) {
        for (GlBuffer b : {BufferFront, BufferBack}) {
            EXPECT_EQ(driver::pixel(b, 1200, 110), (kStatusBox)) << "swap " << swaps;
            EXPECT_GT(find_ink(b, 478, 55, 300, 25, kStatusText).count, 30) << "swap " << swaps;
        }
        swap_frame();
    }
}

TEST_F(DrawTest, DrawStatusShowsOnlyAfterTheCallerSwaps) {
    draw_status("PREVIEW MODE hit <esc> to exit");
    EXPECT_EQ(g_status.lastMessage, "PREVIEW MODE hit <esc> to exit");
    // The front buffer must be untouched until swap_frame, in contrast to show_status, which
    // leaves the message in both.
    EXPECT_EQ(find_ink(BufferFront, 478, 55, 400, 25, kStatusText).count, 0);
    EXPECT_EQ(driver::pixel(BufferFront, 1200, 110), kBackground);
    EXPECT_GT(find_ink(BufferBack, 478, 55, 400, 25, kStatusText).count, 30);
    swap_frame();
    EXPECT_GT(find_ink(BufferFront, 478, 55, 400, 25, kStatusText).count, 30);
    EXPECT_EQ(driver::pixel(BufferFront, 1200, 110), (kStatusBox));
}

TEST_F(DrawTest, StatusOfTheLastMessageItselfAndOfLongTexts) {
    show_status("first");
    // The argument points into the very string that is being replaced, so the text must not be
    // cleared or overwritten before it has been read.
    show_status(g_status.lastMessage.c_str());   // redraws pass the record itself back in
    EXPECT_EQ(g_status.lastMessage, "first");
    draw_status(g_status.lastMessage.c_str());
    EXPECT_EQ(g_status.lastMessage, "first");
    std::string longText(2000, 'x');
    show_status(longText.c_str());
    EXPECT_EQ(g_status.lastMessage, longText) << "kept whole, however long";
}

TEST_F(DrawTest, APathWithAnUmlautShowsItsGlyphOnTheStatusLine) {
    // The text offset of 10 and 14 units has to match the one the status line uses, or the masks
    // differ by a shift. Units serve as pixels here, which holds at the fixture's window size.
    const int x = g_status.left + 10, y = g_status.bottom + 14, w = 1275 - g_status.left, h = g_status.height;
    clear_both(kBackground);
    draw_codes_directly(x, y, "Loading /home/j\xFCrgen/head.obj.", kStatusText);
    const std::vector<bool> want = ink_mask(BufferBack, g_status.left, g_status.bottom, w, h, kStatusText);
    // An empty mask would match a status line without text.
    ASSERT_GT(std::count(want.begin(), want.end(), true), 100);
    // No clear is needed in between: `want` is already saved, and the status box is painted over
    // the text drawn directly.
    show_status("Loading /home/j\xC3\xBCrgen/head.obj.");
    EXPECT_TRUE(ink_mask(BufferFront, g_status.left, g_status.bottom, w, h, kStatusText) == want);
    EXPECT_TRUE(ink_mask(BufferBack, g_status.left, g_status.bottom, w, h, kStatusText) == want);
}

TEST_F(DrawTest, ALongPathIsShortenedInItsMiddleAndTheReasonStaysInTheBox) {
    driver::reset_unpainted(800, 600);
    // Each folder is numbered with the length so far, scene0, scene13, scene27 and so on, so the
    // names differ and the path passes 300 characters.
    std::string folders;
    while (folders.size() < 300) folders += "/takes/scene" + std::to_string(folders.size());
    const std::string message = "cannot write " + folders + "/head.0001.obj: File too large";
    show_status(message.c_str());
    EXPECT_EQ(std::string(g_status.lastMessage), message);   // the message itself is kept whole
    const std::string& shown = g_status.shown;
    // Searching backwards from position 0 can match at the start alone, so this is a "starts with"
    // test. The byte 0x85 is the Windows-1252 ellipsis: `shown` holds the font's codes, not UTF-8.
    EXPECT_EQ(shown.rfind("cannot write \x85/", 0), 0u) << shown;
    EXPECT_NE(shown.find("/head.0001.obj: File too large"), std::string::npos) << shown;
    EXPECT_LT(shown.size(), message.size());
    // The ink stays inside the box: its right edge is 1275 units, 787 pixels at 800.
    const int boxRight = 1275 * 800 / 1296;
    const int boxLeft = 470 * 800 / 1296;
    // Reads on to the right edge of the window, past the box, so that text running over its edge
    // is found.
    const Ink ink = find_ink(BufferFront, boxLeft, 30, 800 - boxLeft, 45, kStatusText);
    EXPECT_GT(ink.count, 100);
    EXPECT_LT(ink.maxX, boxRight);
    // Shortened no more than it must: the box is mostly filled.
    EXPECT_GT(ink.maxX, boxLeft + (boxRight - boxLeft) * 3 / 4);
}

// [SECTION] widgets

struct BevelCase {
    const char* name;
    void (*draw)(Point3, Point3);
    // The fill, then the edge colours clockwise from the top.
    Rgb fill, top, right, bottom, left;
};

TEST_F(DrawTest, BevelledBoxesHaveTheirColoursOnTheirSides) {
    const BevelCase cases[] = {
        {"raised", draw_box_raised, kRaisedFill, kSunkenFill, kPanelFill, kDarkEdge, kLitFill},
        {"raised lit", draw_box_raised_lit, kLitFill, kSunkenFill, kPanelFill, kDarkEdge, kLitFill},
        {"sunken", draw_box_sunken, kSunkenFill, kDarkEdge, kPanelFill, kSunkenFill, kMidEdge},
        {"sunken lit", draw_box_sunken_lit, kLitFill, kDarkEdge, kPanelFill, kSunkenFill, kMidEdge},
    };
    for (const BevelCase& c : cases) {
        clear_both(kBackground);
        c.draw(make_point(100, 100, 0), make_point(200.7, 150.9, 0));   // corners truncate to (200, 150)
        EXPECT_EQ(driver::pixel(BufferBack, 150, 125), c.fill) << c.name;
        // Top to bottom through the middle, then left to right.
        std::vector<Rgb> down = colour_runs(column_top_down(BufferBack, 150, 160, 90));
        // The row covers x 90 to 209 and the column above y 90 to 160, so both start and end
        // outside the box and kBackground is expected at each end.
        std::vector<Rgb> across = colour_runs(driver::read(BufferBack, 90, 125, 120, 1));
        // A bevel edge drawn in the fill's own colour merges with it.
        std::vector<Rgb> wantDown{kBackground, c.top, c.fill, c.bottom, kBackground};
        std::vector<Rgb> wantAcross{kBackground, c.left, c.fill, c.right, kBackground};
        // For "raised lit" the left edge has the fill's colour, so the five expected colours
        // across shrink to four: background, lit fill, right edge, background.
        auto merge = [](std::vector<Rgb> v) { return colour_runs(v); };
        EXPECT_EQ(down, merge(wantDown)) << c.name << ": " << describe(down);
        EXPECT_EQ(across, merge(wantAcross)) << c.name << ": " << describe(across);
        // The whole box lies inside the given corners.
        EXPECT_EQ(driver::pixel(BufferBack, 150, 98), kBackground);
        EXPECT_EQ(driver::pixel(BufferBack, 150, 152), kBackground);
        EXPECT_EQ(driver::pixel(BufferBack, 97, 125), kBackground);
        EXPECT_EQ(driver::pixel(BufferBack, 203, 125), kBackground);
    }
}

TEST_F(DrawTest, FrameBorderRingsOutsideTheBox) {
    draw_frame_border(make_point(300, 300, 0), make_point(400, 350, 0));
    // Twenty pixels from x 290 to 309 cross the left edge at 300 from outside to inside, so the
    // outermost ring comes first.
    std::vector<Rgb> across = colour_runs(driver::read(BufferBack, 290, 325, 20, 1));
    std::vector<Rgb> want{kBackground, kBorderOuter, kBorderMiddle, kBorderInner, kBackground};
    EXPECT_EQ(across, want) << describe(across);
    std::vector<Rgb> down = colour_runs(column_top_down(BufferBack, 350, 360, 340));
    std::vector<Rgb> wantDown{kBackground, kBorderOuter, kBorderMiddle, kBorderInner, kBackground};
    EXPECT_EQ(down, wantDown) << describe(down);
    EXPECT_EQ(driver::pixel(BufferBack, 350, 325), kBackground) << "a border does not fill";
}

TEST_F(DrawTest, PanelIsFilledAndFramed) {
    draw_panel(make_point(300, 300, 0), make_point(400, 350, 0));
    EXPECT_EQ(driver::pixel(BufferBack, 350, 325), (kPanelFill));
    // The same strip as for the bare border, except that it ends on the panel's fill.
    std::vector<Rgb> across = colour_runs(driver::read(BufferBack, 290, 325, 20, 1));
    std::vector<Rgb> want{kBackground, kBorderOuter, kBorderMiddle, kBorderInner, kPanelFill};
    EXPECT_EQ(across, want) << describe(across);
}

// One triangular button: `left` tells which way it points, edge1 is the colour of its upright
// base, edge2 of the upper slanted edge and edge3 of the lower one.
struct ArrowCase {
    const char* name;
    void (*draw)(Point3, Point3);
    bool left;
    Rgb fill, edge1, edge2, edge3;
};

TEST_F(DrawTest, TriangularButtons) {
    const ArrowCase cases[] = {
        {"left", draw_arrow_left, true, kRaisedFill, kSunkenFill, {255, 255, 255}, kMidEdge},
        {"left pressed", draw_arrow_left_pressed, true, kPanelFill, kMidEdge, kDarkEdge, {255, 255, 255}},
        {"right", draw_arrow_right, false, kRaisedFill, kSunkenFill, {255, 255, 255}, kMidEdge},
        {"right pressed", draw_arrow_right_pressed, false, kPanelFill, kMidEdge, kDarkEdge, {255, 255, 255}},
    };
    for (const ArrowCase& c : cases) {
        clear_both(kBackground);
        c.draw(make_point(400, 400, 0), make_point(500, 460, 0));
        // Base and tip: the left arrow's base is 3 beyond the right edge, its tip 3 beyond
        // the left edge; the right arrow stays 3 inside on both sides.
        int base = c.left ? 503 : 403, tip = c.left ? 397 : 497;
        // The step from the base towards the tip, which lets the same offsets serve both
        // directions: 20 pixels inward is x 483 for a left arrow and 423 for a right one.
        int inward = c.left ? -1 : 1;
        EXPECT_EQ(driver::pixel(BufferBack, base + inward * 20, 430), c.fill) << c.name;
        EXPECT_GT(driver::count(BufferBack, std::min(base, base - 3) - 1, 420, 6, 20, c.edge1), 10) << c.name;
        // 450 for both directions. Halfway along, the triangle is about half its full height, so
        // the slanted edges pass near y 445 and 415, inside the two windows checked below.
        int midX = (base + tip) / 2;
        EXPECT_GT(driver::count(BufferBack, midX - 3, 440, 7, 12, c.edge2), 0) << c.name << " upper edge";
        EXPECT_GT(driver::count(BufferBack, midX - 3, 408, 7, 12, c.edge3), 0) << c.name << " lower edge";
        EXPECT_EQ(driver::pixel(BufferBack, tip + inward * 6, 430), kBackground) << c.name << " beyond the tip";
    }
}

TEST_F(DrawTest, RoundButtonsLitFromAboveOrBelow) {
    struct Case {
        void (*draw)(Point3, Point3);
        Rgb fill;
        bool lightFromAbove;
    };
    const Case cases[] = {{draw_round_button, kRecordButton, true}, {draw_round_button_pressed, {255, 0, 0}, false}};
    for (const Case& c : cases) {
        clear_both(kBackground);
        c.draw(make_point(100, 100, 0), make_point(170, 170, 0));   // centre (135, 135), radius 32
        EXPECT_EQ(driver::pixel(BufferBack, 135, 135), c.fill);
        EXPECT_EQ(driver::pixel(BufferBack, 135, 160), c.fill);
        Rgb top{}, bottom{};
        // Walks outwards across the rim, expected near 135 + 32 = 167, and keeps the last pixel
        // that is neither fill nor background, that is, the outermost one. The loop after it does
        // the same downwards, near 103.
        for (int y = 164; y <= 170; ++y)
            if (!(driver::pixel(BufferBack, 135, y) == kBackground) && !(driver::pixel(BufferBack, 135, y) == c.fill))
                top = driver::pixel(BufferBack, 135, y);
        for (int y = 106; y >= 100; --y)
            if (!(driver::pixel(BufferBack, 135, y) == kBackground) && !(driver::pixel(BufferBack, 135, y) == c.fill))
                bottom = driver::pixel(BufferBack, 135, y);
        // Equal channels mean a grey: the rim is shaded between white and black. The limits of 240
        // and 15 leave room for a pixel that is not quite at either end.
        EXPECT_EQ(top.r, top.g);
        EXPECT_EQ(top.g, top.b);
        EXPECT_EQ(bottom.r, bottom.g);
        if (c.lightFromAbove) {
            EXPECT_GE(top.r, 240);
            EXPECT_LE(bottom.r, 15);
        } else {
            EXPECT_LE(top.r, 15);
            EXPECT_GE(bottom.r, 240);
        }
        EXPECT_EQ(driver::pixel(BufferBack, 135, 174), kBackground);
    }
}

TEST_F(DrawTest, PreviewFrameIsARaisedBoxAroundASunkenOne) {
    draw_preview_frame();
    EXPECT_EQ(driver::pixel(BufferBack, 350, 400), (kRaisedFill));
    EXPECT_EQ(driver::pixel(BufferBack, 350, 600), (kSunkenFill));
    EXPECT_EQ(driver::pixel(BufferBack, 350, 760), kBackground);
    // Crosses the upper edge of the inner box: the outer box's fill, then the dark top edge that a
    // sunken box has, then the sunken fill.
    std::vector<Rgb> down = colour_runs(column_top_down(BufferBack, 350, 745, 725));
    std::vector<Rgb> want{kRaisedFill, kDarkEdge, kSunkenFill};
    EXPECT_EQ(down, want) << describe(down);
}

TEST_F(DrawTest, CircleOfFortySegmentsAroundItsCentre) {
    // Has to equal kSelectionCircle, which the counts below look for.
    set_color(155, 155, 255);
    // With 40 segments, 9 degrees each, a chord strays at most 100 * (1 - cos 4.5) = 0.3 pixels
    // from the true circle, so 5 x 5 boxes at the four compass points are wide enough to meet the
    // outline.
    draw_circle(600, 500, 100);
    for (auto [x, y] : {std::pair{700, 500}, {600, 600}, {500, 500}, {600, 400}})
        EXPECT_GT(driver::count(BufferBack, x - 2, y - 2, 5, 5, kSelectionCircle), 0) << x << "," << y;
    // The corners of this square are about 57 pixels from the centre, well inside the radius of
    // 100, so a hit here would mean a filled disc or lines drawn to the centre.
    EXPECT_EQ(driver::count(BufferBack, 560, 460, 80, 80, kSelectionCircle), 0) << "an outline only";
}

}  // namespace

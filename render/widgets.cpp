// Bevelled boxes, frame borders, panels, triangular and round buttons and the preview
// frame (render/widgets.h). Colours are the grey scheme of render/palette.h; light comes
// from the top left on raised widgets and from the bottom right on sunken ones.
#include <GL/gl.h>

#include <cmath>

#include "render/widgets.h"

namespace {

// Draws each widget straight away in immediate mode, so an OpenGL context must be current. The
// public functions pick a colour table or a pressed flag, and the helpers above them do the
// geometry. Colour and pen position are running state: a colour stays in force until the next one
// is set, and a line starts where the last one ended, so the order of calls inside a helper is
// part of the picture. Corners are taken as bottom-left then top-right and are not reordered.
void use(Colour c) {
    set_color(c);
}

struct Box {
    int x0, y0, x1, y1;
};

// The casts cut toward zero, so 10.9 becomes 10 and -10.9 becomes -10; z is dropped.
Box box_of(Point3 p0, Point3 p1) {
    return Box{static_cast<int>(p0.x), static_cast<int>(p0.y), static_cast<int>(p1.x), static_cast<int>(p1.y)};
}

// The box is drawn one unit inside its corners: 200 to 500 becomes 201 to 499. The fill goes first
// because the outline runs along its edges.
void bevel_box(Point3 p0, Point3 p1, const BevelColours& c) {
    Box b = box_of(p0, p1);
    b = Box{b.x0 + 1, b.y0 + 1, b.x1 - 1, b.y1 - 1};
    use(c.fill);
    fill_rect(b.x0, b.y0, b.x1, b.y1);
    use(c.top);
    move_to(b.x0, b.y1);
    line_to(b.x1, b.y1);
    use(c.right);
    line_to(b.x1, b.y0);
    use(c.bottom);
    line_to(b.x0, b.y0);
    use(c.left);
    line_to(b.x0, b.y1);
}


void arrow(Point3 p0, Point3 p1, bool pointsLeft, const ArrowColours& c) {
    Box b = box_of(p0, p1);
    int yLo = b.y0 + 3, yHi = b.y1 - 3;
    // The fill takes the exact middle and the outlines its whole part: with yLo 13 and yHi 26 the
    // tip is filled at 19.5 but outlined at 19.
    float mid = static_cast<float>(yLo + yHi) / 2.0f;
    int base = pointsLeft ? b.x1 + 3 : b.x0 + 3;
    int tip = pointsLeft ? b.x0 - 3 : b.x1 - 3;
    use(c.fill);
    glBegin(GL_POLYGON);
    glVertex2i(base, yLo);
    glVertex2i(base, yHi);
    glVertex2f(static_cast<float>(tip), mid);
    glEnd();
    for (int k = 0; k < 3; ++k) {
        use(c.base);
        move_to(base - k, yLo - k);
        line_to(base - k, yHi + k);
        use(c.upper);
        line_to(tip + k, static_cast<int>(mid));
        use(c.lower);
        // Returning to the starting point closes the triangle before the next pass shifts it by
        // one unit.
        line_to(base - k, yLo - k);
    }
}

void round_button(Point3 p0, Point3 p1, bool pressed) {
    Box b = box_of(p0, p1);
    float cx = static_cast<float>((b.x0 - 3) + (b.x1 + 3)) / 2.0f;
    float cy = static_cast<float>((b.y0 + 3) + (b.y1 - 3)) / 2.0f;
    // The radius comes from the height alone and the width only places the centre. For y from 0 to
    // 40 the centre is 20 and the radius 17.
    float r = static_cast<float>(b.y1 - 3) - cy;
    // About a thirtieth of a full turn, so fill and rings share the same corners.
    const float step = 0.20943333f;
    set_color(pressed ? kRecordButtonPressed : kRecordButton);
    glBegin(GL_POLYGON);
    for (float t = 0; t < 6.283f; t += step) glVertex2f(cx + r * std::cos(t), cy + r * std::sin(t));
    glEnd();
    for (int k = 0; k < 3; ++k) {
        float rk = r + static_cast<float>(k);
        glBegin(GL_LINE_LOOP);
        for (float t = 0; t < 6.283f; t += step) {
            // Grey from the sine of the angle: light from above when released, from
            // below when pressed.
            int g = static_cast<int>((std::sin(t) + 1.0f) / 2.0f * 255.0f);
            // At the top the sine is 1, which gives 255 released and 0 pressed; level with the
            // centre it gives 127 and 128.
            if (pressed) g = 255 - g;
            glColor3ub(static_cast<GLubyte>(g), static_cast<GLubyte>(g), static_cast<GLubyte>(g));
            glVertex2f(cx + rk * std::cos(t), cy + rk * std::sin(t));
        }
        glEnd();
    }
}

}  // namespace

void draw_box_raised(Point3 p0, Point3 p1) {
    bevel_box(p0, p1, kRaisedBevel);
}

void draw_box_raised_lit(Point3 p0, Point3 p1) {
    bevel_box(p0, p1, kRaisedLitBevel);
}

void draw_box_sunken(Point3 p0, Point3 p1) {
    bevel_box(p0, p1, kSunkenBevel);
}

void draw_box_sunken_lit(Point3 p0, Point3 p1) {
    bevel_box(p0, p1, kSunkenLitBevel);
}

// Five one-unit rings: the first lies on the box itself and the last four units outside it, so the
// border needs that much room around the box.
void draw_frame_border(Point3 p0, Point3 p1) {
    Box b = box_of(p0, p1);
    for (int i = 0; i < 5; ++i) {
        set_color(i < 2 ? kBorderInner : i == 2 ? kBorderMiddle : kBorderOuter);
        move_to(b.x0 - i, b.y1 + i);
        line_to(b.x1 + i, b.y1 + i);
        line_to(b.x1 + i, b.y0 - i);
        line_to(b.x0 - i, b.y0 - i);
        line_to(b.x0 - i, b.y1 + i);
    }
}

void draw_panel(Point3 p0, Point3 p1) {
    Box b = box_of(p0, p1);
    set_color(kPanelFill);
    fill_rect(b.x0, b.y0, b.x1, b.y1);
    // The innermost ring runs along the edge of the fill, so the border is drawn after it.
    draw_frame_border(p0, p1);
}

void draw_arrow_left(Point3 p0, Point3 p1) {
    arrow(p0, p1, true, kArrowButton);
}

void draw_arrow_left_pressed(Point3 p0, Point3 p1) {
    arrow(p0, p1, true, kArrowButtonPressed);
}

void draw_arrow_right(Point3 p0, Point3 p1) {
    arrow(p0, p1, false, kArrowButton);
}

void draw_arrow_right_pressed(Point3 p0, Point3 p1) {
    arrow(p0, p1, false, kArrowButtonPressed);
}

void draw_round_button(Point3 p0, Point3 p1) {
    round_button(p0, p1, false);
}

void draw_round_button_pressed(Point3 p0, Point3 p1) {
    round_button(p0, p1, true);
}

void draw_preview_frame() {
    // Fixed position. The sunken box must come second, as it lies within the raised one, leaving
    // 20 units at the sides and top and 90 at the bottom.
    draw_box_raised(make_point(200, 350, 0), make_point(500, 750, 0));
    draw_box_sunken(make_point(220, 440, 0), make_point(480, 730, 0));
}

// Bevelled boxes, frame borders, panels, triangular and round buttons and the preview
// frame (render/widgets.h). Colours are the interface's fixed grey scheme; light comes
// from the top left on raised widgets and from the bottom right on sunken ones.
#include <GL/gl.h>

#include <cmath>

#include "render/widgets.h"

namespace {

struct Rgb {
    int r, g, b;
};

struct BevelColours {
    Rgb fill, top, right, bottom, left;
};

constexpr BevelColours kRaised{{210, 210, 211}, {230, 230, 231}, {192, 192, 192}, {100, 100, 102}, {240, 240, 241}};
constexpr BevelColours kRaisedLit{{240, 240, 241}, {230, 230, 231}, {192, 192, 192}, {100, 100, 102}, {240, 240, 241}};
constexpr BevelColours kSunken{{230, 230, 231}, {100, 100, 102}, {192, 192, 192}, {230, 230, 231}, {128, 128, 129}};
constexpr BevelColours kSunkenLit{{240, 240, 241}, {100, 100, 102}, {192, 192, 192}, {230, 230, 231}, {128, 128, 129}};

void use(Rgb c) {
    set_color(c.r, c.g, c.b);
}

struct Box {
    int x0, y0, x1, y1;
};

Box box_of(Point3 p0, Point3 p1) {
    return Box{static_cast<int>(p0.x), static_cast<int>(p0.y), static_cast<int>(p1.x), static_cast<int>(p1.y)};
}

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

struct ArrowColours {
    Rgb fill, edge1, edge2, edge3;
};

constexpr ArrowColours kArrow{{210, 210, 211}, {230, 230, 231}, {255, 255, 255}, {128, 128, 129}};
constexpr ArrowColours kArrowPressed{{192, 192, 192}, {128, 128, 129}, {100, 100, 102}, {255, 255, 255}};

void arrow(Point3 p0, Point3 p1, bool pointsLeft, const ArrowColours& c) {
    Box b = box_of(p0, p1);
    int yLo = b.y0 + 3, yHi = b.y1 - 3;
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
        use(c.edge1);
        move_to(base - k, yLo - k);
        line_to(base - k, yHi + k);
        use(c.edge2);
        line_to(tip + k, static_cast<int>(mid));
        use(c.edge3);
        line_to(base - k, yLo - k);
    }
}

void round_button(Point3 p0, Point3 p1, bool pressed) {
    Box b = box_of(p0, p1);
    float cx = static_cast<float>((b.x0 - 3) + (b.x1 + 3)) / 2.0f;
    float cy = static_cast<float>((b.y0 + 3) + (b.y1 - 3)) / 2.0f;
    float r = static_cast<float>(b.y1 - 3) - cy;
    const float step = 0.20943333f;
    if (pressed) set_color(255, 0, 0);
    else set_color(200, 0, 0);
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
            if (pressed) g = 255 - g;
            glColor3ub(static_cast<GLubyte>(g), static_cast<GLubyte>(g), static_cast<GLubyte>(g));
            glVertex2f(cx + rk * std::cos(t), cy + rk * std::sin(t));
        }
        glEnd();
    }
}

}  // namespace

void draw_box_raised(Point3 p0, Point3 p1) {
    bevel_box(p0, p1, kRaised);
}

void draw_box_raised_lit(Point3 p0, Point3 p1) {
    bevel_box(p0, p1, kRaisedLit);
}

void draw_box_sunken(Point3 p0, Point3 p1) {
    bevel_box(p0, p1, kSunken);
}

void draw_box_sunken_lit(Point3 p0, Point3 p1) {
    bevel_box(p0, p1, kSunkenLit);
}

void draw_frame_border(Point3 p0, Point3 p1) {
    Box b = box_of(p0, p1);
    for (int i = 0; i < 5; ++i) {
        if (i < 2) set_color(180, 180, 185);
        else if (i == 2) set_color(150, 150, 155);
        else set_color(105, 105, 110);
        move_to(b.x0 - i, b.y1 + i);
        line_to(b.x1 + i, b.y1 + i);
        line_to(b.x1 + i, b.y0 - i);
        line_to(b.x0 - i, b.y0 - i);
        line_to(b.x0 - i, b.y1 + i);
    }
}

void draw_panel(Point3 p0, Point3 p1) {
    Box b = box_of(p0, p1);
    set_color(192, 192, 192);
    fill_rect(b.x0, b.y0, b.x1, b.y1);
    draw_frame_border(p0, p1);
}

void draw_arrow_left(Point3 p0, Point3 p1) {
    arrow(p0, p1, true, kArrow);
}

void draw_arrow_left_pressed(Point3 p0, Point3 p1) {
    arrow(p0, p1, true, kArrowPressed);
}

void draw_arrow_right(Point3 p0, Point3 p1) {
    arrow(p0, p1, false, kArrow);
}

void draw_arrow_right_pressed(Point3 p0, Point3 p1) {
    arrow(p0, p1, false, kArrowPressed);
}

void draw_round_button(Point3 p0, Point3 p1) {
    round_button(p0, p1, false);
}

void draw_round_button_pressed(Point3 p0, Point3 p1) {
    round_button(p0, p1, true);
}

void draw_preview_frame() {
    draw_box_raised(make_point(200, 350, 0), make_point(500, 750, 0));
    draw_box_sunken(make_point(220, 440, 0), make_point(480, 730, 0));
}

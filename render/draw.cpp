// The drawing layer's primitives, regions and buffers (declared in render/draw.h).
// Virtual units become pixels as x * W / 1296 and y * H / 1020, truncated toward zero;
// products are taken before the division so that exact values stay exact.
#include <GL/gl.h>

#include <cmath>

#include "platform/gl_frame.h"
#include "render/draw.h"


// [SECTION] colour, clearing, state switches

void set_color(int r, int g, int b) {
    g_draw.r = static_cast<uint8_t>(r);
    g_draw.g = static_cast<uint8_t>(g);
    g_draw.b = static_cast<uint8_t>(b);
    g_draw.fr = g_draw.r / 255.0f;
    g_draw.fg = g_draw.g / 255.0f;
    g_draw.fb = g_draw.b / 255.0f;
    glColor3ub(g_draw.r, g_draw.g, g_draw.b);
    glClearColor(g_draw.fr, g_draw.fg, g_draw.fb, 1.0f);
}

void clear_color_buffer() {
    glClear(GL_COLOR_BUFFER_BIT);
}

void clear_depth_buffer() {
    glClear(GL_DEPTH_BUFFER_BIT);
}

void clear_screen() {
    reset_2d();
    set_color(kScreenGrey);
    clear_color_buffer();
}

void set_depth_test(int on) {
    if (on == 1) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
}

void set_dither(int on) {
    if (on == 1) glEnable(GL_DITHER);
    else glDisable(GL_DITHER);
}

// [SECTION] primitives

void move_to(int x, int y) {
    g_draw.penX = x;
    g_draw.penY = y;
}

void line_to(int x, int y) {
    glColor4f(g_draw.fr, g_draw.fg, g_draw.fb, 1.0f);
    glBegin(GL_LINE_STRIP);
    glVertex2i(g_draw.penX, g_draw.penY);
    glVertex2i(x, y);
    glEnd();
    g_draw.penX = x;
    g_draw.penY = y;
    flush_drawing();
}

void begin_polygon() {
    glBegin(GL_POLYGON);
}

void end_polygon() {
    glEnd();
}

void vertex2(Point2i p) {
    glVertex2i(p.x, p.y);
}

void fill_rect(int x0, int y0, int x1, int y1) {
    glRecti(x0, y0, x1, y1);
}

Point3 make_point(double x, double y, double z) {
    return Point3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// [SECTION] matrices, regions, projections

void use_modelview(int stack) {
    if (stack == 0) glMatrixMode(GL_MODELVIEW);
}

void rotate_axis(float degrees, char axis) {
    switch (axis) {
    case 'x': glRotatef(degrees, 1, 0, 0); break;
    case 'y': glRotatef(degrees, 0, 1, 0); break;
    case 'z': glRotatef(degrees, 0, 0, 1); break;
    default: break;
    }
}

void set_ortho(float left, float right, float bottom, float top, int nearZ, int farZ) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(left, right, bottom, top, nearZ, farZ);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void read_modelview(float out[16]) {
    glGetFloatv(GL_MODELVIEW_MATRIX, out);
}

static double px_x(double x) {
    return x * g_screen.width / kVirtualWidth;
}

static double px_y(double y) {
    return y * g_screen.height / kVirtualHeight;
}

int virtual_to_pixel_x(double x) {
    return static_cast<int>(px_x(x));
}

int virtual_to_pixel_y(double y) {
    return static_cast<int>(px_y(y));
}

int pixel_to_virtual_x(double px) {
    return static_cast<int>(px * kVirtualWidth / g_screen.width);
}

int pixel_to_virtual_y(double py) {
    return static_cast<int>(py * kVirtualHeight / g_screen.height);
}

void set_region(int x0, int x1, int y0, int y1) {
    int left = static_cast<int>(px_x(x0));
    int bottom = static_cast<int>(px_y(y0));
    int width = static_cast<int>(px_x(x1) - px_x(x0));
    int height = static_cast<int>(px_y(y1) - px_y(y0));
    glViewport(left, bottom, width, height);
    glScissor(left, bottom, width, height);
    glEnable(GL_SCISSOR_TEST);
    flush_drawing();
}

void set_region_px(int x0, int x1, int y0, int y1) {
    set_region(pixel_to_virtual_x(x0), pixel_to_virtual_x(x1), pixel_to_virtual_y(y0), pixel_to_virtual_y(y1));
    flush_drawing();
}

void set_scissor(int x0, int x1, int y0, int y1) {
    int left = static_cast<int>(px_x(x0));
    int bottom = static_cast<int>(px_y(y0));
    // Slightly inside the box, so that the brush circle never touches the frame around it.
    int width = static_cast<int>(px_x(x1 - x0) - 800.0 / g_screen.width * 0.5);
    int height = static_cast<int>(px_y(y1 - y0) - 600.0 / g_screen.height * 2.0);
    glScissor(left, bottom, width, height);
    glEnable(GL_SCISSOR_TEST);
}

void set_projection_2d(int x0, int x1, int y0, int y1) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(static_cast<double>(x0) * kVirtualWidth / g_screen.width, static_cast<double>(x1) * kVirtualWidth / g_screen.width,
            static_cast<double>(y0) * kVirtualHeight / g_screen.height,
            static_cast<double>(y1) * kVirtualHeight / g_screen.height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    flush_drawing();
}

void reset_2d() {
    // Every piece of GL state that 2D drawing relies on, whatever drew before: the draws
    // of the interface set nothing of this themselves. A draw that changes any of it
    // (the 3D view, a clipped region, a picture copy) calls this again when it is done.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glEnable(GL_DITHER);
    glShadeModel(GL_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glLineWidth(1.0f);
    // Glyph bitmaps and pose pictures are rows of bytes without padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The whole window, unclipped, with the virtual screen as its coordinates.
    glViewport(0, 0, g_screen.width, g_screen.height);
    glScissor(0, 0, g_screen.width, g_screen.height);
    glDisable(GL_SCISSOR_TEST);
    set_projection_2d(0, g_screen.width, 0, g_screen.height);
}

// [SECTION] buffers

void swap_frame() {
    swap_current_buffers();
}

void select_back_buffer() {
    select_buffer(BufferBack);
}

void select_front_buffer() {
    select_buffer(BufferFront);
}

void flush_drawing() {
    flush_gl();
}

// [SECTION] circles

void draw_circle(int x, int y, int radius) {
    glTranslatef(static_cast<float>(x), static_cast<float>(y), 0.0f);
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < 40; ++i) {
        double a = i * 9 * 0.0174532888888889;
        glVertex2i(static_cast<int>(radius * std::cos(a)), static_cast<int>(radius * std::sin(a)));
    }
    glEnd();
    flush_drawing();
}

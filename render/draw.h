// The drawing layer every part of the editor draws through: the virtual screen of
// 1296 x 1020 units (origin bottom-left, y up) mapped onto the window, the current
// colour, pen lines, rectangles, regions, buffers, bitmap text and the status line.
// Immediate-mode OpenGL over the platform layer's buffers (platform/gl_frame.h); the
// layer's records are in render/render_state.h.
#pragma once

#include "render/palette.h"
#include "render/render_state.h"

constexpr int kVirtualWidth = 1296;
constexpr int kVirtualHeight = 1020;

struct Point3 {
    float x = 0, y = 0, z = 0;
};
struct Point2i {
    int x = 0, y = 0;
};

// [SECTION] colour, clearing, state switches
void set_color(int r, int g, int b);
inline void set_color(Colour c) { set_color(c.r, c.g, c.b); }
void clear_color_buffer();
void clear_depth_buffer();
void clear_screen();
void set_depth_test(int on);
void set_dither(int on);

// [SECTION] primitives (virtual units)
void move_to(int x, int y);
void line_to(int x, int y);
void begin_polygon();
void end_polygon();
void vertex2(Point2i p);
void fill_rect(int x0, int y0, int x1, int y1);
Point3 make_point(double x, double y, double z);

// [SECTION] matrices, regions, projections
void use_modelview(int stack);
void rotate_axis(float degrees, char axis);
void set_ortho(float left, float right, float bottom, float top, int nearZ, int farZ);
void read_modelview(float out[16]);
void set_region(int x0, int x1, int y0, int y1);
void set_region_px(int x0, int x1, int y0, int y1);
void set_scissor(int x0, int x1, int y0, int y1);
void set_projection_2d(int x0, int x1, int y0, int y1);
void reset_2d();

// Virtual units to pixels and back, truncated toward zero.
int virtual_to_pixel_x(double x);
int virtual_to_pixel_y(double y);
int pixel_to_virtual_x(double px);
int pixel_to_virtual_y(double py);

// [SECTION] buffers
void swap_frame();
void select_back_buffer();
void select_front_buffer();
// Pipeline flush through the platform layer (shows front-buffer drawing).
void flush_drawing();

// [SECTION] text and status line
void set_text_pos(int x, int y);
// UTF-8 text, shown through the font's Windows-1252 glyphs ("?" where it has none).
void draw_text(const char* text);
// Width in pixels of a text as draw_text shows it.
int text_pixel_width(const char* text);
void draw_status(const char* message);
void show_status(const char* message);

// [SECTION] circles
void draw_circle(int x, int y, int radius);

// The bevelled widgets of the editor's interface, drawn with the drawing layer
// (render/draw.h). Each takes the bottom-left and top-right corners in virtual units;
// z is ignored.
#pragma once

#include "render/draw.h"

void draw_box_raised(Point3 p0, Point3 p1);
void draw_box_raised_lit(Point3 p0, Point3 p1);
void draw_box_sunken(Point3 p0, Point3 p1);
void draw_box_sunken_lit(Point3 p0, Point3 p1);
void draw_frame_border(Point3 p0, Point3 p1);
void draw_panel(Point3 p0, Point3 p1);
void draw_arrow_left(Point3 p0, Point3 p1);
void draw_arrow_left_pressed(Point3 p0, Point3 p1);
void draw_arrow_right(Point3 p0, Point3 p1);
void draw_arrow_right_pressed(Point3 p0, Point3 p1);
void draw_round_button(Point3 p0, Point3 p1);
void draw_round_button_pressed(Point3 p0, Point3 p1);
void draw_preview_frame();

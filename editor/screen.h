// Screen layout: hit_test, which every clicking handler uses, widget boxes, the group
// display buttons (show, lock or hide each material group), the build line, the middle
// panels, both screen compositions and the 3D view's mode. Draws through render/; reads
// the mesh's group table; its records are in editor/editor_state.h.
#pragma once

#include "editor/editor_state.h"
#include "render/viewport.h"

// The one-line build date and notice at the top of the screen.
extern const char* const kBuildLine;

// What the 3D view's draw needs of the state machine now; `swap` false for a caller
// that composes more before it swaps.
MainViewMode view_mode(bool swap = true);

// True when x0 < mouse_x < x1 and y0 < mouse_y < y1: a point on an edge misses.
bool hit_test(int x0, int y0, int x1, int y1);
// Sunken when the state is 1, raised when 0, nothing otherwise.
void draw_widget_box(const Widget& w);

// Rows shown: one per group of the model, at most kGroupButtonRows.
int group_button_rows();
void draw_group_buttons();
// A left press on the group display buttons (Idle); the press is not consumed.
void group_buttons_click();
// Names the group and its state on the status line ("lips: locked") when the mouse has
// come onto another group row; nothing while it stays on one row or off them all.
void group_buttons_hover();

void draw_build_line();
// The 3D view panel, both parts of the pose panel, the phoneme strip and the transport
// row background: filled panels, or only their frame borders.
void draw_panels(bool filled);

// Clears and composes the whole screen into both buffers.
void redraw_screen_full();
// While held, the full compositions and pose pictures asked for wait; the release
// composes the screen once when any was asked for. For opening several files in a row.
void hold_screen();
void release_screen();
// Composes the screen over what is there (no clear, no pose panel) into both buffers.
void redraw_screen_partial();

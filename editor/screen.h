// Screen layout and widgets: the widget record and hit_test every clicking handler uses, the
// group display buttons (show, lock or hide each material group), the build line, the
// five middle panels and the two screen compositions. Draws through render/draw.h and
// render/widgets.h; reads the mesh's group table (mesh/mesh.h).
#pragma once

#include <array>
#include <cstdint>

constexpr int kWidgetLabelSize = 260;

// A button, field or piece of the timeline, in virtual units.
struct Widget {
    int32_t x = 0;
    int32_t y = 0;                        // bottom edge
    int32_t state = 0;                    // 0 raised (off), 1 sunken (on), other: not drawn
    int32_t width = 0;
    int32_t height = 0;
    char label[kWidgetLabelSize] = {};    // NUL-terminated, drawn inside the widget
};

constexpr int kGroupButtonCount = 50;     // three per group: rows for groups 0-15
constexpr int kGroupButtonRows = kGroupButtonCount / 3;

// Interface records of the screen, process lifetime; rebuilt from the group states at
// every draw.
struct ScreenRecord {
    std::array<Widget, kGroupButtonCount> groupButtons;
};
extern ScreenRecord g_screen_ui;

// The one-line build date and notice at the top of the screen.
extern const char* const kBuildLine;

// True when x0 < mouse_x < x1 and y0 < mouse_y < y1: a point on an edge misses.
bool hit_test(int x0, int y0, int x1, int y1);
// Sunken when the state is 1, raised when 0, nothing otherwise.
void draw_widget_box(const Widget& w);

// Rows shown: one per group of the model, at most kGroupButtonRows.
int group_button_rows();
void draw_group_buttons();
// A left press on the group display buttons (Idle); the press is not consumed.
void group_buttons_click();

void draw_build_line();
// The 3D view panel, both parts of the pose panel, the phoneme strip and the transport
// row background: filled panels, or only their frame borders.
void draw_panels(bool filled);

// Clears and composes the whole screen into both buffers.
void redraw_screen_full();
// Composes the screen over what is there (no clear, no pose panel) into both buffers.
void redraw_screen_partial();

// Screen layout and widgets (editor/screen.h): hit testing, the group display buttons,
// the build line, the middle panels and the full and partial compositions. The panels of
// other modules are drawn through their own operations (menus, timeline, phoneme strip,
// pose panel, viewport, preview).
#include <algorithm>
#include <string>

#include "anim/scene.h"
#include "editor/editor_state.h"
#include "editor/menus.h"
#include "editor/phonemes.h"
#include "editor/pose_panel.h"
#include "editor/screen.h"
#include "editor/timeline.h"
#include "mesh/mesh.h"
#include "parlimo_version.h"
#include "render/draw.h"
#include "render/preview.h"
#include "render/viewport.h"
#include "render/widgets.h"


const char* const kBuildLine = "PARLIMO " PARLIMO_VERSION "  -  built " __DATE__ "  -  lip-sync and facial animation editor";

namespace {

constexpr const char* kPreviewStatus = "PREVIEW MODE hit <esc> to exit";

struct PanelBox {
    int x0, y0, x1, y1;
};

// The five middle panels, drawn as a group.
constexpr PanelBox kMiddlePanels[] = {
    {93, 250, 753, 957},     // 3D view
    {759, 250, 1106, 957},   // pose panel, left part
    {1113, 250, 1273, 957},  // pose panel, right part
    {4, 123, 1273, 243},     // phoneme track strip
    {4, 55, 1273, 115},      // transport row background
};

Point3 corner(int x, int y) {
    return make_point(x, y, 0);
}

// What both editing compositions share: every panel but the view, the status line and
// the pose panel. They differ in the panels' filling.
void compose_editing_frame(bool filledPanels) {
    draw_menu_column();
    layout_timeline();
    draw_panels(filledPanels);
    draw_phoneme_strip();
    draw_build_line();
    draw_group_buttons();
    draw_timeline();
}

void compose_full() {
    if (g_app.state != AppState::PreviewPaused) {
        compose_editing_frame(true);
        // The view as every other redraw draws it: the pose pictures' plain grey draw
        // here made the same frame look darker after every paint than after a step.
        // Shaded, as the pose panel below leaves the display mode anyway.
        g_view.solid = 1;
        set_main_view();
        draw_main_view(view_mode(false));
        draw_status(g_status.lastMessage.c_str());
        draw_pose_panel();
    }
    g_app.resizeMarker = 0;
    if (g_app.state == AppState::PreviewPaused) {
        draw_phoneme_strip();
        draw_timeline();
        draw_preview_frame();
        show_preview_picture(g_scene.currentFrame);
    }
}

void compose_partial() {
    if (g_app.returnState != AppState::PreviewPaused) {
        compose_editing_frame(false);
        draw_status(g_status.lastMessage.c_str());
        set_main_view();
        draw_main_view(view_mode(false));
    }
    g_app.resizeMarker = 0;
    if (g_app.returnState == AppState::PreviewPaused) {
        draw_phoneme_strip();
        draw_timeline();
        draw_status(kPreviewStatus);
        draw_preview_frame();
        show_preview_picture(g_scene.currentFrame);
    }
}

}  // namespace

// [SECTION] hit testing, widgets and the view's mode

MainViewMode view_mode(bool swap) {
    const AppState s = g_app.state;
    MainViewMode mode;
    mode.busy = s != AppState::Idle;
    mode.selecting = s == AppState::CircleSelect || s == AppState::ToolDrag;
    mode.playing = s == AppState::Playing || s == AppState::PlayingReverse;
    mode.showCircle = s == AppState::CircleSelect && g_input.both_pressed();
    mode.swap = swap;
    mode.showPad = s == AppState::Recording || s == AppState::Testing;
    mode.padX = g_performance.padX;
    mode.padY = g_performance.padY;
    return mode;
}

bool hit_test(int x0, int y0, int x1, int y1) {
    int mx = g_input.mouseX, my = g_input.mouseY;
    return x0 < mx && mx < x1 && y0 < my && my < y1;
}

void draw_widget_box(const Widget& w) {
    Point3 p0 = corner(w.x, w.y), p1 = corner(w.x + w.width, w.y + w.height);
    if (w.state == 1) draw_box_sunken(p0, p1);
    else if (w.state == 0) draw_box_raised(p0, p1);
}

// [SECTION] group display buttons

int group_button_rows() {
    // The table has complete rows for 16 groups; further groups keep their state but
    // get no buttons (their rows would run into the menu column).
    return std::clamp(g_mesh.groupCount, 0, kGroupButtonRows);
}

namespace {

bool group_has_faces(int group) { return g_mesh.groupHasFaces[static_cast<size_t>(group)] != 0; }

const char* group_state_name(int state) {
    switch (state) {
    case GroupLocked: return "locked";
    case GroupHidden: return "hidden";
    default: return "editable";
    }
}

// The row whose three buttons the mouse is over, or -1.
int group_row_under_mouse() {
    const int rows = group_button_rows();
    for (int r = 0; r < rows; ++r) {
        const int y = 930 - 20 * r;
        if (hit_test(10, y, 68, y + 18)) return r;
    }
    return -1;
}

}  // namespace

void draw_group_buttons() {
    int rows = group_button_rows();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 3; ++c) {
            Widget& b = g_screen_ui.groupButtons[static_cast<size_t>(3 * r + c)];
            b.x = 10 + 20 * c;
            b.y = 930 - 20 * r;
            b.width = 18;
            b.height = 18;
            b.state = g_mesh.groupState[static_cast<size_t>(r)] == c ? 1 : 0;
            b.label[0] = '\0';
        }
    for (int i = 0; i < 3 * rows; ++i) {
        const Widget& b = g_screen_ui.groupButtons[static_cast<size_t>(i)];
        if (group_has_faces(i / 3)) {
            draw_widget_box(b);
            continue;
        }
        // Nothing of a group without faces can be seen, so its state cannot matter.
        set_color(b.state == 1 ? kGreyedButtonChosen : kGreyedButton);
        fill_rect(b.x, b.y, b.x + b.width, b.y + b.height);
    }
}

void group_buttons_hover() {
    const int row = group_row_under_mouse();
    if (row == g_screen_ui.hoverRow) return;
    g_screen_ui.hoverRow = row;
    if (row < 0) return;
    const std::string& name = g_mesh.groupNames[static_cast<size_t>(row)];
    const std::string text = group_has_faces(row) ? name + ": " + group_state_name(g_mesh.groupState[static_cast<size_t>(row)])
                                                  : name + ": no faces";
    show_status(text.c_str());
}

void group_buttons_click() {
    int rows = group_button_rows();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 3; ++c) {
            // The boxes are those of the rows as the groups are now, not as last drawn.
            int x = 10 + 20 * c, y = 930 - 20 * r;
            if (!hit_test(x, y, x + 18, y + 18) || g_mesh.groupState[static_cast<size_t>(r)] == c) continue;
            g_mesh.groupState[static_cast<size_t>(r)] = c;
            draw_group_buttons();
            std::fill(g_mesh.drawn.begin(), g_mesh.drawn.end(), 0);
            fit_view(false);
            set_main_view();
            g_view.circlePending = 1;
            draw_main_view(view_mode());
            draw_group_buttons();
            assign_vertex_groups();
            count_visible_edges();
            // The status line names the row's new state.
            g_screen_ui.hoverRow = -1;
            group_buttons_hover();
        }
}

// [SECTION] build line and panels

void draw_build_line() {
    draw_panel(corner(12, 980), corner(1278, 1010));
    set_color(kBuildBand);
    fill_rect(12, 980, 1278, 1010);
    set_color(kBuildText);
    set_text_pos(329, 984);
    draw_text(kBuildLine);
}

void draw_panels(bool filled) {
    for (const PanelBox& p : kMiddlePanels) {
        if (filled) draw_panel(corner(p.x0, p.y0), corner(p.x1, p.y1));
        else draw_frame_border(corner(p.x0, p.y0), corner(p.x1, p.y1));
    }
}

// [SECTION] compositions

void hold_screen() {
    g_app.screenHeld = true;
    g_app.screenAsked = false;
}

void release_screen() {
    const bool asked = g_app.screenAsked;
    g_app.screenHeld = false;
    g_app.screenAsked = false;
    if (asked) redraw_screen_full();
}

void redraw_screen_full() {
    if (g_app.screenHeld) {
        g_app.screenAsked = true;
        return;
    }
    clear_screen();
    compose_full();
    swap_frame();
    clear_screen();
    compose_full();
}

void redraw_screen_partial() {
    // Callers may come straight from setting a region (set_main_view) without drawing.
    reset_2d();
    compose_partial();
    swap_frame();
    compose_partial();
}

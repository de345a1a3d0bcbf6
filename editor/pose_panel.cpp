// The pose panel (editor/pose_panel.h): layout of the pose table and group boxes, the
// pose buttons with their cached pictures, and the clicks on them.
#include "editor/pose_panel.h"

#include <algorithm>
#include <cstdio>

#include "anim/scene.h"
#include "editor/editor_state.h"
#include "editor/pads.h"
#include "editor/phonemes.h"
#include "editor/screen.h"
#include "render/draw.h"
#include "render/picture_mesh.h"
#include "render/thumbnails.h"
#include "render/viewport.h"
#include "render/widgets.h"
#include "tools/edits.h"


namespace {

void say_pose_stored(int k) {
    char text[96];
    std::snprintf(text, sizeof text, "stored the view's shape into pose %d (%s): ctrl+Z takes it back", k, pose_name(k));
    show_status(text);
}

// [SECTION] layout

constexpr int kPanelLeft = 759, kPanelRight = 1273, kPanelBottom = 250, kPanelTop = 957;

// Groups 0-3 fill the left column and 4-7 the right; together with group_row, c = 5 gives the
// lower left corner (940, 435), one row above the bottom.
int group_column(int c) {
    return c < 4 ? 780 : 940;
}
int group_row(int c) {
    return 260 + 175 * (c % 4);
}

Point3 pt(double x, double y) {
    return make_point(x, y, 0);
}

// Slot k is indexed without a check, so callers pass a valid pose number. Numbers start at 1 and
// slot 0 stays unset. A name too long for the field is cut off by snprintf.
void set_button(int k, float x0, float y0) {
    PoseButton& b = g_pose_panel.poses[static_cast<size_t>(k)];
    b.x0 = x0;
    b.y0 = y0;
    b.x1 = x0 + kPoseButtonSide;
    b.y1 = y0 + kPoseButtonSide;
    std::snprintf(b.name, sizeof b.name, "%s", pose_name(k));
}

// Poses 1-32 go four to a group: c = 2 has its corner at (780, 610) and holds poses 9-12, with 9
// at (855, 685) and 12 at (780, 610). Poses 33-50 stand in two columns of nine outside the groups.
void set_pose_table() {
    for (int c = 0; c < 8; ++c) {
        const float a = static_cast<float>(group_column(c)), b = static_cast<float>(group_row(c));
        // The same corners as the pad: upper right, upper left, lower right, lower left.
        set_button(4 * c + 1, a + 75, b + 75);
        set_button(4 * c + 2, a, b + 75);
        set_button(4 * c + 3, a + 75, b);
        set_button(4 * c + 4, a, b);
    }
    for (int k = 33; k <= 41; ++k) set_button(k, 1118, static_cast<float>(270 + 75 * (k - 33)));
    for (int k = 42; k <= 50; ++k) set_button(k, 1194, static_cast<float>(270 + 75 * (k - 42)));
}

void draw_label(const GroupBox& box, int c) {
    const int x = group_column(c) + 10, y = group_row(c) + 157;
    if (!box.highlighted) {
        draw_box_raised(pt(box.x0, box.y0), pt(box.x1, box.y1));
        set_color(kLabelText);
        set_text_pos(x, y);
        draw_text(box.label);
    } else {
        draw_box_sunken(pt(box.x0, box.y0), pt(box.x1, box.y1));
        set_color(kChosenGroupLabel);
        set_text_pos(x, y);
        draw_text(box.label);
        // The second pass one unit to the right thickens the letters, so the chosen group reads as
        // bold.
        set_text_pos(x + 1, y);
        draw_text(box.label);
    }
}

// [SECTION] pose buttons

void draw_arrows(const PoseButton& b) {
    const float mid = (b.x0 + b.x1) / 2;
    Point3 l0 = pt(b.x0 + 5, b.y1 - 20), l1 = pt(mid - 5, b.y1 - 4);
    Point3 r0 = pt(mid + 5, b.y1 - 20), r1 = pt(b.x1 - 5, b.y1 - 4);
    if (b.fetchPressed) draw_arrow_left_pressed(l0, l1);
    else draw_arrow_left(l0, l1);
    if (b.storePressed) draw_arrow_right_pressed(r0, r1);
    else draw_arrow_right(r0, r1);
}

void draw_name(const PoseButton& b) {
    set_color(kPoseName);
    set_text_pos(static_cast<int>(b.x0 + 5), static_cast<int>(b.y1 - 29));
    draw_text(b.name);
    set_text_pos(static_cast<int>(b.x0 + 3), static_cast<int>(b.y1 - 29));
    draw_text(b.name);
}

const Vec3* pose_shape(int k) {
    return g_poses.vertexCount > 0 ? g_poses.slot(k) : nullptr;
}

// What button k's picture is drawn from: its pose, the copy of the model, the camera and
// the picture's place on the window.
uint64_t picture_source_of(int k) {
    const int place[] = {k, g_screen.width, g_screen.height};
    return picture_source(pose_shape(k), fingerprint_bytes(place, sizeof place));
}

// Renders pose k into the current picture region without disturbing the working shape:
// from the pictures' copy of a dense model, or the model itself.
void render_pose_picture(int k) {
    if (draw_picture_plain(pose_shape(k))) return;
    const int n = g_poses.vertexCount;
    const bool canSave = n > 0 && g_mesh.scratch.size() >= static_cast<size_t>(n);
    if (canSave) std::copy_n(g_poses.working(), n, g_mesh.scratch.data());
    if (canSave) fetch_pose(k);
    draw_model_plain();
    if (canSave) std::copy_n(g_mesh.scratch.data(), n, g_poses.working());
}

// Draws button k with its picture rendered and grabbed again.
void draw_pose_button_fresh(int k) {
    const int marker = g_app.resizeMarker;
    g_app.resizeMarker = 1;
    prepare_picture_mesh();
    draw_pose_button(k);
    g_app.resizeMarker = marker;
}

// view_mode() asks for a swap by default, so drawing twice leaves the same view in both buffers.
void redraw_view_both_buffers() {
    set_main_view();
    draw_main_view(view_mode());
    set_main_view();
    draw_main_view(view_mode());
}

// Ends with the back buffer selected, where later drawing is expected to go.
void draw_group_labels_both_buffers() {
    select_front_buffer();
    draw_group_labels();
    select_back_buffer();
    draw_group_labels();
}

bool inside(const PoseButton& b, float mx, float my) {
    return b.x0 < mx && mx < b.x1 && b.y0 < my && my < b.y1;
}

}  // namespace

const char* pose_table_name(int k) {
    if (k >= 1 && k <= kPoseCount) {
        const PoseButton& b = g_pose_panel.poses[static_cast<size_t>(k)];
        // Before the first panel draw the table is still empty; the names are fixed.
        return b.name[0] ? b.name : pose_name(k);
    }
    // The text lives in one shared buffer, so the returned pointer holds this number only until
    // the next call with a number outside the table.
    std::snprintf(g_pose_panel.numberText, sizeof g_pose_panel.numberText, "%04d", k);
    return g_pose_panel.numberText;
}

// [SECTION] panel drawing

void layout_pose_panel() {
    for (int c = 0; c < 8; ++c) {
        GroupBox& box = g_pose_panel.groups[static_cast<size_t>(c)];
        const int a = group_column(c), b = group_row(c);
        box.x0 = static_cast<float>(a);
        box.y0 = static_cast<float>(b + 150);
        box.x1 = static_cast<float>(a + 150);
        box.y1 = static_cast<float>(b + 168);
        draw_box_raised(pt(box.x0, box.y0), pt(box.x1, box.y1));
        set_color(kLabelText);
        set_text_pos(a + 10, b + 157);
        draw_text(box.label);
    }
    // The button positions and the box corners above must be set before anything draws from them;
    // draw_group_labels then paints the boxes again with fresh labels and highlight.
    set_pose_table();
    draw_group_labels();
}

void draw_group_labels() {
    for (int c = 0; c < 8; ++c) {
        const PerformanceGroup& g = g_scene.groups[static_cast<size_t>(c)];
        GroupBox& box = g_pose_panel.groups[static_cast<size_t>(c)];
        std::snprintf(box.label, sizeof box.label, g.enabled ? "%s *" : "%s", g.name.c_str());
    }
    // The result is one-based here, so 0 becomes -1, which matches no box and leaves all eight
    // raised.
    const int chosen = group_of_pose() - 1;
    // One box only: the highlight shows the group that selectedPose names now.
    for (int c = 0; c < 8; ++c) g_pose_panel.groups[static_cast<size_t>(c)].highlighted = c == chosen;
    for (int c = 0; c < 8; ++c) draw_label(g_pose_panel.groups[static_cast<size_t>(c)], c);
}

void draw_pose_button(int k) {
    if (k < 1 || k > kPoseCount) return;
    const PoseButton& b = g_pose_panel.poses[static_cast<size_t>(k)];
    g_view.solid = 1;
    set_region(static_cast<int>(b.x0 + 1), static_cast<int>(b.x1 - 1), static_cast<int>(b.y0 + 1),
               static_cast<int>(b.y0 + 74));
    set_ortho(-1, 1, -1, 1, -100, 100);
    g_scene.visibleOnly = false;
    set_color(kScreenGrey);
    clear_color_buffer();
    // A picture is drawn and grabbed again only when what it shows has changed.
    uint64_t source = 0;
    bool fresh = false;
    if (g_app.resizeMarker) {
        if (!g_picture_mesh.made) prepare_picture_mesh();
        source = picture_source_of(k);
        fresh = !thumbnail_holds(k, source);
    }
    if (fresh) render_pose_picture(k);

    char number[16];
    std::snprintf(number, sizeof number, "%04d", k);
    const int nx = static_cast<int>(b.x0), ny = static_cast<int>(b.y0);
    set_color(kBlack);
    set_text_pos(nx + 3, ny + 2);
    draw_text(number);
    set_text_pos(nx + 4, ny + 2);
    draw_text(number);
    set_color(kPoseNumber);
    set_text_pos(nx + 4, ny + 3);
    draw_text(number);
    if (fresh) {
        grab_thumbnail(k, b.x0, b.y0, b.x1, b.y1);
        set_thumbnail_source(k, source);
    }
    blit_thumbnail(k);

    select_front_buffer();
    draw_arrows(b);
    if (k > 32) draw_name(b);
    select_back_buffer();
    draw_arrows(b);
    if (k > 32) draw_name(b);
}

void draw_pose_panel() {
    if (g_app.resizeMarker) prepare_picture_mesh();
    layout_pose_panel();
    for (int k = 1; k <= kPoseCount; ++k) draw_pose_button(k);
    layout_pose_panel();
    g_app.resizeMarker = 0;
    g_view.solid = 1;
    g_view.preferSolid = 1;
}

void redraw_pose_pictures() {
    // Before the first panel draw the buttons have no places yet.
    if (g_app.screenHeld || !g_pose_panel.poses[1].name[0]) {
        redraw_screen_full();
        return;
    }
    g_app.resizeMarker = 1;
    prepare_picture_mesh();
    for (int k = 1; k <= kPoseCount; ++k) draw_pose_button(k);
    g_app.resizeMarker = 0;
    reset_2d();
    // The buttons drew shaded; the next view draw is in the mode the user chose.
    g_view.solid = g_view.preferSolid;
}

// [SECTION] clicks

void pose_panel_click() {
    const int imx = g_input.mouseX, imy = g_input.mouseY;
    // Mouse units are small integers, exact as floats.
    const float mx = static_cast<float>(imx), my = static_cast<float>(imy);
    if (kPanelLeft < imx && imx < kPanelRight && kPanelBottom < imy && imy < kPanelTop) {
        for (int k = 1; k <= kPoseCount; ++k) {
            PoseButton& b = g_pose_panel.poses[static_cast<size_t>(k)];
            if (!inside(b, mx, my)) continue;
            if (my < b.y1 - 20) {
                set_phoneme_key(k);
            } else if (my > b.y1 - 15 && mx < b.x0 + 37) {
                b.fetchPressed = true;
                b.storePressed = false;
                fetch_pose(k);
                draw_pose_button_fresh(k);
                redraw_view_both_buffers();
                b.fetchPressed = false;
                draw_pose_button(k);
            } else if (my > b.y1 - 15 && mx > b.x0 + 37) {
                b.storePressed = true;
                draw_pose_button_fresh(k);
                b.storePressed = false;
                store_pose_command(k);
                draw_pose_button_fresh(k);
                say_pose_stored(k);
            }
            break;
        }
    }
    g_app.state = AppState::ClickHeld;
}

void group_box_click() {
    // The dispatcher asks on every pass while Idle; only a press chooses a group.
    if (g_input.left != Pressed) return;
    for (int c = 0; c < 8; ++c) {
        const GroupBox& box = g_pose_panel.groups[static_cast<size_t>(c)];
        if (!hit_test(static_cast<int>(box.x0), static_cast<int>(box.y0), static_cast<int>(box.x1),
                      static_cast<int>(box.y1)))
            continue;
        g_performance.selectedPose = 4 * c + 1;
        for (GroupBox& other : g_pose_panel.groups) other.highlighted = false;
        g_pose_panel.groups[static_cast<size_t>(c)].highlighted = true;
        g_performance.currentGroup = c;
        draw_group_labels_both_buffers();
        g_input.left = Up;
        g_app.state = AppState::Idle;
    }
}

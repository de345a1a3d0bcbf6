// The sculpting gestures and the edit history's keys in the editor (editor/tools.h): the
// state machine's steps call the tools of tools/ with the mouse and the view, then
// redraw the 3D view; an undo or redo refreshes what derives from what it wrote.
#include "editor/tools.h"

#include <algorithm>
#include <string>
#include <vector>

#include "anim/scene.h"
#include "editor/commands.h"
#include "editor/editor_state.h"
#include "editor/pose_panel.h"
#include "editor/screen.h"
#include "editor/unsaved.h"
#include "mesh/mesh.h"
#include "render/draw.h"
#include "render/viewport.h"
#include "tools/edits.h"
#include "tools/history.h"
#include "tools/tools_state.h"

namespace {

void redraw_view() {
    set_main_view();
    draw_main_view(view_mode());
}

// What derives from the parts an undo or redo wrote: the key lists from the tracks, the
// pad blend cache from the groups, the pose pictures from the poses.
void refresh_after(const HistoryStep& step, const char* done, const char* nothing) {
    if (!step.done) {
        show_status(nothing);
        return;
    }
    if (step.touched & TouchGroups) g_scene.blendFrame = -1;
    if (step.touched & TouchWorking) {
        // The working shape the step put back stays over the rebuild's evaluation.
        if (step.touched & TouchTracks) rebuild_key_lists_keeping_shape();
    } else {
        // The view shows the restored poses, tracks and pads at this frame, so that it
        // and every command that reads the working shape agree with the pose pictures.
        rebuild_key_lists();
    }
    if (step.touched & (TouchPoses | TouchNeutral)) {
        g_app.resizeMarker = 1;
        redraw_screen_full();
    } else {
        redraw_screen_partial();
        // The partial composition leaves the pose panel alone: its group labels show
        // which groups have a performance.
        if (step.touched & TouchGroups) {
            draw_group_labels();
            swap_frame();
            draw_group_labels();
        }
    }
    const std::string text = std::string(done) + ": " + step.label;
    show_status(text.c_str());
}

}  // namespace

SculptView current_sculpt_view() {
    SculptView view;
    view.left = static_cast<float>(kMainViewBox.left);
    view.bottom = static_cast<float>(kMainViewBox.bottom);
    view.width = static_cast<float>(kMainViewBox.right - kMainViewBox.left);
    view.height = static_cast<float>(kMainViewBox.top - kMainViewBox.bottom);
    std::copy_n(g_view.viewMatrix, 16, view.viewMatrix);
    std::copy_n(g_view.inverseViewMatrix, 16, view.inverseViewMatrix);
    view.scale = g_view.scale;
    view.offset = g_view.offset;
    view.minCorner = g_view.minCorner;
    return view;
}

void end_circle_selection() {
    // Both buttons can be pressed during a drag or a recording, which ends it: what it
    // changed so far is one change of its own.
    history_commit();
    select_in_circle(current_sculpt_view(), g_view.circleCentre.x, g_view.circleCentre.y, g_view.circleRadius);
}

void start_tool_drag() {
    g_view.solid = g_view.preferSolid;
    g_app.state = AppState::ToolDrag;
    begin_recorded_drag(g_input.mouseX, g_input.mouseY);
}

void tool_drag_step() {
    const SculptView view = current_sculpt_view();
    const int right = g_input.right;
    if (right == Pressed) {
        tool_drag_to(view, g_input.mouseX, g_input.mouseY);
        redraw_view();
    } else if (right == Released) {
        g_scene.visibleOnly = false;
        g_app.state = AppState::Idle;
        end_recorded_drag(view);
        g_view.solid = g_view.preferSolid;
        redraw_view();
        report_unkept_change();
        g_input.right = Up;
    }
}

void report_unkept_change() {
    const std::string label = history_take_unkept();
    if (label.empty()) return;
    show_status((label + " is larger than the edit history holds (" + std::to_string(g_history.limit >> 20) +
                 " MB): it and the changes before it cannot be undone").c_str());
}

void rebuild_key_lists_keeping_shape() {
    const Vec3* working = g_poses.working();
    const std::vector<Vec3> kept(working, working + g_mesh.vertexCount);
    rebuild_key_lists();
    std::copy(kept.begin(), kept.end(), g_poses.working());
}

void undo_last_change() { refresh_after(history_undo(), "undone", "nothing to undo"); }

void redo_last_change() { refresh_after(history_redo(), "redone", "nothing to redo"); }

void sculpt_model_loaded() {
    reset_sculpt();
    unsaved_history_cleared();
    history_clear();
}

void reset_sculpting() {
    g_sculpt = SculptState{};
    history_clear();
}

bool begin_feature_change(const char* label) {
    if (g_history.open) return false;
    history_begin(label);
    return true;
}

void end_feature_change(bool opened) {
    if (opened) history_commit();
}

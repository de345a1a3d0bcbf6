// Pose panel call sites (editor/pose_panel.h). The buttons land with the pose panel;
// what the state machine relies on (every such press ends in ClickHeld) is here already.
#include "editor/app_state.h"
#include "editor/pose_panel.h"

void group_box_click() {}

void pose_panel_click() {
    g_app.state = ClickHeld;
}

void draw_group_labels() {}

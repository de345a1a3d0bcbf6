// The pose tools' part in the editor (the tools themselves are tools/): the view as the
// tools see it, the end of a circle selection, the right-button drag, the edit
// history's keys and the screen work after an undo or redo, and the changes of other
// editor features recorded in the history. Reads the editor's and the view's records.
#pragma once

#include "tools/sculpt.h"

// The framing and matrices of the 3D view's last draw (render/render_state.h).
SculptView current_sculpt_view();

// One button released while CircleSelect: the anchor and weights from the circle.
void end_circle_selection();
// Right button pressed alone in Idle: AppState = ToolDrag and the drag begins.
void start_tool_drag();
// Every pass in ToolDrag; on release back to Idle with the right button slot cleared.
void tool_drag_step();

// ctrl+Z and ctrl+shift+Z: the last change taken back or made again, the screen
// redrawn to show it and the status line naming it ("undone: Deform Poses").
void undo_last_change();
void redo_last_change();

// The key lists rebuilt from the tracks with the working shape kept as it is: a rebuild
// evaluates the current frame, which would replace a sculpted shape not yet stored.
void rebuild_key_lists_keeping_shape();

// After a recorded change: when it alone was more than the edit history holds (which
// empties the history), the status line says that it cannot be undone.
void report_unkept_change();

// A new model is in: no selection anchor, no history.
void sculpt_model_loaded();
// The editor's start-up state: Translate, no anchor, no history.
void reset_sculpting();

// A change of some other feature, recorded around its work: opens a change named
// `label`, or joins the change already open (a key pressed during a recording).
// Close it with end_feature_change, which commits only what it opened.
bool begin_feature_change(const char* label);
void end_feature_change(bool opened);

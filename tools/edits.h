// The pose edits as the editor's commands and gestures make them: each one is recorded
// in the edit history (tools/history.h) under the label the status line shows after an
// undo ("undone: Deform Poses"). The caller redraws; see tools/sculpt.h, tools/deform.h.
#pragma once

#include "tools/sculpt.h"

// A right-button drag: the press opens a change named after the current tool, the
// release closes it.
void begin_recorded_drag(int mouseX, int mouseY);
void end_recorded_drag(const SculptView& view);

void undo_tool_command();                  // "undo"
void edit_neutral_command();               // "Edit Neutral"
void replace_neutral_command();            // "Replace Neutral"
void deform_poses_command();               // "Deform Poses"
bool stabilize_poses_command(int anchor);  // "stabilize poses"; false: no anchor, or vertex 0
void store_pose_command(int k);            // "Store Pose", the right arrow of pose k

// The pose panel on the right of the editing screen: fifty pose buttons with their
// pictures, numbers and phoneme names, the eight group boxes of the performance groups,
// and the clicks that key, fetch and store poses or choose a group. Owns the pose table.
// Depends on the scene, the mesh's pose set, the viewport and the thumbnail cache.
#pragma once

#include "editor/editor_state.h"

// The pose table's name of slot k; a number the panel has no name for (a hand-edited
// scene may put one on a track) is shown as its number.
const char* pose_table_name(int k);

void layout_pose_panel();
void draw_group_labels();
void draw_pose_button(int k);
void draw_pose_panel();
// The fifty pictures drawn again from their poses, into both buffers, and nothing else
// of the screen (the poses changed, the rest did not). Held like the full composition
// (editor/screen.h).
void redraw_pose_pictures();
// A left press in Idle that reaches the pose panel: handles its buttons and always
// leaves AppState = ClickHeld, so the click is consumed until the button is released.
void pose_panel_click();
// A left press on a group box's label while Idle chooses that group for performing.
void group_box_click();

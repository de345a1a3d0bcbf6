// The pose panel's part in the dispatch: group boxes, pose buttons and the group labels.
// They land with the pose panel; the click consumption below is the state machine's.
#pragma once

void group_box_click();
// A left press in Idle that reaches the pose panel: handles its buttons and always
// leaves AppState = ClickHeld, so the click is consumed until the button is released.
void pose_panel_click();
void draw_group_labels();

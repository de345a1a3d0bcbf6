// The sculpting tools' part in the dispatch: the end of a circle selection and the
// right-button drag. The tools land with the sculpting tools; the state changes the
// state machine relies on are here already.
#pragma once

void select_in_circle();
// Right button pressed alone in Idle: AppState = ToolDrag.
void begin_tool_drag();
// Every pass in ToolDrag; on release back to Idle with the right button slot cleared.
void tool_drag_step();

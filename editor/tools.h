// The sculpting tools' part in the dispatch: the end of a circle selection and the
// right-button drag. Neither changes the model in this build: the circle selects
// nothing, and the drag only enters and leaves ToolDrag.
#pragma once

// The end of a circle selection: the select weights stay as they are.
void select_in_circle();
// Right button pressed alone in Idle: AppState = ToolDrag.
void begin_tool_drag();
// Every pass in ToolDrag; on release back to Idle with the right button slot cleared.
void tool_drag_step();

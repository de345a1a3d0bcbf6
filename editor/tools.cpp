// Sculpting tool call sites (editor/tools.h): the tools themselves land later; the drag
// already enters and leaves ToolDrag so that the state machine stays consistent.
#include "editor/editor_state.h"
#include "editor/tools.h"

void select_in_circle() {}

void begin_tool_drag() {
    g_app.state = ToolDrag;
}

void tool_drag_step() {
    if (input_slot(SlotRightButton) == Released) {
        g_app.state = Idle;
        set_input_slot(SlotRightButton, Up);
    }
}

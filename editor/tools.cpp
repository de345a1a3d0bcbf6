// The circle selection's end and the right-button drag (editor/tools.h): only the state
// machine's part, so that ToolDrag is entered and left as a drag would.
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

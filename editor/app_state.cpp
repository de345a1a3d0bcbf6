// The state machine's and the input's records (editor/app_state.h).
#include "editor/app_state.h"

AppRecord g_app;
InputState g_input;

int input_slot(int slot) {
    g_input.slot[SlotBothButtons] = g_input.slot[SlotRightButton] & g_input.slot[SlotLeftButton];
    if (slot < 0 || slot >= kInputSlots) return 0;
    return g_input.slot[slot];
}

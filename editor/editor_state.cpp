// The editor's process-wide records (declared in editor/editor_state.h) and the input
// record's one reader that computes a slot.
#include "editor/editor_state.h"

InputState g_input;
AppRecord g_app;
PlaybackTiming g_playback_timing;
ShellWindow g_shell;
ScreenRecord g_screen_ui;
TimelineArea g_timeline_area;
TimelinePanel g_timeline;
PerformanceState g_performance;
MenuUi g_menus;
CommandFlags g_command_flags;
PhonemeEditState g_phonemes;
PosePanelRecord g_pose_panel;
UnsavedRecord g_unsaved;
LastFiles g_last_files;

int input_slot(int slot) {
    g_input.slot[SlotBothButtons] = g_input.slot[SlotRightButton] & g_input.slot[SlotLeftButton];
    if (slot < 0 || slot >= kInputSlots) return 0;
    return g_input.slot[slot];
}

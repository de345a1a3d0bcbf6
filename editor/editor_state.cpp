// The editor's process-wide records (declared in editor/editor_state.h).
#include "editor/editor_state.h"

#include <ostream>

// Holds the single definition of each record the header declares extern, and turns an AppState
// into text for messages. The records take their starting values from the member initializers in
// the header, so a changed default belongs there.
InputState g_input;
AppRecord g_app;
PlaybackTiming g_playback_timing;
AudioState g_audio;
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

// Returns string literals, so the caller may keep the pointer and must not free it. The switch has
// no default, which lets a compiler warn when a new enumerator lacks a case.
const char* state_name(AppState state) {
    switch (state) {
    case AppState::Idle: return "Idle";
    case AppState::RotatingView: return "RotatingView";
    case AppState::CircleSelect: return "CircleSelect";
    case AppState::ToolDrag: return "ToolDrag";
    case AppState::Playing: return "Playing";
    case AppState::PlayingReverse: return "PlayingReverse";
    case AppState::Testing: return "Testing";
    case AppState::ClickHeld: return "ClickHeld";
    case AppState::MenuOpen: return "MenuOpen";
    case AppState::Recording: return "Recording";
    case AppState::PreviewPaused: return "PreviewPaused";
    case AppState::PreviewPlaying: return "PreviewPlaying";
    case AppState::PreviewPlayingReverse: return "PreviewPlayingReverse";
    case AppState::Scrubbing: return "Scrubbing";
    }
    // Reached only by a value outside the enumerators, such as a cast from 99.
    return "?";
}

std::ostream& operator<<(std::ostream& out, AppState state) { return out << state_name(state); }

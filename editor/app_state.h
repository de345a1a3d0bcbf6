// The application state machine's record and the input record: what every click, key
// and tick does depends on these. Read and written by the shell, the viewport and every
// part that reacts to input; process lifetime. No window or GL here.
#pragma once

#include <cstdint>

// Values of AppState (plain integers).
enum AppStateValue : int {
    Idle = 0,
    RotatingView = 1,
    CircleSelect = 2,
    ToolDrag = 3,
    Playing = 5,
    PlayingReverse = 6,
    Testing = 8,
    ClickHeld = 13,
    MenuOpen = 14,
    Recording = 15,
    PreviewPaused = 20,
    PreviewPlaying = 21,
    PreviewPlayingReverse = 22,
    Scrubbing = 23,
};

// Button codes held in the button slots.
enum ButtonCode : int32_t { Up = 0, Pressed = 1, Released = 2 };

// Slot numbers of the input record.
enum InputSlot : int {
    SlotBothButtons = 1,      // slot 2 AND slot 17, recomputed by every input_slot call
    SlotRightButton = 2,
    SlotMouseX = 3,           // virtual-screen units
    SlotMouseY = 4,           // virtual-screen units, origin at the bottom
    SlotRecordFlag = 5,       // 0 off, 1 recording, 2 stop requested, 3 abort requested
    SlotTestFlag = 6,         // 0 off, 1 trying out, 2 end requested
    SlotStepMark9 = 9,        // set by the arrow keys, read by nothing
    SlotStepMark10 = 10,
    SlotLeftButton = 17,
    SlotSelectedOnly = 25,    // 1 only while fit_view fits the selection
    SlotTransportReverse = 26,
    SlotTransportStop = 27,
    SlotTransportPlay = 28,
};

constexpr int kInputSlots = 32;

struct InputState {
    int32_t slot[kInputSlots] = {};  // zero at start: the mouse is at (0, 0) until it moves
};

struct AppRecord {
    int state = Idle;              // AppState
    int returnState = Idle;        // restored when a popup menu closes
    int resizeMarker = 0;          // 1: pose pictures must be grabbed from the screen again
};

extern AppRecord g_app;
extern InputState g_input;

// Sets slot 1 to slot 2 AND slot 17, then returns the slot's value.
int input_slot(int slot);
// Plain write of a slot (the record is written directly by its owners).
inline void set_input_slot(int slot, int32_t value) { g_input.slot[slot] = value; }

// The three transport lamps (A, S, D) at once.
inline void set_transport(int reverse, int stop, int play) {
    set_input_slot(SlotTransportReverse, reverse);
    set_input_slot(SlotTransportStop, stop);
    set_input_slot(SlotTransportPlay, play);
}

// PreviewPaused, PreviewPlaying or PreviewPlayingReverse.
inline bool in_preview(int state) {
    return state == PreviewPaused || state == PreviewPlaying || state == PreviewPlayingReverse;
}

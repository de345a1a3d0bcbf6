// The editor window of the in-process tests, shared by both drivers (tests/editor/driver.h
// for the drawing, viewport and shell tests, tests/editor/ui_driver.h for the editing
// screen): the shell's own window creation, the real loop passes, the start-up state
// again between tests, and pixels as the palette's colours (render/palette.h).
#pragma once

#include <ostream>
#include <string>

#include "render/palette.h"

// A pixel read back; tests compare it with the palette's named colours.
using Rgb = Colour;
std::string to_string(const Rgb& c);
// Readable colours in test failures.
inline void PrintTo(const Rgb& c, std::ostream* os) { *os << to_string(c); }

namespace test_window {

// Creates the editor window once per process: on SDL's offscreen driver (no display)
// or on the X display. False, with the reason printed, when no window can be made.
bool start(bool offscreen);
// Runs one loop pass per queued message until the queue is empty; returns the number of
// messages handled.
int pump();
// Pumps until `ms` milliseconds have passed (timer messages arrive meanwhile).
int pump_for(int ms);
// The frame timer stopped, the client area width x height pixels (resized through the
// window system when it differs), the state machine's, input, view and status records
// as at start-up, whatever `alsoReset` resets, then the shell's start_up.
void restart(int width, int height, void (*alsoReset)() = nullptr);

}  // namespace test_window

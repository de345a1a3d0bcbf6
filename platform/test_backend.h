// Test-only controls of the platform layer: allow a window without a display (SDL's
// offscreen driver), and feed the window the same input a mouse and keyboard produce,
// through the window system's own event queue so that the real translation runs.
// Linked by tests only (sdl_test_backend.cpp); the editor program never calls these.
#pragma once

#include "platform/window.h"

// Lets create_window use an offscreen window when no display is found (call first).
void test_allow_offscreen(bool allow);
// Name of the window-system driver in use ("x11", "offscreen"), or "".
const char* test_video_driver();

// Input as the window system delivers it (queued; handled by the next get/peek_message).
void test_post_mouse_move(int x, int y);                 // pixels, y from the top
void test_post_mouse_button(int button, bool down);     // 1 left, 3 right
// A key event by PC scan code (+256 extended). `repeat` marks an auto-repeat key-down.
// The key also reads as held (or released) to key_is_down from now on.
void test_post_key(int scanCode, bool down, bool repeat = false);
// Sets what key_is_down reports for a key without queuing an event.
void test_set_key_state(int scanCode, bool down);
// A window-system resize of the client area.
void test_post_resize(int width, int height);
void test_post_minimize();
void test_post_restore();
// Number of timer messages pending in the queue (at most one per timer).
int test_pending_timer_messages();

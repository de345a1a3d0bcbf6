// The application shell: program entry, the window procedure, the message loop's
// per-message steps, input mapping, the key table and the state machine's dispatcher.
// Owns the window and its GL context through platform/window.h and platform/gl_frame.h;
// the rest is done by the parts it calls. Its records are in editor/editor_state.h.
#pragma once

#include <cstdint>

#include "editor/editor_state.h"
#include "parlimo_version.h"

constexpr const char* kWindowClassName = "PARLIMO " PARLIMO_VERSION;
constexpr const char* kWindowTitle = "PARLIMO " PARLIMO_VERSION;
constexpr int kInitialClientWidth = 800;
constexpr int kInitialClientHeight = 600;
// Below this the screen's texts run out of their boxes ("SPEED", the pose names): the
// font keeps its size while the boxes shrink with the window.
constexpr int kMinimumClientWidth = 800;
constexpr int kMinimumClientHeight = 600;
constexpr int kFrameTimerId = 1;
constexpr unsigned kOutlineFontBase = 1000;

// Registers the class, creates, shows and paints the window; false when the class or
// the window cannot be made.
bool create_main_window();
// The loop's work for one retrieved message: the recording step or the dispatcher as
// the state asks, then the window procedure.
void loop_pass(const Message& message);
int run_message_loop();

intptr_t window_proc(const Message& message);
void dispatch_input();
void on_resize(int clientWidth, int clientHeight);
void start_up();

// Window creation's context steps: the pixel format, the palette it may need, the
// outline font's lists.
bool set_pixel_format();
void make_outline_font();

int frame_period_ms();
void start_frame_timer();
void stop_frame_timer();

// A key pressed (not an auto-repeat) and a key let go, by their scan codes (platform/keys.h).
void handle_key_down(int code);
void handle_key_up(int code);

// Mouse position in pixels (y from the top) -> the input record's virtual position.
void map_mouse(int x, int y);

// The editor's window and its messages: one window class, the window, a message queue
// fed by the window system, window timers and invalidation. Declared here, implemented
// by one backend chosen by the build (sdl_window.cpp). Knows nothing of the editor.
#pragma once

#include <string>

#include <cstdint>

struct PlatformWindow;                  // opaque; owned by the backend
using WindowHandle = PlatformWindow*;

// Message numbers. Parameters follow the layout the shell decodes:
//  MsgSize:        lparam = width | height << 16
//  mouse messages: lparam = x | y << 16 (signed 16-bit each, y counted from the top)
//  key messages:   lparam bits 16-23 scan code, bit 24 extended key, bit 30 previous
//                  key state, bit 31 transition (1 on key-up); wparam = the scan code
//                  plus 256 for extended keys
//  MsgTimer:       wparam = timer id
enum MessageKind : uint32_t {
    MsgNone = 0,
    MsgCreate,
    MsgDestroy,
    MsgSize,
    MsgPaint,
    MsgClose,
    MsgQuit,
    MsgMouseMove,
    MsgLeftDown,
    MsgLeftUp,
    MsgRightDown,
    MsgRightUp,
    MsgKeyDown,
    MsgKeyUp,
    MsgSysKeyDown,   // keys pressed while Alt is held (and Alt itself, F10)
    MsgSysKeyUp,
    MsgTimer,
};

// Bits of the high 16 bits of a key message's lparam (bits 16-31), where the shell
// matches its keys: the scan code in the low byte, then these.
constexpr unsigned kKeyExtendedBit = 1u << 8;
constexpr unsigned kKeyAltBit = 1u << 13;
constexpr unsigned kKeyWasDownBit = 1u << 14;     // the key was down before this message
constexpr unsigned kKeyReleasingBit = 1u << 15;   // the message is a key-up
// The high word a key-up of `scanCode` carries.
constexpr unsigned key_up_word(unsigned scanCode) { return scanCode | kKeyWasDownBit | kKeyReleasingBit; }

struct Message {
    WindowHandle window = nullptr;
    uint32_t kind = MsgNone;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
};

using WindowProc = intptr_t (*)(WindowHandle window, uint32_t kind, uintptr_t wparam, intptr_t lparam);

struct WindowClass {
    const char* name = nullptr;
    WindowProc proc = nullptr;
    bool redrawOnResize = true;        // the whole client area is invalid after a resize
};

// Parameter packing, shared by the backend, the shell and the tests.
inline intptr_t pack_xy(int x, int y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFFu) | ((static_cast<uint32_t>(y) & 0xFFFFu) << 16));
}
inline int low_word_signed(intptr_t lparam) { return static_cast<int16_t>(lparam & 0xFFFF); }
inline int high_word_signed(intptr_t lparam) { return static_cast<int16_t>((lparam >> 16) & 0xFFFF); }
inline unsigned high_word(intptr_t lparam) { return static_cast<unsigned>((lparam >> 16) & 0xFFFF); }
inline unsigned low_word(intptr_t lparam) { return static_cast<unsigned>(lparam & 0xFFFF); }

// False when a class of that name exists or the class is incomplete.
bool register_window_class(const WindowClass& cls);

// Creates the window with a client area of width x height pixels at (x, y); sends
// MsgCreate (a result of -1 refuses the window) and then MsgSize before returning.
// Returns null when the class is unknown, no display was found, or the window system
// refuses; the reason is written to standard error.
WindowHandle create_window(const char* className, const char* title, int x, int y, int width, int height);

// Maps the window and marks its whole client area invalid.
void show_window(WindowHandle window);
// Sends MsgPaint at once when the window is invalid.
void update_window(WindowHandle window);
// Sends MsgDestroy, then removes the window.
void destroy_window(WindowHandle window);

// Blocks until a message is available and removes it from the queue. False on the
// quit message, whose code is then in wparam.
bool get_message(Message* out);
// The same without blocking: false when nothing is pending (out->kind = MsgNone) or on
// the quit message (out->kind = MsgQuit).
bool peek_message(Message* out);
// Calls the window procedure, then presents the front buffer if it was drawn into.
intptr_t dispatch_message(const Message& message);
// What the window system does with a message the editor does not handle: closing
// destroys the window, painting validates it, the rest is ignored.
intptr_t default_window_proc(WindowHandle window, uint32_t kind, uintptr_t wparam, intptr_t lparam);
// Queues the quit message; get_message returns false once it is reached.
void post_quit_message(int code);

void invalidate_window(WindowHandle window);
void validate_window(WindowHandle window);

// Window timers post MsgTimer with their id; at most one timer message per timer is
// pending, so ticks that could not be handled in time are merged, not queued. Setting
// an existing id restarts it with the new period; periods below 10 ms become 10 ms.
void set_timer(WindowHandle window, int id, int periodMs);
void kill_timer(WindowHandle window, int id);

// The title bar's text.
void set_window_title(WindowHandle window, const char* title);
std::string window_title(WindowHandle window);

// Client size in pixels as the window system last reported it.
void get_client_size(WindowHandle window, int* width, int* height);
// Asks the window system for a new client size (a MsgSize follows); a size below the
// window's minimum is raised to it.
void set_client_size(WindowHandle window, int width, int height);
// The smallest client size the user can drag the window to, or the editor can ask for.
void set_minimum_client_size(WindowHandle window, int width, int height);

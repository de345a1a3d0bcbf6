// The editor's window and its messages: one window class, the window, a message queue
// fed by the window system, window timers and invalidation. Declared here, implemented
// by one backend chosen by the build (sdl_window.cpp). Knows nothing of the editor.
#pragma once

#include <string>

#include <cstdint>

struct PlatformWindow;                  // opaque; owned by the backend
using WindowHandle = PlatformWindow*;

// What a message tells the window procedure; the fields of Message it fills are named
// beside each kind.
enum MessageKind : uint32_t {
    MsgNone = 0,
    MsgCreate,
    MsgDestroy,
    MsgSize,         // size: the client area (0 x 0 when minimised)
    MsgPaint,
    MsgClose,
    MsgQuit,         // quitCode
    MsgMouseMove,    // mouse
    MsgLeftDown,     // mouse, for every button message
    MsgLeftUp,
    MsgRightDown,
    MsgRightUp,
    MsgKeyDown,      // key, for every key message
    MsgKeyUp,
    MsgSysKeyDown,   // keys pressed while Alt is held (and Alt itself, F10)
    MsgSysKeyUp,
    MsgTimer,        // timerId
};

// A point of the client area in pixels, y counted from the top.
struct ClientPoint {
    int x = 0;
    int y = 0;
};

struct ClientSize {
    int width = 0;
    int height = 0;
};

// A key as the editor's key table (platform/keys.h) names it.
struct KeyEvent {
    int code = 0;            // the PC scan code, + kExtended for extended keys
    bool wasDown = false;    // the key was down before: an auto-repeat, or any key-up
    bool alt = false;        // Alt was held
};

struct Message {
    WindowHandle window = nullptr;
    MessageKind kind = MsgNone;
    ClientPoint mouse;
    ClientSize size;
    KeyEvent key;
    int timerId = 0;
    int quitCode = 0;
};

using WindowProc = intptr_t (*)(const Message& message);

struct WindowClass {
    const char* name = nullptr;
    WindowProc proc = nullptr;
    bool redrawOnResize = true;        // the whole client area is invalid after a resize
};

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
// quit message, whose code is then in quitCode.
bool get_message(Message* out);
// The same without blocking: false when nothing is pending (out->kind = MsgNone) or on
// the quit message (out->kind = MsgQuit).
bool peek_message(Message* out);
// Calls the window procedure, then presents the front buffer if it was drawn into.
intptr_t dispatch_message(const Message& message);
// What the window system does with a message the editor does not handle: closing
// destroys the window, painting validates it, the rest is ignored.
intptr_t default_window_proc(const Message& message);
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

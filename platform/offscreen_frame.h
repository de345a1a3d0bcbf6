// A picture target that nothing shows: colour and depth buffers of a chosen size that
// the drawing layer draws into and that is read back row by row, for rendering a take
// to a movie. Either a GL context of its own that needs no display (EGL on Mesa's
// surfaceless platform), or a framebuffer object inside the GL context already current
// (the editor's window). Backend: egl_offscreen_frame.cpp.
#pragma once

#include <cstdint>
#include <string>

struct OffscreenFrame;   // opaque; owned by the backend

enum class OffscreenContext {
    OwnContext,          // a context of its own, made current; for programs without a window
    CurrentContext,      // inside the context current now, whose bindings are put back on close
};

// Makes the target and directs drawing into it. Null, with `problem` set, when no
// context can be made or the driver refuses the buffers. Width and height from 1 to 8192.
OffscreenFrame* open_offscreen_frame(int width, int height, OffscreenContext context, std::string* problem);
// Waits for the drawing and reads the colour buffer drawing goes to now: width x height
// pixels of red, green, blue, alpha, rows bottom to top.
void read_offscreen_frame(OffscreenFrame* frame, uint8_t* rgba);
// An outside context only: drawing goes back to where it went before the frame took it
// (to show progress in the window), and returns to the frame.
void leave_offscreen_frame(OffscreenFrame* frame);
void enter_offscreen_frame(OffscreenFrame* frame);
// Frees the buffers; an own context goes with them, an outside context gets its
// framebuffer and buffer selection back.
void close_offscreen_frame(OffscreenFrame* frame);

// The window's OpenGL side: pixel format, rendering context and the window's two colour
// buffers. Both buffers are offscreen colour buffers of the layer, exchanged on swap and
// shown on the window after every swap and whenever the front buffer was drawn into, so
// that drawing into the front buffer, drawing into both and reading either back behave
// alike on every driver. Every buffer selection, read-back, swap and flush of the
// editor goes through here. Backend: sdl_gl_frame.cpp.
#pragma once

#include <cstdint>

#include "platform/window.h"

struct PixelFormatRequest {
    bool doubleBuffer = true;
    int colorBits = 24;
    int depthBits = 32;
};

// What the layer actually provides for a request.
struct PixelFormatInfo {
    bool doubleBuffer = true;
    int colorBits = 0;
    int redBits = 0, greenBits = 0, blueBits = 0;
    int redShift = 0, greenShift = 0, blueShift = 0;
    int depthBits = 0;
};

struct GlContext;                      // opaque
using GlContextHandle = GlContext*;

// Picks the closest format the layer offers and keeps it for the window's context.
bool choose_pixel_format(WindowHandle window, const PixelFormatRequest& request);

// A compatibility-profile context for the window, with the two colour buffers and one
// shared depth buffer the size of the client area.
GlContextHandle create_gl_context(WindowHandle window);
bool make_current(WindowHandle window, GlContextHandle context);
void make_no_context_current();
void delete_gl_context(GlContextHandle context);

enum GlBuffer : int { BufferBack = 0, BufferFront = 1 };

// Drawing and reading both go to the chosen buffer of the current window.
void select_buffer(GlBuffer buffer);
// Exchanges front and back of the current window and shows the new front buffer.
void swap_current_buffers();
// Shows the front buffer when it was drawn into (at most every 15 ms; the end of each
// message, an idle queue, key polls and swaps show it at once). Back-buffer drawing needs
// no flush: it becomes visible only through a swap.
void flush_gl();
// Shows the front buffer now if it was drawn into since it was last shown.
void present_if_front_drawn();

// Reads pixels of one buffer (rows bottom-up, no row padding); format and type as for
// glReadPixels. The buffer selection is left as it was.
void read_buffer_pixels(GlBuffer buffer, int x, int y, int width, int height, unsigned format, unsigned type, void* out);


// Pose thumbnails (render/thumbnails.h): grab from the back buffer, blit into both.
#include "render/thumbnails.h"

#include <GL/gl.h>

#include <cstddef>

#include "platform/gl_frame.h"
#include "render/draw.h"


namespace {

bool valid_slot(int s) {
    return s >= 0 && s < kThumbnailSlots;
}

// The standard 2D state, but undithered: the pictures are copied pixel for pixel.
void full_window_undithered() {
    reset_2d();
    set_dither(0);
}

void draw_picture(const Thumbnail& t) {
    // The raster position goes a quarter pixel into the grabbed corner pixel. Truncated
    // virtual units would land up to a pixel away when the window is not the virtual
    // screen's size, and the pixel's centre itself is where rounding in the projection
    // decides between this pixel and the next.
    glRasterPos2d((t.x + 0.25) * kVirtualWidth / g_screen.width, (t.y + 0.25) * kVirtualHeight / g_screen.height);
    glDrawPixels(t.width, t.height, GL_RGB, GL_UNSIGNED_BYTE, t.pixels.data());
}

}  // namespace

void clear_thumbnail_cache() {
    for (Thumbnail& t : g_thumbnails.slots) t = Thumbnail{};
}

void grab_thumbnail(int s, float x0, float y0, float x1, float y1) {
    if (!valid_slot(s)) return;
    Thumbnail& t = g_thumbnails.slots[s];
    t = Thumbnail{};
    const double px0 = static_cast<double>(x0) * g_screen.width / kVirtualWidth;
    const double py0 = static_cast<double>(y0) * g_screen.height / kVirtualHeight;
    int w = static_cast<int>(static_cast<double>(x1 - x0) * g_screen.width / kVirtualWidth);
    int h = static_cast<int>(static_cast<double>(y1 - y0) * g_screen.height / kVirtualHeight);
    if (w <= 0 || h <= 0) return;
    t.x = static_cast<int>(px0);
    t.y = static_cast<int>(py0);
    t.width = w;
    t.height = h;
    t.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0);
    read_buffer_pixels(BufferBack, t.x, t.y, w, h, GL_RGB, GL_UNSIGNED_BYTE, t.pixels.data());
}

bool thumbnail_holds(int s, uint64_t source) {
    if (!valid_slot(s)) return false;
    const Thumbnail& t = g_thumbnails.slots[s];
    return t.width > 0 && t.height > 0 && !t.pixels.empty() && t.source == source;
}

void set_thumbnail_source(int s, uint64_t source) {
    if (valid_slot(s)) g_thumbnails.slots[s].source = source;
}

void blit_thumbnail(int s) {
    if (!valid_slot(s)) return;
    const Thumbnail& t = g_thumbnails.slots[s];
    if (t.width > 0 && t.height > 0 && !t.pixels.empty()) {
        full_window_undithered();
        select_front_buffer();
        draw_picture(t);
        select_back_buffer();
        draw_picture(t);
        reset_2d();
    }
}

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

// The whole window as the region, in the standard 2D state.
void full_window_2d() {
    set_dither(0);
    reset_2d();
    set_region_px(0, g_screen.width, 0, g_screen.height);
}

void draw_picture(const Thumbnail& t) {
    // The raster position goes a quarter pixel into the grabbed corner pixel. Truncated
    // virtual units would land up to a pixel away when the window is not the virtual
    // screen's size, and the pixel's centre itself is where rounding in the projection
    // decides between this pixel and the next.
    glRasterPos2d((t.x + 0.25) * kVirtualWidth / g_screen.width, (t.y + 0.25) * kVirtualHeight / g_screen.height);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDrawPixels(t.width, t.height, GL_RGB, GL_UNSIGNED_BYTE, t.pixels.data());
    glPopClientAttrib();
}

}  // namespace

void clear_thumbnail_cache() {
    for (Thumbnail& t : g_thumbnails.slots) t = Thumbnail{};
}

void grab_thumbnail(int s, float x0, float y0, float x1, float y1) {
    if (!valid_slot(s)) return;
    full_window_2d();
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
    select_back_buffer();
    read_buffer_pixels(BufferBack, t.x, t.y, w, h, GL_RGB, GL_UNSIGNED_BYTE, t.pixels.data());
}

void blit_thumbnail(int s) {
    if (!valid_slot(s)) return;
    const Thumbnail& t = g_thumbnails.slots[s];
    full_window_2d();
    if (t.width > 0 && t.height > 0 && !t.pixels.empty()) {
        select_front_buffer();
        draw_picture(t);
        select_back_buffer();
        draw_picture(t);
    }
    select_back_buffer();
}

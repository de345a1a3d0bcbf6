// The picture caches (render/preview.h). The preview keeps one byte per pixel so that a
// long range fits in memory: about 28 kB a frame at an 800 x 600 window.
#include "render/preview.h"

#include <GL/gl.h>

#include <cstddef>

#include "platform/gl_frame.h"
#include "render/draw.h"
#include "render/thumbnails.h"
#include "render/widgets.h"

namespace {

bool valid_frame(int p) {
    return p >= 0 && p < kPreviewSlots;
}

void full_window_2d() {
    // After the standard state, which turns dithering on: the pictures are grey levels
    // copied pixel for pixel.
    reset_2d();
    set_dither(0);
    set_region_px(0, g_screen.width, 0, g_screen.height);
}

int px_x(int x) {
    return static_cast<int>(static_cast<double>(x) * g_screen.width / kVirtualWidth);
}

int px_y(int y) {
    return static_cast<int>(static_cast<double>(y) * g_screen.height / kVirtualHeight);
}

}  // namespace

void clear_picture_caches() {
    clear_thumbnail_cache();
    for (PreviewPicture& p : g_preview.slots) p = PreviewPicture{};
}

void free_preview_frames() {
    for (PreviewPicture& p : g_preview.slots) p = PreviewPicture{};
}

void grab_preview_frame(int p, int x0, int y0, int x1, int y1) {
    if (!valid_frame(p)) return;
    full_window_2d();
    PreviewPicture& pic = g_preview.slots[p];
    pic = PreviewPicture{};
    const int w = static_cast<int>(static_cast<double>(x1 - x0) * g_screen.width / kVirtualWidth) - 5;
    const int h = static_cast<int>(static_cast<double>(y1 - y0) * g_screen.height / kVirtualHeight) - 5;
    if (w <= 0 || h <= 0) return;
    pic.x = x0;
    pic.y = y0;
    pic.width = w;
    pic.height = h;
    pic.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    read_buffer_pixels(BufferBack, px_x(x0), px_y(y0), w, h, GL_BLUE, GL_UNSIGNED_BYTE, pic.pixels.data());
}

void show_preview_picture(int p) {
    full_window_2d();
    draw_preview_frame();
    if (!valid_frame(p)) return;
    const PreviewPicture& pic = g_preview.slots[p];
    if (pic.width <= 0 || pic.height <= 0 || pic.pixels.empty()) return;
    full_window_2d();
    // A quarter pixel into the pixel the grab started at, whatever the window's size
    // now: truncated virtual units could land a pixel away.
    glRasterPos2d((px_x(pic.x) + 0.25) * kVirtualWidth / g_screen.width,
                  (px_y(pic.y) + 0.25) * kVirtualHeight / g_screen.height);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDrawPixels(pic.width, pic.height, GL_LUMINANCE, GL_UNSIGNED_BYTE, pic.pixels.data());
    glPopClientAttrib();
}

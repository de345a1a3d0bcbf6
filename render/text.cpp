// Bitmap text and the status line (declared in render/draw.h). Glyph lists come from the
// platform's font backend; text always lands in the full-window 2D space and keeps its
// pixel size whatever the window size, while the layout around it scales.
#include <GL/gl.h>

#include <cstring>
#include <string>

#include "platform/font.h"
#include "render/draw.h"


constexpr int kGlyphCount = 255;   // codes 0-254; 255 has no glyph

static void build_font() {
    g_font.base = glGenLists(kGlyphCount);
    FontRequest request;
    request.face = "Helvetica";
    request.cellHeight = 15;
    request.weight = 1;
    build_bitmap_font_lists(request, 0, kGlyphCount, g_font.base);
    g_font.built = true;
}

void set_text_pos(int x, int y) {
    g_draw.textX = x;
    g_draw.textY = y;
}

void draw_text(const char* text) {
    if (!g_font.built) build_font();
    reset_2d();
    glColor4f(g_draw.fr, g_draw.fg, g_draw.fb, 1.0f);
    glRasterPos2i(g_draw.textX + 2, g_draw.textY);
    // Code 255 would call the list just past the block, which may belong to someone else.
    std::string bytes;
    for (const char* p = text ? text : ""; *p; ++p)
        if (static_cast<unsigned char>(*p) != 255) bytes.push_back(*p);
    glPushAttrib(GL_LIST_BIT);
    glListBase(g_font.base);
    glCallLists(static_cast<GLsizei>(bytes.size()), GL_UNSIGNED_BYTE, bytes.data());
    glPopAttrib();
    flush_drawing();
}

static void remember_status(const char* message) {
    if (message == g_status.lastMessage) return;
    std::strncpy(g_status.lastMessage, message ? message : "", kStatusMessageMax - 1);
    g_status.lastMessage[kStatusMessageMax - 1] = '\0';
}

static void paint_status_box(const char* message, Colour text) {
    set_color(kStatusBox);
    fill_rect(g_status.left, g_status.bottom, 1275, g_status.bottom + g_status.height);
    set_color(text);
    set_text_pos(g_status.left + 10, g_status.bottom + 14);
    draw_text(message);
}

void draw_status(const char* message) {
    reset_2d();
    paint_status_box(message, kStatusText);
    remember_status(message);
}

void show_status(const char* message) {
    // A copy: the message may be the last status message itself, or a caller's buffer
    // that the drawing below could outlive.
    std::string text = message ? message : "";
    reset_2d();
    paint_status_box(text.c_str(), kBlack);
    swap_frame();
    paint_status_box(text.c_str(), kBlack);
    remember_status(text.c_str());
    swap_frame();
}

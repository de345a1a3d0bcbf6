// Bitmap text and the status line (declared in render/draw.h). Glyph lists come from the
// platform's font backend; text always lands in the full-window 2D space and keeps its
// pixel size whatever the window size, while the layout around it scales.
#include <GL/gl.h>

#include <string>

#include "platform/font.h"
#include "render/draw.h"
#include "render/screen_text.h"


constexpr int kGlyphCount = 256;   // every code of the page, 255 (ÿ) included
constexpr int kStatusBoxRight = 1275;

static void build_font() {
    g_font.base = glGenLists(kGlyphCount);
    FontRequest request;
    request.face = "Helvetica";
    request.cellHeight = 15;
    request.weight = 1;
    build_bitmap_font_lists(request, 0, kGlyphCount, g_font.base, g_font.advance);
    g_font.built = true;
}

void set_text_pos(int x, int y) {
    g_draw.textX = x;
    g_draw.textY = y;
}

// Draws Windows-1252 codes as they are.
static void draw_codes(const char* text) {
    if (!g_font.built) build_font();
    reset_2d();
    glColor4f(g_draw.fr, g_draw.fg, g_draw.fb, 1.0f);
    glRasterPos2i(g_draw.textX + 2, g_draw.textY);
    const std::string bytes = text ? text : "";
    glPushAttrib(GL_LIST_BIT);
    glListBase(g_font.base);
    glCallLists(static_cast<GLsizei>(bytes.size()), GL_UNSIGNED_BYTE, bytes.data());
    glPopAttrib();
    flush_drawing();
}

void draw_text(const char* text) { draw_codes(screen_text_of_utf8(text ? text : "").c_str()); }

int text_pixel_width(const char* text) {
    if (!g_font.built) build_font();
    return text_width(screen_text_of_utf8(text ? text : ""), g_font.advance);
}

static void remember_status(const char* message) {
    if (message == g_status.lastMessage.c_str()) return;
    g_status.lastMessage = message ? message : "";
}

// One look for the status line, whoever paints it: a message shown while a long
// operation runs looks as it does once the screen is redrawn.
static void paint_status_box(const char* message) {
    set_color(kStatusBox);
    fill_rect(g_status.left, g_status.bottom, kStatusBoxRight, g_status.bottom + g_status.height);
    set_color(kStatusText);
    const int textLeft = g_status.left + 10;
    set_text_pos(textLeft, g_status.bottom + 14);
    // The box ends at 1275 units; the text keeps its pixel size, so the room is counted
    // in pixels of the window's width.
    if (!g_font.built) build_font();
    const int room = (kStatusBoxRight - textLeft) * g_screen.width / kVirtualWidth - 8;
    g_status.shown = fit_text_to_width(screen_text_of_utf8(message ? message : ""), room, g_font.advance);
    draw_codes(g_status.shown.c_str());
}

void draw_status(const char* message) {
    reset_2d();
    paint_status_box(message);
    remember_status(message);
}

void show_status(const char* message) {
    // A copy: the message may be the last status message itself, or a caller's buffer
    // that the drawing below could outlive.
    std::string text = message ? message : "";
    reset_2d();
    paint_status_box(text.c_str());
    swap_frame();
    paint_status_box(text.c_str());
    remember_status(text.c_str());
    swap_frame();
}

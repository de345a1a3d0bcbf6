// Font display lists for the editor's text: a 1-bit bitmap font (one glBitmap list per
// character code, Windows-1252) and a polygon outline font. Faces are found through
// fontconfig and rendered with FreeType. Needs a current GL context. Backend: ft_font.cpp.
#pragma once

struct FontRequest {
    const char* face = "Helvetica";   // resolved by fontconfig (Helvetica -> a sans face)
    int cellHeight = 15;              // pixels from the top of the ascent to the bottom of the descent
    int weight = 400;                 // 1..1000; below 550 gives the regular face
};

// Fills `count` lists from `listBase` with the glyphs of codes first .. first+count-1.
// Each list draws its glyph with the raster position on the baseline and moves it by the
// glyph's advance; controls and codes Windows-1252 leaves undefined get empty lists.
// Glyphs are clipped to the cell. `advances`, when given, receives each code's advance
// in pixels (0 for empty lists). False when no face could be opened (lists stay empty).
bool build_bitmap_font_lists(const FontRequest& request, int first, int count, unsigned listBase, int* advances = nullptr);

struct OutlineFontRequest {
    const char* face = "sans-serif";
    int first = 0, count = 127;
    double deviation = 1.0;           // largest distance of a flattened curve from the outline, in ems
    double extrusion = 1.0;           // depth of the glyph solids along -z, in ems
};

// Polygon outline glyphs (front and back faces and sides, 1 em = 1 unit), one list per
// code, each ending with a translation by the advance. False when no face could be opened.
bool build_outline_font_lists(const OutlineFontRequest& request, unsigned listBase);


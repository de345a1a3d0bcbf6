// fontconfig + FreeType backend of font.h. Bitmap glyphs are FreeType's 1-bit renderings
// in a cell of the requested pixel height, turned bottom-up for glBitmap; outline glyphs
// are the flattened outlines tessellated with GLU. Byte codes are read as Windows-1252.
#include <GL/gl.h>
#include <GL/glu.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/cp1252.h"
#include "platform/font.h"
#include "platform/platform_state.h"

// [SECTION] finding and opening a face

namespace {

// One font file can hold several faces, so the path travels with the face's index in it. An empty
// `file` means no match, and open_face tests for that.
struct FacePath {
    std::string file;
    int index = 0;
};

// Fontconfig returns the nearest font it has, so an unknown family normally yields a substitute
// instead of an empty path. The weight is reduced to two choices: 549 asks for regular, 550 for
// bold.
FacePath match_face(const char* family, int weight) {
    FacePath out;
    if (!FcInit()) return out;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family ? family : "sans-serif"));
    if (!pattern) return out;
    FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 550 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must run before FcFontMatch: the first applies the configured aliases
    // (such as one for Helvetica), the second fills in the properties still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcChar8* file = nullptr;
        int index = 0;
        // `file` points into memory owned by `match`, so it is copied into the string before the
        // pattern is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) out.file = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return out;
}

// Owns both handles. The face goes first, because closing the library also destroys its faces.
// Pass it by pointer, as open_face does: a copy would release the same handles twice.
struct OpenFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~OpenFace() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

// On failure `out` may already hold the library; its destructor releases that, so callers simply
// return.
bool open_face(const char* family, int weight, OpenFace* out) {
    FacePath path = match_face(family, weight);
    if (path.file.empty()) {
        std::fprintf(stderr, "parlimo: no font found for \"%s\"\n", family ? family : "");
        return false;
    }
    if (FT_Init_FreeType(&out->library) != 0) return false;
    if (FT_New_Face(out->library, path.file.c_str(), path.index, &out->face) != 0) {
        std::fprintf(stderr, "parlimo: cannot open the font %s\n", path.file.c_str());
        return false;
    }
    // FT_Load_Char looks characters up through the selected charmap, and both builders pass it
    // Unicode values.
    FT_Select_Charmap(out->face, FT_ENCODING_UNICODE);
    return true;
}

// Ascent and descent of the face in font units, as the window system of the editor's
// origin measures a cell: the OS/2 table's Windows metrics where they exist.
void cell_metrics(FT_Face face, double* ascent, double* descent) {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // Both results are distances counted positive. usWinDescent is used as it is, while FreeType's
    // descender is normally negative below the baseline and is negated.
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        *ascent = os2->usWinAscent;
        *descent = os2->usWinDescent;
    } else {
        *ascent = static_cast<double>(face->ascender);
        *descent = static_cast<double>(-face->descender);
    }
    // The bitmap builder divides by this sum, so it must not be zero. An em of 2000 units would
    // give 1600 and 400.
    if (*ascent + *descent <= 0) {
        *ascent = face->units_per_EM * 0.8;
        *descent = face->units_per_EM * 0.2;
    }
}

}  // namespace

// [SECTION] bitmap glyphs

bool build_bitmap_font_lists(const FontRequest& request, int first, int count, unsigned listBase, int* advances) {
    OpenFace font;
    // Returns before any glNewList, so on failure the lists and `advances` keep what they held.
    if (!open_face(request.face, request.weight, &font)) return false;
    FT_Face face = font.face;
    double ascentUnits = 0, descentUnits = 0;
    cell_metrics(face, &ascentUnits, &descentUnits);
    // The cell height (ascent + descent) is the requested pixel height, so the em is
    // somewhat smaller than the cell.
    double emPixels = request.cellHeight * face->units_per_EM / (ascentUnits + descentUnits);
    // Sizes are in 1/64 point, and at 72 dpi a point is a pixel. With a cell of 15, an em of 2048
    // and metrics 1854 + 434, the em is 13.43 pixels, passed as 859.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(emPixels * 64.0)), 72, 72);
    int ascent = static_cast<int>(std::lround(request.cellHeight * ascentUnits / (ascentUnits + descentUnits)));
    // Taking the remainder keeps the sum equal to the cell height. Rounding each part alone could
    // turn 12.5 + 2.5 into 13 + 3, a row too many.
    int descent = request.cellHeight - ascent;

    // The unpack state belongs to the whole context, so the caller's values are saved here and put
    // back after the last list.
    GLint unpack[5];
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack[0]);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpack[1]);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &unpack[2]);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &unpack[3]);
    glGetIntegerv(GL_UNPACK_LSB_FIRST, &unpack[4]);
    // glBitmap takes the unpack state in force when the list is compiled.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Row length 0 means the bitmap's own width. Together with alignment 1 this makes a row (width
    // + 7) / 8 bytes, the way `bits` is packed below.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    // The leftmost pixel is the highest bit of a byte, as in FreeType's 1-bit bitmaps.
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);

    std::vector<GLubyte> bits;
    for (int i = 0; i < count; ++i) {
        int code = first + i;
        if (advances) advances[i] = 0;
        // Compiled even when no glyph follows, so that an older list of this name is replaced by
        // an empty one.
        glNewList(listBase + static_cast<unsigned>(i), GL_COMPILE);
        unsigned cp = unicode_of_cp1252(code);
        // A character the face lacks still loads, as the face's missing-glyph shape; only
        // undefined codes and load errors leave the list empty.
        if (cp && FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
            FT_GlyphSlot g = face->glyph;
            const FT_Bitmap& bm = g->bitmap;
            // The advance is in 1/64 pixel, and adding 32 rounds to the nearest pixel: 470 gives
            // 7, 490 gives 8.
            auto advance = static_cast<GLfloat>((g->advance.x + 32) >> 6);
            if (advances) advances[i] = static_cast<int>((g->advance.x + 32) >> 6);
            // Rows above the ascent or below the descent are cut: glyphs stay in the cell.
            int top = g->bitmap_top;                       // pixel rows above the baseline
            // With ascent 12 and descent 3, a glyph of 17 rows with top 13 spans 13 down to -4; it
            // is kept from 12 down to -3, 15 rows.
            int keptTop = std::min(top, ascent);
            int keptBottom = std::max(top - static_cast<int>(bm.rows), -descent);
            int rows = keptTop - keptBottom;
            int width = static_cast<int>(bm.width);
            if (rows > 0 && width > 0 && bm.pixel_mode == FT_PIXEL_MODE_MONO) {
                int rowBytes = (width + 7) / 8;
                bits.assign(static_cast<size_t>(rowBytes * rows), 0);
                for (int j = 0; j < rows; ++j) {           // j = 0 is the bottom row
                    int y = keptBottom + j;                // row's height above the baseline
                    // In that example j = 0 has y = -3 and reads source row 15; row 16, the one
                    // below the cell, is never read.
                    int src = top - 1 - y;                 // FreeType rows run top-down
                    // The pitch can exceed rowBytes because FreeType pads its rows, so rows are
                    // copied one at a time.
                    const unsigned char* s = bm.buffer + static_cast<ptrdiff_t>(src) * bm.pitch;
                    for (int b = 0; b < rowBytes; ++b) bits[static_cast<size_t>(j * rowBytes + b)] = s[b];
                }
                // The origin offsets are negated bearings: a keptBottom of -3 becomes 3, which
                // starts the bitmap 3 pixels below the baseline.
                glBitmap(width, rows, static_cast<GLfloat>(-g->bitmap_left), static_cast<GLfloat>(-keptBottom), advance, 0,
                         bits.data());
            } else {
                // A glyph without pixels, such as the space, still has to move the raster
                // position.
                glBitmap(0, 0, 0, 0, advance, 0, nullptr);
            }
        }
        glEndList();
    }

    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack[0]);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, unpack[1]);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, unpack[2]);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, unpack[3]);
    glPixelStorei(GL_UNPACK_LSB_FIRST, unpack[4]);
    return true;
}

// [SECTION] outline glyphs

namespace {

using Point = std::array<double, 2>;
using Contour = std::vector<Point>;

// Passed through FT_Outline_Decompose as its user pointer. `last` holds the pen position in ems,
// since the curve callbacks receive control and end points but not the start.
struct OutlineWalk {
    std::vector<Contour> contours;
    double scale = 1.0;                // font units -> ems
    double deviation = 1.0;            // in ems
    Point last{};
};

Point to_point(const FT_Vector* v, double scale) {
    return {static_cast<double>(v->x) * scale, static_cast<double>(v->y) * scale};
}

// Divides the cross product by the chord's length: (1,1) against the chord (0,0)-(2,0) gives 2 / 2
// = 1. When both ends coincide there is no line, so the distance to that point is used.
double distance_to_chord(const Point& p, const Point& a, const Point& b) {
    double dx = b[0] - a[0], dy = b[1] - a[1];
    double len = std::sqrt(dx * dx + dy * dy);
    if (len == 0) return std::hypot(p[0] - a[0], p[1] - a[1]);
    return std::fabs((p[0] - a[0]) * dy - (p[1] - a[1]) * dx) / len;
}

// Splits a cubic curve in halves until its control points lie within the deviation.
void flatten_cubic(OutlineWalk* w, Point p0, Point p1, Point p2, Point p3, int depth) {
    // The depth limit caps one curve at 4096 segments. Only p3 is stored, because p0 is already
    // the contour's last point.
    if (depth >= 12 ||
        std::max(distance_to_chord(p1, p0, p3), distance_to_chord(p2, p0, p3)) <= w->deviation) {
        w->contours.back().push_back(p3);
        return;
    }
    auto mid = [](const Point& a, const Point& b) { return Point{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2}; };
    // De Casteljau's construction: m lies on the curve, and p0, a, d, m and m, e, c, p3 are the
    // control points of the two halves.
    Point a = mid(p0, p1), b = mid(p1, p2), c = mid(p2, p3);
    Point d = mid(a, b), e = mid(b, c), m = mid(d, e);
    // The first half must come first, as points are appended in drawing order.
    flatten_cubic(w, p0, a, d, m, depth + 1);
    flatten_cubic(w, m, e, c, p3, depth + 1);
}

// FreeType starts each contour with this callback, so the others can rely on contours.back().
// Returning 0 lets the walk go on; another value would stop it.
int walk_move(const FT_Vector* to, void* user) {
    auto* w = static_cast<OutlineWalk*>(user);
    w->last = to_point(to, w->scale);
    w->contours.push_back({w->last});
    return 0;
}

int walk_line(const FT_Vector* to, void* user) {
    auto* w = static_cast<OutlineWalk*>(user);
    w->last = to_point(to, w->scale);
    w->contours.back().push_back(w->last);
    return 0;
}

// Raises the quadratic curve to an equal cubic so that one flattener serves both. The new control
// points lie two thirds of the way from each end to the control: for x values 0, 3, 6 they are 2
// and 4.
int walk_conic(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* w = static_cast<OutlineWalk*>(user);
    Point p0 = w->last, c = to_point(control, w->scale), p3 = to_point(to, w->scale);
    Point p1{p0[0] + 2.0 / 3 * (c[0] - p0[0]), p0[1] + 2.0 / 3 * (c[1] - p0[1])};
    Point p2{p3[0] + 2.0 / 3 * (c[0] - p3[0]), p3[1] + 2.0 / 3 * (c[1] - p3[1])};
    flatten_cubic(w, p0, p1, p2, p3, 0);
    w->last = p3;
    return 0;
}

int walk_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* w = static_cast<OutlineWalk*>(user);
    Point p3 = to_point(to, w->scale);
    flatten_cubic(w, w->last, to_point(c1, w->scale), to_point(c2, w->scale), p3, 0);
    w->last = p3;
    return 0;
}

// Vertices made by the tessellator where contours cross go into the glyph's own store
// (the polygon data), which lives until the glyph's list is compiled.
void GLAPIENTRY tess_combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* polygonData) {
    // The tessellator keeps the addresses it is given until the polygon ends. A deque does not
    // move its elements when it grows at the end; a vector could.
    auto* store = static_cast<std::deque<std::array<GLdouble, 3>>*>(polygonData);
    store->push_back({coords[0], coords[1], coords[2]});
    *out = store->back().data();
}

// `v` is the data pointer given to gluTessVertex or returned by tess_combine; both point to three
// doubles in the store.
void GLAPIENTRY tess_vertex(void* v) {
    glVertex3dv(static_cast<const GLdouble*>(v));
}

void GLAPIENTRY tess_begin(GLenum mode) {
    glBegin(mode);
}

void GLAPIENTRY tess_end() {
    glEnd();
}

// One cap of the glyph solid at depth z, facing +z (front) or -z (back).
void emit_cap(GLUtesselator* tess, const std::vector<Contour>& contours, double z, bool front,
              std::deque<std::array<GLdouble, 3>>* store) {
    glNormal3d(0, 0, front ? 1 : -1);
    // The tessellator winds its triangles counter-clockwise about this normal, so the same
    // contours serve both caps.
    gluTessNormal(tess, 0, 0, front ? 1 : -1);
    gluTessBeginPolygon(tess, store);
    for (const Contour& c : contours) {
        gluTessBeginContour(tess);
        for (const Point& p : c) {
            store->push_back({p[0], p[1], z});
            // The address is passed twice: once as the coordinates to read, once as the data
            // handed back to tess_vertex.
            gluTessVertex(tess, store->back().data(), store->back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
}

// Draws one quad per contour edge, from z = 0 to -depth. The index wraps, so the last point joins
// the first and contours need no repeated closing point.
void emit_sides(const std::vector<Contour>& contours, double depth) {
    for (const Contour& c : contours) {
        if (c.size() < 2) continue;
        glBegin(GL_QUADS);
        for (size_t i = 0; i < c.size(); ++i) {
            const Point& a = c[i];
            const Point& b = c[(i + 1) % c.size()];
            double dx = b[0] - a[0], dy = b[1] - a[1];
            double len = std::sqrt(dx * dx + dy * dy);
            // Coincident neighbours have no direction, and the normal would divide by zero.
            if (len == 0) continue;
            // TrueType outer contours run clockwise, so (dy, -dx) points outwards.
            glNormal3d(dy / len, -dx / len, 0);
            glVertex3d(a[0], a[1], 0);
            glVertex3d(a[0], a[1], -depth);
            glVertex3d(b[0], b[1], -depth);
            glVertex3d(b[0], b[1], 0);
        }
        glEnd();
    }
}

}  // namespace

// Each glyph is decomposed into contours, capped, given sides when extruded, and ended with a move
// by its advance. That move stays in the current matrix, so lists called in a row set text side by
// side, and the caller must save the matrix to get it back.
bool build_outline_font_lists(const OutlineFontRequest& request, unsigned listBase) {
    OpenFace font;
    if (!open_face(request.face, 400, &font)) return false;
    FT_Face face = font.face;
    GLUtesselator* tess = gluNewTess();
    if (!tess) return false;
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<void(GLAPIENTRY*)()>(tess_begin));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<void(GLAPIENTRY*)()>(tess_end));
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<void(GLAPIENTRY*)()>(tess_vertex));
    // The DATA form also receives the polygon data, here the glyph's store. Without a combine
    // callback GLU reports an error where contours cross.
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(tess_combine));
    // Overlapping contours of the same direction merge, while a counter running the other way sums
    // to zero and stays a hole.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);

    FT_Outline_Funcs funcs{};
    funcs.move_to = walk_move;
    funcs.line_to = walk_line;
    funcs.conic_to = walk_conic;
    funcs.cubic_to = walk_cubic;
    double unitsPerEm = face->units_per_EM ? face->units_per_EM : 2048;

    for (int i = 0; i < request.count; ++i) {
        int code = request.first + i;
        glNewList(listBase + static_cast<unsigned>(i), GL_COMPILE);
        unsigned cp = unicode_of_cp1252(code);
        // Unscaled loading leaves outline and advance in font units, so one division by the em
        // converts both.
        if (cp && FT_Load_Char(face, cp, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0 &&
            face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            OutlineWalk walk;
            walk.scale = 1.0 / unitsPerEm;
            // A deviation of zero or less becomes one font unit. At the default 1.0, a curve whose
            // control points lie within an em of its chord becomes a single straight segment.
            walk.deviation = request.deviation > 0 ? request.deviation : 1.0 / unitsPerEm;
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &walk);
            for (Contour& c : walk.contours)   // the closing point repeats the first
                if (c.size() > 1 && c.front() == c.back()) c.pop_back();
            std::deque<std::array<GLdouble, 3>> store;
            emit_cap(tess, walk.contours, 0.0, true, &store);
            // With no depth the back cap would lie in the front cap's plane and the sides would
            // have no area.
            if (request.extrusion != 0) {
                emit_cap(tess, walk.contours, -request.extrusion, false, &store);
                emit_sides(walk.contours, request.extrusion);
            }
            glTranslated(static_cast<double>(face->glyph->advance.x) / unitsPerEm, 0, 0);
        }
        glEndList();
    }
    gluDeleteTess(tess);
    return true;
}

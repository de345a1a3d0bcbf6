// Every process-wide record of the drawing layer, the 3D view, sound, and the pose and
// preview pictures, each with how long it lives; their operations are in render/draw.h,
// viewport.h, waveform.h, preview.h and thumbnails.h.
// Depends on mesh/vec3.h and render/envelope.h only; nothing here knows the editor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mesh/vec3.h"
#include "render/envelope.h"

// [SECTION] the drawing layer (render/draw.h)

// Client size in pixels (W, H); the window's lifetime, set at every resize. The height
// is never below 1.
struct ScreenSize {
    int width = 800;
    int height = 600;
};
extern ScreenSize g_screen;

// The process; each field persists until the next setter overwrites it, nothing
// restores it.
struct DrawState {
    uint8_t r = 0, g = 0, b = 0;               // current colour as given to set_color
    float fr = 0, fg = 0, fb = 0;              // the same as floats (byte / 255)
    int penX = 0, penY = 0;                    // start of the next line_to
    int textX = 0, textY = 0;                  // where the next draw_text starts
};
extern DrawState g_draw;

// The GL context: built at the first draw_text, kept until the context goes. Codes
// 0-255 of Windows-1252 are glyph lists from `base`.
struct FontBlock {
    bool built = false;
    unsigned base = 0;
    int advance[256] = {};     // pixels per code, for fitting text to a width
};
extern FontBlock g_font;

// The process. The status box is placed by the timeline row (120 units right of its
// last button, the row's bottom, the height of its buttons); the last message shown
// there is painted again by every full redraw.
struct StatusLine {
    int left = 470;
    int bottom = 49;
    int height = 70;
    // Whole, however long: a path of the longest length the commands take plus its
    // reason must look the same after a redraw as when it was first shown.
    std::string lastMessage;
    std::string shown;         // the last message as painted: in the font's codes, fitted to the box
};
extern StatusLine g_status;

// [SECTION] the 3D view (render/viewport.h)

// The process; fit_view and init_view are the only resets.
struct ViewState {
    float rotX = 0, rotY = 0, rotZ = 0;    // camera rotation, degrees
    float scale = 0.5f;                    // model-to-view scale
    Vec3 offset{};                         // added to every position before scaling
    Vec3 minCorner{};                      // smallest x, y, z found by the last fit_view
    int solid = 0;                         // 1: the next main-view draw is shaded
    int preferSolid = 0;                   // the display mode the user chose
    Vec3 circleCentre{};                   // selection circle, virtual units
    float circleRadius = 0;
    int circlePending = 0;                 // 1: the next main-view draw shows the circle
    int fullDetail = 0;                    // 1: the wireframe draws every edge in every state
    float viewMatrix[16] = {};             // model-view matrix of the last main-view draw
    float inverseViewMatrix[16] = {};
    float pressX = 0, pressY = 0;          // where the current rotation drag started
    float startRotX = 0, startRotY = 0;    // angles then, whole degrees
};
extern ViewState g_view;

// The process, so that a draw of a dense model allocates nothing; its contents mean
// something only during the draw that filled them.
struct ViewScratch {
    std::vector<Vec3> transformed;         // (p + offset) x scale of the working shape
};
extern ViewScratch g_view_scratch;

// [SECTION] the dialogue's waveform (render/waveform.h)

// The loaded sound's envelope at one frame rate; lives until another file is loaded or
// the rate changes.
struct AudioEnvelopeCache {
    bool valid = false;
    Envelope envelope;
};
extern AudioEnvelopeCache g_audio_envelope;

// [SECTION] preview pictures (render/preview.h)

constexpr int kPreviewSlots = 10000;  // indexed by frame number 0-9999

struct PreviewPicture {
    std::vector<uint8_t> pixels;   // one grey byte per pixel (the blue of the grab), rows bottom to top
    int x = 0, y = 0;              // virtual units: where the box's lower-left corner is
    int width = 0, height = 0;     // picture size in pixels; 0 x 0: no picture
};

// From a capture to the end of preview mode (Esc frees every slot) or the next capture
// of the same frame.
struct PreviewCache {
    PreviewPicture slots[kPreviewSlots];
};
extern PreviewCache g_preview;

// [SECTION] pose pictures (render/thumbnails.h)

constexpr int kThumbnailSlots = 51;   // indexed by pose slot 0-50

struct Thumbnail {
    std::vector<uint8_t> pixels;   // red, green, blue per pixel, rows bottom to top, no padding
    int x = 0, y = 0;              // window pixel of the lower-left corner at grab time
    int width = 0, height = 0;     // picture size in pixels; 0 x 0: nothing cached
    uint64_t source = 0;           // fingerprint of what the picture was drawn from
};

// The process; emptied at start-up, refilled slot by slot.
struct ThumbnailCache {
    Thumbnail slots[kThumbnailSlots];
};
extern ThumbnailCache g_thumbnails;

// The copy of the model the pose pictures are drawn from (render/picture_mesh.h): made
// again only when the model's faces, its groups or the view's scale change.
struct PictureMesh {
    uint64_t source = 0;                  // fingerprint of the faces, groups and scale it was made from
    bool made = false;
    bool reduced = false;                 // false: the pictures draw the model itself
    int reduceAbove = 5000;               // models of more vertices than this are reduced
    std::vector<int32_t> keep;            // the model vertex of each picture vertex
    std::vector<int32_t> triangles;       // three picture vertices each, in the model's face order
    std::vector<int32_t> triangleGroup;   // group of the face each triangle comes from
    std::vector<Vec3> positions, normals; // scratch of one picture draw
};
extern PictureMesh g_picture_mesh;

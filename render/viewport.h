// The 3D view: camera, lights, the shaded and wireframe draws of the working shape with
// their drawn flags, fitting, rotation by dragging, the selection circle and the view
// matrix with its inverse. Reads the mesh (mesh/mesh.h); what it needs of the editor's
// mode comes in as arguments; draws through the drawing layer (render/draw.h). Its
// records (g_view) are in render/render_state.h.
#pragma once

#include "mesh/vec3.h"
#include "render/render_state.h"

// A rectangle in virtual units: left, right, bottom, top.
struct ViewBox {
    int left, right, bottom, top;
};
constexpr ViewBox kMainViewBox{97, 750, 253, 955};
constexpr ViewBox kPreviewViewBox{220, 480, 440, 730};
// A left press strictly inside this starts a rotation.
constexpr ViewBox kRotateArea{97, 750, 250, 955};

constexpr int kThinningEdges = 5500;   // above this many visible edges interaction thins

// What a main-view draw takes from the mode the editor is in.
struct MainViewMode {
    // Something is under way (turning, playing, recording, a try-out...): the display
    // mode the user chose is put back, and a dense wireframe thins to keep pace.
    bool busy = false;
    bool selecting = false;   // a selection circle or a tool drag: wireframe whatever the mode
    bool playing = false;     // playback: normals of the last draw reused, face colours carried
    bool showCircle = false;  // the selection circle is drawn over the view (once per set_main_view)
    bool swap = true;         // false: the caller composes more and swaps itself
    // A performance is under way: the pad square and a cross at the pad position
    // (padX, padY in -1 ... 1) are drawn over the view, so the performer sees its corners.
    bool showPad = false;
    float padX = 0.0f, padY = 0.0f;
};
// The square of the view that the mouse pad spans, virtual units.
constexpr ViewBox kPadSquare{100, 800, 250, 950};

// One-time GL state of a new context: winding, culling face, shading, the lights.
void init_render_context();
// The window's client area changed (a minimised window reports 0 x 0 and counts as
// 1 x 1): the virtual-screen mapping and the 3D projection follow it.
void resize_render(int clientWidth, int clientHeight);

void init_lights();
void init_view();
void lighting_on();
void set_main_view();
void set_preview_view();
void draw_main_view(const MainViewMode& mode);
void draw_model_plain();
// The plain draw of `shape` (one position per model vertex) from the pose pictures'
// reduced copy of the model (render/picture_mesh.h, prepared by the caller), without
// touching the working shape: the same camera, lights, colours and state as
// draw_model_plain. False, drawing nothing, when the model is drawn itself
// (draw_model_plain) because it is small enough.
bool draw_picture_plain(const Vec3* shape);
// Fits the view to the selected vertices, or to every vertex of a group that is not
// hidden. With nothing to fit the view is left as it was.
void fit_view(bool selectedOnly);
// A rotation drag from the mouse at (mouseX, mouseY), virtual units, and its steps.
void rotate_view_begin(int mouseX, int mouseY);
void rotate_view_drag(int mouseX, int mouseY);

// M -> M^-1 (column-major, 16 floats); a singular matrix gives the identity and prints
// "Non-singular matrix, no inverse!\n".
void invert_matrix(const float m[16], float out[16]);
// M (x, y, z, 1), first three components, no perspective division.
Vec3 transform_point(const float m[16], Vec3 p);

// The 3D view: camera, lights, the shaded and wireframe draws of the working shape with
// their drawn flags, fitting, rotation by dragging, the selection circle and the view
// matrix with its inverse. Reads the mesh (mesh/mesh.h) and the state machine
// (editor/app_state.h); draws through the drawing layer (render/draw.h).
#pragma once

#include "mesh/vec3.h"

// A rectangle in virtual units: left, right, bottom, top.
struct ViewBox {
    int left, right, bottom, top;
};
constexpr ViewBox kMainViewBox{97, 750, 253, 955};
constexpr ViewBox kPreviewViewBox{220, 480, 440, 730};
// A left press strictly inside this starts a rotation.
constexpr ViewBox kRotateArea{97, 750, 250, 955};

constexpr int kThinningEdges = 5500;   // above this many visible edges interaction thins

// View state, process lifetime; fit_view and init_view are the only resets.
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
    int noSwap = 0;                        // 1: draw_main_view leaves the swap to its caller
    float viewMatrix[16] = {};             // model-view matrix of the last main-view draw
    float inverseViewMatrix[16] = {};
    float pressX = 0, pressY = 0;          // where the current rotation drag started
    float startRotX = 0, startRotY = 0;    // angles then, whole degrees
};
extern ViewState g_view;

void init_lights();
void init_view();
void lighting_on();
void set_main_view();
void set_preview_view();
void draw_main_view();
void draw_model_plain();
// Fits the view to the selected vertices when input slot 25 (`selected_only`) is set,
// else to every vertex of a group that is not hidden. With nothing to fit the view is
// left as it was.
void fit_view();
void rotate_view_begin();
void rotate_view_drag();

// M -> M^-1 (column-major, 16 floats); a singular matrix gives the identity and prints
// "Non-singular matrix, no inverse!\n".
void invert_matrix(const float m[16], float out[16]);
// M (x, y, z, 1), first three components, no perspective division.
Vec3 transform_point(const float m[16], Vec3 p);

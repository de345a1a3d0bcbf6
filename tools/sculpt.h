// Pose sculpting: the soft circle selection around an anchor vertex, the four drag tools
// that move the selected part of the working shape, and the one-level undo of the last
// drag. Plain functions over the mesh and the pose set (mesh/mesh.h), no GL: the 3D
// view's framing and matrices come in as a SculptView filled by the caller.
#pragma once

#include "mesh/vec3.h"
#include "tools/tools_state.h"

// Smoothing passes that give sharpen/smooth its target.
constexpr int kSmoothIterations = 5;
// Weight given to the ring of vertices that share a face with the selection: they
// count as selected for colouring and framing but hardly move.
constexpr float kRingWeight = 1e-8f;

// What the tools need from the 3D view: where it lies on the screen (the space the
// selection circle and drags are measured in, virtual units), the framing of the last
// fit and the matrices of the last main-view draw (rotation only, column-major as GL
// keeps them).
struct SculptView {
    float left = 0, bottom = 0;      // the view box's lower left corner
    float width = 0, height = 0;     // its size: the caller sets it, as only the screen knows it
    float viewMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float inverseViewMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float scale = 0.5f;              // model-to-view scale
    Vec3 offset{};                   // added to every position before scaling
    Vec3 minCorner{};                // smallest corner of the last fit: sets Inflate's speed
};

// The TOOL menu's labels, in SculptTool order.
const char* tool_name(int tool);

// Makes `tool` the only active tool; anything outside the four is ignored.
void select_tool(int tool);

// 1 - (cos(3.14159 x) + 1) / 2: 0 at 0, 1 at 1, flat at both ends. The constant is the
// brush's own, not full-precision pi, so the weights differ slightly from a cosine.
double brush_falloff(double x);

// The end of a circle selection: the circle (virtual units) picks as anchor the editable
// vertex facing the viewer that lies nearest to the centre on screen, and every editable
// vertex nearer than the radius (in model units) to the anchor gets a falloff weight;
// the faces touching the selection add their other corners with kRingWeight.
// With no such vertex the selection is empty and the anchor -1. Uses the vertex
// normals, which it computes from the working shape first.
void select_in_circle(const SculptView& view, float centreX, float centreY, float radius);

// Right button pressed: remembers the press and copies the working shape into tool
// scratch A, tool scratch B (then smoothed) and the backup shape; the normals are made
// those of the shape at the press, which Inflate pushes along.
void begin_tool_drag(int mouseX, int mouseY);

// Face-centroid smoothing of the working shape, `iterations` passes, into tool scratch B.
// A vertex on no face keeps its position.
void smooth_copy(int iterations);

// Writes the working shape from tool scratch A moved by the current tool for the mouse
// offset (dx, dy) since the press, each vertex by its weight. Vertices of locked or
// hidden groups stay at scratch A; unweighted ones keep their position.
void apply_tool(const SculptView& view, int dx, int dy);

// One drag step: the offset from the press to (mouseX, mouseY) applied and remembered.
void tool_drag_to(const SculptView& view, int mouseX, int mouseY);

// The end of a drag: the last step's offset applied once more and the normals of the
// result computed.
void end_tool_drag(const SculptView& view);

// Working shape = backup shape (the shape before the last drag).
void undo_tool();

// A model was loaded: no selection, no anchor, no drag.
void reset_sculpt();

// M (x, y, z, 1), first three components: how the tools carry points through the view.
Vec3 apply_matrix(const float m[16], Vec3 p);

// The reduced copy of the model that the pose pictures are drawn from. A picture is
// about 45 pixels across: a dense model's vertices are merged on a grid of about a pixel
// of the picture, each cell keeping one real vertex of its group, so that a picture of a
// pose is the pose's own positions at those vertices. Reads the mesh (mesh/mesh.h) and
// the view's scale; its record (g_picture_mesh) is in render/render_state.h.
#pragma once

#include <cstdint>

#include "mesh/vec3.h"
#include "render/render_state.h"

// Cells of the merging grid across the picture's -1 ... 1 (the view's scale maps the
// model into it).
constexpr int kPictureCells = 64;

// Makes the copy again when the model's faces, its groups or the view's scale changed
// since it was made (a fingerprint of them is kept); cheap otherwise.
void prepare_picture_mesh();
// Fingerprint of what a picture of `shape` (one position per model vertex) is drawn
// from: the positions the copy reads, the group states, the camera and `salt` (the
// caller's own, such as the picture's place). Equal fingerprints draw equal pictures.
uint64_t picture_source(const Vec3* shape, uint64_t salt);
// 64-bit FNV-1a over bytes, continued from `h`.
uint64_t fingerprint_bytes(const void* data, std::size_t size, uint64_t h = 14695981039346656037ull);

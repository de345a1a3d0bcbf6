// Generated material of head size for the benchmarks and the memory report: a model
// file of 200,000 vertices and 400,000 triangles (a closed grid, so every vertex is
// shared by six triangles as on a real head), fifty poses and a scene with all eight
// groups enabled and both phoneme tracks keyed. Depends on the core only.
#pragma once

#include <string>

// 400 rings of 500 vertices around a torus: 200,000 vertices, 400,000 triangles.
constexpr int kHeadRings = 400;
constexpr int kHeadRingVertices = 500;
constexpr int kHeadVertices = kHeadRings * kHeadRingVertices;
constexpr int kHeadTriangles = 2 * kHeadVertices;
constexpr int kSceneStart = 1;
constexpr int kSceneEnd = 300;

// A fresh folder for the generated files, and its removal with everything in it. The
// folder is made in $PARLIMO_BENCH_DIR if set, else in /dev/shm when it is there (a
// memory file system: the write benchmarks then measure the writers, not the disk and
// its write-back of the files before), else in /tmp.
std::string make_scratch_folder(const char* purpose);
void remove_folder(const std::string& folder);

// Writes the model as "v %f %f %f" lines (six decimals, as modelling tools export) and
// "f a b c" lines under four materials.
void write_head_obj(const std::string& path);

// The editor's state right after start-up.
void start_up_quiet();

// Slots 1-50 become the neutral moved by a different smooth-and-noisy field each, the
// way sculpted poses differ from the neutral everywhere a little and somewhere a lot.
void make_poses();

// All eight groups enabled with their own four poses, pads moving inside the unit
// circle (never at a corner, so all four weights count); keys on both tracks every few
// frames, so that every frame lies inside a segment with four distinct control points.
void make_scene();

// Bytes the core holds for the model, the poses and the scene (capacity of every table).
size_t core_bytes();

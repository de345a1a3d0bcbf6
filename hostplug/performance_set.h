// Parlimod: the performance set the modifier replays (scene, neutral model, poses,
// read by the editor's own readers into the linked core) and the host-to-scene clock.
#pragma once

#include "hostsdk/core/types.h"
#include "mesh/vec3.h"

// True when the file opens for reading and is a regular file.
bool file_exists(const char* path);

// Resets the core and reads scene, model and (when the model has vertices) poses.
// Answers the vertex count, or 0 when the scene or the model file does not exist or
// the model has no vertex; nothing is changed when a file is missing.
int load_performance_set(const char* scenePath, const char* modelPath, const char* posePath);

// Host frame of host time t: whole seconds times the host rate plus the rest in frames.
float host_frame(TimeValue t, int hostRate, int ticksPerFrame);

// Scene time of host frame f: f - offset at equal rates, else through seconds
// (f / host rate x scene rate - offset). A time before 0 becomes 0 and one of 9999 or
// more, past the frame tables, rangeEnd - 1 (which shows rangeEnd); any other time is
// evaluated as it stands.
float scene_time(float hostFrame, int hostRate, float sceneRate, int offset, int rangeStart, int rangeEnd);

// Vertex i of the working shape in the file's axis order; false at or beyond the
// vertex count.
bool working_vertex_in_file_order(int i, Vec3* v);

// Wavefront OBJ readers for the neutral model and the pose files.
// Line rules: 254-character pieces, classification by first characters, tokens split on
// blank, "/" and newline, y and z exchanged, a CR before the newline part of the line end.
#pragma once

#include <cstddef>
#include <string>

#include "mesh/file_status.h"

struct ModelLoadInfo {
    FileStatus status;       // !ok when the file could not be opened or read
    int vertexLines = 0;
    int faceLines = 0;
    int droppedCorners = 0;  // corners naming no vertex of the file
    int emptyFaces = 0;      // face lines left without a corner
};

// Reads an OBJ file as the model into g_mesh / g_poses.
ModelLoadInfo load_model(const char* path);
// The same on text already in memory (`name` is what the status texts show).
ModelLoadInfo load_model_text(const char* data, size_t size, const char* name);

struct PoseLoadInfo {
    FileStatus status;
    int vertexLines = 0;     // vertex lines in the file (all of them, also beyond N)
};

// Reads only the vertex lines of an OBJ file into the working shape.
PoseLoadInfo load_pose_shape(const char* path);
PoseLoadInfo load_pose_shape_text(const char* data, size_t size);

struct PoseSequenceInfo {
    int loaded = 0;               // files that opened
    int missing = 0;              // files that did not open (their poses repeat the last one)
    int mismatched = 0;           // files whose vertex-line count differs from the model's
    std::string firstMissing;     // first file that did not open, for messages
    std::string firstMismatched;  // first file with another vertex count
};

// Loads poses 1-50 from "<base>.%04d.obj", base cut from any one file of the sequence.
PoseSequenceInfo load_pose_sequence(const char* path);

// Tests only: read every text in k chunks on k threads (at most 16 threads); 0 goes
// back to the choice from the file size.
void set_obj_reader_threads(int k);

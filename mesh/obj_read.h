// Wavefront OBJ readers for the neutral model and the pose files.
// Line rules: 254-character pieces, classification by first characters, tokens split on
// blank, "/" and newline, y and z exchanged, a CR before the newline part of the line end.
// A file holding NUL bytes or no vertex line is no model and no pose file: it is refused
// with the reason, and nothing of the current model changes.
#pragma once

#include <cstddef>
#include <string>

#include "mesh/file_status.h"
#include "mesh/mesh.h"

struct ModelLoadInfo {
    FileStatus status;       // !ok when the file could not be read or is no model
    int vertexLines = 0;
    int faceLines = 0;
    int droppedCorners = 0;  // corners naming no vertex of the file
    int emptyFaces = 0;      // face lines left without a corner
};

// A model file read beside the current model, in tables of its own; the current model
// is only looked at (for its vertex count and the groups of vertices no face uses).
struct StagedModel {
    // The file's faces, corners, groups and vertex groups; for another vertex count than
    // the current model's, every table of the new model.
    Mesh mesh;
    // Slot 0 holds the file's shape; for another vertex count all 52 slots (the neutral
    // and every pose a copy of it), else slot 0 alone.
    PoseSet poses;
    bool newCount = false;   // the vertex count differs from the current model's
};

// Reads an OBJ file as a model into `staged`; the current model does not change.
ModelLoadInfo read_model(const char* path, StagedModel& staged);

// Makes a model read without failure the current one: with a new vertex count it
// replaces the whole model and its poses; with the same count the neutral and the poses
// stay and only the topology, the groups and the working shape are the file's. The group
// states survive. Then fits the view and recomputes the normals. `staged` is left with
// what was replaced.
void commit_model(StagedModel& staged);

// Reads an OBJ file as the model into g_mesh / g_poses, committed only when it was read.
// Reads into g_spare_model, whose pages a load of the same vertex count reuses.
ModelLoadInfo load_model(const char* path);
ModelLoadInfo load_model_text(const char* data, size_t size, const char* name);

struct PoseLoadInfo {
    FileStatus status;       // !ok when the file could not be read or is no pose file
    bool refused = false;    // the file was read but is no pose file
    int vertexLines = 0;     // vertex lines in the file (all of them, also beyond N)
};

// Reads only the vertex lines of an OBJ file into the working shape; a file refused
// leaves it as it was.
PoseLoadInfo load_pose_shape(const char* path);
PoseLoadInfo load_pose_shape_text(const char* data, size_t size, const char* name = "pose text");

struct PoseSequenceInfo {
    FileStatus status;            // !ok when the chosen file is no pose file: nothing was loaded
    int loaded = 0;               // files that were read
    int missing = 0;              // files that did not open (their poses repeat the last one)
    int refused = 0;              // files that opened but are no pose files (treated as missing)
    int mismatched = 0;           // files whose vertex-line count differs from the model's
    std::string firstMissing;     // first file that did not open, for messages
    std::string firstRefusal;     // why the first refused file was refused
    std::string firstMismatched;  // first file with another vertex count
};

// Loads poses 1-50 from "<base>.%04d.obj", base cut from the chosen file, which must
// itself be a pose file (it need not be one of the fifty).
PoseSequenceInfo load_pose_sequence(const char* path);

// Tests only: read every text in k chunks on k threads (at most 16 threads); 0 goes
// back to the choice from the file size.
void set_obj_reader_threads(int k);

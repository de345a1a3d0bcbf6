// Wavefront OBJ writers: the working shape as one model, the fifty poses as a numbered
// set, and the animation as one file per frame. Each file is written to a temporary
// name beside the target and renamed into place, so a failed save keeps the old file.
#pragma once

#include <string>

#include "mesh/file_status.h"

struct SaveInfo {
    FileStatus status;   // the first failure; later files are still attempted
    int written = 0;     // files written completely
    int failed = 0;      // files that could not be written
};

SaveInfo save_single_model(const char* path);    // "<base>.obj", base cut at ". \n\t"
SaveInfo save_pose_models(const char* path);     // "<base>.%04d.obj" for poses 1-50
SaveInfo save_model_sequence(const char* path);  // "<base>.%04d.obj" for every frame of the range

// The text of one model file for the positions `shape` (vertexCount entries).
// `sequenceHeader` picks the "g snake" header of the sequence files.
std::string model_file_text(const struct Vec3* shape, bool sequenceHeader);

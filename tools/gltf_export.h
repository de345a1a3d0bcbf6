// The whole performance as one glTF 2.0 file: the neutral as the base mesh, the poses
// the scene blends as morph targets, and their weights at every frame of the range as
// one animation, the weights kept within 0..1. Reads the core's model and scene
// (mesh/, anim/).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "mesh/file_status.h"

struct GltfExportInfo {
    FileStatus status;
    bool nothingToWrite = false;   // the model has no face of three or more corners
    bool notANumber = false;       // a position or a weight is infinite or not a number
    int vertices = 0;              // vertices used by faces: the base mesh
    int triangles = 0;
    int primitives = 0;            // one per material group with faces
    int frames = 0;                // keyframes of the animation
    std::vector<int> targetSlots;  // pose slot of each morph target, in target order
    // Each target is scale x (pose - neutral) at weight / scale, so that its weights stay
    // within 0..1: the pose's largest weight when above 1, negative for the part of a
    // pose's weights below 0 (a second target of the same slot), else 1.
    std::vector<double> targetScales;
    bool workingShapeLeftOut = false;  // the scene blends slot 0, which no target can hold
    size_t bytes = 0;              // size of the file written
};

// True when `path` names a binary file (".glb", any case); anything else is written as
// glTF JSON with its buffer embedded, so that either is one self-contained file.
bool gltf_path_is_binary(const std::string& path);

// Writes the loaded model and the scene's frame range to `path` through a temporary
// file beside it, so a failed write leaves what was there. The key lists must be
// current (rebuild_key_lists). The working shape and the scene are left as they were.
GltfExportInfo save_gltf_scene(const char* path);

// Avatars: glTF 2.0, GLB and VRM files whose morph targets become the model and its
// poses, and the take written back into the same file as one added animation of those
// targets' weights. Reads and writes with tinygltf; uses the core (mesh/, anim/), which
// stays free of it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "avatar/avatar_state.h"
#include "mesh/file_status.h"

// True for a path ending in ".glb", ".gltf" or ".vrm" (any case).
bool is_avatar_path(const std::string& path);

struct AvatarLoadInfo {
    FileStatus status;                       // !ok: nothing of the current model changed
    std::string mapName;                     // the target map used ("oculus", or the --target-map file)
    std::string mapPath;
    int slotsFilled = 0;                     // pose slots 1-50 the map made from targets
    std::vector<std::string> missingTargets; // names the map gives that the file lacks
    std::vector<std::string> neutralPoses;   // poses the map names that stayed the neutral
    int faceMeshes = 0;                      // meshes with targets (the model)
    int otherMeshes = 0;                     // meshes without targets, left in the file
    int targets = 0;                         // targets of the face meshes
    int vertices = 0;
    int faces = 0;
    std::vector<std::string> notes;          // things read differently than a viewer might
};

// Reads the avatar at `path` as the model and fills the poses from the target map: the
// file `targetMapPath`, or when empty the shipped map that names most of the file's
// targets. The current model changes only when everything was read.
AvatarLoadInfo load_avatar(const char* path, const std::string& targetMapPath = {});

// True when the model in the process is the avatar g_avatar read (the scene's model
// name is its file and the vertex count is its own).
bool avatar_is_current();

struct AvatarWriteInfo {
    FileStatus status;
    bool badInput = false;                   // nothing can be written from this take (not a write failure)
    int frames = 0;                          // keyframes of the animation
    int channels = 0;                        // nodes animated
    int clamped = 0;                         // weights outside [0, 1] written as 0 or 1
    std::vector<std::string> addedTargets;   // sculpted poses written as targets of their own
    bool workingShapeLeftOut = false;        // the scene blends slot 0, which no target can hold
    bool neutralEdited = false;              // the neutral differs from the file's rest shape, which is kept
    size_t inputBytes = 0;                   // size of the avatar file read
    size_t bytes = 0;                        // size of the file written
};

// Writes the avatar again as `path` (".glb" binary, else glTF JSON with its data
// embedded) with the scene's range added as one animation; everything else of the file
// is kept. The key lists must be current (rebuild_key_lists).
AvatarWriteInfo save_avatar_scene(const char* path);

// The avatar's target weights at a frame, before clamping: one value per entry of
// g_avatar.targets.
std::vector<double> avatar_target_weights(int frame);

struct CueWriteInfo {
    FileStatus status;
    int cues = 0;
};

// The mouth cues web players read: {"metadata": {"soundFile", "duration"}, "mouthCues":
// [{"start", "end", "value"}], "frames": ...}, over [0, durationSeconds].
CueWriteInfo save_mouth_cues(const char* path, const std::string& soundFile, double durationSeconds);

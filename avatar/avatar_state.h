// Every process-wide record of the avatar module, with how long each lives. The types
// are declared here; avatar/avatar.h includes this header.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "mesh/vec3.h"

struct AvatarFile;  // the glTF document as read (tinygltf's model), private to the module

// One target of one face mesh.
struct AvatarTarget {
    int mesh = -1;         // glTF mesh index
    int index = -1;        // target index in that mesh
    std::string name;      // the file's own name for it ("viseme_aa", or "target 3")
};

// One node-instance of a face primitive's vertices in the model's vertex list.
struct AvatarPart {
    int node = -1;
    int mesh = -1;
    int primitive = -1;    // the first primitive that uses this vertex list
    int position = -1;     // its POSITION accessor
    int firstVertex = 0;   // where its vertices start in the model
    int vertexCount = 0;
    // Rest transform of each vertex (3 x 4, row-major: linear part and offset) from the
    // file's frame to the model's; one entry when the whole part moves alike.
    std::vector<std::array<double, 12>> transform;
};

struct Avatar {
    std::string path;                          // file read; empty when no avatar was read
    int vertexCount = 0;
    std::shared_ptr<AvatarFile> file;
    std::vector<AvatarPart> parts;
    std::vector<Vec3> restShape;               // the face meshes at rest, as read
    std::vector<AvatarTarget> targets;         // every target of every face mesh
    // Per target: the moved vertices of the model and their offsets in the model's frame.
    std::vector<std::vector<std::pair<int, Vec3>>> offsets;
    // Per pose slot (0-51): the targets and weights the map made it of.
    std::array<std::vector<std::pair<int, float>>, 52> slotTargets;
    std::vector<int> mouthTargets;             // targets the mouth poses (33-50) use
    int silenceTarget = -1;                    // the map's "silence" target, -1 none
    std::string silenceName;
    std::string mapName;
};

// The avatar read last. Lives for the process; replaced whole by the next avatar read
// (load_avatar), left in place when an OBJ model is loaded (avatar_is_current tells).
extern Avatar g_avatar;

// minihost: the host's own OBJ import into a node: points as the file holds them, each
// polygon turned into the host's triangles with their hidden inner edges, the usemtl
// names in face order as the node's multi-material. Depends on the host SDK.
#pragma once

#include <string>
#include <string_view>

#include "minihost/host_scene.h"

// The file's faces are taken with their corners reversed: the host reads the file's
// coordinates as they stand, where the editor's counter-clockwise faces turn clockwise.
// A polygon p0 p1 ... then becomes, for a quad, (p0 p1 p2) and (p2 p3 p0), edge 2 of both
// hidden; a larger one is fanned from p0 with its inner edges hidden.
struct ImportedObject {
    std::string error;  // empty when read; else names the file and the reason
    std::unique_ptr<TriObject> mesh;
    std::unique_ptr<HostMaterial> material;  // null for a file without faces
};

ImportedObject import_obj(const std::string& path);
// The same from the file's text in memory; `path` names it in messages.
ImportedObject import_obj_text(const std::string& path, std::string_view text);

// The same polygon turned into host triangles (corner indices as given).
void add_polygon(TriMesh& mesh, const std::vector<uint32_t>& corners, int materialId);

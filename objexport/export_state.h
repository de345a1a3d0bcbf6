// meshout: the exporter's process-wide state: the material names of the node being
// written, emptied at the start of every node.
#pragma once

#include <string>
#include <vector>

#include "hostsdk/core/window.h"

constexpr int kSubMaterialNameMax = 31;  // characters of an entry (32 bytes with the NUL)

struct SubMaterialTable {
    // Lives for one node's faces: the cleaned names of the node's own sub-materials,
    // indexed by material ID (empty for a plain material or none).
    std::vector<std::string> names;
    // Lives for one node's faces: material ID of the last face line written, -1 before
    // the node's first.
    int previousId = -1;
};

struct ExporterLibrary {
    HINSTANCE module = nullptr;  // lives as long as the library: set by its entry procedure
};

extern SubMaterialTable g_subMaterials;
extern ExporterLibrary g_exporterLibrary;

// meshout: the exporter's process-wide state, both parts emptied at the start of
// every export.
#pragma once

#include <string>
#include <vector>

#include "hostsdk/core/window.h"

constexpr int kSubMaterialNameMax = 31;  // characters of an entry (32 bytes with the NUL)

struct SubMaterialTable {
    // Lives for one export: the cleaned names of the last top-level material with
    // sub-materials, indexed by material ID.
    std::vector<std::string> names;
    // Lives for one export: material ID of the last face line written, -1 before the first.
    int previousId = -1;
};

struct ExporterLibrary {
    HINSTANCE module = nullptr;  // lives as long as the library: set by its entry procedure
};

extern SubMaterialTable g_subMaterials;
extern ExporterLibrary g_exporterLibrary;

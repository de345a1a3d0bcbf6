// The scene file (".scene", plain text): tracks, enabled groups with pad tracks and links,
// group names, range, model and pose-file names and the frame rate.
#pragma once

#include <cstddef>

#include "mesh/file_status.h"

struct SceneReadInfo {
    FileStatus status;
    int recognisedLines = 0;   // lines that set something; 0 means it is no scene file
};

// Writes the whole file through a temporary file renamed into place.
FileStatus write_scene(const char* path);
// Reads the file into g_scene; a file that cannot be opened leaves the scene unchanged.
SceneReadInfo read_scene(const char* path);
SceneReadInfo read_scene_text(const char* data, size_t size);

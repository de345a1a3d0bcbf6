// The scene file (".scene", plain text): tracks, enabled groups with pad tracks and links,
// group names, range, model and pose-file names and the frame rate.
#pragma once

#include <cstddef>
#include <string>

#include "mesh/file_status.h"

struct Scene;

struct SceneReadInfo {
    // !ok when the file could not be read or is no scene file (NUL bytes, or no line
    // that sets anything).
    FileStatus status;
    int recognisedLines = 0;   // lines that set something
    std::string note;          // a line that was read but not taken, and why; else empty
};

// Writes the whole file through a temporary file renamed into place.
FileStatus write_scene(const char* path);

// Reads the file into `into`, over what it holds: the tracks are replaced, groups, range
// and rate set where lines name them. `into` is what the file gives only when the status
// is good; a file that cannot be opened leaves it unchanged.
SceneReadInfo read_scene(const char* path, Scene& into);
SceneReadInfo read_scene_text(const char* data, size_t size, Scene& into);

// The same into g_scene, which changes only when the file was a scene file.
SceneReadInfo read_scene(const char* path);
SceneReadInfo read_scene_text(const char* data, size_t size);

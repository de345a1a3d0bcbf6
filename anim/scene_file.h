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

// Writes the whole file through a temporary file renamed into place. The model and pose
// file names are written relative to the scene file's folder when the files lie below
// it, so that the folder can move as a whole; otherwise as absolute paths.
FileStatus write_scene(const char* path);

// A model or pose file's name (a path as this process opens it) as the scene file at
// `scenePath` writes it, and a name read from that file as this process opens it: a
// relative name is the file in the scene's folder when there is one, else as it is.
std::string name_for_scene_file(const std::string& name, const std::string& scenePath);
std::string name_from_scene_file(const std::string& name, const std::string& scenePath);

// Reads the file into `into`, over what it holds: the tracks are replaced, groups, range
// and rate set where lines name them. `into` is what the file gives only when the status
// is good; a file that cannot be opened leaves it unchanged.
SceneReadInfo read_scene(const char* path, Scene& into);
SceneReadInfo read_scene_text(const char* data, size_t size, Scene& into);

// The same into g_scene, which changes only when the file was a scene file.
SceneReadInfo read_scene(const char* path);
SceneReadInfo read_scene_text(const char* data, size_t size);

// Whole-file reads and safe writes. A write goes to a temporary file beside the target
// and is renamed into place only when every byte reached the disk, so a failed save
// never destroys the file that was there.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <initializer_list>

#include "mesh/file_status.h"

struct FileData {
    FileStatus status;
    std::string bytes;
};

FileData read_whole_file(const char* path);

// Writes the concatenation of `parts` as `path`.
FileStatus write_file_atomically(const std::string& path, std::initializer_list<std::string_view> parts);

// The same write with the bytes handed over piece by piece while they are made: `next`
// returns the next piece (valid until the following call), an empty one at the end.
// For a writer that writes one part while it makes the next.
FileStatus write_file_atomically_in_pieces(const std::string& path, const std::function<std::string_view()>& next);

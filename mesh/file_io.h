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

// Files are read only when they are regular files: a FIFO would block the read until
// some writer came, /dev/zero would never end. Each kind of file has a size past which
// it can hold nothing this program can use.
constexpr size_t kNoSizeLimit = static_cast<size_t>(-1);
constexpr size_t kMaxModelBytes = size_t{2147483647};    // counts and offsets are 32-bit
constexpr size_t kMaxSceneBytes = size_t{64} << 20;      // 10,000 frames of every track
constexpr size_t kMaxSmallTextBytes = size_t{1} << 20;   // a dialogue text, a phone map

// Opens `path` for reading without waiting (a FIFO opens at once) and takes it only when
// it is a regular file of at most `maxBytes`; `kind` names it in the refusal ("PATH is
// 70.0 MB, more than a scene file can be (64 MB)"). On success `*fd` is open, blocking.
FileStatus open_regular_file(const char* path, size_t maxBytes, const char* kind, int* fd, size_t* size);

// The bytes of a regular file (open_regular_file). Memory that runs out is reported as
// "PATH: too large to read (N MB needed)".
FileData read_whole_file(const char* path, size_t maxBytes = kNoSizeLimit, const char* kind = "file");

// The message for a read that ran out of memory needing `bytes`.
std::string too_large_to_read(const std::string& path, double bytes);

// Writes the concatenation of `parts` as `path`.
FileStatus write_file_atomically(const std::string& path, std::initializer_list<std::string_view> parts);

// The same write with the bytes handed over piece by piece while they are made: `next`
// returns the next piece (valid until the following call), an empty one at the end.
// For a writer that writes one part while it makes the next.
FileStatus write_file_atomically_in_pieces(const std::string& path, const std::function<std::string_view()>& next);

// minihost: the host's own file handling: every file it reads is opened without
// blocking and must be a regular file; every file it writes goes to a temporary file
// of its own beside the target (through symbolic links, beside the file they lead to)
// renamed into place once complete. Standard library and POSIX only.
#pragma once

#include <cstddef>
#include <string>

// Opens `path` for reading without blocking on a FIFO or device; -1 with a reason
// naming the file when it cannot be opened or is not a regular file. On success
// *size is the file's size in bytes.
int open_regular_file(const std::string& path, size_t* size, std::string* error);

// Reads the whole regular file; false with a reason naming it.
bool read_file(const std::string& path, std::string* bytes, std::string* error);

// "PATH: too large to read (N MB needed)", N rounded up.
std::string too_large_to_read(const std::string& path, size_t bytesNeeded);

// The file a write to `path` lands on: `path` itself, or the name the last of its chain
// of symbolic links gives, whether or not a file has that name yet; false with a reason
// for a loop.
bool write_target(const std::string& path, std::string* target, std::string* error);

// Writes `bytes` as `path` through an exclusive temporary file beside the target,
// renamed into place; "" or a reason naming the file. The previous file stays whole
// when the write cannot complete, and no temporary file is left behind.
std::string write_file_replacing(const std::string& path, const std::string& bytes);

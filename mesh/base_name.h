// Base names of numbered file families: the chosen path with its file name cut at the
// first separator. The folder part is kept whole, so dots in folder names are harmless.
#pragma once

#include <string>

inline constexpr const char* kSingleModelSeparators = ". \n\t";
inline constexpr const char* kNumberedSeparators = ".\n\t";

// Folder part of `path` (up to and including its last '/') followed by the first token
// of the file name split at `separators` (separators at its start skipped).
std::string base_name(const std::string& path, const char* separators);

// "<base>.%04d.obj"
std::string numbered_file_name(const std::string& base, int number);

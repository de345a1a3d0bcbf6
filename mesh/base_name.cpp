// Base names for numbered file families.
#include "mesh/base_name.h"

#include <cstdio>
#include <cstring>

// Cuts a chosen path down to its family name, then appends a number padded to at least four
// digits: with kNumberedSeparators, "a.b/run 1.0003.obj" gives "a.b/run 1", and number 7 then
// gives "a.b/run 1.0007.obj".
std::string base_name(const std::string& path, const char* separators) {
    size_t slash = path.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t start = nameStart;
    while (start < path.size() && std::strchr(separators, path[start])) ++start;
    size_t end = start;
    while (end < path.size() && !std::strchr(separators, path[end])) ++end;
    return path.substr(0, nameStart) + path.substr(start, end - start);
}

std::string numbered_file_name(const std::string& base, int number) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%04d.obj", number);
    return base + suffix;
}

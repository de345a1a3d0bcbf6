// Base names for numbered file families.
#include "mesh/base_name.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

std::string base_name(const std::string& path, const char* separators) {
    std::filesystem::path p(path);
    const std::string name = p.filename().string();
    // The name's first token, not its stem: "head.0001.obj" gives "head", ".hidden.obj" "hidden".
    size_t start = 0;
    while (start < name.size() && std::strchr(separators, name[start])) ++start;
    size_t end = start;
    while (end < name.size() && !std::strchr(separators, name[end])) ++end;
    // The folder with its last '/' (remove_filename keeps it): "dir/" stays "dir/".
    return p.remove_filename().string() + name.substr(start, end - start);
}

std::string numbered_file_name(const std::string& base, int number) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%04d.obj", number);
    return base + suffix;
}

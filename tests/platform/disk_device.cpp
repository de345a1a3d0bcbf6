// The disk driver's file (tests/platform/disk_device.h): named after the process so that
// tests running side by side never share one, and removed at exit.
#include "disk_device.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {
std::string g_file;
void remove_file() {
    if (!g_file.empty()) std::remove(g_file.c_str());
}
}  // namespace

std::string use_disk_device() {
    g_file = (std::filesystem::temp_directory_path() / ("parlimo-disk-" + std::to_string(::getpid()) + ".raw")).string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", g_file.c_str(), 1);
    std::atexit(remove_file);
    return g_file;
}

const std::string& disk_device_file() {
    return g_file;
}

std::vector<float> disk_device_samples() {
    std::ifstream in(g_file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> out(bytes.size() / sizeof(float));
    std::copy_n(bytes.data(), out.size() * sizeof(float), reinterpret_cast<char*>(out.data()));
    return out;
}

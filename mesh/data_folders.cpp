// Install-relative folders of the running program (mesh/data_folders.h).
// Uses std::filesystem only; PARLIMO_SOURCE_DATA names the source tree's data/ folder.
#include "mesh/data_folders.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The prefix of an installed program: the parent of its bin/ folder.
fs::path prefix_of(const std::string& programFolder) {
    return fs::path(programFolder).parent_path();
}

bool is_folder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

}  // namespace

std::string program_folder() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) return "";
    return self.parent_path().string();
}

std::string data_folder_for(const std::string& programFolder, const std::string& fallback) {
    if (programFolder.empty()) return fallback;
    fs::path installed = prefix_of(programFolder) / "share" / "parlimo";
    return is_folder(installed) ? installed.string() : fallback;
}

std::string shared_data_folder() {
#ifdef PARLIMO_SOURCE_DATA
    const std::string fallback = PARLIMO_SOURCE_DATA;
#else
    const std::string fallback;
#endif
    return data_folder_for(program_folder(), fallback);
}

std::string plugin_folder() {
    const std::string folder = program_folder();
    if (folder.empty()) return "";
    fs::path plugins = prefix_of(folder) / "lib" / "parlimo";
    return is_folder(plugins) ? plugins.string() : "";
}

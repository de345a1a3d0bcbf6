// The dialog rules both backends share (platform/file_dialog.h): the case-blind filter
// pattern, the default extension and the existence test. Standard library and POSIX only.
#include <cctype>
#include <filesystem>
#include <sys/stat.h>

#include "platform/file_dialog.h"

std::string case_blind_pattern(const char* pattern) {
    std::string out;
    for (const char* p = pattern ? pattern : ""; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (std::isalpha(c)) {
            out += '[';
            out += static_cast<char>(std::tolower(c));
            out += static_cast<char>(std::toupper(c));
            out += ']';
        } else {
            out += *p;
        }
    }
    return out;
}

std::string with_default_extension(const std::string& path, const char* extension) {
    if (!extension || !*extension || path.empty()) return path;
    const std::string name = std::filesystem::path(path).filename().string();
    // Any dot in the file name counts as an extension, as with the system dialog the
    // commands were made for: "take.v2" stays as typed, and so does ".scene" (which
    // std::filesystem takes for a stem without an extension).
    if (name.empty() || name.find('.') != std::string::npos) return path;
    return path + "." + extension;
}

std::string replace_question(const FileDialogRequest& request, const std::string& chosen) {
    if (!request.save) return "";
    if (request.replaceQuestion) return request.replaceQuestion(chosen);
    if (!is_existing_file(chosen)) return "";
    return "A file named \"" + std::filesystem::path(chosen).filename().string() +
           "\" already exists. Do you want to replace it?";
}

bool is_existing_file(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

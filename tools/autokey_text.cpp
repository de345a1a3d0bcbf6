// Reading dialogue texts and their language line.
#include "tools/autokey_text.h"

#include <cctype>
#include <filesystem>

#include "mesh/file_io.h"

namespace {

// An array, not a pointer, so that sizeof less one gives its length without the closing zero: 9.
constexpr char kLanguageLine[] = "#language";

// Text that is all white space gives an empty string, as b runs up to e.
std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

}  // namespace

// At most 32 characters, beginning with a letter: "en-us" passes, "-en" and "de fr" do not.
bool is_language_code(const std::string& code) {
    if (code.empty() || code.size() > 32 || !std::isalpha(static_cast<unsigned char>(code[0]))) return false;
    for (char c : code)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '+') return false;
    return true;
}

// Cuts the code to 40 bytes, so a long first line cannot flood a message.
std::string quoted_code(const std::string& code) {
    std::string out = "\"";
    out.append(code, 0, 40);
    out += '"';
    return out;
}

// "en", "EN-us" and "en_GB" are English; "enm" is not, as its third character is no separator.
bool is_english(const std::string& code) {
    if (code.empty()) return true;
    if (code.size() < 2 || std::tolower(static_cast<unsigned char>(code[0])) != 'e' ||
        std::tolower(static_cast<unsigned char>(code[1])) != 'n')
        return false;
    return code.size() == 2 || code[2] == '-' || code[2] == '_' || code[2] == '+';
}

DialogueText parse_dialogue_text(const std::string& bytes, std::string* problem) {
    DialogueText out;
    size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;   // a UTF-8 byte order mark
    if (bytes.compare(start, sizeof kLanguageLine - 1, kLanguageLine) != 0) {
        out.words = bytes.substr(start);
        return out;
    }
    const size_t lineEnd = bytes.find('\n', start);
    // For "#language de\nHallo" the newline is at 12, so 12 - 0 - 9 = 3 characters, " de", are
    // trimmed to "de". Trimming also drops the carriage return of a Windows line end.
    const std::string code = trimmed(bytes.substr(start + sizeof kLanguageLine - 1,
                                                  lineEnd == std::string::npos ? std::string::npos
                                                                               : lineEnd - start - (sizeof kLanguageLine - 1)));
    // The language line is never part of the words, even when its code is refused; without a
    // newline no words remain.
    out.words = lineEnd == std::string::npos ? std::string() : bytes.substr(lineEnd + 1);
    if (is_language_code(code)) out.language = code;
    else if (problem) *problem = quoted_code(code) + " after #language is no language code";
    return out;
}

FileStatus read_dialogue_text(const std::string& path, DialogueText* out) {
    const FileData file = read_whole_file(path.c_str(), kMaxSmallTextBytes, "dialogue text");
    if (!file.status) return FileStatus::failure(file.status.message);
    if (file.bytes.find('\0') != std::string::npos) return FileStatus::failure(path + " is no text file");
    std::string problem;
    *out = parse_dialogue_text(file.bytes, &problem);
    // *out is already filled when this fails.
    if (!problem.empty()) return FileStatus::failure(path + " line 1: " + problem);
    return FileStatus::success();
}

// "a/line.wav" gives "a/line.txt"; a name without an extension gains one.
std::string dialogue_text_path_beside(const std::string& audioPath) {
    return std::filesystem::path(audioPath).replace_extension(".txt").string();
}

std::string dialogue_text_beside(const std::string& audioPath) {
    const std::string path = dialogue_text_path_beside(audioPath);
    // With an error code, a failed lookup counts as no file instead of throwing.
    std::error_code ec;
    return std::filesystem::exists(path, ec) ? path : std::string();
}

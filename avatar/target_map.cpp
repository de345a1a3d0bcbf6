// Target map files: parsing, the name key that matches an avatar's target names, and
// the shipped maps' folder.
#include "avatar/target_map.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "anim/scene.h"
#include "mesh/data_folders.h"
#include "mesh/file_io.h"
#include "mesh/mesh.h"

namespace {

// The cast to unsigned char is needed: tolower is undefined for negative values, which bytes of
// UTF-8 names can be where char is signed.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool all_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A weight: a decimal number, "." as point, whatever the locale.
bool parse_weight(const std::string& s, float* out) {
    float v = 0.0f;
    const auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole word must be the number, so "0.5x" is left to be read as a target name. "inf" and
    // "nan" do parse here; the caller turns them down.
    if (err != std::errc() || end != s.data() + s.size()) return false;
    *out = v;
    return true;
}

// Slot 1-51 of a number ("43", "0043") or of a phoneme pose name; 0 for neither.
int slot_of(const std::string& name) {
    // An all-digit word is settled here and never compared with pose names. Leading zeros are fine
    // up to four digits: "0043" is 43, "00043" is 0.
    if (all_digits(name)) {
        const int k = std::atoi(name.c_str());
        return k >= 1 && k <= kRestSlot && name.size() <= 4 ? k : 0;
    }
    for (int k = kFirstPhonemePose; k <= kPoseCount; ++k)
        if (lower(pose_name(k)) == lower(name)) return k;
    if (lower(name) == "rest") return kRestSlot;
    return 0;
}

// Splits at any white space, so the carriage return of a Windows line end vanishes too.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

}  // namespace

// Reduces differing spellings to one key. "Mouth_01_viseme_aa" drops everything through "01",
// joins "viseme" and "aa", then loses the "viseme" prefix: "aa". "mouthSmile_L" and
// "mouthSmileLeft" both give "mouthsmileleft".
std::string target_key(const std::string& name) {
    // Split at separators; a numbered prefix ends at its last all-digit piece.
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : name) {
        if (c == '_' || c == '-' || c == '.' || c == ' ' || c == ':') {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) pieces.push_back(piece);
    size_t first = 0;
    // The last piece is never taken for a prefix, or "target_3" would end up with an empty key; it
    // becomes "target3".
    for (size_t i = 0; i + 1 < pieces.size(); ++i)
        if (all_digits(pieces[i])) first = i + 1;
    std::string side;
    size_t last = pieces.size();
    // A side letter needs something before it: a name that is just "L" stays "l".
    if (last - first >= 2) {
        const std::string tail = lower(pieces[last - 1]);
        if (tail == "l" || tail == "r") {
            side = tail == "l" ? "left" : "right";
            --last;
        }
    }
    std::string key;
    for (size_t i = first; i < last; ++i) key += lower(pieces[i]);
    key += side;
    // Only a longer key loses the prefix, so the bare name "viseme" does not become empty.
    if (key.size() > 6 && key.compare(0, 6, "viseme") == 0) key.erase(0, 6);
    return key;
}

// Fills a local map and moves it to *out at the very end, so a failed parse leaves the caller's
// map untouched. Errors carry the path and line number.
FileStatus parse_target_map(const std::string& text, const std::string& path, TargetMap* out) {
    TargetMap map;
    map.path = path;
    const std::filesystem::path file(path);
    // Only a ".txt" ending is dropped: "face.txt" is named "face", while "face.map" keeps its full
    // name.
    map.name = (file.extension() == ".txt" ? file.stem() : file.filename()).string();
    std::istringstream in(text);
    int lineNumber = 0;
    // Per slot, the line that mapped it. Lines count from 1, so 0 means not mapped yet.
    std::vector<int> seen(kPoseSlots, 0);
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::vector<std::string> words = words_of(line);
        if (words.empty()) continue;
        auto fail = [&](const std::string& why) {
            return FileStatus::failure(path + ":" + std::to_string(lineNumber) + ": " + why);
        };
        // A later silence line replaces an earlier one. It adds no entry to map.lines, so a file
        // with nothing else still fails below.
        if (lower(words[0]) == "silence") {
            if (words.size() != 2) return fail("\"silence\" wants one target name");
            map.silence = words[1];
            continue;
        }
        // A pose name may hold one blank ("BIG AH").
        size_t used = 1;
        int slot = 0;
        // The two-word reading goes first, since "BIG" alone is not the full name. For "43
        // jawOpen" the pair matches nothing, and the first word alone gives slot 43.
        if (words.size() >= 2 && (slot = slot_of(words[0] + " " + words[1])) != 0) used = 2;
        else slot = slot_of(words[0]);
        if (slot == 0) return fail("\"" + words[0] + "\" is no pose slot 1-51 and no mouth pose name");
        if (seen[slot]) return fail("pose " + words[0] + " is mapped twice (first on line " + std::to_string(seen[slot]) + ")");
        seen[slot] = lineNumber;
        TargetMapLine entry;
        entry.slot = slot;
        entry.line = lineNumber;
        for (size_t i = used; i < words.size(); ++i) {
            float w = 0.0f;
            if (parse_weight(words[i], &w)) {
                // A weight belongs to the name before it, so one straight after the pose has
                // nothing to apply to.
                if (entry.terms.empty() || i == used) return fail("weight " + words[i] + " follows no target name");
                if (!std::isfinite(w)) return fail("weight " + words[i] + " is not a number");
                entry.terms.back().weight = w;
                continue;
            }
            // Weight 1 holds until a number follows: "43 jawOpen 0.6 aa" gives jawOpen 0.6 and aa
            // 1. A pose with no names is kept with an empty term list.
            entry.terms.push_back({words[i], 1.0f});
        }
        map.lines.push_back(std::move(entry));
    }
    if (map.lines.empty()) return FileStatus::failure(path + ": no pose line: this is no target map");
    *out = std::move(map);
    return FileStatus::success();
}

FileStatus read_target_map(const std::string& path, TargetMap* out) {
    FileData data = read_whole_file(path.c_str());
    if (!data.status) return data.status;
    // A zero byte marks a binary file, refused here rather than with a puzzling error about some
    // line.
    if (data.bytes.find('\0') != std::string::npos) return FileStatus::failure(path + " is no text file: no target map");
    return parse_target_map(data.bytes, path, out);
}

// The folder beside the program wins over the shared one. Both permissions are asked for: read to
// list the folder, execute to open files in it. Returns an empty string when neither qualifies.
std::string find_target_map_folder() {
    const std::string here = program_folder();
    std::vector<std::string> candidates;
    if (!here.empty()) candidates.push_back(here + "/target_maps");
    candidates.push_back(shared_data_folder() + "/target_maps");
    for (const std::string& c : candidates)
        if (access(c.c_str(), R_OK | X_OK) == 0) return c;
    return {};
}

// A map that fails to read is left out and its message goes to problems, if given; the others
// still load. A folder that is not found gives an empty list and no message.
std::vector<TargetMap> shipped_target_maps(std::vector<std::string>* problems) {
    std::vector<TargetMap> maps;
    const std::string folder = find_target_map_folder();
    if (folder.empty()) return maps;
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".txt") == 0) names.push_back(n);
        }
        closedir(d);
    }
    // readdir promises no order; sorting makes the list the same on each run.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        TargetMap map;
        if (FileStatus s = read_target_map(folder + "/" + n, &map); s) maps.push_back(std::move(map));
        else if (problems) problems->push_back(s.message);
    }
    return maps;
}

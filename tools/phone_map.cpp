// Reading the phone-to-pose table (phone_map.txt) and the priorities of poses that share
// a frame. Uses the pose names of the scene module.
#include "tools/phone_map.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <fstream>
#include <sstream>

#include "anim/scene.h"
#include "mesh/data_folders.h"
#include "mesh/file_io.h"
#include "mesh/text_read.h"

namespace {

// Strips whitespace at both ends; a string of nothing but whitespace comes back empty. The casts
// matter because isspace is undefined for negative char values, which bytes above 127 can be.
std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A pose written as a slot number, a name of slots 33-50, or "-".
bool parse_pose(const std::string& text, int* pose) {
    // A dash is a valid answer, not a failure: the phone is stored with kNoPose and so still
    // counts as listed when the required phones are checked.
    if (text == "-") {
        *pose = kNoPose;
        return true;
    }
    bool digits = !text.empty();
    for (char c : text) digits &= std::isdigit(static_cast<unsigned char>(c)) != 0;
    if (digits) {
        // The length test comes before stoi so that a long run of digits cannot overflow and
        // throw. "07" gives 7, while "007", "0" and "51" are refused.
        if (text.size() > 2) return false;
        *pose = std::stoi(text);
        return *pose >= 1 && *pose <= 50;
    }
    for (int k = 33; k <= 50; ++k)
        if (upper(pose_name(k)) == upper(text)) {
            *pose = k;
            return true;
        }
    return false;
}

// Seconds written with a "." whatever the locale.
bool parse_seconds(const std::string& text, double* out) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double v = 0.0;
    in >> v;
    // Reaching the end of the text is required, so "0.5" passes but "0.5s" fails although its
    // number was read.
    if (in.fail() || !in.eof() || v < 0.0 || v > 60.0) return false;
    *out = v;
    return true;
}

}  // namespace

// Builds the table in a local map and copies it to `out` only after every check has passed, so a
// failure leaves the caller's table as it was. The first bad line ends the parse.
FileStatus parse_phone_map(const std::string& text, const std::string& name,
                           const std::vector<std::string>& required, PhoneMap* out, PhoneCase phoneCase) {
    PhoneMap map;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // A # starts a comment anywhere in the line, so neither a phone nor a pose name can
        // contain one.
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        line = trim(line);
        if (line.empty()) continue;
        // The key ends at the first whitespace and the rest is the value, so "AA  12" gives "AA"
        // and "12", and a value may itself contain spaces.
        size_t split = 0;
        while (split < line.size() && !std::isspace(static_cast<unsigned char>(line[split]))) ++split;
        const std::string key = line.substr(0, split);
        const std::string value = trim(line.substr(split));
        const std::string where = name + " line " + std::to_string(lineNo);
        if (value.empty()) return FileStatus::failure(where + ": \"" + shown_text(key) + "\" has no pose");
        // Compared before any case folding: only lower-case "pause" is the setting, and "PAUSE" is
        // read as a phone. When the setting is repeated, the last line wins.
        if (key == "pause") {
            if (!parse_seconds(value, &map.pauseSeconds))
                return FileStatus::failure(where + ": pause needs seconds from 0 to 60, not \"" + shown_text(value) + "\"");
            continue;
        }
        int pose = kNoPose;
        if (!parse_pose(value, &pose))
            return FileStatus::failure(where + ": \"" + shown_text(value) + "\" is no pose (a slot 1-50, a mouth pose name or -)");
        const std::string phone = phoneCase == PhoneCase::Upper ? upper(key) : key;
        // Checked after folding, so "aa" and "AA" clash under PhoneCase::Upper but are two phones
        // otherwise.
        if (map.pose.count(phone)) return FileStatus::failure(where + ": " + shown_text(phone) + " is listed twice");
        map.pose[phone] = pose;
    }
    std::vector<std::string> needed = required;
    needed.push_back("SIL");
    std::string missing;
    // Required phones are looked up exactly as spelt; under PhoneCase::Upper they must be given in
    // upper case to be found.
    for (const std::string& p : needed)
        if (!map.pose.count(p)) missing += (missing.empty() ? "" : " ") + p;
    if (!missing.empty()) return FileStatus::failure(name + " lists no pose for " + missing);
    *out = map;
    return FileStatus::success();
}

FileStatus read_phone_map(const std::string& path, const std::vector<std::string>& required, PhoneMap* out,
                          PhoneCase phoneCase) {
    FileData file = read_whole_file(path.c_str(), kMaxSmallTextBytes, "phone map");
    if (!file.status) return FileStatus::failure("cannot read phone map: " + file.status.message);
    return parse_phone_map(file.bytes, path, required, out, phoneCase);
}

std::string find_default_phone_map() { return find_default_data_file("phone_map.txt"); }

std::string find_default_data_file(const std::string& name) {
    // Beside the program (the build copies it there), else in its data folder: the
    // installed share/parlimo, or the source tree's data/.
    const std::string here = program_folder();
    std::vector<std::string> candidates;
    if (!here.empty()) candidates.push_back(here + "/" + name);
    candidates.push_back(shared_data_folder() + "/" + name);
    // The first readable candidate wins, so a copy beside the program hides the one in the data
    // folder. An empty string means neither can be read.
    for (const std::string& c : candidates)
        if (access(c.c_str(), R_OK) == 0) return c;
    return {};
}

// Any number not listed gets 1, which ranks above the vowels' 0.
int pose_priority(int pose) {
    switch (pose) {
        case 43: case 47: return 3;                                    // MM, PP/BB
        case 46: return 2;                                             // VV/FF
        case 33: case 34: case 35: case 36: case 37: case 45: case 48: return 0;  // vowels
        default: return 1;
    }
}

// The layers run one way: every #include "FOLDER/..." of a source file names a folder that
// the README's "Where things are" table lets the file's own folder use. The table is read
// from README.md itself, so the rule and its documentation cannot drift apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSource = PARLIMO_SOURCE_DIR;

// What one folder may include: whole folders (its own among them), single files, or anything.
struct Allowed {
    bool anything = false;
    std::set<std::string> folders;
    std::set<std::string> files;
};

std::vector<std::string> backticked(const std::string& cell) {
    std::vector<std::string> out;
    static const std::regex tick("`([^`]+)`");
    for (std::sregex_iterator it(cell.begin(), cell.end(), tick), end; it != end; ++it) out.push_back((*it)[1]);
    return out;
}

std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> out;
    std::string cell;
    std::istringstream in(row.substr(1));
    while (std::getline(in, cell, '|')) out.push_back(cell);
    return out;
}

// Reads the table: folder cell, what it holds, what it may use ("nothing else", "anything",
// backticked folders and files, anything after "never" excluded), its records.
std::map<std::string, Allowed> read_table(const std::string& readme, std::string* error) {
    std::ifstream in(readme);
    std::map<std::string, Allowed> table;
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) inSection = line == "## Where things are";
        if (!inSection || line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> c = cells(line);
        if (c.size() < 3) {
            *error = "a row of the table has fewer than three cells: " + line;
            return {};
        }
        Allowed allowed;
        std::string use = c[2];
        if (use.find("anything") != std::string::npos) allowed.anything = true;
        if (size_t never = use.find("never"); never != std::string::npos) use.resize(never);
        for (const std::string& name : backticked(use)) {
            if (name.back() == '/') allowed.folders.insert(name.substr(0, name.size() - 1));
            else allowed.files.insert(name);
        }
        for (const std::string& folder : backticked(c[0])) {
            if (folder.back() != '/') continue;
            std::string key = folder.substr(0, folder.size() - 1);
            Allowed own = allowed;
            own.folders.insert(key);
            table[key] = own;
        }
    }
    return table;
}

struct Include {
    fs::path file;
    int line;
    std::string target;   // as written: "mesh/mesh.h"
};

std::vector<Include> project_includes(const fs::path& folder) {
    std::vector<Include> out;
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h" && ext != ".hpp" && ext != ".c" && ext != ".inl") continue;
        std::ifstream in(entry.path());
        std::string text;
        int number = 0;
        while (std::getline(in, text)) {
            ++number;
            std::smatch m;
            if (std::regex_search(text, m, include)) out.push_back({entry.path(), number, m[1]});
        }
    }
    return out;
}

// "mesh/mesh.h" -> "mesh"; a name with no folder of the project (a generated header, a
// file beside the includer) -> "".
std::string project_folder_of(const std::string& target, const std::map<std::string, Allowed>& table) {
    size_t slash = target.find('/');
    if (slash == std::string::npos) return "";
    std::string folder = target.substr(0, slash);
    if (table.count(folder) || fs::is_directory(kSource / folder)) return folder;
    return "";
}

}  // namespace

TEST(Layers, EveryIncludeIsOneTheTableAllows) {
    std::string error;
    std::map<std::string, Allowed> table = read_table((kSource / "README.md").string(), &error);
    ASSERT_TRUE(error.empty()) << error;
    // The table has to be there to be kept: the core and the programs at least.
    for (const char* folder : {"mesh", "anim", "tools", "cli", "editor", "render", "platform", "hostsdk", "minihost"})
        ASSERT_TRUE(table.count(folder)) << "README.md's table has no row for " << folder << "/";

    std::vector<std::string> faults;
    for (const auto& [folder, allowed] : table) {
        if (allowed.anything || !fs::is_directory(kSource / folder)) continue;
        for (const Include& inc : project_includes(kSource / folder)) {
            std::string target = project_folder_of(inc.target, table);
            if (target.empty() || allowed.folders.count(target) || allowed.files.count(inc.target)) continue;
            faults.push_back(fs::relative(inc.file, kSource).string() + ":" + std::to_string(inc.line) +
                             " includes \"" + inc.target + "\", which " + folder + "/ may not use");
        }
    }
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << all;
}

TEST(Layers, EverySourceFolderHasARow) {
    std::string error;
    std::map<std::string, Allowed> table = read_table((kSource / "README.md").string(), &error);
    ASSERT_TRUE(error.empty()) << error;
    std::vector<std::string> missing;
    for (const auto& entry : fs::directory_iterator(kSource)) {
        if (!entry.is_directory()) continue;
        std::string name = entry.path().filename().string();
        if (name[0] == '.' || name.rfind("build", 0) == 0 || name == "data" || name == "packaging" ||
            name == "out")
            continue;
        if (!project_includes(entry.path()).empty() && !table.count(name)) missing.push_back(name);
    }
    std::string all;
    for (const std::string& m : missing) all += m + "/ ";
    EXPECT_TRUE(missing.empty()) << "folders with sources and no row in README.md's table: " << all;
}

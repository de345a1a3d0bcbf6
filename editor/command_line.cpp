// Parsing the editor's command line and opening its files (editor/command_line.h).
// Uses the GET commands' file operations (editor/commands.h) and the scene reader.
#include "editor/command_line.h"

#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "anim/scene.h"
#include "anim/scene_file.h"
#include "editor/commands.h"
#include "editor/screen.h"
#include "parlimo_version.h"
#include "render/draw.h"

namespace fs = std::filesystem;

namespace {

struct FileOption {
    const char* name;
    std::string StartFiles::*field;
};

constexpr FileOption kFileOptions[] = {
    {"--model", &StartFiles::model},
    {"--poses", &StartFiles::poses},
    {"--scene", &StartFiles::scene},
    {"--audio", &StartFiles::audio},
};

CommandLine bad(std::string problem) {
    CommandLine line;
    line.action = BadUsage;
    line.problem = std::move(problem);
    return line;
}

bool is_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
    CommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            line.action = ShowHelp;
            return line;
        }
        if (!optionsEnded && arg == "--version") {
            line.action = ShowVersion;
            return line;
        }
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            if (!line.files.scene.empty()) return bad("one scene at a time: " + std::string(arg) + " is a second one");
            line.files.scene = arg;
            continue;
        }
        const FileOption* option = nullptr;
        std::string value;
        bool hasValue = false;
        for (const FileOption& o : kFileOptions) {
            std::string_view name = o.name;
            if (arg == name) option = &o;
            else if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
                option = &o;
                value = arg.substr(name.size() + 1);
                hasValue = true;
            }
        }
        if (!option) return bad("unknown option " + std::string(arg));
        if (!hasValue) {
            if (i + 1 >= argc) return bad("missing file after " + std::string(arg));
            value = argv[++i];
        }
        if (value.empty()) return bad("empty file name after " + std::string(option->name));
        std::string& field = line.files.*(option->field);
        if (!field.empty()) return bad(std::string(option->name) + " is given twice");
        field = value;
    }
    return line;
}

void print_help(FILE* to) {
    std::fputs(
        "Usage: parlimo [--model M] [--poses P] [--scene S] [--audio W] [FILE.scene]\n"
        "Lip-sync and facial-performance animation editor for polygon heads.\n"
        "\n"
        "Starts the editor with the files given loaded, as the GET menu's commands load\n"
        "them. A scene given without --model or --poses also loads the model and the pose\n"
        "files it names; those are looked for as written, then in the scene's own folder.\n"
        "A file that cannot be loaded is named on the status line, and the editor starts\n"
        "anyway.\n"
        "\n"
        "Options:\n"
        "  --model M      the neutral head model, a Wavefront OBJ file (GET \"Model\")\n"
        "  --poses P      any one of the fifty pose files numbered like head.0001.obj\n"
        "                 (GET \"Poses\")\n"
        "  --scene S      a scene file (GET \"Scene\"); the same as giving FILE.scene\n"
        "  --audio W      the dialogue recording: WAV, FLAC, Ogg/Vorbis or AIFF\n"
        "                 (GET \"Audio file\")\n"
        "  --help         show this help and exit\n"
        "  --version      show the version and exit\n"
        "\n"
        "Files:\n"
        "  The sample character (head.obj, poses/, line1.wav, take1.scene) is installed in\n"
        "  share/parlimo/sample under the prefix the program is installed in, for example\n"
        "  parlimo /usr/share/parlimo/sample/take1.scene\n"
        "\n"
        "Exit status:\n"
        "  0 when the window is closed, 1 after EXIT \"Really\" or when no window can be\n"
        "  made, 64 for a command line that cannot be understood.\n",
        to);
}

void print_version(FILE* to) {
    std::fputs("parlimo " PARLIMO_VERSION "\n", to);
}

std::string find_named_file(const std::string& name, const std::string& sceneFile) {
    if (name.empty() || is_file(name)) return name;
    const fs::path folder = fs::path(sceneFile).parent_path();
    const fs::path named(name);
    // An absolute name is tried below the scene's folder without its root.
    fs::path rest = named.relative_path();
    while (!rest.empty()) {
        const fs::path candidate = folder / rest;
        if (is_file(candidate)) return candidate.string();
        auto it = rest.begin();
        fs::path shorter;
        for (++it; it != rest.end(); ++it) shorter /= *it;
        rest = shorter;
    }
    return name;
}

std::string open_start_files(const StartFiles& files) {
    std::string model = files.model, poses = files.poses;
    if (!files.scene.empty() && (model.empty() || poses.empty())) {
        // The names are read from the scene first, for the model and poses to be opened
        // before it, in the order of the menu commands; the scene itself is opened last.
        auto peek = std::make_unique<Scene>(g_scene);
        SceneReadInfo info = read_scene(files.scene.c_str(), *peek);
        const std::string namedModel = peek->modelName, namedPoses = peek->targetName;
        if (info.status && info.recognisedLines > 0) {
            if (model.empty()) model = find_named_file(namedModel, files.scene);
            if (poses.empty()) poses = find_named_file(namedPoses, files.scene);
        }
    }
    std::vector<std::string> problems;
    auto note = [&](const std::string& problem) {
        if (!problem.empty()) problems.push_back(problem);
    };
    if (!model.empty()) note(open_model_file(model));
    if (!poses.empty()) note(open_pose_files(poses));
    if (!files.audio.empty()) note(open_audio_file(files.audio));
    if (!files.scene.empty()) note(open_scene_file(files.scene));
    if (problems.empty()) return "";
    // The status line holds one reason; a terminal, when there is one, gets them all.
    std::string all;
    for (const std::string& p : problems) {
        std::fprintf(stderr, "parlimo: %s\n", p.c_str());
        all += (all.empty() ? "" : "; ") + p;
    }
    std::string shown = problems.front();
    if (problems.size() > 1) shown += " (and " + std::to_string(problems.size() - 1) + " more)";
    show_status(shown.c_str());
    redraw_screen_full();
    return all;
}

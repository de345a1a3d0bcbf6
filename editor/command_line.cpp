// Parsing the editor's command line and opening its files (editor/command_line.h).
// Uses the GET commands' file operations (editor/commands.h) and the scene reader.
#include "editor/command_line.h"

#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <string_view>
#include <system_error>

#include "anim/scene.h"
#include "anim/scene_file.h"
#include "editor/commands.h"
#include "editor/screen.h"
#include "mesh/options.h"
#include "parlimo_version.h"
#include "render/draw.h"

namespace fs = std::filesystem;

namespace {

// Ties an option's spelling to the StartFiles member it fills, through a pointer to member, so one
// piece of parsing code serves all the rows.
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

// Starts from a fresh CommandLine, so files parsed before the mistake are dropped from the result.
CommandLine bad(std::string problem) {
    CommandLine line;
    line.action = BadUsage;
    line.problem = std::move(problem);
    return line;
}

// The status line holds one reason, with how many more there are.
std::string shown_problem(const std::vector<std::string>& problems) {
    std::string shown = problems.front();
    if (problems.size() > 1) shown += " (and " + std::to_string(problems.size() - 1) + " more)";
    return shown;
}

// The error_code overload keeps a missing or unreadable path from throwing; such a path, like a
// folder, just gives false.
bool is_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

}  // namespace

StartFileKind start_file_kind(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".scene") return StartScene;
    if (ext == ".obj") return StartModel;
    static const char* const kSoundExtensions[] = {".wav", ".flac", ".ogg", ".oga", ".aif", ".aiff", ".aifc",
                                                   ".mp3", ".opus", ".au", ".snd", ".caf", ".w64", ".rf64"};
    for (const char* e : kSoundExtensions)
        if (ext == e) return StartAudio;
    // Another name: the file's first bytes tell. Read without waiting on a FIFO; what
    // cannot be read is taken for a scene, whose load says why it is none.
    std::string head;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            char buf[4096];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0) head.assign(buf, static_cast<size_t>(n));
        }
        close(fd);
    }
    static const char* const kSoundMagic[] = {"RIFF", "RF64", "FORM", "fLaC", "OggS", "ID3", ".snd", "caff"};
    for (const char* m : kSoundMagic)
        if (head.rfind(m, 0) == 0) return StartAudio;
    if (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xff && (static_cast<unsigned char>(head[1]) & 0xe0) == 0xe0)
        return StartAudio;   // an MPEG audio frame
    if (head.rfind("v ", 0) == 0 || head.find("\nv ") != std::string::npos) return StartModel;
    return StartScene;
}

CommandLine parse_command_line(int argc, const char* const* argv) {
    std::vector<OptionSpec> specs = {{"--help", nullptr}, {"-h", nullptr}, {"--version", nullptr}};
    for (const FileOption& o : kFileOptions) specs.push_back({o.name, "file"});
    const ParsedOptions parsed = parse_options(argc, argv, 1, specs);
    // Help and version are shown whatever else the line holds, up to where it went wrong.
    CommandLine line;
    if (parsed.has("--help") || parsed.has("-h")) {
        line.action = ShowHelp;
        return line;
    }
    if (parsed.has("--version")) {
        line.action = ShowVersion;
        return line;
    }
    if (!parsed.problem.empty()) return bad(parsed.problem);
    for (const FileOption& o : kFileOptions) line.files.*(o.field) = parsed.value(o.name);
    // A file given without an option opens as what it is.
    for (const std::string& operand : parsed.operands) {
        const StartFileKind kind = start_file_kind(operand);
        static const char* const kKindNames[] = {"model", "scene", "sound"};
        std::string& field = kind == StartModel ? line.files.model : kind == StartAudio ? line.files.audio : line.files.scene;
        if (!field.empty())
            return bad(std::string("one ") + kKindNames[kind] + " at a time: " + operand + " is a second one");
        field = operand;
    }
    return line;
}

void print_help(FILE* to) {
    std::fputs(
        "Usage: parlimo [--model M] [--poses P] [--scene S] [--audio W] [FILE...]\n"
        "Lip-sync and facial-performance animation editor for polygon heads.\n"
        "\n"
        "Starts the editor with the files given loaded, as the GET menu's commands load\n"
        "them. A FILE given without an option opens as what it is: a sound file as the\n"
        "dialogue, an OBJ model as the model, a scene as the scene. Options take their\n"
        "file as the next argument or after \"=\" (--model=head.obj); \"--\" ends them. A scene given without --model or --poses also loads the model and the pose\n"
        "files it names; those are looked for as written, then in the scene's own folder.\n"
        "A file that cannot be loaded is named on the status line, and the editor starts\n"
        "anyway.\n"
        "\n"
        "Options:\n"
        "  --model M      the neutral head model, a Wavefront OBJ file, or a glTF, GLB or\n"
        "                 VRM avatar whose morph targets make the poses (GET \"Model\")\n"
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
    // Empty for a scene given without a folder; the candidates are then relative to the current
    // directory.
    const fs::path folder = fs::path(sceneFile).parent_path();
    const fs::path named(name);
    // An absolute name is tried below the scene's folder without its root.
    fs::path rest = named.relative_path();
    // Longest tail first: "/a/heads/h.obj" named by "/t/s.scene" is tried as /t/a/heads/h.obj,
    // /t/heads/h.obj, then /t/h.obj.
    while (!rest.empty()) {
        const fs::path candidate = folder / rest;
        if (is_file(candidate)) return candidate.string();
        // Rebuilds the path without its first component; after the last one it is empty, which
        // ends the loop.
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
    // One composition for all the files, not one after each.
    hold_screen();
    if (!model.empty()) note(open_model_file(model));
    if (!poses.empty()) note(open_pose_files(poses));
    if (!files.audio.empty()) note(open_audio_file(files.audio));
    if (!files.scene.empty()) note(open_scene_file(files.scene));
    if (!problems.empty()) show_status(shown_problem(problems).c_str());
    release_screen();
    if (problems.empty()) return "";
    // The status line holds one reason; a terminal, when there is one, gets them all.
    std::string all;
    for (const std::string& p : problems) {
        std::fprintf(stderr, "parlimo: %s\n", p.c_str());
        all += (all.empty() ? "" : "; ") + p;
    }
    return all;
}

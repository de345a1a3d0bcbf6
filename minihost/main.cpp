// minihost: the substitute host's command line. It loads plug-ins through their entry
// points and drives them as a host would; scripts and tests use it.
//
// Exit status: 0 done, 1 a file could not be written, 2 an input file is missing or
// not what it claims, 64 bad usage.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>
#include <unistd.h>

#include "minihost/chunk_file.h"
#include "minihost/host_files.h"
#include "minihost/host_state.h"
#include "minihost/panel.h"
#include "minihost/session.h"

namespace {

// Turns the command line into plug-in calls. main splits the arguments into Args and picks one
// cmd_ function, which checks its options, does the work through a ModifierSession, the exporter
// or direct plug-in queries, and answers with the exit status. modify and save share
// open_and_choose; modify and load share write_frames. Failures come back as text or numbers and
// are printed here on standard error. Files the dialogs refused are gathered in g_host meanwhile,
// and modify and save look at them once their work is done.
constexpr int kExitWriteFailed = 1, kExitBadInput = 2, kExitUsage = 64;

// Controls of the modifier's panel the command line presses and reads.
constexpr int kSceneButton = 1305, kModelButton = 1308, kPoseButton = 1309;
constexpr int kSceneStatic = 1001, kModelStatic = 1005, kPoseStatic = 1006, kStatusStatic = 1002;

const char kUsage[] =
    "usage:\n"
    "  minihost info PLUGIN.so\n"
    "  minihost modify --plugin Parlimod.so --object HEAD.obj --scene S --model M --poses P\n"
    "                  [--offset N] [--fps F] [--point-cloud] [--redraw-each-choice]\n"
    "                  --frames A:B --out BASE\n"
    "  minihost export --plugin meshout.so --out OUT.obj NAME=PATH.obj[@sx,sy,sz/rx,ry,rz/tx,ty,tz]...\n"
    "  minihost save SCENE.host --plugin Parlimod.so --object HEAD.obj --scene S --model M --poses P\n"
    "                  [--offset N] [--fps F]\n"
    "  minihost load SCENE.host --plugin Parlimod.so [--frames A:B --out BASE] [--resave OUT.host]\n"
    "\n"
    "modify writes BASE.%04d.obj for every host frame A ... B (the points, then the host's\n"
    "triangles) and prints the panel. Paths are chosen through the panel's file buttons.\n";

// Flags are stored with the value "1". get answers an empty string for a missing option, so has is
// needed to tell a missing option from an empty value.
struct Args {
    std::map<std::string, std::string> options;
    std::vector<std::string> positional;
    bool has(const char* k) const { return options.count(k) != 0; }
    std::string get(const char* k) const {
        auto it = options.find(k);
        return it == options.end() ? std::string() : it->second;
    }
};

// Options that stand alone. Another argument starting with "--" takes the next one as its value,
// so a new flag must be listed here or it would swallow its neighbour.
const char* const kFlags[] = {"--point-cloud", "--redraw-each-choice"};

// Sorts the arguments from index `from` on into options and positionals. A value is taken as it
// stands, even if it starts with "--", which lets negative numbers such as "--offset -5" through.
// When an option is repeated, the last value wins. Fails when an option that needs a value comes
// last.
bool parse_args(int argc, char** argv, int from, Args* args) {
    for (int i = from; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--", 0) != 0) {
            args->positional.push_back(a);
            continue;
        }
        bool flag = false;
        for (const char* f : kFlags) flag = flag || a == f;
        if (flag) {
            args->options[a] = "1";
        } else if (i + 1 < argc) {
            args->options[a] = argv[++i];
        } else {
            std::fprintf(stderr, "minihost: %s needs a value\n", a.c_str());
            return false;
        }
    }
    return true;
}

int usage_error(const std::string& why) {
    std::fprintf(stderr, "minihost: %s\n%s", why.c_str(), kUsage);
    return kExitUsage;
}

bool parse_int(const std::string& text, int* value) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // *end refuses trailing text such as "12x". strtol saturates on overflow, so the range test
    // catches numbers too long for a long as well. *value is untouched on failure, which leaves a
    // caller's default in place.
    if (text.empty() || *end || v < -1000000 || v > 1000000) return false;
    *value = static_cast<int>(v);
    return true;
}

// Passing a null pointer to printf's %s is undefined, and a plug-in may answer null.
const char* or_none(const char* text) { return text ? text : "(none)"; }

int cmd_info(const Args& args) {
    if (args.positional.size() != 1) return usage_error("info takes one plug-in");
    LoadedPlugin plugin;
    std::string error;
    if (!load_plugin(args.positional[0], &plugin, &error)) {
        std::fprintf(stderr, "minihost: %s\n", error.c_str());
        return kExitBadInput;
    }
    std::printf("plugin: %s\n", plugin.path.c_str());
    std::printf("LibDescription: %s\n", or_none(plugin.description()));
    const int n = plugin.numberClasses();
    std::printf("LibNumberClasses: %d\n", n);
    std::printf("LibVersion: 0x%08lX\n", plugin.version());
    // Goes one past the last class on purpose, to show what the plug-in answers for an index out
    // of range; a null answer is printed as (none).
    for (int i = 0; i <= n; ++i) {
        ClassDesc* d = plugin.classDesc(i);
        if (!d) {
            std::printf("LibClassDesc(%d): (none)\n", i);
            continue;
        }
        const Class_ID id = d->ClassID();
        std::printf(
            "LibClassDesc(%d): class name %s, category %s, super-class 0x%04X, class id (0x%08X, 0x%08X), "
            "public %d, ok to create %d, class parameters %d\n",
            i, or_none(d->ClassName()), or_none(d->Category()), d->SuperClassID(), id.PartA(), id.PartB(),
            d->IsPublic(), d->OkToCreate(), d->HasClassParams());
        // The super-class id tells which type Create made, and so which cast is right. An exporter
        // is destroyed with delete, a modifier through its own DeleteMe.
        if (d->SuperClassID() == SCENE_EXPORT_CLASS_ID) {
            auto* e = static_cast<SceneExport*>(d->Create(0));
            std::printf("  extensions %d: %s; long \"%s\", short \"%s\", version %u\n", e->ExtCount(), e->Ext(0),
                        e->LongDesc(), e->ShortDesc(), e->Version());
            delete e;
        } else if (d->SuperClassID() == OSM_CLASS_ID) {
            auto* m = static_cast<Modifier*>(d->Create(0));
            std::printf("  object name \"%s\", channels used %u, changed %u, references %d, sub-animatable \"%s\"\n",
                        m->GetObjectName(), m->ChannelsUsed(), m->ChannelsChanged(), m->NumRefs(),
                        m->SubAnimName(0).data());
            m->DeleteMe();
        }
    }
    return 0;
}

void print_panel() {
    HostPanel* p = open_panel();
    if (!p) return;
    std::printf("panel \"%s\"\n  scene file: %s\n  object file: %s\n  pose file: %s\n", p->title().c_str(),
                p->text(kSceneStatic).c_str(), p->text(kModelStatic).c_str(), p->text(kPoseStatic).c_str());
    std::string status = p->text(kStatusStatic);
    // Puts a status of several lines on one, so that scripts can read it by line. The replacement
    // holds no newline, so the loop ends.
    for (size_t k; (k = status.find('\n')) != std::string::npos;) status.replace(k, 1, " | ");
    std::printf("  status: %s\n", status.c_str());
}

// Host frames A:B.
bool parse_frames(const std::string& text, int* a, int* b) {
    // "0:10" means 11 frames, both ends included, and "-5:5" works since the sign is left to
    // parse_int. The bounds parse_int sets keep *b - *a from overflowing.
    const size_t colon = text.find(':');
    return colon != std::string::npos && parse_int(text.substr(0, colon), a) && parse_int(text.substr(colon + 1), b) &&
           *a <= *b && *b - *a < 100000;
}

int write_frames(ModifierSession& s, const Args& args) {
    int a = 0, b = 0;
    if (!parse_frames(args.get("--frames"), &a, &b)) return usage_error("--frames is A:B with A <= B");
    // Stops at the first frame that cannot be written; the frames before it stay on disk.
    for (int n = a; n <= b; ++n) {
        const std::string error = s.write_frame(args.get("--out"), n);
        if (!error.empty()) {
            std::fprintf(stderr, "minihost: %s\n", error.c_str());
            return kExitWriteFailed;
        }
    }
    return 0;
}

// After the work is done: a file named on the command line that the dialog refused is a
// bad input, though the modifier carried on without it as a host's would.
int chosen_files_status() { return g_host.dialogs.refused.empty() ? 0 : kExitBadInput; }

// A node with the modifier, its three files chosen through the panel.
int open_and_choose(ModifierSession& s, const Args& args) {
    for (const char* k : {"--plugin", "--object", "--scene", "--model", "--poses"})
        if (!args.has(k)) return usage_error(std::string(k) + " is needed");
    int fps = 30, offset = 0;
    // parse_int runs first, so fps holds the new value when its range is tested. A rate above
    // TIME_TICKSPERSEC would leave less than one tick for a frame.
    if (args.has("--fps") && (!parse_int(args.get("--fps"), &fps) || fps <= 0 || fps > TIME_TICKSPERSEC))
        return usage_error("--fps is a whole positive number of frames per second");
    if (args.has("--offset") && !parse_int(args.get("--offset"), &offset))
        return usage_error("--offset is a whole number");
    // Set before the session opens, so that the plug-in meets the chosen rate from its first call
    // on.
    set_host_frame_rate(fps);
    std::string error;
    ModifierSetup setup{args.get("--plugin"), args.get("--object"), args.has("--point-cloud")};
    if (!s.open(setup, &error)) {
        std::fprintf(stderr, "minihost: %s\n", error.c_str());
        return kExitBadInput;
    }
    // The choices below press buttons of the modifier's panel, so editing has to begin first.
    s.begin_editing();
    const bool each = args.has("--redraw-each-choice");
    s.choose(kSceneButton, args.get("--scene"), each);
    s.choose(kModelButton, args.get("--model"), each);
    s.choose(kPoseButton, args.get("--poses"), each);
    // Without the option the modifier keeps the offset it has, rather than being given 0.
    if (args.has("--offset")) s.set_offset(offset);
    return 0;
}

int cmd_modify(const Args& args) {
    if (!args.has("--frames") || !args.has("--out")) return usage_error("modify needs --frames and --out");
    ModifierSession s;
    if (int r = open_and_choose(s, args)) return r;
    // Kept in r rather than returned at once, so that the panel and the assertion count are
    // printed even when a frame could not be written.
    const int r = write_frames(s, args);
    print_panel();
    if (!g_host.assertions.empty()) std::printf("assertion reports: %zu\n", g_host.assertions.size());
    // A failed write outranks a refused input file: status 1 is given even if 2 would apply as
    // well.
    return r ? r : chosen_files_status();
}

int cmd_export(const Args& args) {
    if (!args.has("--plugin") || !args.has("--out") || args.positional.empty())
        return usage_error("export needs --plugin, --out and at least one node");
    std::vector<ExportNode> nodes;
    std::string error;
    for (const std::string& wanted : args.positional) {
        ExportNode n;
        // All node arguments are parsed before the exporter is called, so a mistake in the last
        // one is reported before anything is written.
        if (!parse_export_node(wanted, &n, &error)) return usage_error(error);
        nodes.push_back(n);
    }
    const int r = export_nodes(args.get("--plugin"), args.get("--out"), nodes, &error);
    // The result has three cases: below 0 is a bad input, 0 a failed write, above 0 success.
    if (r < 0) {
        std::fprintf(stderr, "minihost: %s\n", error.c_str());
        return kExitBadInput;
    }
    if (r == 0) {
        std::fprintf(stderr, "minihost: %s\n", error.c_str());
        return kExitWriteFailed;
    }
    return 0;
}

int cmd_save(const Args& args) {
    if (args.positional.size() != 1) return usage_error("save takes one host scene file");
    ModifierSession s;
    if (int r = open_and_choose(s, args)) return r;
    const std::string error = s.save(args.positional[0]);
    if (!error.empty()) {
        std::fprintf(stderr, "minihost: %s\n", error.c_str());
        return kExitWriteFailed;
    }
    // A refused file does not stop the save: the scene is written and the status is still 2.
    return chosen_files_status();
}

// The modifier's stored scene, model and pose paths (its chunks 1003, 1004, 1005, each
// a NUL-ended path in its buffer) that no longer open as regular files, each named on
// standard error; answers how many. An empty path (a cancelled choice) is not missing.
int report_missing_stored_files(const std::string& modifierData) {
    static const struct {
        unsigned short chunk;
        const char* what;
    } kStored[] = {{1003, "scene"}, {1004, "model"}, {1005, "pose"}};
    ChunkReader r(modifierData.data(), modifierData.size());
    int missing = 0;
    // The end of the data and a malformed header both end the walk; what was counted before then
    // is still returned.
    while (r.OpenChunk() == IO_OK) {
        const unsigned short id = r.CurChunkID();
        for (const auto& k : kStored) {
            if (k.chunk != id) continue;
            // Right after OpenChunk the position is at the first content byte, so the difference
            // is the whole content length, which OpenChunk has checked against the data.
            std::string stored(r.chunk_end() - r.position(), '\0');
            unsigned long got = 0;
            r.Read(stored.data(), static_cast<unsigned long>(stored.size()), &got);
            // Cuts the buffer at its first NUL: 16 bytes holding "a.obj" and zeros become 5
            // characters. strnlen also stops at the buffer's size when there is no NUL.
            stored.resize(strnlen(stored.c_str(), stored.size()));
            size_t size = 0;
            std::string why;
            // A descriptor of -1 has two meanings here: nothing was tried, or the open failed. A
            // failed open fills in why, so the count below goes by why and not by fd.
            const int fd = stored.empty() ? -1 : open_regular_file(stored, &size, &why);
            if (fd >= 0) close(fd);
            if (!why.empty()) {
                std::fprintf(stderr, "minihost: %s (the stored %s file)\n", why.c_str(), k.what);
                ++missing;
            }
        }
        // Moves to the end of the chunk even if its content was not read, which is how chunks with
        // other ids are passed over.
        r.CloseChunk();
    }
    return missing;
}

int cmd_load(const Args& args) {
    if (args.positional.size() != 1 || !args.has("--plugin"))
        return usage_error("load takes one host scene file and --plugin");
    // Either both options are given or neither: frames need a name to be written under, and a name
    // alone would write nothing.
    if (args.has("--frames") != args.has("--out")) return usage_error("--frames and --out go together");
    ModifierSession s;
    std::string error;
    if (!s.load(args.positional[0], args.get("--plugin"), &error)) {
        std::fprintf(stderr, "minihost: %s\n", error.c_str());
        return kExitBadInput;
    }
    // Missing files are reported before the frames are written but do not stop the work. They
    // decide the exit status at the end, unless a write failed first.
    const int missing = report_missing_stored_files(s.modifierData);
    if (args.has("--frames"))
        if (int r = write_frames(s, args)) return r;
    if (args.has("--resave")) {
        error = s.save(args.get("--resave"));
        if (!error.empty()) {
            std::fprintf(stderr, "minihost: %s\n", error.c_str());
            return kExitWriteFailed;
        }
    }
    return missing ? kExitBadInput : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Help that was asked for goes to standard output with status 0; a call without arguments gets
    // the same text on standard error with status 64.
    if (argc < 2 || !std::strcmp(argv[1], "--help")) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? kExitUsage : 0;
    }
    // A write past the file-size limit then fails with "File too large" and is reported
    // and cleaned up like any failed write, instead of killing the host.
    std::signal(SIGXFSZ, SIG_IGN);
    // Must come before the commands, since they load plug-ins that rely on these services.
    install_host_services();
    Args args;
    // Starts at 2 because argv[1] is the command itself. parse_args has already printed its reason
    // when it fails.
    if (!parse_args(argc, argv, 2, &args)) return kExitUsage;
    const std::string cmd = argv[1];
    try {
        if (cmd == "info") return cmd_info(args);
        if (cmd == "modify") return cmd_modify(args);
        if (cmd == "export") return cmd_export(args);
        if (cmd == "save") return cmd_save(args);
        if (cmd == "load") return cmd_load(args);
    } catch (const std::bad_alloc&) {
        // The readers name the file they could not hold; this is what is left (inside a
        // plug-in, for one).
        std::fprintf(stderr, "minihost: out of memory\n");
        return kExitBadInput;
    }
    return usage_error("unknown command " + cmd);
}

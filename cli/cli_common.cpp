// The batch tool's shared pieces (cli/cli_common.h): start-up, messages, the OBJ writes.
#include "cli/cli_common.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "anim/model_sequence.h"
#include "anim/scene.h"
#include "cli/cli_state.h"
#include "cli/exit_codes.h"
#include "mesh/core_hooks.h"
#include "mesh/mesh.h"
#include "mesh/obj_write.h"
#include "tools/autokey_text.h"

namespace {

// Status texts go to standard error; while a sequence is written they carry a frame count.
void status_to_stderr(const char* text) {
    // sizeof counts the terminating zero, so the - 1 makes strncmp compare just the seven
    // characters of "saving ", blank included.
    constexpr char kSaving[] = "saving ";
    SequenceProgress& p = g_sequence_progress;
    // written goes up before it is printed, so the first of 100 frames reads [1/100]. With frames
    // at 0 the text prints bare, as for put_single_model, which sets no frame count.
    if (p.frames > 0 && std::strncmp(text, kSaving, sizeof kSaving - 1) == 0)
        std::fprintf(stderr, "[%d/%d] %s\n", ++p.written, p.frames, text);
    else
        std::fprintf(stderr, "%s\n", text);
}

}  // namespace

void start_up() {
    start_up_core();
    g_core_hooks.show_status = status_to_stderr;
    // The readers' notes go to standard output, as the editor prints them.
    g_core_hooks.print_line = [](const char* text) { std::puts(text); };
}

// The message goes in as an argument and not as the format, so a % in a file name prints as it
// stands.
int fail_input(const std::string& message) {
    std::fprintf(stderr, "parlimo-cli: %s\n", message.c_str());
    return kExitBadInput;
}

int put_result(const FileStatus& status, int failed) {
    if (status) return 0;
    std::fprintf(stderr, "parlimo-cli: %s", status.message.c_str());
    // failed includes the file whose reason was just printed, hence the - 1: with failed at 3 the
    // line ends "(and 2 more files)".
    if (failed > 1) std::fprintf(stderr, " (and %d more files)", failed - 1);
    std::fputc('\n', stderr);
    return kExitWriteFailed;
}

int usage_error(const CliCommand& command, const std::string& message) {
    std::fprintf(stderr, "parlimo-cli %s: %s\nusage: parlimo-cli %s\n", command.name, message.c_str(), command.synopsis);
    return kExitUsage;
}

int put_model_sequence(const std::string& out) {
    rebuild_key_lists();
    // Both ends of the range count, so 10 to 20 makes 11 frames; an end before the start gives 0,
    // not a negative count. Set it before the save, because status_to_stderr reads it for the
    // texts that arrive meanwhile.
    g_sequence_progress.frames = std::max(g_scene.rangeEnd - g_scene.rangeStart + 1, 0);
    const SaveInfo info = save_model_sequence(out.c_str());
    return put_result(info.status, info.failed);
}

int put_single_model(const std::string& out) {
    const SaveInfo info = save_single_model(out.c_str());
    return put_result(info.status, info.failed);
}

int put_pose_models(const std::string& out) {
    const SaveInfo info = save_pose_models(out.c_str());
    return put_result(info.status, info.failed);
}

void print_model_counts() {
    const Mesh& m = g_mesh;
    std::printf("vertices %d\nfaces %d\ncorners %d\nedges %d\ngroups %d\n", m.vertexCount, m.faceCount, m.cornerCount,
                m.edgeCount, m.groupCount);
    // Sized by kMaxGroups, not groupCount: a face's group number indexes it unchecked, so it must
    // lie in 0 to kMaxGroups - 1. A group without faces still prints, with 0.
    std::vector<int> faces(kMaxGroups, 0);
    for (int f = 0; f < m.faceCount; ++f) ++faces[static_cast<size_t>(m.faceGroup[f])];
    for (int g = 0; g < m.groupCount; ++g)
        std::printf("  group %d %s: %d faces\n", g, m.groupNames[g].c_str(), faces[static_cast<size_t>(g)]);
}

bool scene_rate_of(const std::string& text, float* fps) {
    // The text is compared, not a number, so "30.0" is refused; *fps keeps its old value on false.
    if (text != "24" && text != "25" && text != "30") return false;
    *fps = text == "24" ? 24.0f : text == "25" ? 25.0f : 30.0f;
    return true;
}

std::string language_problem(const std::string& code) {
    if (is_language_code(code)) return "";
    return "--language wants an espeak-ng voice name (de, es, fr, it, ...), not \"" + code.substr(0, 40) + "\"";
}

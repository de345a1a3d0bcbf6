// Start-up of the editor with a model and its poses, as `parlimo --model M --poses P`
// runs it: the window made, the files opened, then every message handled until the
// queue is empty (the settled screen). The shell's own code on SDL's offscreen video;
// one start per process, so the script runs it several times. Prints the time to the
// settled screen, its parts, and the frames presented on the way.
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "editor/command_line.h"
#include "editor/editor_state.h"
#include "editor/shell.h"
#include "mesh/mesh.h"
#include "platform/test_backend.h"
#include "platform/window.h"

namespace {

using Clock = std::chrono::steady_clock;

int g_swaps = 0;

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

// Every presented frame passes through here (linked with --wrap).
extern "C" void __real__Z20swap_current_buffersv();
extern "C" void __wrap__Z20swap_current_buffersv() {
    __real__Z20swap_current_buffersv();
    ++g_swaps;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: parlimo_bench_startup MODEL.obj ANY_POSE.obj\n");
        return 64;
    }
    const Clock::time_point start = Clock::now();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    test_allow_offscreen(true);
    if (!create_main_window()) return 1;
    const Clock::time_point window = Clock::now();
    StartFiles files;
    files.model = argv[1];
    files.poses = argv[2];
    const int swapsBefore = g_swaps;
    const std::string problem = open_start_files(files);
    const Clock::time_point opened = Clock::now();
    Message m;
    while (peek_message(&m)) loop_pass(m);
    const Clock::time_point settled = Clock::now();
    if (!problem.empty()) std::fprintf(stderr, "parlimo_bench_startup: %s\n", problem.c_str());
    std::printf("%d vertices, %d faces: settled screen after %.0f ms (window %.0f ms, files and screens %.0f ms, "
                "messages %.0f ms); %d frames presented\n",
                g_mesh.vertexCount, g_mesh.faceCount, ms_between(start, settled), ms_between(start, window),
                ms_between(window, opened), ms_between(opened, settled), g_swaps - swapsBefore);
    return problem.empty() ? 0 : 2;
}

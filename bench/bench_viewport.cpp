// Frame rate of the 3D view on a dense head under the software renderer: draw_main_view
// shaded and as wireframe, in the states the editor draws it in, each frame finished and
// shown on the window. The editor's own window code runs on SDL's offscreen driver, so
// no display is needed. The head is the sample head tessellated to about 50,000 vertices.
#include <benchmark/benchmark.h>
#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>

#include "editor/editor_state.h"
#include "editor/screen.h"
#include "editor/shell.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"
#include "platform/test_backend.h"
#include "render/draw.h"
#include "render/viewport.h"

#ifndef PARLIMO_BENCH_HEAD
#error "PARLIMO_BENCH_HEAD names the dense head's OBJ file"
#endif

namespace {

void draw_frames(benchmark::State& state, AppState appState, int solid) {
    g_app.state = appState;
    const MainViewMode mode = view_mode();
    g_view.preferSolid = 0;
    g_view.fullDetail = 0;
    for (auto _ : state) {
        g_view.solid = solid;
        set_main_view();
        draw_main_view(mode);   // swaps, which finishes the frame and shows it
    }
    g_app.state = AppState::Idle;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["vertices"] = g_mesh.vertexCount;
    state.counters["edges"] = g_mesh.edgeCount;
}

// Idle: vertex normals recomputed every frame, every edge drawn.
void BM_Shaded_Idle(benchmark::State& s) { draw_frames(s, AppState::Idle, 1); }
// Playback reuses the normals of the frame before.
void BM_Shaded_Playing(benchmark::State& s) { draw_frames(s, AppState::Playing, 1); }
void BM_Wireframe_Idle(benchmark::State& s) { draw_frames(s, AppState::Idle, 0); }
// Rotating: every step-th edge above 5,500 visible edges.
void BM_Wireframe_Rotating(benchmark::State& s) { draw_frames(s, AppState::RotatingView, 0); }

BENCHMARK(BM_Shaded_Idle)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Shaded_Playing)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Wireframe_Idle)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Wireframe_Rotating)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    test_allow_offscreen(true);
    if (!create_main_window()) return 1;
    // PARLIMO_BENCH_HEAD in the environment names another head (the 200,000-vertex one).
    const char* head = std::getenv("PARLIMO_BENCH_HEAD") ? std::getenv("PARLIMO_BENCH_HEAD") : PARLIMO_BENCH_HEAD;
    ModelLoadInfo info = load_model(head);
    if (!info.status) {
        std::fprintf(stderr, "bench_viewport: %s\n", info.status.message.c_str());
        return 1;
    }
    build_edge_list();
    std::printf("head: %d vertices, %d faces, %d edges; window %d x %d; renderer %s\n", g_mesh.vertexCount,
                g_mesh.faceCount, g_mesh.edgeCount, g_screen.width, g_screen.height,
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

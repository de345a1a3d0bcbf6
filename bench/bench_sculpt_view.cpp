// A tool drag as the editor runs it on the sample head tessellated to about 50,000
// vertices: every step applies the tool and redraws the 3D view (wireframe, thinned as
// during a drag), under the software renderer on SDL's offscreen driver. Also the end
// of a circle selection on the mouth, with the view's own matrices.
#include <benchmark/benchmark.h>
#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>

#include "editor/commands.h"
#include "editor/editor_state.h"
#include "editor/screen.h"
#include "editor/shell.h"
#include "editor/tools.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"
#include "platform/test_backend.h"
#include "render/draw.h"
#include "render/viewport.h"
#include "tools/history.h"

#ifndef PARLIMO_BENCH_HEAD
#error "PARLIMO_BENCH_HEAD names the dense head's OBJ file"
#endif

namespace {

constexpr float kMouthRadius = 60;   // virtual units

// The lips' centre on the screen, from the matrices of the last draw.
void aim_circle_at_mouth() {
    const int lips = find_group("lips");
    double sx = 0, sy = 0, sz = 0;
    int n = 0;
    for (int v = 0; v < g_mesh.vertexCount; ++v) {
        if (g_mesh.vertexGroup[v] != lips) continue;
        const Vec3 p = g_poses.working()[v];
        sx += p.x, sy += p.y, sz += p.z;
        ++n;
    }
    n = std::max(n, 1);
    const Vec3 c{static_cast<float>(sx / n), static_cast<float>(sy / n), static_cast<float>(sz / n)};
    const float s = g_view.scale;
    const Vec3 p = transform_point(g_view.viewMatrix, {(c.x + g_view.offset.x) * s, (c.y + g_view.offset.y) * s,
                                                       (c.z + g_view.offset.z) * s});
    g_view.circleCentre = {97 + (p.x + 1) / 2 * 653, 253 + (p.y + 1) / 2 * 702, 0};
    g_view.circleRadius = kMouthRadius;
}

int selected() {
    return static_cast<int>(std::count_if(g_mesh.selectWeight.begin(), g_mesh.selectWeight.begin() + g_mesh.vertexCount,
                                          [](float w) { return w != 0.0f; }));
}

void BM_EndCircleSelection(benchmark::State& state) {
    for (auto _ : state) end_circle_selection();
    state.counters["selected"] = selected();
}

// One pass of ToolDrag with the right button held: apply_tool and the redraw.
void BM_ToolDragStep(benchmark::State& state) {
    const int tool = static_cast<int>(state.range(0));
    choose_tool(static_cast<SculptTool>(tool));
    end_circle_selection();
    g_input.mouseX = 400;
    g_input.mouseY = 600;
    g_input.right = Pressed;
    start_tool_drag();
    int dx = 0;
    for (auto _ : state) {
        dx = (dx + 3) % 160;
        g_input.mouseX = 400 + dx;
        g_input.mouseY = 600 + dx / 3;
        tool_drag_step();   // the redraw swaps, which finishes the frame
    }
    g_input.right = Released;
    tool_drag_step();
    undo_tool();
    history_clear();
    state.SetLabel(tool_name(tool));
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["selected"] = selected();
}

BENCHMARK(BM_EndCircleSelection)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToolDragStep)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    test_allow_offscreen(true);
    if (!create_main_window()) return 1;
    ModelLoadInfo info = load_model(PARLIMO_BENCH_HEAD);
    if (!info.status) {
        std::fprintf(stderr, "bench_sculpt_view: %s\n", info.status.message.c_str());
        return 1;
    }
    build_edge_list();
    // The view as after GET "Model": turned half around, fitted, drawn once shaded.
    g_view.rotY = 180;
    fit_view(false);
    g_view.preferSolid = 1;
    g_view.solid = 1;
    set_main_view();
    draw_main_view(view_mode());
    aim_circle_at_mouth();
    std::printf("head: %d vertices, %d faces, %d edges; window %d x %d; renderer %s; circle at (%.0f, %.0f) r %.0f\n",
                g_mesh.vertexCount, g_mesh.faceCount, g_mesh.edgeCount, g_screen.width, g_screen.height,
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), g_view.circleCentre.x, g_view.circleCentre.y,
                g_view.circleRadius);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

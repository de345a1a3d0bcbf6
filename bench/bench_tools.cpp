// Speed of the pose tools on the sample head tessellated to about 50,000 vertices, with
// the view the editor starts with (turned half around, fitted to the head): the circle
// selection on the mouth, one drag step of each tool, the press that copies and smooths
// the shape, and the history's commit and undo of a drag. No window: the tools are
// plain functions over the core. The redraw that follows a drag step is measured with
// the 3D view's own benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "anim/scene.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"
#include "tools/history.h"
#include "tools/sculpt.h"

#ifndef PARLIMO_BENCH_HEAD
#error "PARLIMO_BENCH_HEAD names the dense head's OBJ file"
#endif

namespace {

SculptView g_startView;
float g_mouthX = 0, g_mouthY = 0;   // virtual units
constexpr float kMouthRadius = 60;  // virtual units: lips and the skin around them

// The view at start: a half turn about y, fitted to every vertex of a shown group.
SculptView start_view() {
    SculptView view;
    view.left = 97, view.bottom = 253, view.width = 653, view.height = 702;   // the editor's view box
    const float half[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    std::copy_n(half, 16, view.viewMatrix);
    std::copy_n(half, 16, view.inverseViewMatrix);
    Vec3 lo{10000, 10000, 10000}, hi{-10000, -10000, -10000};
    for (int v = 0; v < g_mesh.vertexCount; ++v) {
        if (g_mesh.groupState[g_mesh.vertexGroup[v]] >= GroupHidden) continue;
        const Vec3 p = g_poses.working()[v];
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const float extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 0.0f});
    view.scale = 2.0f / extent * 0.9f;
    view.offset = {-(lo.x + hi.x) / 2, -(lo.y + hi.y) / 2, -(lo.z + hi.z) / 2};
    view.minCorner = lo;
    return view;
}

// Where the lips' centre shows on the screen.
void find_mouth() {
    const int lips = find_group("lips");
    Vec3 sum{};
    int count = 0;
    for (int v = 0; v < g_mesh.vertexCount; ++v) {
        if (g_mesh.vertexGroup[v] != lips) continue;
        const Vec3 p = g_poses.working()[v];
        sum = {sum.x + p.x, sum.y + p.y, sum.z + p.z};
        ++count;
    }
    const float k = count ? 1.0f / static_cast<float>(count) : 0.0f;
    const Vec3 c{sum.x * k, sum.y * k, sum.z * k};
    const SculptView& v = g_startView;
    const Vec3 p = apply_matrix(v.viewMatrix, {(c.x + v.offset.x) * v.scale, (c.y + v.offset.y) * v.scale, (c.z + v.offset.z) * v.scale});
    g_mouthX = v.left + (p.x + 1) / 2 * v.width;
    g_mouthY = v.bottom + (p.y + 1) / 2 * v.height;
}

int selected_count() {
    return static_cast<int>(std::count_if(g_mesh.selectWeight.begin(), g_mesh.selectWeight.begin() + g_mesh.vertexCount,
                                          [](float w) { return w != 0.0f; }));
}

void BM_SelectInCircle(benchmark::State& state) {
    for (auto _ : state) select_in_circle(g_startView, g_mouthX, g_mouthY, kMouthRadius);
    state.counters["selected"] = selected_count();
    state.counters["vertices"] = g_mesh.vertexCount;
}

void BM_BeginToolDrag(benchmark::State& state) {
    select_in_circle(g_startView, g_mouthX, g_mouthY, kMouthRadius);
    for (auto _ : state) begin_tool_drag(400, 600);
}

// One drag step: the whole working shape written from scratch A.
void BM_ApplyTool(benchmark::State& state) {
    select_tool(static_cast<int>(state.range(0)));
    select_in_circle(g_startView, g_mouthX, g_mouthY, kMouthRadius);
    begin_tool_drag(400, 600);
    int dx = 0;
    for (auto _ : state) {
        apply_tool(g_startView, dx, dx / 2);
        dx = (dx + 7) % 200;
    }
    undo_tool();
    state.SetLabel(tool_name(g_sculpt.tool));
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The history's share of a drag: capture at the press, commit at the release, undo.
void BM_HistoryDrag(benchmark::State& state) {
    select_tool(SculptTranslate);
    select_in_circle(g_startView, g_mouthX, g_mouthY, kMouthRadius);
    for (auto _ : state) {
        history_begin("Translate");
        history_capture_slot(kWorkingSlot);
        begin_tool_drag(400, 600);
        apply_tool(g_startView, 50, 20);
        history_commit();
        history_undo();
    }
    state.counters["entry bytes"] = static_cast<double>(history_bytes());
    history_clear();
}

BENCHMARK(BM_SelectInCircle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BeginToolDrag)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ApplyTool)->DenseRange(0, kToolCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HistoryDrag)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    start_up_core();
    ModelLoadInfo info = load_model(PARLIMO_BENCH_HEAD);
    if (!info.status) {
        std::fprintf(stderr, "bench_tools: %s\n", info.status.message.c_str());
        return 1;
    }
    g_startView = start_view();
    find_mouth();
    std::printf("head: %d vertices, %d faces; mouth at (%.1f, %.1f), circle radius %.0f\n", g_mesh.vertexCount,
                g_mesh.faceCount, g_mouthX, g_mouthY, kMouthRadius);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

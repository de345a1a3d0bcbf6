// parlimo_bench: the core's speed goals measured side by side in one process, on a
// generated model of head size (bench_model.h), with the reference implementations
// they are held against: tinyobjloader's LoadObj for reading and fprintf for writing,
// and Blender's OBJ exporter (run on the same model after the table when
// PARLIMO_BENCH_BLENDER names Blender). After the run it prints each goal with its ratio.
//
// [SECTION] reading
// [SECTION] writing
// [SECTION] evaluation
// [SECTION] goals and main
#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "anim/scene.h"
#include "bench/bench_model.h"
#include "mesh/file_io.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"
#include "anim/model_sequence.h"
#include "mesh/obj_write.h"

namespace {

std::string g_folder;     // scratch folder of this run
std::string g_modelPath;  // the generated model file
double g_blenderSeconds = 0;  // Blender's fastest export of the model, 0 when not run

// Runs Blender's OBJ exporter on the generated model (bench/blender_obj_export.py) and
// keeps its fastest export of five.
void run_blender(const char* blender) {
    const std::string command = std::string(blender) + " -b --factory-startup --python " PARLIMO_SOURCE_DIR
                                "/bench/blender_obj_export.py -- " + g_modelPath + " " + g_folder + " 5 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    if (!out) return;
    char line[512];
    while (std::fgets(line, sizeof line, out))
        if (std::sscanf(line, "blender_obj_export_seconds %lf", &g_blenderSeconds) == 1) break;
    while (std::fgets(line, sizeof line, out)) {
    }
    pclose(out);
    if (g_blenderSeconds <= 0) std::printf("Blender's OBJ export did not run: %s\n", command.c_str());
}

// Loads the generated model, poses and scene into the core, as the editor holds them
// after GET "Model", GET "Poses" and GET "Scene". The files of earlier benchmarks are
// flushed first, so that their write-back does not run during the measurement.
void load_everything() {
    start_up_quiet();
    load_model(g_modelPath.c_str());
    build_edge_list();
    make_poses();
    make_scene();
    sync();
}

// [SECTION] reading

// From the start-up state, as GET "Model" finds it: the load sizes every table and
// copies the model into all 52 pose slots.
void BM_ReadParlimoFresh(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        start_up_quiet();
        state.ResumeTiming();
        ModelLoadInfo info = load_model(g_modelPath.c_str());
        benchmark::DoNotOptimize(info);
    }
    if (g_mesh.vertexCount != kHeadVertices || g_mesh.faceCount != kHeadTriangles)
        state.SkipWithError("the model did not load as generated");
}

// A model of the same vertex count is loaded again: the poses are kept, no sizing.
void BM_ReadParlimoSameCount(benchmark::State& state) {
    start_up_quiet();
    load_model(g_modelPath.c_str());
    for (auto _ : state) {
        ModelLoadInfo info = load_model(g_modelPath.c_str());
        benchmark::DoNotOptimize(info);
    }
    if (g_mesh.vertexCount != kHeadVertices || g_mesh.faceCount != kHeadTriangles)
        state.SkipWithError("the model did not load as generated");
}

void BM_ReadTinyobjloader(benchmark::State& state) {
    size_t vertices = 0, faces = 0;
    for (auto _ : state) {
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        const bool ok = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, g_modelPath.c_str(),
                                         (g_folder + "/").c_str(), /*triangulate=*/false);
        if (!ok) state.SkipWithError(err.c_str());
        vertices = attrib.vertices.size() / 3;
        faces = 0;
        for (const auto& s : shapes) faces += s.mesh.num_face_vertices.size();
        benchmark::DoNotOptimize(attrib.vertices.data());
    }
    if (vertices != kHeadVertices || faces != kHeadTriangles) state.SkipWithError("tinyobjloader read another model");
}

// [SECTION] writing

// One frame through the sequence writer: evaluation of the frame, the face block,
// formatting, the temporary file and the rename.
void BM_WriteSequenceOneFrame(benchmark::State& state) {
    load_everything();
    const std::string path = g_folder + "/seq.obj";
    g_scene.rangeStart = g_scene.rangeEnd = 20;
    for (auto _ : state) {
        SaveInfo info = save_model_sequence(path.c_str());
        if (info.written != 1) state.SkipWithError("the sequence writer failed");
    }
}

// A ten-frame sequence, per frame: the face block is formatted once for all ten.
void BM_WriteSequencePerFrameOfTen(benchmark::State& state) {
    load_everything();
    const std::string path = g_folder + "/seq.obj";
    g_scene.rangeStart = 20;
    g_scene.rangeEnd = 29;
    for (auto _ : state) {
        SaveInfo info = save_model_sequence(path.c_str());
        if (info.written != 10) state.SkipWithError("the sequence writer failed");
    }
    state.counters["frames_per_second"] = benchmark::Counter(10.0, benchmark::Counter::kIsIterationInvariantRate);
}

// The sequence writer's own work per frame of a ten-frame sequence, without the
// evaluation: with every group marked as having no faces, evaluate_frame skips every
// vertex (the face block does not look at the flag, so every face is still written).
void BM_WriteSequencePerFrameNoEvaluation(benchmark::State& state) {
    load_everything();
    const std::string path = g_folder + "/seq.obj";
    g_scene.rangeStart = 20;
    g_scene.rangeEnd = 29;
    g_mesh.groupHasFaces.fill(0);
    for (auto _ : state) {
        SaveInfo info = save_model_sequence(path.c_str());
        if (info.written != 10) state.SkipWithError("the sequence writer failed");
    }
    state.counters["frames_per_second"] = benchmark::Counter(10.0, benchmark::Counter::kIsIterationInvariantRate);
}

// The bytes of one sequence frame (header, vertices, the face block formatted anew)
// written through the writer's file path, without the evaluation.
void BM_WriteFrameText(benchmark::State& state) {
    load_everything();
    const std::string path = g_folder + "/text.0001.obj";
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = model_file_text(g_poses.working(), true);
        bytes = text.size();
        if (!write_file_atomically(path, {text})) state.SkipWithError("cannot write");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The same lines with the C library: "v %f %f %f" per vertex, " %d" per corner.
void BM_WriteFrameFprintf(benchmark::State& state) {
    load_everything();
    const std::string path = g_folder + "/printf.0001.obj";
    const Mesh& m = g_mesh;
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f) {
            state.SkipWithError("cannot write");
            break;
        }
        const Vec3* p = g_poses.working();
        std::fprintf(f, "#model output by Parlimo\n");
        std::fprintf(f, "g snake\n\n");
        for (int v = 0; v < m.vertexCount; ++v) std::fprintf(f, "v %f %f %f\n", p[v].x, p[v].z, p[v].y);
        std::fprintf(f, "usemtl default\n");
        for (int g = 0; g < m.groupCount; ++g) {
            std::fprintf(f, "usemtl %s\n", m.groupNames[g].c_str());
            for (int face = 0; face < m.faceCount; ++face) {
                if (m.faceGroup[face] != g) continue;
                std::fprintf(f, "f");
                for (int c = m.faceStart[face]; c < m.faceEnd[face]; ++c) std::fprintf(f, " %d", m.corners[c] + 1);
                std::fprintf(f, "\n");
            }
        }
        std::fprintf(f, "\n\n");
        std::fclose(f);
    }
}

// [SECTION] evaluation

// Eight enabled groups and two keyed tracks over every vertex: per vertex 8 x 4 pose
// terms for the groups and 2 x 4 control points for the tracks.
void BM_EvaluateFrame(benchmark::State& state) {
    load_everything();
    int frame = 20;
    for (auto _ : state) {
        evaluate_frame(frame);
        frame = frame >= 280 ? 20 : frame + 1;
        benchmark::ClobberMemory();
    }
    const double terms = static_cast<double>(g_mesh.vertexCount) * (8 * 4 + 2 * 4);
    state.counters["terms_per_second"] =
        benchmark::Counter(terms, benchmark::Counter::kIsIterationInvariantRate);
}

// [SECTION] goals and main

// Keeps the fastest real time per iteration (and the highest rate) of every benchmark
// over its repetitions, for the goal lines after the table: on a shared machine the
// best run is the one least disturbed.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    explicit GoalReporter(OutputOptions options) : ConsoleReporter(options) {}
    std::map<std::string, double> seconds;
    std::map<std::string, double> rate;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            const std::string name = r.run_name.function_name;
            const double t = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            auto [it, fresh] = seconds.emplace(name, t);
            if (!fresh) it->second = std::min(it->second, t);
            auto c = r.counters.find("terms_per_second");
            if (c != r.counters.end()) rate[name] = std::max(rate[name], static_cast<double>(c->second.value));
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

void print_goals(const GoalReporter& r) {
    auto t = [&](const char* name) {
        auto it = r.seconds.find(name);
        return it == r.seconds.end() ? 0.0 : it->second;
    };
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("\n== goals (fastest of the repetitions; load average %.1f during the run)\n", load[0]);
    const double tiny = t("read/tinyobjloader_LoadObj"), fresh = t("read/parlimo_load_model/fresh");
    const double same = t("read/parlimo_load_model/same_vertex_count");
    if (tiny > 0 && fresh > 0) {
        std::printf("read 200k-vertex OBJ: load_model %.1f ms from start-up (%.1f ms same vertex count), "
                    "LoadObj %.1f ms: %.2fx (%.2fx); goal 5x: %s\n",
                    fresh * 1e3, same * 1e3, tiny * 1e3, tiny / fresh, same > 0 ? tiny / same : 0.0, verdict(tiny / fresh >= 5.0));
    }
    const double text = t("write/parlimo_frame_text_and_file"), printf_ = t("write/fprintf");
    const double seq1 = t("write/parlimo_save_model_sequence/1_frame"), seq10 = t("write/parlimo_save_model_sequence/10_frames");
    const double plain = t("write/parlimo_save_model_sequence/10_frames_no_evaluation") / 10.0;
    if (plain > 0 && printf_ > 0) {
        std::printf("write one frame as the sequence writer does (evaluation off): %.1f ms, fprintf %.1f ms: %.2fx; "
                    "goal 8x: %s\n",
                    plain * 1e3, printf_ * 1e3, printf_ / plain, verdict(printf_ / plain >= 8.0));
        std::printf("  model_file_text (face block formatted again) + file: %.1f ms: %.2fx\n", text * 1e3, printf_ / text);
        std::printf("  save_model_sequence with evaluation: %.1f ms for a 1-frame range, %.1f ms per frame of 10\n",
                    seq1 * 1e3, seq10 * 1e3 / 10.0);
    }
    if (g_blenderSeconds > 0 && seq10 > 0)
        std::printf("one frame of a 10-frame sequence with evaluation %.1f ms, Blender's OBJ exporter %.1f ms: %.2fx; "
                    "goal 5x: %s\n",
                    seq10 * 1e3 / 10.0, g_blenderSeconds * 1e3, g_blenderSeconds / (seq10 / 10.0),
                    verdict(g_blenderSeconds / (seq10 / 10.0) >= 5.0));
    for (const auto& [name, value] : r.rate)
        std::printf("evaluate_frame, 8 groups + 2 tracks: %.3g vertex-pose terms/s; goal 0.5e9: %s\n", value,
                    verdict(value >= 0.5e9));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    g_folder = make_scratch_folder("bench");
    g_modelPath = g_folder + "/head.obj";
    std::printf("generating %s (%d vertices, %d triangles)\n", g_modelPath.c_str(), kHeadVertices, kHeadTriangles);
    write_head_obj(g_modelPath);
    std::fflush(stdout);

    using benchmark::kMillisecond;
    benchmark::RegisterBenchmark("read/parlimo_load_model/fresh", BM_ReadParlimoFresh)->Unit(kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("read/parlimo_load_model/same_vertex_count", BM_ReadParlimoSameCount)
        ->Unit(kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("read/tinyobjloader_LoadObj", BM_ReadTinyobjloader)->Unit(kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("evaluate/evaluate_frame/8_groups_2_tracks", BM_EvaluateFrame)
        ->Unit(kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("write/parlimo_save_model_sequence/10_frames_no_evaluation",
                                 BM_WriteSequencePerFrameNoEvaluation)
        ->Unit(kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("write/parlimo_frame_text_and_file", BM_WriteFrameText)->Unit(kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("write/fprintf", BM_WriteFrameFprintf)->Unit(kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("write/parlimo_save_model_sequence/1_frame", BM_WriteSequenceOneFrame)
        ->Unit(kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("write/parlimo_save_model_sequence/10_frames", BM_WriteSequencePerFrameOfTen)
        ->Unit(kMillisecond)->UseRealTime();

    GoalReporter reporter(isatty(STDOUT_FILENO) ? GoalReporter::OO_ColorTabular : GoalReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (const char* blender = std::getenv("PARLIMO_BENCH_BLENDER")) run_blender(blender);
    print_goals(reporter);
    benchmark::Shutdown();
    remove_folder(g_folder);
    return 0;
}

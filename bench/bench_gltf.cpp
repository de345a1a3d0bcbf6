// parlimo_bench_gltf: the glTF export of the sample take (data/sample: 8,741 vertices,
// 252 frames) against its goals: under one second, and a .glb under a tenth of the
// size of the OBJ model sequence of the same take. Core, the glTF writer, Google Benchmark.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "anim/model_sequence.h"
#include "anim/scene.h"
#include "anim/scene_file.h"
#include "bench/bench_model.h"
#include "tools/gltf_export.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"

#ifndef PARLIMO_SAMPLE_DIR
#error "PARLIMO_SAMPLE_DIR must name the sample's folder"
#endif

namespace {

namespace fs = std::filesystem;

std::string g_folder;  // scratch folder of this run
const std::string kSample = PARLIMO_SAMPLE_DIR;

// The loaders report to standard output, as the editor's do; the table stays readable.
struct QuietStdout {
    int saved;
    QuietStdout() {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
};

// GET Model, Poses and Scene.
void load_sample() {
    QuietStdout quiet;
    start_up_quiet();
    load_model((kSample + "/head.obj").c_str());
    build_edge_list();
    load_pose_sequence((kSample + "/poses/head.0001.obj").c_str());
    read_scene((kSample + "/take1.scene").c_str());
    rebuild_key_lists();
}

double g_exportSeconds = 0;
size_t g_glbBytes = 0;

// PUT "glTF scene" on the loaded take: the weights of every frame, the normals of
// every target, tinygltf's serialisation, the temporary file and the rename.
void BM_ExportSampleTake(benchmark::State& state) {
    load_sample();
    const std::string path = g_folder + "/take.glb";
    for (auto _ : state) {
        GltfExportInfo info = save_gltf_scene(path.c_str());
        if (!info.status || info.frames != 252) state.SkipWithError("the export failed");
        g_glbBytes = info.bytes;
    }
}

size_t sequence_bytes() {
    load_sample();
    const std::string folder = g_folder + "/seq";
    fs::create_directories(folder);
    save_model_sequence((folder + "/take.obj").c_str());
    size_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(folder)) bytes += entry.file_size();
    fs::remove_all(folder);
    return bytes;
}

class Reporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            const double t = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            if (g_exportSeconds == 0 || t < g_exportSeconds) g_exportSeconds = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    g_folder = make_scratch_folder("bench-gltf");
    benchmark::RegisterBenchmark("gltf/save_gltf_scene/sample_take_252_frames", BM_ExportSampleTake)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    Reporter reporter(isatty(STDOUT_FILENO) ? Reporter::OO_ColorTabular : Reporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const size_t objBytes = sequence_bytes();
    const double ratio = objBytes > 0 ? static_cast<double>(g_glbBytes) / static_cast<double>(objBytes) : 0.0;
    std::printf("\n== goals (fastest of the repetitions)\n");
    std::printf("export the sample take as .glb: %.1f ms; goal under 1 s: %s\n", g_exportSeconds * 1e3,
                g_exportSeconds > 0 && g_exportSeconds < 1.0 ? "met" : "MISSED");
    std::printf(".glb %zu bytes, OBJ sequence %zu bytes: %.1f %%; goal under 10 %%: %s\n", g_glbBytes, objBytes,
                100.0 * ratio, ratio > 0 && ratio < 0.1 ? "met" : "MISSED");
    benchmark::Shutdown();
    remove_folder(g_folder);
    return 0;
}

// parlimo_bench_gltf: the glTF export of the sample take (data/sample: 8,741 vertices,
// 252 frames) against its goals: under one second, and a .glb under a tenth of the
// size of the OBJ model sequence of the same take; and the export of the generated
// 200,000-vertex head's take (bench_model.h) against its rate (at least 1 GB/s) and its
// peak memory (under 1.5 x the file). Core, the glTF writer, Google Benchmark.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// The generated head's model, poses and scene, as the editor holds them.
void load_head(const std::string& model) {
    QuietStdout quiet;
    start_up_quiet();
    load_model(model.c_str());
    build_edge_list();
    make_poses();
    make_scene();
    rebuild_key_lists();
}

double g_headSeconds = 0;
size_t g_headBytes = 0;

void BM_ExportHeadTake(benchmark::State& state) {
    const std::string path = g_folder + "/head.glb";
    for (auto _ : state) {
        GltfExportInfo info = save_gltf_scene(path.c_str());
        if (!info.status) state.SkipWithError("the export failed");
        g_headBytes = info.bytes;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_headBytes));
}

// Kilobytes of a "VmRSS:" or "VmHWM:" line of /proc/self/status.
long status_kib(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

// The resident memory one export adds at its peak: the peak is reset first (writing 5
// to clear_refs), and the resident size before the export is taken from it.
double export_peak_bytes(const std::string& path) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = status_kib("VmRSS:");
    if (!save_gltf_scene(path.c_str()).status) return 0;
    return static_cast<double>(status_kib("VmHWM:") - before) * 1024.0;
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
            double& best = r.run_name.function_name.find("head") != std::string::npos ? g_headSeconds : g_exportSeconds;
            if (best == 0 || t < best) best = t;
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

    const std::string headModel = g_folder + "/head.obj";
    write_head_obj(headModel);
    load_head(headModel);
    const double headPeak = export_peak_bytes(g_folder + "/head.glb");
    benchmark::ClearRegisteredBenchmarks();
    benchmark::RegisterBenchmark("gltf/save_gltf_scene/head_200k_vertices", BM_ExportHeadTake)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const size_t objBytes = sequence_bytes();
    const double ratio = objBytes > 0 ? static_cast<double>(g_glbBytes) / static_cast<double>(objBytes) : 0.0;
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("\n== goals (fastest of the repetitions; load average %.1f during the run)\n", load[0]);
    std::printf("export the sample take as .glb: %.1f ms; goal under 1 s: %s\n", g_exportSeconds * 1e3,
                g_exportSeconds > 0 && g_exportSeconds < 1.0 ? "met" : "MISSED");
    std::printf(".glb %zu bytes, OBJ sequence %zu bytes: %.1f %%; goal under 10 %%: %s\n", g_glbBytes, objBytes,
                100.0 * ratio, ratio > 0 && ratio < 0.1 ? "met" : "MISSED");
    const double rate = g_headSeconds > 0 ? static_cast<double>(g_headBytes) / g_headSeconds : 0.0;
    std::printf("export the 200,000-vertex head's take as .glb: %zu bytes in %.1f ms, %.2f GB/s; goal 1 GB/s: %s\n",
                g_headBytes, g_headSeconds * 1e3, rate / 1e9, rate >= 1e9 ? "met" : "MISSED");
    const double peakRatio = g_headBytes ? headPeak / static_cast<double>(g_headBytes) : 0.0;
    std::printf("  its peak memory above the loaded take: %.1f MiB, %.2f x the file; goal under 1.5 x: %s\n",
                headPeak / 1048576.0, peakRatio, peakRatio > 0 && peakRatio < 1.5 ? "met" : "MISSED");
    benchmark::Shutdown();
    remove_folder(g_folder);
    return 0;
}

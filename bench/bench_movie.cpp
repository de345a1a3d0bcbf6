// The movie of the sample take (252 frames at 30 fps with its line of dialogue) at
// 1280 x 720: offscreen drawing, read-back, H.264 and AAC encoding and the MP4 file, as
// parlimo-cli movie makes it. The goal is under 10 s on one core under llvmpipe (run it
// pinned: taskset -c N) and a file under 5 MB; the counters give the file's size.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "anim/scene.h"
#include "anim/scene_file.h"
#include "mesh/core_hooks.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"
#include "movie/movie.h"

namespace {

const std::string kSample = PARLIMO_SAMPLE_DIR;

void BM_SampleTakeMovie(benchmark::State& state) {
    g_core_hooks = CoreHooks{};
    g_core_hooks.print_line = [](const char*) {};
    start_up_core();
    const std::string scenePath = kSample + "/take1.scene";
    if (!load_model((kSample + "/head.obj").c_str()).status || !load_pose_sequence((kSample + "/poses/head.0001.obj").c_str()).status ||
        !read_scene(scenePath.c_str()).status) {
        state.SkipWithError("the sample take cannot be loaded");
        return;
    }
    build_edge_list();
    DecodedSound sound;
    std::string problem;
    if (!read_dialogue(kSample + "/line1.wav", &sound, &problem)) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const std::string out = (std::filesystem::temp_directory_path() / ("parlimo-bench-" + std::to_string(getpid()) + ".mp4")).string();
    MovieRequest request;
    request.path = out;
    request.sceneName = "take1";
    request.sound = &sound;
    MovieResult result;
    for (auto _ : state) {
        result = write_movie(request);
        if (result.outcome != MovieOutcome::Written) {
            state.SkipWithError(result.message.c_str());
            break;
        }
    }
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(out, ec);
    state.counters["frames"] = result.frames;
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    std::filesystem::remove(out, ec);
}
BENCHMARK(BM_SampleTakeMovie)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

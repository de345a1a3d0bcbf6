// parlimo_memory: what the model, fifty poses and the scene of a 200,000-vertex head
// cost in memory. A child process writes the files (the model, the fifty pose files
// through save_pose_models, the scene through write_scene); this process then loads
// them as the editor does and reports its peak resident size and the core's tables.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "anim/scene.h"
#include "anim/scene_file.h"
#include "bench/bench_model.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"
#include "mesh/obj_write.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kGoalBytes = 200e6;  // decimal megabytes, the stricter reading

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "parlimo_memory: %s\n", what.c_str());
    std::exit(1);
}

// Runs in the child, so that none of its memory counts against the loading process.
void write_files(const std::string& folder) {
    const std::string model = folder + "/head.obj";
    write_head_obj(model);
    start_up_quiet();
    load_model(model.c_str());
    make_poses();
    if (save_pose_models((folder + "/pose.obj").c_str()).written != kPoseCount) fail("cannot write the pose files");
    make_scene();
    if (!write_scene((folder + "/take.scene").c_str())) fail("cannot write the scene");
}

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main() {
    const std::string folder = make_scratch_folder("memory");
    std::printf("writing the model, 50 pose files and the scene into %s\n", folder.c_str());
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) fail("fork failed");
    if (child == 0) {
        write_files(folder);
        std::_Exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("writing the files failed");

    const long before = peak_rss_kib();
    start_up_quiet();
    const ModelLoadInfo model = load_model((folder + "/head.obj").c_str());
    build_edge_list();
    const PoseSequenceInfo poses = load_pose_sequence((folder + "/pose.0001.obj").c_str());
    const SceneReadInfo scene = read_scene((folder + "/take.scene").c_str());
    rebuild_key_lists();
    evaluate_frame(100);
    if (!model.status || g_mesh.vertexCount != kHeadVertices || poses.loaded != kPoseCount || poses.mismatched != 0 ||
        !scene.status || !g_scene.groups[7].enabled)
        fail("the files did not load as written");

    const long peak = peak_rss_kib();
    const double peakBytes = static_cast<double>(peak) * 1024.0;
    std::printf("vertices %d, faces %d, corners %d, edges %d, poses loaded %d\n", g_mesh.vertexCount, g_mesh.faceCount,
                g_mesh.cornerCount, g_mesh.edgeCount, poses.loaded);
    std::printf("core tables (model, 52 pose slots, scene): %.1f MiB\n", static_cast<double>(core_bytes()) / kMiB);
    std::printf("peak resident size: %.1f MiB = %.1f MB (%.1f MiB before loading)\n", peakBytes / kMiB, peakBytes / 1e6,
                static_cast<double>(before) / 1024.0);
    std::printf("goal under %.0f MB: %s\n", kGoalBytes / 1e6, peakBytes < kGoalBytes ? "met" : "MISSED");
    remove_folder(folder);
    return 0;
}

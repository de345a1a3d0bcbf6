// parlimo_bench_open: the whole-process open of a 200,000-vertex OBJ (bench_model.h),
// side by side with tinyobjloader in one run. Each round starts `parlimo-cli info
// --model` and this program's own tinyobjloader reader (LoadObj of the same file, as a
// process of its own) one after the other, and takes their wall time and peak resident
// size; the fastest of the rounds counts. Run it pinned (taskset) for figures that mean
// something on a shared machine.
#include <tiny_obj_loader.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_model.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"

#ifndef PARLIMO_CLI
#error "PARLIMO_CLI must name the batch tool"
#endif

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// The peer: tinyobjloader reads the file as a program of its own would.
int read_with_tinyobjloader(const char* path) {
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path, nullptr, false)) {
        std::fprintf(stderr, "tinyobjloader: %s\n", err.c_str());
        return 2;
    }
    size_t faces = 0;
    for (const auto& s : shapes) faces += s.mesh.num_face_vertices.size();
    std::printf("vertices %zu\nfaces %zu\n", attrib.vertices.size() / 3, faces);
    return attrib.vertices.size() / 3 == kHeadVertices && faces == kHeadTriangles ? 0 : 2;
}

struct Run {
    double seconds = 0;
    double peakBytes = 0;
};

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Starts the program with its output thrown away; its time from start to exit and the
// peak resident size the kernel kept for it.
Run run_process(const std::vector<std::string>& argv) {
    std::fflush(stdout);
    const double start = now();
    const pid_t child = fork();
    if (child < 0) std::exit(1);
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        std::_Exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Run r;
    r.seconds = now() - start;
    r.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "parlimo_bench_open: %s failed (status %d)\n", argv[0].c_str(), status);
        std::exit(1);
    }
    return r;
}

// The tables a loaded model fills (the neutral, the normals, the vertex groups, faces,
// corners and edges) and the one shape the working slot holds, in bytes.
double model_table_bytes(const std::string& path) {
    // The loader's status texts go to standard output: away with them meanwhile.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
    start_up_quiet();
    load_model(path.c_str());
    build_edge_list();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    const Mesh& m = g_mesh;
    auto bytes = [](const auto& table) { return static_cast<double>(table.size() * sizeof(table[0])); };
    return bytes(m.neutral) + bytes(m.normals) + bytes(m.vertexGroup) + bytes(m.faceStart) + bytes(m.faceEnd) +
           bytes(m.faceGroup) + bytes(m.corners) + bytes(m.edgeA) + bytes(m.edgeB) + bytes(m.edgeFace) +
           static_cast<double>(m.vertexCount) * sizeof(Vec3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--tinyobjloader") return read_with_tinyobjloader(argv[2]);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    const std::string folder = make_scratch_folder("open");
    const std::string model = folder + "/head.obj";
    std::printf("generating %s (%d vertices, %d triangles)\n", model.c_str(), kHeadVertices, kHeadTriangles);
    write_head_obj(model);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = '\0';

    Run parlimo{1e9, 1e18}, tiny{1e9, 1e18};
    for (int r = 0; r < rounds; ++r) {
        const Run a = run_process({PARLIMO_CLI, "info", "--model", model});
        const Run b = run_process({self, "--tinyobjloader", model});
        std::printf("round %d: parlimo-cli info --model %.1f ms, %.1f MiB; tinyobjloader %.1f ms, %.1f MiB\n", r + 1,
                    a.seconds * 1e3, a.peakBytes / kMiB, b.seconds * 1e3, b.peakBytes / kMiB);
        parlimo = {std::min(parlimo.seconds, a.seconds), std::min(parlimo.peakBytes, a.peakBytes)};
        tiny = {std::min(tiny.seconds, b.seconds), std::min(tiny.peakBytes, b.peakBytes)};
    }
    // After the rounds: a child's peak counts the pages it had from this process before
    // it started its program, so this process stays small until then.
    const double tables = model_table_bytes(model);
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("\n== goals (fastest of %d rounds; load average %.1f during the run)\n", rounds, load[0]);
    std::printf("open a 200k-vertex OBJ, whole process: parlimo-cli %.1f ms, tinyobjloader %.1f ms: %.2fx; goal 5x: %s\n",
                parlimo.seconds * 1e3, tiny.seconds * 1e3, tiny.seconds / parlimo.seconds,
                tiny.seconds / parlimo.seconds >= 5.0 ? "met" : "MISSED");
    std::printf("peak resident size: parlimo-cli %.1f MiB (tinyobjloader %.1f MiB); the model's own tables %.1f MiB: "
                "%.2fx; goal under 3x: %s\n",
                parlimo.peakBytes / kMiB, tiny.peakBytes / kMiB, tables / kMiB, parlimo.peakBytes / tables,
                parlimo.peakBytes / tables < 3.0 ? "met" : "MISSED");
    remove_folder(folder);
    return 0;
}

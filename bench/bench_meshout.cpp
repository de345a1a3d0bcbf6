// meshout's export of a head-size scene through the substitute host: the sample head
// tessellated to about 200,000 vertices (made once by parlimo-sample-head), imported
// as the host's triangle mesh and written by the exporter; and its quad search alone.
// Goal: the whole export under 2 s. Depends on minihost's library and meshout.so.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_model.h"
#include "minihost/host_state.h"
#include "minihost/obj_import.h"
#include "minihost/session.h"
#include "objexport/quad_pairs.h"

#if !defined(MESHOUT_SO) || !defined(SAMPLE_HEAD_TOOL)
#error "the build names meshout.so and the sample head generator"
#endif

namespace {

// What both benchmarks share: the scratch folder, a host scene with the head as its one node, and
// the plugin's exporter. The counts are those of the imported triangle mesh, taken once for the
// counters.
struct Prepared {
    std::string folder;
    HostInterface ip;
    SceneExport* exporter = nullptr;
    int vertices = 0, faces = 0;
};

// Built on the first call and kept for the rest of the process; later calls return the same
// object. Both benchmarks call it before their timing loop, so generating, importing and loading
// the plugin stay out of the measured time.
Prepared& prepared() {
    static Prepared* p = [] {
        auto* q = new Prepared;
        q->folder = make_scratch_folder("meshout");
        // Only standard output is dropped, which keeps the result table readable; the generator's
        // error messages still reach the terminal.
        const std::string make = std::string(SAMPLE_HEAD_TOOL) + " --scale 200k --out " + q->folder + " >/dev/null";
        if (std::system(make.c_str()) != 0) {
            std::fprintf(stderr, "bench: %s failed\n", make.c_str());
            std::exit(1);
        }
        ImportedObject head = import_obj(q->folder + "/head.obj");
        if (!head.error.empty()) {
            std::fprintf(stderr, "bench: %s\n", head.error.c_str());
            std::exit(1);
        }
        // The counts must be read before head.mesh is moved into the node below.
        q->vertices = head.mesh->mesh.getNumVerts();
        q->faces = head.mesh->mesh.getNumFaces();
        auto node = std::make_unique<HostNode>("head");
        node->base = std::move(head.mesh);
        node->material = std::move(head.material);
        q->ip.root.children.push_back(std::move(node));
        install_host_services();
        LoadedPlugin plugin;
        std::string error;
        if (!load_plugin(MESHOUT_SO, &plugin, &error)) {
            std::fprintf(stderr, "bench: %s\n", error.c_str());
            std::exit(1);
        }
        // The cast relies on the lookup by SCENE_EXPORT_CLASS_ID, since Create gives no typed
        // pointer.
        q->exporter = static_cast<SceneExport*>(find_class(plugin, SCENE_EXPORT_CLASS_ID)->Create(0));
        return q;
    }();
    return *p;
}

// Times the whole DoExport call, file writing included; each iteration writes to the same path.
void BM_MeshoutExportSampleHead200k(benchmark::State& state) {
    Prepared& p = prepared();
    const std::string out = p.folder + "/exported.obj";
    ExpInterface ei;
    for (auto _ : state)
        if (p.exporter->DoExport(out.c_str(), &ei, &p.ip, 1) != 1) state.SkipWithError("export failed");
    state.counters["vertices"] = p.vertices;
    state.counters["triangles"] = p.faces;
}
// Iterations repeat until about 2 s are measured, so an export of 0.5 s runs about four times.
BENCHMARK(BM_MeshoutExportSampleHead200k)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MeshoutQuadSearchSampleHead200k(benchmark::State& state) {
    Prepared& p = prepared();
    const TriMesh& mesh = static_cast<TriObject*>(p.ip.root.children[0]->base.get())->mesh;
    // The result goes to DoNotOptimize so that the compiler cannot drop the search as unused.
    for (auto _ : state) benchmark::DoNotOptimize(find_quad_pairs(mesh.faces.data(), mesh.getNumFaces(), 0, 2));
    state.counters["triangles"] = p.faces;
}
BENCHMARK(BM_MeshoutQuadSearchSampleHead200k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf(
        "goal: meshout exports the sample head at about 200,000 vertices in under 2 s "
        "(BM_MeshoutExportSampleHead200k)\n");
    // Comes after the runs because the exported file is written into this folder.
    remove_folder(prepared().folder);
    return 0;
}

// meshout's export of a head-size scene through the substitute host: the sample head
// tessellated to about 200,000 vertices (made once by parlimo-sample-head), imported
// as the host's triangle mesh and written by the exporter; and its quad search alone.
// Goal: the whole export under 2 s. Beside each, in the same run, the way the host
// import and the exporter's text were made before (an istringstream per line; fprintf
// "%f"), kept here as the reference. Depends on minihost's library and meshout.so.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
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

// The fixture all the benchmarks share: the node tree under ip owns the imported head, and
// vertices and faces keep its counts for the counters and for checking the old import.
struct Prepared {
    std::string folder;
    HostInterface ip;
    SceneExport* exporter = nullptr;
    int vertices = 0, faces = 0;
};

Prepared& prepared() {
    // The lambda runs on the first call only; later calls return the same object. It is never
    // deleted, so references into it, such as the head node, stay valid until the process exits.
    static Prepared* p = [] {
        auto* q = new Prepared;
        q->folder = make_scratch_folder("meshout");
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
        // Both counts are read here because head.mesh is moved into the node just below and is
        // empty afterwards.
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
        q->exporter = static_cast<SceneExport*>(find_class(plugin, SCENE_EXPORT_CLASS_ID)->Create(0));
        return q;
    }();
    return *p;
}

// The host's OBJ import as it was: a stream per file, an istringstream and imbue per line.
std::unique_ptr<TriObject> import_obj_old_way(const std::string& path) {
    std::ifstream in(path);
    in.imbue(std::locale::classic());
    auto tri = std::make_unique<TriObject>();
    // Ids follow the first appearance of each name: usemtl a, b, a gives 0, 1, 0. try_emplace
    // leaves a known name's id alone, so faces that return to a material get the same number
    // again.
    std::map<std::string, int> materialIds;
    int current = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        // A new istringstream starts with the global locale, so the classic one is set on each
        // line to keep the point as the decimal sign.
        words.imbue(std::locale::classic());
        std::string key;
        if (!(words >> key)) continue;
        if (key == "v") {
            Point3 p;
            if (!(words >> p.x >> p.y >> p.z)) return nullptr;
            tri->mesh.verts.push_back(p);
        } else if (key == "usemtl") {
            std::string name;
            words >> name;
            current = materialIds.try_emplace(name, static_cast<int>(materialIds.size())).first->second;
        } else if (key == "f") {
            std::vector<uint32_t> corners;
            std::string corner;
            const long long count = static_cast<long long>(tri->mesh.verts.size());
            while (words >> corner) {
                // atoll stops at the first character that is not a digit, so a corner such as
                // 7/2/5 yields the vertex index 7 and the rest is ignored.
                const long long index = std::atoll(corner.c_str());
                // Positive indices count from 1, negative ones back from the last vertex read so
                // far. With 8 vertices, 3 becomes 2 and -1 becomes 7, while 0, 9 and -9 make the
                // import return null. A face may therefore not name a vertex that comes later in
                // the file.
                const long long v = index < 0 ? count + index : index - 1;
                if (index == 0 || v < 0 || v >= count) return nullptr;
                corners.push_back(static_cast<uint32_t>(v));
            }
            // The corners go in back to front: f 1 2 3 is handed on as 2, 1, 0. The writer below
            // turns the order round again, so the file's winding comes back.
            add_polygon(tri->mesh, std::vector<uint32_t>(corners.rbegin(), corners.rend()), current);
        }
    }
    return tri;
}

// The exporter's node text as it was made: fprintf "%f" and "%lld" per line, through the
// same buffer size, the same world transform and quad search (one node, not mirrored).
void write_node_old_way(FILE* out, HostNode& node, const TriMesh& mesh, const std::vector<std::string>& names) {
    std::fprintf(out, "g  %s\n", node.GetName());
    const Matrix3 tm = node.GetObjTMAfterWSM(0);
    for (const Point3& v : mesh.verts) {
        const Point3 w = tm * v;
        std::fprintf(out, "v  %f %f %f\n", static_cast<double>(w.x), static_cast<double>(w.y), static_cast<double>(w.z));
    }
    std::fputs("\n", out);
    const std::vector<int> mate = find_quad_pairs(mesh.faces.data(), mesh.getNumFaces(), 0, 2);
    int previous = -1;
    for (int i = 0; i < mesh.getNumFaces(); ++i) {
        const Face& fi = mesh.faces[static_cast<size_t>(i)];
        const int j = mate[static_cast<size_t>(i)];
        // Each pair is written once, at its lower face. If faces 4 and 7 are mates, the quad comes
        // out at 4 and face 7 is passed over, without touching the current material. A negative
        // mate means the face stays a triangle.
        if (j >= 0 && j < i) continue;
        const int id = fi.getMatID();
        // Starting from -1 makes the first face name its material if its id has a name. An id past
        // the end of names writes no line but still becomes the previous one, so going back to a
        // named material writes usemtl again.
        if (id != previous && id < static_cast<int>(names.size())) std::fprintf(out, "usemtl %s\n", names[static_cast<size_t>(id)].c_str());
        previous = id;
        if (j > i) {
            const Face& fj = mesh.faces[static_cast<size_t>(j)];
            // The v[2] of both faces is left out, which relies on the pair sharing the edge
            // between v[0] and v[2]. Faces (0, 1, 2) and (2, 3, 0) give f 4 3 2 1. The 1LL turns
            // the index from 0 into one from 1 and widens it to match %lld.
            std::fprintf(out, "f  %lld %lld %lld %lld\n", 1LL + fj.v[1], 1LL + fj.v[0], 1LL + fi.v[1], 1LL + fi.v[0]);
        } else {
            std::fprintf(out, "f  %lld %lld %lld\n", 1LL + fi.v[2], 1LL + fi.v[1], 1LL + fi.v[0]);
        }
    }
}

// The position in the list is the material id that the faces carry. A node without a material
// gives an empty list, and then no usemtl line is written.
std::vector<std::string> sub_material_names(HostNode& node) {
    std::vector<std::string> names;
    if (node.material)
        for (const auto& sub : node.material->subs) names.push_back(sub->name);  // the sample's names need no cleaning
    return names;
}

void BM_HostImportSampleHead200k(benchmark::State& state) {
    Prepared& p = prepared();
    for (auto _ : state) {
        ImportedObject head = import_obj(p.folder + "/head.obj");
        if (!head.error.empty()) state.SkipWithError(head.error.c_str());
        benchmark::DoNotOptimize(head.mesh->mesh.verts.data());
    }
    state.counters["vertices"] = p.vertices;
}
BENCHMARK(BM_HostImportSampleHead200k)->Unit(benchmark::kMillisecond);

void BM_HostImportSampleHead200kOldWay(benchmark::State& state) {
    Prepared& p = prepared();
    for (auto _ : state) {
        auto head = import_obj_old_way(p.folder + "/head.obj");
        // Only the vertex count is compared with the current import's, not positions or faces.
        if (!head || head->mesh.getNumVerts() != p.vertices) state.SkipWithError("the old way read another mesh");
        benchmark::DoNotOptimize(head->mesh.verts.data());
    }
    state.counters["vertices"] = p.vertices;
}
BENCHMARK(BM_HostImportSampleHead200kOldWay)->Unit(benchmark::kMillisecond);

void BM_MeshoutNodeTextSampleHead200kOldWay(benchmark::State& state) {
    Prepared& p = prepared();
    HostNode& node = *p.ip.root.children[0];
    // The cast holds because prepared() stored the imported triangle mesh as this node's base.
    const TriMesh& mesh = static_cast<TriObject*>(node.base.get())->mesh;
    const std::vector<std::string> names = sub_material_names(node);
    const std::string out = p.folder + "/old-way.obj";
    static char buffer[1 << 20];
    for (auto _ : state) {
        FILE* f = std::fopen(out.c_str(), "w");
        // The buffer has to be set before the first write, and being static it outlives every
        // stream that uses it. fclose lies inside the timed loop, so the final flush is measured
        // too.
        setvbuf(f, buffer, _IOFBF, sizeof buffer);
        write_node_old_way(f, node, mesh, names);
        std::fclose(f);
    }
    state.counters["vertices"] = p.vertices;
}
BENCHMARK(BM_MeshoutNodeTextSampleHead200kOldWay)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Times DoExport as a whole, so whatever it writes ahead of the node's text counts here but not in
// the old way's figure.
void BM_MeshoutExportSampleHead200k(benchmark::State& state) {
    Prepared& p = prepared();
    const std::string out = p.folder + "/exported.obj";
    ExpInterface ei;
    for (auto _ : state)
        if (p.exporter->DoExport(out.c_str(), &ei, &p.ip, 1) != 1) state.SkipWithError("export failed");
    state.counters["vertices"] = p.vertices;
    state.counters["triangles"] = p.faces;
}
BENCHMARK(BM_MeshoutExportSampleHead200k)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MeshoutQuadSearchSampleHead200k(benchmark::State& state) {
    Prepared& p = prepared();
    const TriMesh& mesh = static_cast<TriObject*>(p.ip.root.children[0]->base.get())->mesh;
    // The arguments match those in write_node_old_way, so this is the share of that function's
    // time spent on pairing.
    for (auto _ : state) benchmark::DoNotOptimize(find_quad_pairs(mesh.faces.data(), mesh.getNumFaces(), 0, 2));
    state.counters["triangles"] = p.faces;
}
BENCHMARK(BM_MeshoutQuadSearchSampleHead200k)->Unit(benchmark::kMillisecond);

}  // namespace

// The old way's node text must be the exporter's, or the comparison says nothing.
bool old_way_writes_the_same_text() {
    Prepared& p = prepared();
    HostNode& node = *p.ip.root.children[0];
    const std::string oldOut = p.folder + "/old-way.obj", newOut = p.folder + "/exported.obj";
    FILE* f = std::fopen(oldOut.c_str(), "w");
    write_node_old_way(f, node, static_cast<TriObject*>(node.base.get())->mesh, sub_material_names(node));
    std::fclose(f);
    ExpInterface ei;
    if (p.exporter->DoExport(newOut.c_str(), &ei, &p.ip, 1) != 1) return false;
    auto slurp = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const std::string exported = slurp(newOut);
    // Text ahead of the node's group line is left out of the comparison. From there to the end of
    // the file every byte must match, so anything written after the node would also fail. The
    // search text depends on the node name given in prepared() and on the two spaces after g.
    const size_t node_at = exported.find("g  head\n");
    return node_at != std::string::npos && exported.compare(node_at, std::string::npos, slurp(oldOut)) == 0;
}

int main(int argc, char** argv) {
    // This first call also builds the fixture, so generating the head and loading the plugin stay
    // out of every timing.
    if (!old_way_writes_the_same_text()) {
        std::fprintf(stderr, "bench: the old way's text differs from meshout's\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf(
        "goal: meshout exports the sample head at about 200,000 vertices in under 2 s "
        "(BM_MeshoutExportSampleHead200k)\n");
    // The folder must last until here, as the import benchmarks read head.obj again on each pass.
    remove_folder(prepared().folder);
    return 0;
}

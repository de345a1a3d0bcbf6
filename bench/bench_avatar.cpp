// parlimo_bench_avatar: an avatar of 10,000 face vertices and 72 dense morph targets
// (plus a 20,000-vertex body without targets) opened as the model, the take of a 10 s
// line written back into it (the size it adds beyond the animation itself), and
// `parlimo-cli lipsync` on a 10 s line with its text, on one core.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <tiny_gltf.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "anim/scene.h"
#include "avatar/avatar.h"
#include "mesh/file_io.h"
#include "mesh/mesh.h"

namespace {

constexpr int kSide = 100;        // face grid: 100 x 100 vertices
constexpr int kTargets = 72;
constexpr int kBodySide = 142;    // body grid: about 20,000 vertices

// The first two paths carry the process id, so runs side by side keep apart. The text path points
// into the source tree, which is why main removes only the other two.
std::string g_avatarPath, g_wavPath, g_textPath;

// Appends the bytes to buffer 0 and returns the index of a new view over them. The model must
// already have that buffer; make_files creates it before the first grid.
int add_view(tinygltf::Model& m, const void* data, size_t bytes) {
    auto& buf = m.buffers[0].data;
    while (buf.size() % 4) buf.push_back(0);
    tinygltf::BufferView v;
    v.buffer = 0;
    // Read after the padding and before the insert, so that it is where this block starts. A
    // buffer of 10 bytes would be padded to 12, and the view would start at 12.
    v.byteOffset = buf.size();
    v.byteLength = bytes;
    buf.insert(buf.end(), static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + bytes);
    m.bufferViews.push_back(v);
    return static_cast<int>(m.bufferViews.size() - 1);
}

int add_vec3(tinygltf::Model& m, const std::vector<float>& v) {
    tinygltf::Accessor a;
    a.bufferView = add_view(m, v.data(), v.size() * 4);
    a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    a.type = TINYGLTF_TYPE_VEC3;
    // Counts vertices, not floats: the face's 30,000 floats give 10,000, in a view of 120,000
    // bytes.
    a.count = v.size() / 3;
    a.minValues = {-1e3, -1e3, -1e3};
    a.maxValues = {1e3, 1e3, 1e3};
    m.accessors.push_back(a);
    return static_cast<int>(m.accessors.size() - 1);
}

// A grid mesh of side x side vertices, with `targets` dense morph targets.
int add_grid(tinygltf::Model& m, const std::string& name, int side, int targets, float y0) {
    std::vector<float> pos;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            pos.insert(pos.end(), {static_cast<float>(j) * 0.002f, y0 + static_cast<float>(i) * 0.002f, 0.01f * std::sin(static_cast<float>(i) * 0.1f)});
    std::vector<uint32_t> idx;
    // Both loops stop one short of the side, since a cell needs a neighbour to the right and one
    // above: 100 x 100 vertices give 99 x 99 cells, or 19,602 triangles.
    for (int i = 0; i + 1 < side; ++i)
        for (int j = 0; j + 1 < side; ++j) {
            // With side 100, the first cell has a = 0, b = 1, c = 100, d = 101, giving the
            // triangles (0, 1, 101) and (0, 101, 100), which share the diagonal and wind the same
            // way.
            const uint32_t a = static_cast<uint32_t>(i * side + j), b = a + 1, c = a + static_cast<uint32_t>(side), d = c + 1;
            idx.insert(idx.end(), {a, b, d, a, d, c});
        }
    tinygltf::Primitive p;
    p.attributes["POSITION"] = add_vec3(m, pos);
    tinygltf::Accessor ia;
    ia.bufferView = add_view(m, idx.data(), idx.size() * 4);
    ia.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    ia.type = TINYGLTF_TYPE_SCALAR;
    ia.count = idx.size();
    m.accessors.push_back(ia);
    p.indices = static_cast<int>(m.accessors.size() - 1);
    p.mode = TINYGLTF_MODE_TRIANGLES;
    tinygltf::Value::Array names;
    static const char* const kVisemes[] = {"sil", "PP", "FF", "TH", "DD", "kk", "CH", "SS", "nn", "RR", "aa", "E", "I", "O", "U"};
    for (int t = 0; t < targets; ++t) {
        std::vector<float> d(pos.size());
        // Only z moves. The factor t + 1 gives each target its own wave and keeps target 0 from
        // being all zeros.
        for (size_t v = 0; v < d.size() / 3; ++v) d[3 * v + 2] = 0.001f * std::sin(static_cast<float>(v * (t + 1)) * 0.01f);
        p.targets.push_back({{"POSITION", add_vec3(m, d)}});
        // Names are added in the same order as the targets, because the two are matched by index.
        // Target 0 is "viseme_sil", 14 is "viseme_U" and 15 is "shape15"; the test on 15 also
        // keeps the index inside kVisemes.
        names.emplace_back(t < 15 ? std::string("viseme_") + kVisemes[t] : "shape" + std::to_string(t));
    }
    tinygltf::Mesh mesh;
    mesh.name = name;
    mesh.primitives.push_back(p);
    // glTF has no core field for target names; by convention they stand in the mesh's extras. The
    // body, with no targets, gets none.
    if (targets) mesh.extras = tinygltf::Value(tinygltf::Value::Object{{"targetNames", tinygltf::Value(names)}});
    m.meshes.push_back(mesh);
    tinygltf::Node n;
    n.name = name;
    n.mesh = static_cast<int>(m.meshes.size() - 1);
    m.nodes.push_back(n);
    return static_cast<int>(m.nodes.size() - 1);
}

void make_files() {
    tinygltf::Model m;
    m.asset.version = "2.0";
    m.buffers.resize(1);
    m.scenes.resize(1);
    // A braced list is evaluated left to right, so the face is mesh and node 0 and the body 1.
    m.scenes[0].nodes = {add_grid(m, "Face", kSide, kTargets, 1.5f), add_grid(m, "Body", kBodySide, 0, 0.0f)};
    std::ostringstream out;
    tinygltf::TinyGLTF w;
    // The last two arguments turn pretty printing off and binary output on, which makes the stream
    // a .glb.
    w.WriteGltfSceneToStream(&m, out, false, true);
    g_avatarPath = "/tmp/parlimo-bench-avatar-" + std::to_string(getpid()) + ".glb";
    write_file_atomically(g_avatarPath, {out.str()});

    // A 10 s line: the sample line (8.45 s) and silence after it.
    SF_INFO info{};
    SNDFILE* in = sf_open(PARLIMO_SOURCE_DIR "/data/sample/line1.wav", SFM_READ, &info);
    if (!in) std::abort();
    std::vector<short> line(static_cast<size_t>(info.frames));
    sf_read_short(in, line.data(), info.frames);
    sf_close(in);
    // Ten seconds at the file's own rate, the added samples zero; at 16 kHz that would be 160,000.
    // One sample per frame is taken for granted, so the line has to be mono.
    line.resize(static_cast<size_t>(info.samplerate) * 10, 0);
    g_wavPath = "/tmp/parlimo-bench-avatar-" + std::to_string(getpid()) + ".wav";
    SF_INFO outInfo = info;
    SNDFILE* o = sf_open(g_wavPath.c_str(), SFM_WRITE, &outInfo);
    sf_write_short(o, line.data(), static_cast<sf_count_t>(line.size()));
    sf_close(o);
    g_textPath = PARLIMO_SOURCE_DIR "/data/sample/line1.txt";
}

void BM_OpenAvatar(benchmark::State& state) {
    start_up_core();
    for (auto _ : state) {
        // GET "Model": the read, the poses, the normals, and the line segments.
        const AvatarLoadInfo info = load_avatar(g_avatarPath.c_str());
        if (!info.status) state.SkipWithError(info.status.message.c_str());
        // Inside the loop, so its time counts as part of opening.
        build_edge_list();
        benchmark::DoNotOptimize(g_poses.slot(33));
    }
    state.counters["face_vertices"] = g_mesh.vertexCount;
    state.counters["targets"] = kTargets;
}
BENCHMARK(BM_OpenAvatar)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WriteAvatar(benchmark::State& state) {
    start_up_core();
    if (!load_avatar(g_avatarPath.c_str()).status) std::abort();
    g_scene.modelName = g_avatarPath;
    Scene& s = g_scene;
    s.rangeStart = 1;
    s.rangeEnd = 300;   // 10 s at 30 frames per second
    // Frames 5, 12, ... 299 get 43 keys. The slot steps through 33 to 49 and starts over: frame 5
    // gives 33, frame 12 gives 34, frame 299 gives 33 + 42 % 17 = 41.
    for (int f = 5; f < 300; f += 7) s.tracks[0][static_cast<size_t>(f)] = 33 + (f / 7) % 17;
    // The track was written directly, so the key lists are rebuilt from it before the take is
    // saved.
    rebuild_key_lists();
    const std::string out = g_avatarPath + ".take.glb";
    AvatarWriteInfo info;
    for (auto _ : state) info = save_avatar_scene(out.c_str());
    // The animation itself: 300 times and 300 x 72 weights, four bytes each.
    const double animation = 300.0 * 4 + 300.0 * kTargets * 4;
    state.counters["input_bytes"] = static_cast<double>(info.inputBytes);
    state.counters["output_bytes"] = static_cast<double>(info.bytes);
    // The animation is 1,200 + 86,400 = 87,600 bytes. An input of 12,000,000 bytes and an output
    // of 12,207,600 leave 120,000 beyond it, or 1 %.
    state.counters["added_beyond_animation_pct"] =
        100.0 * (static_cast<double>(info.bytes) - static_cast<double>(info.inputBytes) - animation) / static_cast<double>(info.inputBytes);
    std::remove(out.c_str());
}
BENCHMARK(BM_WriteAvatar)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The whole command as a user runs it on the 10,000-vertex avatar, pinned to one core.
void BM_LipsyncTenSeconds(benchmark::State& state) {
    const std::string out = g_avatarPath + ".line.glb";
    const std::string cmd = "taskset -c 0 " PARLIMO_CLI " lipsync --model " + g_avatarPath + " --audio " + g_wavPath + " --text " + g_textPath + " --out " + out + " --cues " + out + ".json > /dev/null 2>&1";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("parlimo-cli lipsync failed");
        // std::system returns once the command has ended, so this wall time covers the whole child
        // process, its start-up included. The child's work would not show in this process's own
        // CPU time, hence UseManualTime below.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::remove(out.c_str());
    std::remove((out + ".json").c_str());
}
BENCHMARK(BM_LipsyncTenSeconds)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // Has to come first: the benchmarks read the paths and files it sets up.
    make_files();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::remove(g_avatarPath.c_str());
    std::remove(g_wavPath.c_str());
    return 0;
}

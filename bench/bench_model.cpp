// Generated head-size model, poses and scene for the benchmarks.
#include "bench/bench_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "anim/scene.h"
#include "mesh/core_hooks.h"
#include "mesh/mesh.h"

// Makes the material the benchmarks run on: a scratch folder, a torus-shaped model file, fifty
// poses and a keyed scene, and counts the memory the core holds for them. The pieces share the
// core's globals g_mesh, g_poses and g_scene. write_head_obj touches none of them, so its file has
// to be loaded before make_poses, which reads the vertex count and the neutral from g_mesh. The
// numbers come from fixed formulas and a fixed seed, so two runs build the same material. Folder
// and file failures while making the material end the process.
std::string make_scratch_folder(const char* purpose) {
    std::string base = "/tmp";
    if (const char* chosen = std::getenv("PARLIMO_BENCH_DIR")) base = chosen;
    else if (access("/dev/shm", W_OK) == 0) base = "/dev/shm";
    std::string templ = base + "/parlimo-" + purpose + "-XXXXXX";
    // mkdtemp replaces the six X characters inside templ itself, so templ holds the real folder
    // name afterwards.
    if (!mkdtemp(templ.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return templ;
}

void remove_folder(const std::string& folder) {
    std::error_code ec;
    // The error_code overload reports a failed removal through ec instead of throwing, and ec is
    // dropped, so a leftover folder does not stop a benchmark.
    std::filesystem::remove_all(folder, ec);
}

void write_head_obj(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fputs("# generated head-size test model\nmtllib head.mtl\no head\n", f);
    const double pi = 3.14159265358979323846;
    for (int ring = 0; ring < kHeadRings; ++ring) {
        const double v = 2.0 * pi * ring / kHeadRings;
        for (int i = 0; i < kHeadRingVertices; ++i) {
            const double u = 2.0 * pi * i / kHeadRingVertices;
            // The tube's radius ripples between 3.3 and 3.7 around a ring of radius 10, so the
            // surface is not perfectly regular.
            const double r = 3.5 + 0.2 * std::sin(7.0 * u) * std::cos(5.0 * v);
            const double x = (10.0 + r * std::cos(v)) * std::cos(u);
            const double y = (10.0 + r * std::cos(v)) * std::sin(u);
            const double z = r * std::sin(v);
            // y and z change places here, which lays the torus flat with the file's second
            // coordinate pointing up.
            std::fprintf(f, "v %f %f %f\n", x, z, y);
        }
    }
    // Four bands of rings, one material each.
    static const char* const kMaterials[] = {"skin", "lips", "teeth", "tongue"};
    for (int band = 0; band < 4; ++band) {
        std::fprintf(f, "usemtl %s\n", kMaterials[band]);
        for (int ring = band * kHeadRings / 4; ring < (band + 1) * kHeadRings / 4; ++ring) {
            // The modulo joins the last ring to the first, and j does the same within a ring,
            // which closes the surface.
            const int next = (ring + 1) % kHeadRings;
            for (int i = 0; i < kHeadRingVertices; ++i) {
                const int j = (i + 1) % kHeadRingVertices;
                // OBJ counts vertices from 1. Ring 0, i 0 gives a=1, b=2, c=501, d=502, hence the
                // triangles 1 2 502 and 1 502 501.
                const int a = ring * kHeadRingVertices + i + 1, b = ring * kHeadRingVertices + j + 1;
                const int c = next * kHeadRingVertices + i + 1, d = next * kHeadRingVertices + j + 1;
                std::fprintf(f, "f %d %d %d\nf %d %d %d\n", a, b, d, a, d, c);
            }
        }
    }
    // Output is buffered, so a full disk may show up no earlier than this final flush.
    if (std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

void start_up_quiet() {
    // Puts the hooks back to their defaults before the core starts, dropping callbacks set
    // earlier.
    g_core_hooks = CoreHooks{};
    ::start_up_core();
}

void make_poses() {
    const int n = g_mesh.vertexCount;
    uint32_t state = 12345u;
    auto noise = [&state] {
        // Unsigned arithmetic wraps at 32 bits. The upper 24 bits, divided by 2^24, give a value
        // from -0.5 up to but not including 0.5. The state runs on across poses, so they do not
        // repeat one another's noise.
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24) - 0.5f;
    };
    for (int k = 1; k <= kPoseCount; ++k) {
        Vec3* pose = g_poses.slot(k);
        const Vec3* neutral = g_mesh.neutral.data();
        // The strongest movement shifts along the vertex order: with 200,000 vertices and 50
        // poses, pose 1 peaks at vertex 4,000 and pose 2 at 8,000. The effect falls to about a
        // third 20,000 vertices away.
        const float centre = static_cast<float>(k) / kPoseCount * static_cast<float>(n);
        for (int v = 0; v < n; ++v) {
            const float near = std::exp(-std::fabs(static_cast<float>(v) - centre) / 20000.0f);
            pose[v].x = neutral[v].x + 0.4f * near * std::sin(0.001f * static_cast<float>(v) + static_cast<float>(k)) + 0.01f * noise();
            pose[v].y = neutral[v].y + 0.3f * near + 0.01f * noise();
            pose[v].z = neutral[v].z - 0.2f * near * std::cos(0.002f * static_cast<float>(v)) + 0.01f * noise();
        }
    }
    std::copy_n(g_mesh.neutral.begin(), n, g_poses.slot(kRestSlot));
}

void make_scene() {
    Scene& s = g_scene;
    s.rangeStart = kSceneStart;
    s.rangeEnd = kSceneEnd;
    for (int g = 0; g < kGroupCount; ++g) {
        PerformanceGroup& group = s.groups[g];
        group.enabled = true;
        // Group 0 links poses 1-4, group 1 poses 5-8, and group 7 poses 29-32.
        for (int k = 0; k < 4; ++k) group.links[k] = 4 * g + 1 + k;
        for (int f = 0; f < kPadFrames; ++f) {
            // x stays within -0.5 to 0.6 and y within -0.55 to 0.45, so the distance from the
            // centre is at most about 0.81.
            group.padX[f] = 0.55f * std::sin(0.071f * static_cast<float>(f) + static_cast<float>(g)) + 0.05f;
            group.padY[f] = 0.5f * std::cos(0.053f * static_cast<float>(f) + 2.0f * static_cast<float>(g)) - 0.05f;
        }
    }
    clear_phoneme_tracks();
    // Keys fall on frames 3, 10, 17 and so on, cycling upward through poses 33-50, which the pads
    // do not use. The second track starts at frame 5, steps by 9 and cycles downward.
    for (int f = 3, i = 0; f < kSceneEnd; f += 7, ++i) s.tracks[0][f] = 33 + i % 18;
    for (int f = 5, i = 0; f < kSceneEnd; f += 9, ++i) s.tracks[1][f] = 50 - i % 18;
    s.currentFrame = kSceneStart;
    // Has to follow the direct writes to the tracks, so that the lists are built from the new
    // keys.
    rebuild_key_lists();
}

namespace {

template <class V>
size_t held(const V& v) {
    // Capacity rather than size, because reserved but unused elements occupy memory too.
    return v.capacity() * sizeof(typename V::value_type);
}

}  // namespace

size_t core_bytes() {
    const Mesh& m = g_mesh;
    size_t bytes = sizeof(Mesh) + sizeof(PoseSet) + sizeof(Scene);
    for (const auto* v : {&m.neutral, &m.backup, &m.scratch, &m.toolA, &m.toolB, &m.normals}) bytes += held(*v);
    bytes += held(m.selectWeight) + held(m.drawn) + held(m.vertexGroup);
    bytes += held(m.faceStart) + held(m.faceEnd) + held(m.faceGroup) + held(m.corners);
    bytes += held(m.edgeA) + held(m.edgeB) + held(m.edgeFace);
    // libstdc++ keeps up to 15 characters inside the string object, which sizeof(Mesh) covers if
    // the names are stored inline. Longer names have a heap block with one extra byte for the
    // terminator.
    for (const std::string& name : m.groupNames) bytes += name.capacity() > 15 ? name.capacity() + 1 : 0;
    bytes += held(g_poses.positions);
    return bytes;
}

// libFuzzer target for the scene reader: the input read on top of a small loaded model,
// then the key lists, evaluation at frames inside and outside the range, and the
// writer, whose output must be a fixed point of reading and writing again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "anim/scene.h"
#include "anim/scene_file.h"
#include "fuzz/fuzz_support.h"
#include "mesh/file_io.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"

namespace {

// Two materials with faces, so evaluation takes every vertex; poses differ per slot.
constexpr char kModel[] =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\n"
    "usemtl skin\nf 1 2 3 4\nf 1 2 6 5\nusemtl teeth\nf 5 6 3\n";

void load_small_model() {
    load_model_text(kModel, sizeof kModel - 1, "small.obj");
    build_edge_list();
    for (int k = 1; k < kPoseSlots; ++k) {
        Vec3* pose = g_poses.slot(k);
        for (int v = 0; v < g_mesh.vertexCount; ++v) pose[v].y += 0.01f * static_cast<float>(k + v);
    }
}

std::string g_folder;  // this process's scratch folder, removed at exit

void remove_scratch() {
    std::remove((g_folder + "/take.scene").c_str());
    rmdir(g_folder.c_str());
}

std::string scratch_path() {
    if (g_folder.empty()) {
        char folder[] = "/tmp/parlimo-fuzz-scene-XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        g_folder = folder;
        std::atexit(remove_scratch);
    }
    return g_folder + "/take.scene";
}

std::string write_and_fetch() {
    const std::string path = scratch_path();
    FUZZ_CHECK(write_scene(path.c_str()));
    FileData file = read_whole_file(path.c_str());
    FUZZ_CHECK(file.status);
    return file.bytes;
}

// Frames the editor never asks for but a hand-edited range can lead to.
void evaluate_around_the_range() {
    const Scene& s = g_scene;
    const long long start = s.rangeStart, end = s.rangeEnd;
    const long long frames[] = {start, end, start - 1, end + 1, (start + end) / 2, 0, -3, 10001, 12000};
    for (long long f : frames) {
        if (f < -100000 || f > 100000) continue;  // the pads clamp; the harness keeps its own arithmetic sane
        evaluate_frame(static_cast<int>(f));
    }
    evaluate_at_time(static_cast<float>(s.rangeStart > 0 ? s.rangeStart : 0) + 0.25f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silence_standard_output();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    start_up_state();
    load_small_model();
    // A short take is open already: the input's range line may widen it, but an input
    // without one does not pay for writing 9999 frames three times.
    g_scene.rangeEnd = 24;

    read_scene_text(reinterpret_cast<const char*>(bytes), size);
    for (const PerformanceGroup& g : g_scene.groups) FUZZ_CHECK(g.name.size() <= kGroupNameMax);
    FUZZ_CHECK(g_scene.rangeStart <= 9997 && g_scene.rangeEnd <= 9999);  // 9999 only as the default
    rebuild_key_lists();
    evaluate_around_the_range();
    check_mesh_tables();

    // The first write normalises (names cut at a blank, keys outside the written frames
    // gone); after that, reading and writing again must change nothing.
    const std::string first = write_and_fetch();
    read_scene_text(first.data(), first.size());
    const std::string second = write_and_fetch();
    read_scene_text(second.data(), second.size());
    const std::string third = write_and_fetch();
    FUZZ_CHECK(second == third);
    rebuild_key_lists();
    evaluate_around_the_range();
    return 0;
}

// libFuzzer target for the OBJ readers: the model reader from a fresh start-up state,
// then everything a loaded model goes through in the editor (edge list, normals, the
// writer, a second load of the same size, evaluation, the input as a pose file).
#include <cstddef>
#include <cstdint>
#include <string>

#include "anim/scene.h"
#include "fuzz/fuzz_support.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"
#include "mesh/obj_write.h"

namespace {

// Two groups with pads off the centre and links that mix group, phoneme and odd slots,
// and keys on both tracks, so that every evaluation path reads the pose set.
void animate_a_little() {
    Scene& s = g_scene;
    const int frames[] = {0, 1, 2, 3, 10001};
    for (int g : {0, 5}) {
        PerformanceGroup& group = s.groups[g];
        group.enabled = true;
        for (int f : frames) {
            group.padX[f] = 0.3f * static_cast<float>(g + 1) - 0.5f;
            group.padY[f] = -0.7f;
        }
    }
    s.groups[5].links = {51, 0, 33, 2};
    s.tracks[0][2] = 35;
    s.tracks[0][4] = 50;
    s.tracks[1][3] = 40;
    s.rangeStart = 1;
    s.rangeEnd = 6;
    rebuild_key_lists();
    for (int f : {1, 3, 5, 0, 9999}) evaluate_frame(f);
    evaluate_at_time(2.5f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silence_standard_output();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const char* data = reinterpret_cast<const char*>(bytes);
    start_up_state();
    // The reader splits files into chunks read on several threads: let the input pick
    // how many, so that chunk boundaries fall everywhere.
    set_obj_reader_threads(size > 0 ? 1 + bytes[size - 1] % 16 : 1);

    const ModelLoadInfo info = load_model_text(data, size, "fuzz.obj");
    if (!info.status) {
        // Refused (NUL bytes or no vertex line): the start-up model is untouched, and the
        // pose reader refuses the same text without touching the working shape.
        FUZZ_CHECK(g_mesh.vertexCount == 0 && g_mesh.faceCount == 0 && g_mesh.groupCount == 0);
        FUZZ_CHECK(!info.status.message.empty());
        const PoseLoadInfo pose = load_pose_shape_text(data, size);
        FUZZ_CHECK(pose.refused);
        return 0;
    }
    check_mesh_tables();
    build_edge_list();
    check_edge_list();
    compute_vertex_normals();
    const int vertices = g_mesh.vertexCount;

    // What the writer makes of it must read back as a model of the same size; reading
    // it back is the load that keeps the neutral and the poses.
    const std::string written = model_file_text(g_poses.working(), true);
    model_file_text(g_poses.working(), false);
    if (vertices > 0) g_poses.slot(7)[0].x = 123.5f;
    load_model_text(written.data(), written.size(), "written.obj");
    FUZZ_CHECK(g_mesh.vertexCount == vertices);
    if (vertices > 0) FUZZ_CHECK(g_poses.slot(7)[0].x == 123.5f);
    check_mesh_tables();
    build_edge_list();
    check_edge_list();

    animate_a_little();
    load_pose_shape_text(data, size);
    compute_vertex_normals();
    return 0;
}

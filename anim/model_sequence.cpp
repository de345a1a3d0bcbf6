// Model sequences: evaluates each frame of the range into the working shape and writes
// it; the face block depends only on the topology, so it is formatted once.
#include "anim/model_sequence.h"

#include <algorithm>
#include <string>
#include <vector>

#include "anim/scene.h"
#include "mesh/base_name.h"
#include "mesh/core_hooks.h"
#include "mesh/file_io.h"
#include "mesh/mesh.h"

SaveInfo save_model_sequence(const char* path) {
    SaveInfo info;
    Scene& s = g_scene;
    const std::string base = base_name(path, kNumberedSeparators);
    const std::string faces = model_face_block();
    const int count = std::max(g_mesh.vertexCount, 0);
    std::vector<char> buffer;  // one for every frame
    for (int f = s.rangeStart; f <= s.rangeEnd; ++f) {
        const std::string name = numbered_file_name(base, f);
        core_status("saving %s.", name.c_str());
        s.currentFrame = f;
        s.visibleOnly = false;
        evaluate_frame(f);
        FileStatus status = write_file_atomically(name, {model_vertex_text(g_poses.working(), count, true, buffer), faces});
        record_save(info, status);
        if (status) {
            // The view follows the export as a wireframe of what it drew last.
            s.visibleOnly = true;
            if (g_core_hooks.draw_view) g_core_hooks.draw_view(0);
        }
    }
    s.visibleOnly = false;
    if (g_core_hooks.draw_view) {
        g_core_hooks.draw_view(1);
        g_core_hooks.draw_view(1);
    }
    return info;
}

// Parlimod: loading the set through the core's readers and the clock conversions.
// Depends on the core (mesh/, anim/) and the SDK's time values.
#include "hostplug/performance_set.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "anim/scene.h"
#include "anim/scene_file.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"

bool file_exists(const char* path) {
    if (!path || !*path) return false;
    // Without blocking: a FIFO or device under a stored path must not hang the host.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return regular;
}

int load_performance_set(const char* scenePath, const char* modelPath, const char* posePath) {
    if (!file_exists(scenePath) || !file_exists(modelPath)) return 0;
    start_up_core();
    for (int g = 0; g < kGroupCount; ++g) g_scene.groups[g].name = "perform group" + std::to_string(g);
    clear_phoneme_tracks();
    read_scene(scenePath);
    load_model(modelPath);
    if (g_mesh.vertexCount != 0) load_pose_sequence(posePath ? posePath : "");
    return g_mesh.vertexCount;
}

float host_frame(TimeValue t, int hostRate, int ticksPerFrame) {
    const int seconds = t / TIME_TICKSPERSEC;
    const int rest = t % TIME_TICKSPERSEC;
    const float d = ticksPerFrame > 0 ? static_cast<float>(ticksPerFrame) : 1.0f;
    return static_cast<float>(hostRate) * static_cast<float>(seconds) + static_cast<float>(rest) / d;
}

float scene_time(float hostFrame, int hostRate, float sceneRate, int offset, int rangeStart, int rangeEnd) {
    double x = hostFrame;
    if (hostRate > 0 && sceneRate > 0.0f && sceneRate != static_cast<float>(hostRate))
        x = static_cast<double>(hostFrame) / hostRate * sceneRate;
    x -= offset;
    // A time the frame tables hold is evaluated as it stands, before or after the range
    // too. A time before 0 shows the scene at time 0, so the face holds still while the
    // host runs up to the offset; one past the tables (the evaluation reads frames x
    // and x + 1, the key lists end at 9999) holds the range's last frame, whatever the
    // range line says.
    const double first = std::min(std::max(rangeStart - 1, 0), 9998);
    const double last = std::max(std::min(rangeEnd, 9999) - 1.0, first);
    if (!(x >= 0.0)) x = 0.0;
    else if (x >= 9999.0) x = last;
    return static_cast<float>(x);
}

bool working_vertex_in_file_order(int i, Vec3* v) {
    if (i < 0 || i >= g_mesh.vertexCount) return false;
    const Vec3 w = g_poses.working()[i];
    *v = {w.x, w.z, w.y};
    return true;
}

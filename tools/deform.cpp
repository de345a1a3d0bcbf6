// Neutral editing, pose deformation and stabilising over the pose set's slots 0 (working),
// 1-50 (poses) and 51 (rest) and the mesh's neutral (mesh/mesh.h).
#include "tools/deform.h"

#include <algorithm>

#include "mesh/mesh.h"

namespace {


}  // namespace

void edit_neutral() {
    std::copy_n(g_mesh.neutral.begin(), g_mesh.vertexCount, g_poses.working());
}

void replace_neutral() {
    const int n = g_mesh.vertexCount;
    std::copy_n(g_poses.working(), n, g_mesh.neutral.begin());
    std::copy_n(g_poses.working(), n, g_poses.slot(kRestSlot));
}

void deform_poses() {
    const int n = g_mesh.vertexCount;
    const Vec3* working = g_poses.working();
    const Vec3* neutral = g_mesh.neutral.data();
    for (int p = 1; p <= kPoseCount; ++p) {
        Vec3* pose = g_poses.slot(p);
        for (int v = 0; v < n; ++v) {
            const Vec3 d{working[v].x - neutral[v].x, working[v].y - neutral[v].y, working[v].z - neutral[v].z};
            // A component the neutral did not change is left as it is: adding the zero
            // would turn a -0 into +0, a change where there is none.
            if (d.x != 0.0f) pose[v].x += d.x;
            if (d.y != 0.0f) pose[v].y += d.y;
            if (d.z != 0.0f) pose[v].z += d.z;
        }
    }
    replace_neutral();
}

bool stabilize_poses(int anchor) {
    const int n = g_mesh.vertexCount;
    // Nothing before the first selection (anchor -1), and nothing on vertex 0.
    if (anchor <= 0 || anchor >= n) return false;
    const Vec3 target = g_poses.working()[anchor];
    for (int p = 1; p <= kPoseCount; ++p) {
        Vec3* pose = g_poses.slot(p);
        const Vec3 d{pose[anchor].x - target.x, pose[anchor].y - target.y, pose[anchor].z - target.z};
        for (int v = 0; v < n; ++v) pose[v] = {pose[v].x - d.x, pose[v].y - d.y, pose[v].z - d.z};
    }
    return true;
}

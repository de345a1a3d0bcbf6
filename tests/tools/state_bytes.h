// The bytes of every part the edit history may restore, for tests that compare the
// state before and after an undo or redo. Reads the core's records only.
#pragma once

#include <string>

#include "anim/scene.h"
#include "mesh/mesh.h"

// Every byte the history may restore: all pose set slots, the neutral, both tracks and
// every group's flag, links and pads.
inline std::string everything() {
    std::string s;
    const size_t n = static_cast<size_t>(g_mesh.vertexCount);
    auto add = [&](const void* p, size_t bytes) { s.append(static_cast<const char*>(p), bytes); };
    for (int k = 0; k < kPoseSlots; ++k) add(g_poses.slot(k), n * sizeof(Vec3));
    add(g_mesh.neutral.data(), n * sizeof(Vec3));
    for (const PhonemeTrack& t : g_scene.tracks) add(t.data(), sizeof(int) * t.size());
    for (const PerformanceGroup& g : g_scene.groups) {
        add(&g.enabled, 1);
        add(g.links.data(), sizeof(int) * 4);
        add(g.padX.data(), sizeof(float) * g.padX.size());
        add(g.padY.data(), sizeof(float) * g.padY.size());
    }
    return s;
}

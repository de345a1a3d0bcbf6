// Shared pieces of the reader fuzzers: the editor's start-up state and the checks that
// every table index the readers produced stays inside its table. A failed check traps,
// so libFuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "anim/scene.h"
#include "mesh/core_hooks.h"
#include "mesh/mesh.h"

// Message first, then a trap: the fuzzer's report shows which promise broke.
#define FUZZ_CHECK(cond)                                                        \
    do {                                                                        \
        if (!(cond)) {                                                          \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                       \
        }                                                                       \
    } while (0)

// The readers' notes ("0 vert face!", "start=%d") reach standard output only through a
// hook, which the fuzzers leave empty; anything else printed there at fuzzing speed
// would dominate the run.
inline void silence_standard_output() {
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
}

inline void start_up_state() {
    g_core_hooks = CoreHooks{};
    start_up_core();
}

// Every face range, corner, group index and the pose set size agree with the counts.
inline void check_mesh_tables() {
    const Mesh& m = g_mesh;
    const int n = m.vertexCount;
    FUZZ_CHECK(n >= 0);
    FUZZ_CHECK(g_poses.vertexCount == n);
    FUZZ_CHECK(g_poses.positions.size() == static_cast<size_t>(n) * kPoseSlots);
    FUZZ_CHECK(m.neutral.size() >= static_cast<size_t>(n));
    FUZZ_CHECK(m.vertexGroup.size() >= static_cast<size_t>(n));
    FUZZ_CHECK(m.groupCount >= 0 && m.groupCount <= kMaxGroups);
    FUZZ_CHECK(m.faceCount >= 0 && static_cast<size_t>(m.faceCount) <= m.faceStart.size());
    FUZZ_CHECK(m.cornerCount >= 0 && static_cast<size_t>(m.cornerCount) <= m.corners.size());
    const int groupLimit = m.groupCount > 0 ? m.groupCount : 1;
    int previousEnd = 0;
    for (int f = 0; f < m.faceCount; ++f) {
        FUZZ_CHECK(m.faceStart[f] == previousEnd);   // faces follow each other in the list
        FUZZ_CHECK(m.faceEnd[f] > m.faceStart[f]);  // a kept face has a corner
        FUZZ_CHECK(m.faceEnd[f] <= m.cornerCount);
        FUZZ_CHECK(m.faceGroup[f] >= 0 && m.faceGroup[f] < groupLimit);
        previousEnd = m.faceEnd[f];
    }
    FUZZ_CHECK(previousEnd == m.cornerCount);
    for (int c = 0; c < m.cornerCount; ++c) FUZZ_CHECK(m.corners[c] >= 0 && m.corners[c] < n);
    // A vertex that no face uses keeps the group it had before a load of the same size,
    // so only the table bound holds for all of them.
    for (int v = 0; v < n; ++v) FUZZ_CHECK(m.vertexGroup[v] >= 0 && m.vertexGroup[v] < kMaxGroups);
    for (int c = 0; c < m.cornerCount; ++c) FUZZ_CHECK(m.vertexGroup[m.corners[c]] < groupLimit);
}

// Right after build_edge_list: every edge joins two vertices of the model and names a face.
inline void check_edge_list() {
    const Mesh& m = g_mesh;
    const int n = m.vertexCount;
    FUZZ_CHECK(m.edgeCount == static_cast<int>(m.edgeA.size()));
    FUZZ_CHECK(m.edgeA.size() == m.edgeB.size() && m.edgeA.size() == m.edgeFace.size());
    for (int e = 0; e < m.edgeCount; ++e) {
        FUZZ_CHECK(m.edgeA[e] >= 0 && m.edgeA[e] <= m.edgeB[e] && m.edgeB[e] < n);
        FUZZ_CHECK(m.edgeFace[e] >= 0 && m.edgeFace[e] < m.faceCount);
    }
}

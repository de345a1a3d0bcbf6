// Small models for the tool tests, given in the core's own coordinates (the helper writes
// the OBJ's x, z, y), with a material per face so that groups can be locked or hidden.
#pragma once

#include <string>
#include <vector>

#include "core_fixture.h"
#include "tests/tools/state_bytes.h"
#include "tools/sculpt.h"

struct FixtureFace {
    std::vector<int> corners;  // 0-based
    int group = 0;             // index into the material names "g0", "g1", ...
};

// Loads the model; every pose slot starts as the neutral.
inline void load_fixture(const std::vector<Vec3>& vertices, const std::vector<FixtureFace>& faces) {
    std::string text;
    char line[128];
    for (const Vec3& v : vertices) {
        std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", v.x, v.z, v.y);
        text += line;
    }
    int group = -1;
    for (const FixtureFace& f : faces) {
        if (f.group != group) {
            group = f.group;
            text += "usemtl g" + std::to_string(group) + "\n";
        }
        text += "f";
        for (int c : f.corners) text += " " + std::to_string(c + 1);
        text += "\n";
    }
    ASSERT_TRUE(load_text(text).status.ok);
    ASSERT_EQ(g_mesh.vertexCount, static_cast<int>(vertices.size()));
    for (int k = 0; k < kPoseSlots; ++k)
        std::copy_n(g_mesh.neutral.begin(), g_mesh.vertexCount, g_poses.slot(k));
}

// Two rows of vertices at y 0 and 1, x 0, 0.5, ... (bottom row 0..n-1, top row n..2n-1),
// quads between them wound counter-clockwise seen from +z, so the normals face a
// viewer looking down -z.
inline void load_strip(int n, int lockedFromQuad = -1) {
    std::vector<Vec3> v;
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < n; ++i) v.push_back({0.5f * static_cast<float>(i), static_cast<float>(row), 0.0f});
    std::vector<FixtureFace> f;
    for (int i = 0; i + 1 < n; ++i)
        f.push_back({{i, i + 1, n + i + 1, n + i}, lockedFromQuad >= 0 && i >= lockedFromQuad ? 1 : 0});
    load_fixture(v, f);
}

// The editor's view box (97, 253) to (750, 955), no rotation, scale 0.5, no offset. Then a
// circle radius of 163.25 virtual units is exactly 1 model unit and model (x, y) is at
// virtual (423.5 + 163.25 x, 604 + 175.5 y).
inline SculptView plain_view() {
    SculptView view;
    view.left = 97, view.bottom = 253, view.width = 653, view.height = 702;
    return view;
}
constexpr float kCentreX = 423.5f, kCentreY = 604.0f;
constexpr float kUnitRadius = 163.25f;

inline std::vector<Vec3> working_copy() {
    return std::vector<Vec3>(g_poses.working(), g_poses.working() + g_mesh.vertexCount);
}

inline void expect_vec(const Vec3& got, const Vec3& want, const char* what, int v) {
    EXPECT_FLOAT_EQ(got.x, want.x) << what << ", vertex " << v;
    EXPECT_FLOAT_EQ(got.y, want.y) << what << ", vertex " << v;
    EXPECT_FLOAT_EQ(got.z, want.z) << what << ", vertex " << v;
}


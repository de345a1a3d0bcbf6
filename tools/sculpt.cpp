// The circle selection and the four sculpting tools over the working shape (pose set
// slot 0), with the mesh's weights, scratch shapes and backup (mesh/mesh.h).
// Every drag step starts again from the shape at the press, so a drag's result depends
// only on the total mouse offset, not on the path the mouse took.
#include "tools/sculpt.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "mesh/mesh.h"

SculptState g_sculpt;

namespace {

bool editable(const Mesh& m, int v) { return m.groupState[m.vertexGroup[v]] == GroupEditable; }


Vec3 add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 mul(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
// a + d, leaving a component whose move is zero as it is: adding a zero would turn a
// -0 into +0, and a drag that moves nothing must leave every byte of the shape.
Vec3 moved_by(Vec3 a, Vec3 d) {
    return {d.x != 0.0f ? a.x + d.x : a.x, d.y != 0.0f ? a.y + d.y : a.y, d.z != 0.0f ? a.z + d.z : a.z};
}

// What the current tool does to every vertex for one drag step.
struct ToolMove {
    int tool;
    float factor;   // the tool's scalar: 2t, 4t or k
    Vec3 translate; // Translate's one offset for all vertices
};

Vec3 tool_offset(const ToolMove& move, int v) {
    const Mesh& m = g_mesh;
    switch (move.tool) {
    case SculptSharpenSmooth: return mul(sub(m.toolB[v], m.toolA[v]), move.factor);
    case SculptToNeutral: return mul(sub(m.neutral[v], m.toolA[v]), move.factor);
    case SculptInflate: return mul(m.normals[v], move.factor);
    default: return move.translate;
    }
}

}  // namespace

Vec3 apply_matrix(const float m[16], Vec3 p) {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

const char* tool_name(int tool) {
    static const char* const names[kToolCount] = {"Translate", "Inflate", "To Neutral", "sharpen/smooth"};
    return tool >= 0 && tool < kToolCount ? names[tool] : "";
}

void select_tool(int tool) {
    if (tool >= 0 && tool < kToolCount) g_sculpt.tool = tool;
}

double brush_falloff(double x) { return 1.0 - (std::cos(3.14159 * x) + 1.0) / 2.0; }

void select_in_circle(const SculptView& view, float centreX, float centreY, float radius) {
    Mesh& m = g_mesh;
    const int n = g_mesh.vertexCount;
    const Vec3* working = g_poses.working();
    compute_vertex_normals();

    assert(view.width > 0 && view.height > 0 && "the caller sets the view box");
    const float cx = (centreX - view.left) / view.width * 2.0f - 1.0f;
    const float cy = (centreY - view.bottom) / view.height * 2.0f - 1.0f;
    const float r = radius / view.width / view.scale * 2.0f;

    float best = 1000000.0f;
    int anchor = -1;
    for (int v = 0; v < n; ++v) {
        if (!editable(m, v)) continue;
        const Vec3 p = apply_matrix(view.viewMatrix, mul(add(working[v], view.offset), view.scale));
        const Vec3 facing = apply_matrix(view.viewMatrix, m.normals[v]);
        const float d = std::sqrt((p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy));
        if (d < best && facing.z > 0.0f) {
            best = d;
            anchor = v;
        }
    }

    std::fill_n(m.selectWeight.begin(), n, 0.0f);
    g_sculpt.anchor = anchor;
    // Nothing editable faces the viewer: an empty selection rather than one around
    // a vertex the user did not point at.
    if (anchor < 0) return;

    const Vec3 a = working[anchor];
    for (int v = 0; v < n; ++v) {
        if (!editable(m, v)) continue;
        const double dx = static_cast<double>(working[v].x) - a.x;
        const double dy = static_cast<double>(working[v].y) - a.y;
        const double dz = static_cast<double>(working[v].z) - a.z;
        const double D = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (D < r) m.selectWeight[v] = static_cast<float>(brush_falloff(1.0 - D / r));
    }

    const std::vector<float> before(m.selectWeight.begin(), m.selectWeight.begin() + n);
    for (int f = 0; f < m.faceCount; ++f) {
        const int first = m.faceStart[f], end = m.faceEnd[f];
        bool touches = false;
        for (int c = first; c < end && !touches; ++c) touches = before[m.corners[c]] != 0.0f;
        if (!touches) continue;
        for (int c = first; c < end; ++c) {
            const int v = m.corners[c];
            m.selectWeight[v] = before[v] != 0.0f ? before[v] : kRingWeight;
        }
    }
}

void smooth_copy(int iterations) {
    Mesh& m = g_mesh;
    const int n = g_mesh.vertexCount;
    std::vector<Vec3> p(g_poses.working(), g_poses.working() + n);
    std::vector<int> count(static_cast<size_t>(n), 0);
    std::fill_n(m.toolB.begin(), n, Vec3{});
    for (int pass = 0; pass < iterations; ++pass) {
        for (int f = 0; f < m.faceCount; ++f) {
            const int first = m.faceStart[f], end = m.faceEnd[f];
            if (end <= first) continue;
            Vec3 sum{};
            for (int c = first; c < end; ++c) sum = add(sum, p[m.corners[c]]);
            const Vec3 centroid = mul(sum, 1.0f / static_cast<float>(end - first));
            for (int c = first; c < end; ++c) {
                const int v = m.corners[c];
                m.toolB[v] = add(m.toolB[v], centroid);
                ++count[v];
            }
        }
        for (int v = 0; v < n; ++v) {
            // A vertex on no face has nothing to be smoothed toward: it stays put
            // instead of collapsing to the origin.
            if (count[v] > 0) p[v] = mul(m.toolB[v], 1.0f / static_cast<float>(count[v]));
            m.toolB[v] = {};
            count[v] = 0;
        }
    }
    std::copy(p.begin(), p.end(), m.toolB.begin());
}

void begin_tool_drag(int mouseX, int mouseY) {
    Mesh& m = g_mesh;
    const int n = g_mesh.vertexCount;
    g_sculpt.dragStartX = mouseX;
    g_sculpt.dragStartY = mouseY;
    g_sculpt.lastDx = 0;
    g_sculpt.lastDy = 0;
    const Vec3* working = g_poses.working();
    std::copy_n(working, n, m.toolA.begin());
    std::copy_n(working, n, m.backup.begin());
    compute_vertex_normals();
    smooth_copy(kSmoothIterations);
}

void apply_tool(const SculptView& view, int dx, int dy) {
    Mesh& m = g_mesh;
    const int n = g_mesh.vertexCount;
    Vec3* working = g_poses.working();
    assert(view.width > 0 && view.height > 0 && "the caller sets the view box");
    const float sx = static_cast<float>(dx) / view.width;

    ToolMove move{g_sculpt.tool, 0.0f, {}};
    switch (move.tool) {
    case SculptSharpenSmooth: move.factor = 2.0f * std::clamp(sx, -0.5f, 0.5f); break;
    case SculptToNeutral: move.factor = 4.0f * std::clamp(sx, 0.0f, 0.25f); break;
    case SculptInflate: {
        const Vec3 c = view.minCorner;
        const float L = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
        move.factor = sx * 0.1f * L;
        break;
    }
    default: {
        const float sy = static_cast<float>(dy) / view.height;
        move.translate = apply_matrix(view.inverseViewMatrix, {2.0f * sx / view.scale, 2.0f * sy / view.scale, 0.0f});
        break;
    }
    }

    for (int v = 0; v < n; ++v) {
        if (!editable(m, v)) {
            working[v] = m.toolA[v];
            continue;
        }
        const float w = m.selectWeight[v];
        if (w != 0.0f) working[v] = moved_by(m.toolA[v], mul(tool_offset(move, v), w));
    }
}

void tool_drag_to(const SculptView& view, int mouseX, int mouseY) {
    const int dx = mouseX - g_sculpt.dragStartX, dy = mouseY - g_sculpt.dragStartY;
    apply_tool(view, dx, dy);
    g_sculpt.lastDx = dx;
    g_sculpt.lastDy = dy;
}

void end_tool_drag(const SculptView& view) {
    apply_tool(view, g_sculpt.lastDx, g_sculpt.lastDy);
    compute_vertex_normals();
}

void undo_tool() {
    const int n = g_mesh.vertexCount;
    std::copy_n(g_mesh.backup.begin(), n, g_poses.working());
}

void reset_sculpt() {
    // A model load may keep the tables it fits into: weights of the model before would
    // select vertices no one chose.
    std::fill_n(g_mesh.selectWeight.begin(), std::min<size_t>(g_mesh.selectWeight.size(), g_mesh.vertexCount), 0.0f);
    g_sculpt.anchor = -1;
    g_sculpt.lastDx = g_sculpt.lastDy = 0;
}

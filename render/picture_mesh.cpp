// The pose pictures' reduced copy of the model (render/picture_mesh.h): vertex clustering
// on a grid over the neutral, one representative vertex per cell and group, the model's
// faces fanned into triangles over the representatives, degenerate and repeated
// triangles dropped.
#include "render/picture_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "mesh/mesh.h"

namespace {

uint64_t model_fingerprint() {
    const Mesh& m = g_mesh;
    const int n = m.vertexCount > 0 ? m.vertexCount : 0;
    uint64_t h = fingerprint_bytes(&n, sizeof n);
    h = fingerprint_bytes(&m.faceCount, sizeof m.faceCount, h);
    h = fingerprint_bytes(&g_view.scale, sizeof g_view.scale, h);
    h = fingerprint_bytes(&g_picture_mesh.reduceAbove, sizeof g_picture_mesh.reduceAbove, h);
    const size_t faces = m.faceCount > 0 ? static_cast<size_t>(m.faceCount) : 0;
    if (faces) {
        h = fingerprint_bytes(m.faceStart.data(), faces * sizeof(int32_t), h);
        h = fingerprint_bytes(m.faceEnd.data(), faces * sizeof(int32_t), h);
        h = fingerprint_bytes(m.faceGroup.data(), faces * sizeof(int32_t), h);
    }
    h = fingerprint_bytes(m.corners.data(), m.corners.size() * sizeof(int32_t), h);
    if (n) h = fingerprint_bytes(m.vertexGroup.data(), static_cast<size_t>(n) * sizeof(int32_t), h);
    return h;
}

// Grid cell of each vertex of the neutral, with its group, as one key.
std::vector<uint64_t> cell_keys(int n) {
    const float cell = 2.0f / (g_view.scale * static_cast<float>(kPictureCells));
    std::vector<uint64_t> keys(static_cast<size_t>(n));
    for (int v = 0; v < n; ++v) {
        const Vec3& p = g_mesh.neutral[static_cast<size_t>(v)];
        // 18 bits a cell number (the picture spans 64), cells far out and positions that
        // are no numbers clamped to the grid's edge; 8 bits of group.
        auto axis = [cell](float c) {
            const float k = std::floor(c / cell);
            const float clamped = std::isfinite(k) ? std::clamp(k, -131071.0f, 131071.0f) : 0.0f;
            return static_cast<uint64_t>(static_cast<int64_t>(clamped) + (1 << 17)) & 0x3FFFF;
        };
        const uint64_t group = static_cast<uint64_t>(static_cast<uint32_t>(g_mesh.vertexGroup[static_cast<size_t>(v)])) & 0xFF;
        keys[static_cast<size_t>(v)] = axis(p.x) | axis(p.y) << 18 | axis(p.z) << 36 | group << 54;
    }
    return keys;
}

void make_picture_mesh() {
    PictureMesh& pm = g_picture_mesh;
    pm.keep.clear();
    pm.triangles.clear();
    pm.triangleGroup.clear();
    pm.reduced = false;
    const int n = g_mesh.vertexCount;
    if (n <= pm.reduceAbove || !(g_view.scale > 0) || !std::isfinite(g_view.scale)) return;

    // Clusters: the mean of each cell's vertices, then the vertex nearest to it.
    const std::vector<uint64_t> keys = cell_keys(n);
    std::unordered_map<uint64_t, int32_t> clusterOf;
    clusterOf.reserve(static_cast<size_t>(n) / 4);
    std::vector<int32_t> cluster(static_cast<size_t>(n));
    std::vector<Vec3> sum;
    std::vector<int32_t> count;
    std::vector<int32_t> firstOf;   // a cluster's first vertex, kept when no distance compares
    for (int v = 0; v < n; ++v) {
        auto [it, fresh] = clusterOf.try_emplace(keys[static_cast<size_t>(v)], static_cast<int32_t>(sum.size()));
        if (fresh) {
            sum.push_back(Vec3{});
            count.push_back(0);
            firstOf.push_back(v);
        }
        const int32_t c = it->second;
        cluster[static_cast<size_t>(v)] = c;
        const Vec3& p = g_mesh.neutral[static_cast<size_t>(v)];
        Vec3& s = sum[static_cast<size_t>(c)];
        s = Vec3{s.x + p.x, s.y + p.y, s.z + p.z};
        ++count[static_cast<size_t>(c)];
    }
    // (Triangle keys below hold cluster numbers of 20 bits.)
    if (sum.size() >= (1u << 20)) return;
    std::vector<float> best(sum.size(), INFINITY);
    pm.keep = firstOf;
    for (int v = 0; v < n; ++v) {
        const size_t c = static_cast<size_t>(cluster[static_cast<size_t>(v)]);
        const float k = 1.0f / static_cast<float>(count[c]);
        const Vec3& p = g_mesh.neutral[static_cast<size_t>(v)];
        const float dx = p.x - sum[c].x * k, dy = p.y - sum[c].y * k, dz = p.z - sum[c].z * k;
        const float d = dx * dx + dy * dy + dz * dz;
        if (d < best[c]) {
            best[c] = d;
            pm.keep[c] = v;
        }
    }

    std::unordered_set<uint64_t> seen;
    seen.reserve(sum.size() * 4);
    const std::vector<int32_t>& corners = g_mesh.corners;
    for (int f = 0; f < g_mesh.faceCount; ++f) {
        const int start = g_mesh.faceStart[static_cast<size_t>(f)], end = g_mesh.faceEnd[static_cast<size_t>(f)];
        for (int i = start + 1; i + 1 < end; ++i) {
            const int32_t a = cluster[static_cast<size_t>(corners[static_cast<size_t>(start)])];
            const int32_t b = cluster[static_cast<size_t>(corners[static_cast<size_t>(i)])];
            const int32_t c = cluster[static_cast<size_t>(corners[static_cast<size_t>(i + 1)])];
            if (a == b || b == c || a == c) continue;
            // One triangle per set of three clusters and winding: rotated so that the
            // smallest comes first.
            int32_t t[3] = {a, b, c};
            while (t[0] > t[1] || t[0] > t[2]) {
                const int32_t first = t[0];
                t[0] = t[1];
                t[1] = t[2];
                t[2] = first;
            }
            const uint64_t key = (static_cast<uint64_t>(t[0]) * 0x100000 + static_cast<uint64_t>(t[1])) * 0x100000 +
                                 static_cast<uint64_t>(t[2]);
            if (!seen.insert(key).second) continue;
            pm.triangles.insert(pm.triangles.end(), {a, b, c});
            pm.triangleGroup.push_back(g_mesh.faceGroup[static_cast<size_t>(f)]);
        }
    }
    pm.reduced = true;
}

}  // namespace

uint64_t fingerprint_bytes(const void* data, std::size_t size, uint64_t h) {
    // Eight bytes a step: a pose of 200,000 vertices is 2.4 MB.
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 1099511628211ull;
        h ^= h >> 29;
    }
    for (; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

void prepare_picture_mesh() {
    const uint64_t source = model_fingerprint();
    if (g_picture_mesh.made && g_picture_mesh.source == source) return;
    make_picture_mesh();
    g_picture_mesh.source = source;
    g_picture_mesh.made = true;
}

uint64_t picture_source(const Vec3* shape, uint64_t salt) {
    const PictureMesh& pm = g_picture_mesh;
    uint64_t h = fingerprint_bytes(&salt, sizeof salt, pm.source);
    h = fingerprint_bytes(g_mesh.groupState.data(), sizeof(int32_t) * g_mesh.groupState.size(), h);
    const float camera[] = {g_view.rotX, g_view.rotY, g_view.rotZ, g_view.scale, g_view.offset.x, g_view.offset.y, g_view.offset.z};
    h = fingerprint_bytes(camera, sizeof camera, h);
    h = fingerprint_bytes(&pm.reduced, sizeof pm.reduced, h);
    if (!shape) return h;
    if (pm.reduced) {
        for (int32_t v : pm.keep) h = fingerprint_bytes(&shape[v], sizeof(Vec3), h);
    } else if (g_mesh.vertexCount > 0) {
        h = fingerprint_bytes(shape, sizeof(Vec3) * static_cast<size_t>(g_mesh.vertexCount), h);
    }
    return h;
}

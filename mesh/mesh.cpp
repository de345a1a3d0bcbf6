// The model singletons and the model services: sizing, group look-up, vertex groups,
// pose copies, the edge list and the vertex normals.
#include "mesh/mesh.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <sys/mman.h>

#include "mesh/core_hooks.h"
#include "mesh/sanitizer.h"

Mesh g_mesh;
PoseSet g_poses;

namespace {

// Replaces the vector with a fresh zero-filled one, releasing the old storage.
template <class V>
void renew(V& v, size_t n) {
    V(n).swap(v);
}

}  // namespace

std::atomic<size_t> g_failed_allocation_bytes{0};

// Under AddressSanitizer every table comes from the heap, so that the sanitizer keeps its bounds.
constexpr bool kPlainHeap = kAddressSanitizer;

namespace {

// A large table is mapped in whole huge pages at a huge page's boundary, so that every
// part of it can be a huge page: the mapping is made a huge page longer, and what lies
// before the boundary and after the table's last huge page is given back.
size_t mapped_bytes(size_t bytes) { return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes; }

}  // namespace

void* fresh_zero_pages(size_t bytes) {
    if (kPlainHeap || bytes < kHugePageBytes) {
        void* p = std::calloc(bytes ? bytes : 1, 1);
        if (!p) {
            g_failed_allocation_bytes = bytes;
            throw std::bad_alloc();
        }
        return p;
    }
    const size_t size = mapped_bytes(bytes);
    void* raw = mmap(nullptr, size + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        g_failed_allocation_bytes = size;
        throw std::bad_alloc();
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t end = aligned + size, rawEnd = start + size + kHugePageBytes;
    if (rawEnd > end) munmap(reinterpret_cast<void*>(end), rawEnd - end);
    void* p = reinterpret_cast<void*>(aligned);
    madvise(p, size, MADV_HUGEPAGE);
    return p;
}

void release_pages(void* p, size_t bytes) {
    if (!p) return;
    if (kPlainHeap || bytes < kHugePageBytes) std::free(p);
    else munmap(p, mapped_bytes(bytes));
}

Vec3* PoseSet::share_one_shape() {
    auto fresh = std::make_unique<Shared>();
    fresh->shape = Table<Vec3>(static_cast<size_t>(vertexCount));
    for (int k = 0; k < kPoseSlots; ++k) fresh->pending[static_cast<size_t>(k)].store(k != kWorkingSlot);
    shared_ = std::move(fresh);
    return shared_->shape.data();
}

void PoseSet::own(int k, bool copy) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    std::atomic<bool>& pending = shared_->pending[static_cast<size_t>(k)];
    if (!pending.load(std::memory_order_relaxed)) return;
    if (copy) std::copy_n(shared_->shape.data(), vertexCount, positions.data() + static_cast<size_t>(k) * vertexCount);
    pending.store(false, std::memory_order_release);
}

void size_mesh(int vertexCount, int faceLines) { size_mesh(g_mesh, g_poses, vertexCount, faceLines); }

void size_mesh(Mesh& m, PoseSet& poses, int vertexCount, int faceLines) {
    assert(vertexCount >= 0 && "a model's vertex count is never negative");
    const size_t n = static_cast<size_t>(vertexCount);
    const size_t faces = static_cast<size_t>(std::max(faceLines, 0));
    m.vertexCount = vertexCount;
    for (auto* v : {&m.neutral, &m.backup, &m.scratch, &m.toolA, &m.toolB, &m.normals}) renew(*v, n);
    renew(m.selectWeight, n);
    renew(m.drawn, n);
    renew(m.vertexGroup, n);
    // The face table needs one slot per face line at most; floor(1.5 x F) is the
    // nominal capacity and only an upper bound.
    m.faceCapacity = static_cast<int32_t>(faces + faces / 2);
    renew(m.faceStart, faces);
    renew(m.faceEnd, faces);
    renew(m.faceGroup, faces);
    renew(m.corners, 0);
    m.faceCount = 0;
    m.cornerCount = 0;
    renew(m.edgeA, 0);
    renew(m.edgeB, 0);
    renew(m.edgeFace, 0);
    m.edgeCount = 0;
    m.visibleEdgeCount = 0;
    poses.vertexCount = static_cast<int32_t>(n);
    renew(poses.positions, n * kPoseSlots);
    poses.share_nothing();
}

int find_group(const char* name) { return find_group(g_mesh, name); }

int find_group(const Mesh& m, const char* name) {
    int found = -1;
    for (int g = 0; g < m.groupCount; ++g)
        if (m.groupNames[g] == name) found = g;
    return found;
}

void assign_vertex_groups() {
    Mesh& m = g_mesh;
    for (int f = 0; f < m.faceCount; ++f) {
        int group = m.faceGroup[f];
        if (m.groupState[group] != GroupEditable) continue;
        for (int c = m.faceStart[f]; c < m.faceEnd[f]; ++c) m.vertexGroup[m.corners[c]] = group;
    }
}

void store_pose(int k) {
    if (k < 0 || k >= kPoseSlots || g_poses.vertexCount <= 0) return;
    if (k == kWorkingSlot) return;
    std::copy_n(g_poses.working(), g_poses.vertexCount, g_poses.slot_for_overwrite(k));
}

void fetch_pose(int k) {
    if (k < 0 || k >= kPoseSlots || g_poses.vertexCount <= 0) return;
    if (k == kWorkingSlot) return;
    std::copy_n(std::as_const(g_poses).slot(k), g_poses.vertexCount, g_poses.working());
}

void build_edge_list() {
    Mesh& m = g_mesh;
    const int n = m.vertexCount;
    // Every candidate edge (a, b) with a <= b is filed under a. A first pass counts the
    // candidates per vertex so that each vertex's bucket is a fixed slice; a candidate
    // is new when its b is not yet in a's bucket. Buckets are short (the valence), so
    // this keeps the order and owners of a search over the whole list in linear time.
    Table<int32_t> bucketStart(static_cast<size_t>(n) + 1);
    auto each_candidate = [&](auto&& fn) {
        for (int f = 0; f < m.faceCount; ++f) {
            const int first = m.faceStart[f], size = m.faceEnd[f] - first;
            if (size < 2) continue;  // a lone corner makes no segment
            for (int k = 0; k < size; ++k) {
                int a = m.corners[first + k], b = m.corners[first + (k + 1 == size ? 0 : k + 1)];
                if (b < a) std::swap(a, b);
                fn(a, b, f);
            }
        }
    };
    each_candidate([&](int a, int, int) { ++bucketStart[a + 1]; });
    for (int v = 0; v < n; ++v) bucketStart[v + 1] += bucketStart[v];
    Table<int32_t> bucketFill(static_cast<size_t>(n));
    // Fresh pages, as the lists below: a model's first edge list would otherwise take a
    // page fault for every 4 KB of them.
    const size_t candidates = static_cast<size_t>(bucketStart[n]);
    Table<int32_t> bucket(candidates);

    // Fresh lists with room for every candidate, cut to the edges found at the end.
    for (auto* list : {&m.edgeA, &m.edgeB, &m.edgeFace}) Table<int32_t>(candidates).swap(*list);
    int32_t* const edgeA = m.edgeA.data();
    int32_t* const edgeB = m.edgeB.data();
    int32_t* const edgeFace = m.edgeFace.data();
    size_t edges = 0;
    each_candidate([&](int a, int b, int f) {
        int32_t* begin = bucket.data() + bucketStart[a];
        int32_t* end = begin + bucketFill[a];
        if (std::find(begin, end, b) != end) return;
        *end = b;
        ++bucketFill[a];
        edgeA[edges] = a;
        edgeB[edges] = b;
        edgeFace[edges] = f;
        ++edges;
    });
    for (auto* list : {&m.edgeA, &m.edgeB, &m.edgeFace}) list->resize(edges);
    m.edgeCount = static_cast<int32_t>(edges);
    core_status("made %d line segments", m.edgeCount);
    count_visible_edges();
}

void count_visible_edges() {
    Mesh& m = g_mesh;
    int visible = 0;
    for (int e = 0; e < m.edgeCount; ++e)
        if (m.groupState[m.faceGroup[m.edgeFace[e]]] < GroupHidden) ++visible;
    m.visibleEdgeCount = visible;
}

void compute_vertex_normals() {
    Mesh& m = g_mesh;
    const int n = m.vertexCount;
    if (n == 0) return;
    const Vec3* p = g_poses.working();
    std::fill_n(m.normals.begin(), n, Vec3{});
    for (int f = 0; f < m.faceCount; ++f) {
        const int first = m.faceStart[f], last = m.faceEnd[f];
        if (last - first < 3) continue;
        const Vec3 &p0 = p[m.corners[first]], &p1 = p[m.corners[first + 1]], &p2 = p[m.corners[first + 2]];
        const float ax = p2.x - p1.x, ay = p2.y - p1.y, az = p2.z - p1.z;
        const float bx = p0.x - p1.x, by = p0.y - p1.y, bz = p0.z - p1.z;
        const Vec3 cross{ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
        for (int c = first; c < last; ++c) {
            Vec3& nv = m.normals[m.corners[c]];
            nv.x += cross.x;
            nv.y += cross.y;
            nv.z += cross.z;
        }
    }
    for (int v = 0; v < n; ++v) {
        Vec3& nv = m.normals[v];
        const float len = std::sqrt(nv.x * nv.x + nv.y * nv.y + nv.z * nv.z);
        if (len > 0.0f) {
            nv.x /= len;
            nv.y /= len;
            nv.z /= len;
        }
    }
}

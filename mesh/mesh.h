// The one face model of the process: topology, groups and per-vertex data (Mesh) and
// the 52 position slots with the mesh's topology (PoseSet), plus the small model
// services other modules call. Pure data and arithmetic: no GL, SDL or GTK.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mesh/state.h"
#include "mesh/vec3.h"

constexpr int kPoseSlots = 52;       // 0 working, 1-50 poses, 51 rest
constexpr int kWorkingSlot = 0;
constexpr int kRestSlot = 51;
constexpr int kPoseCount = 50;
constexpr int kMaxGroups = 255;      // group (material) name table
constexpr int kGroupNameMax = 254;   // characters of a group name

// Display state of a group.
enum GroupState : int32_t { GroupEditable = 0, GroupLocked = 1, GroupHidden = 2 };

// Storage of fresh zero pages from the system: nothing is written until used, and
// large blocks ask for huge pages so that first use takes few page faults. Elements are
// not value-initialised (the pages are zero), so a table is only ever made at its size
// (size_mesh) or grown by reallocation, never shrunk and grown again in place.
template <class T>
struct FreshZeroAllocator {
    using value_type = T;
    FreshZeroAllocator() = default;
    template <class U>
    FreshZeroAllocator(const FreshZeroAllocator<U>&) {}
    T* allocate(size_t n);
    void deallocate(T* p, size_t n);
    // The pages are zero already and a zero T is all zero bytes.
    template <class U>
    void construct(U*) {}
    template <class U, class... A>
    void construct(U* p, A&&... a) { ::new (static_cast<void*>(p)) U(static_cast<A&&>(a)...); }
    template <class U>
    bool operator==(const FreshZeroAllocator<U>&) const { return true; }
};
// Blocks from this size up come from the system with huge pages asked for.
constexpr size_t kHugePageBytes = size_t{2} << 20;
void* fresh_zero_pages(size_t bytes);
void release_pages(void* p, size_t bytes);
template <class T>
T* FreshZeroAllocator<T>::allocate(size_t n) { return static_cast<T*>(fresh_zero_pages(n * sizeof(T))); }
template <class T>
void FreshZeroAllocator<T>::deallocate(T* p, size_t n) { release_pages(p, n * sizeof(T)); }

template <class T>
using Table = std::vector<T, FreshZeroAllocator<T>>;

struct Mesh {
    int32_t vertexCount = 0;         // N, never negative; 0 before the first model is loaded

    Table<Vec3> neutral;       // the unposed shape; evaluation adds offsets to it
    Table<Vec3> backup;        // working shape after the last model load ("undo")
    Table<Vec3> scratch;       // spare copy of the working shape for pose pictures
    Table<Vec3> toolA, toolB;  // per-vertex scratch of the pose tools
    Table<Vec3> normals;       // unit normals of the working shape
    Table<float> selectWeight; // non-zero means selected / reached by a tool
    Table<int32_t> drawn;      // 1 for every vertex the last wire pass drew
    Table<int32_t> vertexGroup;

    // Faces: half-open corner ranges [faceStart, faceEnd) into `corners`.
    Table<int32_t> faceStart, faceEnd, faceGroup;
    std::vector<int32_t> corners;    // 0-based vertex indices, face after face
    int32_t faceCount = 0;
    int32_t cornerCount = 0;
    int32_t faceCapacity = 0;        // M = floor(1.5 x face lines of the file)

    // Unique line segments of the faces (A <= B) with the first face that made them.
    Table<int32_t> edgeA, edgeB, edgeFace;
    int32_t edgeCount = 0;
    int32_t visibleEdgeCount = 0;    // edges whose face's group is not hidden

    std::array<std::string, kMaxGroups> groupNames;   // material names, <= 254 chars
    int32_t groupCount = 0;
    std::array<int32_t, kMaxGroups> groupHasFaces{};  // 1 once a face of the group was read
    // Display state per group. The name table bounds every group index, so the state
    // table has the same size; the group buttons of the editor show the first ones.
    std::array<int32_t, kMaxGroups> groupState{};
};

// 52 x N positions; slot k, vertex v at k x N + v. A model load gives every slot but
// the working one the same shape, which the slots share until each is first written
// (copy on first write): slot(k) on a set that may be written, or slot_for_overwrite,
// gives the slot pages of its own; the const slot(k) reads the shared shape while the
// slot has none. Readers see the same values either way.
struct PoseSet {
    int32_t vertexCount = 0;
    // The slots' own pages: a slot that still shares its shape has none written here,
    // so the slots are read through slot(), never through this table.
    std::vector<Vec3, FreshZeroAllocator<Vec3>> positions;

    Vec3* slot(int k) {
        if (shares(k)) own(k, true);
        return positions.data() + static_cast<size_t>(k) * vertexCount;
    }
    const Vec3* slot(int k) const {
        return shares(k) ? shared_->shape.data() : positions.data() + static_cast<size_t>(k) * vertexCount;
    }
    Vec3* working() { return slot(kWorkingSlot); }
    // Slot k for a caller about to write all of it: it stops sharing without a copy.
    Vec3* slot_for_overwrite(int k) {
        if (shares(k)) own(k, false);
        return positions.data() + static_cast<size_t>(k) * vertexCount;
    }

    // Every slot but the working one now shares one shape (vertexCount positions), which
    // the caller fills through the returned pointer before the set is read.
    Vec3* share_one_shape();
    // No slot shares a shape any more (the storage was replaced).
    void share_nothing() { shared_.reset(); }
    // True while slot k reads the shared shape.
    bool shares(int k) const {
        return shared_ && k >= 0 && k < kPoseSlots && shared_->pending[static_cast<size_t>(k)].load(std::memory_order_acquire);
    }

private:
    // The shape the slots share and which of them still read it. A slot stops sharing
    // under the lock, so that two threads writing one slot for the first time copy it
    // once; the flag is read without it (a slot never goes back to sharing).
    struct Shared {
        Table<Vec3> shape;
        std::array<std::atomic<bool>, kPoseSlots> pending{};
        std::mutex mutex;
    };
    void own(int k, bool copy);
    std::unique_ptr<Shared> shared_;
};

// Sizes every mesh array and the pose set for `vertexCount` vertices and
// floor(1.5 x faceLines) face slots; zero-fills the per-vertex flags and the face table.
// The group table and the group states are left as they are.
void size_mesh(Mesh& m, PoseSet& poses, int vertexCount, int faceLines);
void size_mesh(int vertexCount, int faceLines);  // the current model

// Index of the used group with exactly this name (last match wins), or -1.
int find_group(const Mesh& m, const char* name);
int find_group(const char* name);  // in the current model

// For each face of an editable group, in face order, its corners get the face's group.
void assign_vertex_groups();

void store_pose(int k);  // working shape -> slot k
void fetch_pose(int k);  // slot k -> working shape

// Fills the edge list from the faces (same edges, order and owners as a search of the
// list so far for each candidate, in linear time), reports "made %d line segments"
// and recounts the visible edges.
void build_edge_list();
void count_visible_edges();

// Area-weighted unit vertex normals of the working shape; zero stays zero.
void compute_vertex_normals();

// Number of corners of face f (0 for an empty face).
inline int face_size(const Mesh& m, int f) { return m.faceEnd[f] - m.faceStart[f]; }

// OBJ readers: the neutral model (two passes: count, then read) and pose shapes
// (vertex lines only), and the numbered pose sequence. A large file is cut into chunks
// of whole lines that are counted and read on threads of their own; everything that
// depends on the order of the file (the group table, status texts, notes, vertex
// groups) is settled on the calling thread, so every chunk count gives the same model.
// A model is read into tables of its own and swapped in by commit_model, so a file
// refused after the count (or one that cannot be read) leaves the current model alone.
//
// [SECTION] line classes and small parsers
// [SECTION] chunks and threads
// [SECTION] load_model
// [SECTION] reading whole files
// [SECTION] pose shapes and the pose sequence
#include "mesh/obj_read.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mesh/base_name.h"
#include "mesh/core_hooks.h"
#include "mesh/file_io.h"
#include "mesh/mesh.h"
#include "mesh/parallel.h"
#include "mesh/sanitizer.h"
#include "mesh/text_read.h"

int g_obj_reader_chunks = 0;

// [SECTION] line classes and small parsers

namespace {

enum LineKind { OtherLine, VertexLine, FaceLine, MaterialLine };

LineKind classify(std::string_view piece) {
    switch (piece[0]) {
    case 'v': {
        const char second = piece.size() > 1 ? piece[1] : '\0';
        return second == 'n' || second == 't' ? OtherLine : VertexLine;
    }
    case 'f': return FaceLine;
    case 'u': return MaterialLine;
    default: return OtherLine;
    }
}

// The three numbers of a vertex line go to internal x, z, y; a missing one leaves its
// component as it was.
void parse_vertex(std::string_view piece, Vec3& out) {
    TokenCursor tokens{piece, kObjDelims};
    tokens.next();  // keyword
    std::string_view t = tokens.next();
    if (t.empty()) return;
    out.x = static_cast<float>(c_atof(t));
    if ((t = tokens.next()).empty()) return;
    out.z = static_cast<float>(c_atof(t));
    if ((t = tokens.next()).empty()) return;
    out.y = static_cast<float>(c_atof(t));
}

// Appends the corners of a face line to `out`; returns the corners it dropped.
// `readSoFar` is the number of vertex lines before this line (negative numbers count
// back from it), `vertexLines` that of the whole file (the range a corner must name).
int parse_face(std::string_view piece, int readSoFar, int vertexLines, std::vector<int32_t>& out) {
    const char* p = piece.data();
    const char* const end = p + piece.size();
    int dropped = 0;
    while (p < end && *p != ' ') ++p;  // keyword
    for (;;) {
        while (p < end && *p == ' ') ++p;
        if (p == end) break;
        const char* w = p;
        // The common forms: an optional minus, up to nine digits, then a blank, a
        // slash or the end; anything else goes to the general conversion.
        bool negative = *p == '-';
        const char* d = p + negative;
        int v = 0;
        const char* q = d;
        while (q < end && q - d < 9 && static_cast<unsigned>(*q - '0') < 10u) v = v * 10 + (*q++ - '0');
        int number;
        if (q > d && (q == end || *q == ' ' || *q == '/')) {
            number = negative ? -v : v;
            p = q;
        } else {
            while (p < end && *p != ' ') ++p;
            number = c_atoi(std::string_view(w, static_cast<size_t>(p - w)));
        }
        while (p < end && *p != ' ') ++p;  // texture and normal numbers
        // 1-based forward numbers, negative numbers counting back from the vertices
        // read so far; a corner that names no vertex of the file is dropped.
        const long long index = number >= 1 ? number - 1LL : number < 0 ? readSoFar + static_cast<long long>(number) : -1;
        if (index < 0 || index >= vertexLines) {
            ++dropped;
            continue;
        }
        out.push_back(static_cast<int32_t>(index));
    }
    return dropped;
}

// Takes one material line into the group table: returns the current group after the
// line (`current` when it names nothing or the table is full) and sets `made` to the
// group the line added, or -1.
int take_material(Mesh& m, std::string_view piece, int current, int& made) {
    made = -1;
    TokenCursor tokens{piece, kObjDelims};
    tokens.next();
    std::string_view name = tokens.next();
    if (name.empty()) return current;
    // Every name must fit the "usemtl " line the writers give it: a longer line would
    // be read back in pieces, the rest of the name taken as a line of its own.
    constexpr size_t kWritableName = kLinePiece - sizeof("usemtl ") + 1;
    std::string text(name.substr(0, kWritableName));
    int g = find_group(m, text.c_str());
    if (g < 0) {
        if (m.groupCount >= kMaxGroups) return current;  // table full: faces stay in the current group
        g = m.groupCount++;
        m.groupNames[g] = text;
        made = g;
    }
    return g;
}

}  // namespace

// [SECTION] chunks and threads

namespace {

constexpr int kMaxThreads = 16;
// Below this a file is one chunk: starting threads would cost more than they save.
constexpr size_t kParallelBytes = size_t{1} << 20;
constexpr size_t kBytesPerThread = size_t{1} << 18;
// Chunks per thread: the counting and reading time of a chunk varies with its lines
// (vertex lines take longer than face lines) and threads start late, so smaller
// chunks handed out as threads come free keep them all busy to the end.
constexpr int kChunksPerThread = 4;
// Pose-set copies below this stay on one thread.
constexpr size_t kCopyBytesPerThread = size_t{1} << 22;

int threads_for(size_t bytes, size_t bytesPerThread, size_t least) {
    if (g_obj_reader_chunks > 0) return std::min(g_obj_reader_chunks, kMaxThreads);
    if (bytes < least) return 1;
    const size_t wanted = bytes / bytesPerThread;
    const int limit = std::min(hardware_threads(), kMaxThreads);
    return wanted >= static_cast<size_t>(limit) ? limit : std::max(1, static_cast<int>(wanted));
}

int threads_for_text(size_t bytes) { return threads_for(bytes, kBytesPerThread, kParallelBytes); }

int chunks_for(const ThreadTeam& team) {
    if (g_obj_reader_chunks > 0) return g_obj_reader_chunks;
    return team.size() == 1 ? 1 : team.size() * kChunksPerThread;
}

// floor(total x i / k) without the product overflowing: where the i-th of k equal
// shares ends.
size_t share_end(size_t total, int k, int i) {
    const size_t kk = static_cast<size_t>(k), ii = static_cast<size_t>(i);
    return total / kk * ii + total % kk * ii / kk;
}

// Cuts the text into `k` ranges of whole lines, in order; a range may be empty (a line
// longer than a range takes the next cut with it). No line, and so no piece, is split.
std::vector<std::string_view> split_lines(const char* data, size_t size, int k) {
    std::vector<std::string_view> ranges;
    ranges.reserve(static_cast<size_t>(k));
    size_t start = 0;
    for (int i = 1; i <= k; ++i) {
        size_t end = size;
        if (i < k) {
            const size_t target = std::max(start, share_end(size, k, i));
            const void* nl = target < size ? std::memchr(data + target, '\n', size - target) : nullptr;
            end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - data) + 1 : size;
        }
        ranges.emplace_back(data + start, end - start);
        start = end;
    }
    return ranges;
}

// Under AddressSanitizer a table is exactly its size, so that the sanitizer keeps its bounds.
constexpr bool kExactScratch = kAddressSanitizer;

// Zero pages from the system for a scratch table of one read: at least one huge page,
// so that first use takes one fault for 2 MB rather than one per 4 KB.
template <class T>
struct ScratchTable {
    T* data;
    size_t size;
    explicit ScratchTable(size_t n) : data(static_cast<T*>(fresh_zero_pages(bytes(n)))), size(n) {}
    ~ScratchTable() { release_pages(data, bytes(size)); }
    static size_t bytes(size_t n) { return kExactScratch ? n * sizeof(T) : std::max(n * sizeof(T), kHugePageBytes); }
    ScratchTable(const ScratchTable&) = delete;
    ScratchTable& operator=(const ScratchTable&) = delete;
};

// Makes the pages of fresh memory ahead of its first use, on the team, each member
// taking whole 2 MB extents (one page table each, so that they do not wait for one
// another). Pages that exist are left as they are; a system that cannot do this
// leaves the faults to the first use.
void populate(ThreadTeam& team, void* p, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    constexpr size_t kPage = 4096, kExtent = kHugePageBytes;
    if (bytes < kExtent || team.size() == 1) return;
    const size_t begin = reinterpret_cast<uintptr_t>(p) / kPage * kPage;
    const size_t end = reinterpret_cast<uintptr_t>(p) + bytes;
    const size_t first = begin / kExtent * kExtent;
    const size_t extents = (end - first + kExtent - 1) / kExtent;
    const int shares = static_cast<int>(std::min<size_t>(extents, static_cast<size_t>(team.size())));
    team.run(shares, [&](int i) {
        const size_t from = std::max(begin, first + share_end(extents, shares, i) * kExtent);
        const size_t to = std::min(end, first + share_end(extents, shares, i + 1) * kExtent);
        if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    });
#else
    (void)team, (void)p, (void)bytes;
#endif
}

}  // namespace

void set_obj_reader_threads(int k) { g_obj_reader_chunks = std::max(k, 0); }

// [SECTION] load_model

namespace {

// A material line of a chunk, settled against the group table in file order.
struct ChunkMaterial {
    std::string_view piece;
    int groupAfter = 0;        // current group after the line
    bool groupsAfter = false;  // the group table is not empty after the line
    int made = -1;             // group the line added (its status text), or -1
};

struct ModelChunk {
    std::string_view text;

    // Counting pass.
    int vertexLines = 0;
    int faceLines = 0;
    bool hasNul = false;
    std::vector<ChunkMaterial> materials;

    // Settled in file order before the reading pass.
    int vertexStart = 0;        // vertex lines before the chunk
    int startGroup = 0;         // current group where the chunk begins
    bool groupsAtStart = false; // the group table is not empty where the chunk begins

    // Reading pass: the kept faces with chunk-local corner offsets.
    std::vector<int32_t> corners;
    std::vector<int32_t> faceEnds;
    std::vector<int32_t> faceGroups;
    // For each face line left without a corner: the chunk's material lines before it,
    // so that its note falls between the right status texts.
    std::vector<int32_t> emptyFaces;
    int droppedCorners = 0;
    // Groups that got a face while the table was not empty. A face read before the
    // first material carries group 0 and counts only until group 0 is made.
    std::array<uint8_t, kMaxGroups> hasFaces{};
    bool faceBeforeGroups = false;

    // Where the chunk's faces and corners go in the mesh tables.
    int faceBase = 0;
    int cornerBase = 0;
};

void count_chunk(ModelChunk& c) {
    c.hasNul = !c.text.empty() && std::memchr(c.text.data(), 0, c.text.size()) != nullptr;
    for_each_piece(c.text.data(), c.text.size(), [&](std::string_view piece, bool) {
        switch (classify(piece)) {
        case VertexLine: ++c.vertexLines; break;
        case FaceLine: ++c.faceLines; break;
        case MaterialLine: c.materials.emplace_back().piece = piece; break;
        default: break;
        }
    });
}

// The group table is built in file order, as one reader going through the lines would.
void settle_groups(Mesh& m, std::vector<ModelChunk>& chunks) {
    int current = 0;
    for (ModelChunk& c : chunks) {
        c.startGroup = current;
        c.groupsAtStart = m.groupCount > 0;
        for (ChunkMaterial& material : c.materials) {
            current = take_material(m, material.piece, current, material.made);
            material.groupAfter = current;
            material.groupsAfter = m.groupCount > 0;
        }
    }
}

// The last face that uses a vertex, as (chunk << 32) + 1-based face of the chunk: later
// in the file is larger. Chunks race for the entries of shared vertices.
using FaceMark = uint64_t;
constexpr FaceMark kFaceOfChunk = 0xffffffffu;  // the low half of a mark

void mark_last_face(FaceMark& slot, FaceMark face) {
    std::atomic_ref<FaceMark> shared(slot);
    FaceMark seen = shared.load(std::memory_order_relaxed);
    while (seen < face && !shared.compare_exchange_weak(seen, face, std::memory_order_relaxed)) {
    }
}

void read_chunk(ModelChunk& c, size_t index, Vec3* working, int vertexLines, FaceMark* lastFace) {
    int vertices = c.vertexStart;
    int group = c.startGroup;
    bool groups = c.groupsAtStart;
    size_t material = 0;
    c.corners.reserve(static_cast<size_t>(c.faceLines) * 4);
    c.faceEnds.reserve(static_cast<size_t>(c.faceLines));
    c.faceGroups.reserve(static_cast<size_t>(c.faceLines));
    const FaceMark chunkMark = static_cast<FaceMark>(index) << 32;
    for_each_piece(c.text.data(), c.text.size(), [&](std::string_view piece, bool) {
        switch (classify(piece)) {
        case VertexLine:
            if (vertices < vertexLines) parse_vertex(piece, working[vertices++]);
            break;
        case MaterialLine: {
            const ChunkMaterial& settled = c.materials[material++];
            group = settled.groupAfter;
            groups = settled.groupsAfter;
            break;
        }
        case FaceLine: {
            const size_t first = c.corners.size();
            c.droppedCorners += parse_face(piece, vertices, vertexLines, c.corners);
            const size_t end = c.corners.size();
            if (end == first) {
                c.emptyFaces.push_back(static_cast<int32_t>(material));
                break;
            }
            c.faceEnds.push_back(static_cast<int32_t>(end));
            c.faceGroups.push_back(group);
            const FaceMark mark = chunkMark + c.faceEnds.size();
            for (size_t k = first; k < end; ++k) mark_last_face(lastFace[c.corners[k]], mark);
            if (groups) c.hasFaces[static_cast<size_t>(group)] = 1;
            else c.faceBeforeGroups = true;
            break;
        }
        default: break;
        }
    });
}

// Copies a chunk's faces and corners to their place in the mesh tables.
void place_chunk(Mesh& m, const ModelChunk& c) {
    std::copy(c.corners.begin(), c.corners.end(), m.corners.begin() + c.cornerBase);
    int32_t start = c.cornerBase;
    for (size_t f = 0; f < c.faceEnds.size(); ++f) {
        const size_t slot = static_cast<size_t>(c.faceBase) + f;
        m.faceStart[slot] = start;
        m.faceEnd[slot] = start = c.cornerBase + c.faceEnds[f];
        m.faceGroup[slot] = c.faceGroups[f];
    }
}

void show_new_group(const Mesh& m, const ChunkMaterial& material) {
    if (material.made >= 0) core_status("Loading %s. --> new group :", m.groupNames[material.made].c_str());
}

// The file's shape becomes the neutral and every pose of a model of a new vertex count:
// two copies of it (the neutral, and the one shape the pose slots share until each is
// first written), cut into equal shares, so that each thread also takes the first-touch
// faults of its share.
struct PoseCopy {
    const Vec3* working;
    Vec3* neutral;
    Vec3* poses;    // the shape the slots share
    size_t count;   // vertices
    size_t total;   // positions to write: the neutral, then the shared shape
    int shares;

    PoseCopy(StagedModel& into, int n)
        : working(into.poses.working()),
          neutral(into.mesh.neutral.data()),
          poses(n > 0 ? into.poses.share_one_shape() : nullptr),
          count(static_cast<size_t>(std::max(n, 0))),
          total(count * 2),
          shares(count ? threads_for(total * sizeof(Vec3), kCopyBytesPerThread, 0) : 0) {}

    void copy_share(int i) const {
        for (size_t at = share_end(total, shares, i), end = share_end(total, shares, i + 1); at < end;) {
            const size_t from = at % count;
            const size_t length = std::min(end - at, count - from);
            Vec3* to = at < count ? neutral + at : poses + (at - count);
            std::copy_n(working + from, length, to);
            at += length;
        }
    }
};

// The reading pass and what follows it: the chunks' faces go into the staged tables in
// file order, the status texts and notes come in the order one reader gives them, every
// vertex takes the group of the last face that uses it (a vertex no face uses keeps the
// current model's group when the count is the same), and for a new count the shape is
// copied into the neutral and the poses.
void read_and_place(ThreadTeam& team, std::vector<ModelChunk>& chunks, int vertexLines, StagedModel& staged,
                    ModelLoadInfo& info) {
    Mesh& m = staged.mesh;
    ScratchTable<FaceMark> lastFace(static_cast<size_t>(vertexLines));
    Vec3* working = staged.poses.working();
    const int k = static_cast<int>(chunks.size());
    team.run(k, [&](int i) { read_chunk(chunks[static_cast<size_t>(i)], static_cast<size_t>(i), working, vertexLines, lastFace.data); });
    m.vertexCount = vertexLines;

    int faceCount = 0;
    size_t cornerCount = 0;
    for (ModelChunk& c : chunks) {
        c.faceBase = faceCount;
        c.cornerBase = static_cast<int>(cornerCount);
        faceCount += static_cast<int>(c.faceEnds.size());
        cornerCount += c.corners.size();
    }
    // Storage kept from an earlier load of the same corner count is reused; new storage
    // has its pages made by the team before it is filled, rather than one fault per 4 KB
    // on this thread.
    if (m.corners.capacity() != cornerCount) {
        std::vector<int32_t> fresh;
        fresh.reserve(cornerCount);
        populate(team, fresh.data(), cornerCount * sizeof(int32_t));
        m.corners.swap(fresh);
    }
    m.corners.resize(cornerCount);

    // One job for what is left, the big pose copies first: the faces to their place,
    // the vertex groups in shares of the vertices, the pose copies.
    const PoseCopy poses(staged, staged.newCount ? vertexLines : 0);
    const int copies = poses.shares <= team.size() ? poses.shares : 0;
    const int groupShares = team.size();
    const int32_t* keptGroups = staged.newCount ? nullptr : g_mesh.vertexGroup.data();
    team.run(copies + k + groupShares, [&](int i) {
        if (i < copies) {
            poses.copy_share(i);
            return;
        }
        if ((i -= copies) < k) {
            place_chunk(m, chunks[static_cast<size_t>(i)]);
            return;
        }
        i -= k;
        const size_t end = share_end(lastFace.size, groupShares, i + 1);
        for (size_t v = share_end(lastFace.size, groupShares, i); v < end; ++v) {
            const FaceMark mark = lastFace.data[v];
            if (mark == 0) {
                if (keptGroups) m.vertexGroup[v] = keptGroups[v];
                continue;
            }
            const ModelChunk& c = chunks[static_cast<size_t>(mark >> 32)];
            m.vertexGroup[v] = c.faceGroups[(mark & kFaceOfChunk) - 1];
        }
    });
    if (poses.shares > copies) {
        // A small file of many vertices: more threads for the copies than for the text.
        ThreadTeam larger(poses.shares);
        larger.run(poses.shares, [&](int i) { poses.copy_share(i); });
    }
    m.faceCount = faceCount;
    m.cornerCount = static_cast<int>(cornerCount);
    // Slots of face lines left without a corner are zero, as in new storage.
    for (auto* table : {&m.faceStart, &m.faceEnd, &m.faceGroup}) std::fill(table->begin() + faceCount, table->end(), 0);

    bool faceBeforeGroups = false;
    for (const ModelChunk& c : chunks) {
        size_t material = 0;
        for (int32_t before : c.emptyFaces) {
            for (; material < static_cast<size_t>(before); ++material) show_new_group(m, c.materials[material]);
            core_print("0 vert face!");
        }
        for (; material < c.materials.size(); ++material) show_new_group(m, c.materials[material]);
        info.emptyFaces += static_cast<int>(c.emptyFaces.size());
        info.droppedCorners += c.droppedCorners;
        for (int g = 0; g < kMaxGroups; ++g) m.groupHasFaces[g] |= c.hasFaces[static_cast<size_t>(g)];
        faceBeforeGroups |= c.faceBeforeGroups;
    }
    // Faces before the first material line carry group 0: it has faces, whether or not
    // a material later names it.
    if (faceBeforeGroups) m.groupHasFaces[0] = 1;
}

// Replaces the table with a new one of `n` zero elements unless it has that size already
// (a staged record used again keeps its pages; the reading pass overwrites it).
template <class T>
void size_table(Table<T>& table, size_t n) {
    if (table.size() != n) Table<T>(n).swap(table);
}

// Sizes the staged tables: every table of a new model for a new vertex count, else the
// ones a load of the same count replaces (faces, corners, vertex groups, the shape).
void size_staged(StagedModel& staged, int vertexLines, int faceLines) {
    Mesh& m = staged.mesh;
    if (staged.newCount) {
        size_mesh(m, staged.poses, vertexLines, faceLines);
    } else {
        const size_t n = static_cast<size_t>(vertexLines), faces = static_cast<size_t>(faceLines);
        size_table(m.faceStart, faces);
        size_table(m.faceEnd, faces);
        size_table(m.faceGroup, faces);
        size_table(m.vertexGroup, n);
        m.faceCapacity = static_cast<int32_t>(faces + faces / 2);
        // Slot 0 only. A vertex line with a number missing leaves that component as the
        // working shape had it.
        staged.poses.vertexCount = vertexLines;
        size_table(staged.poses.positions, n);
        staged.poses.share_nothing();
        std::copy_n(g_poses.working(), n, staged.poses.positions.begin());
    }
    m.vertexCount = 0;
    m.faceCount = 0;
    m.cornerCount = 0;
    m.groupNames.fill({});
    m.groupCount = 0;
    m.groupHasFaces.fill(0);
}

ModelLoadInfo stage_model(ThreadTeam& team, const char* data, size_t size, const char* name, StagedModel& staged) {
    core_status("Loading %s.", name);
    std::vector<ModelChunk> chunks;
    for (std::string_view text : split_lines(data, size, chunks_for(team))) chunks.emplace_back().text = text;
    const int k = static_cast<int>(chunks.size());
    team.run(k, [&](int i) { count_chunk(chunks[static_cast<size_t>(i)]); });
    ModelLoadInfo info;
    bool hasNul = false;
    for (ModelChunk& c : chunks) {
        c.vertexStart = info.vertexLines;
        info.vertexLines += c.vertexLines;
        info.faceLines += c.faceLines;
        hasNul |= c.hasNul;
    }
    // No text file holds a NUL byte: one that does is a picture, a sound or some other
    // binary file.
    if (hasNul) info.status = FileStatus::failure(std::string(name) + " is no OBJ model: it holds NUL bytes");
    else if (info.vertexLines == 0) info.status = FileStatus::failure(std::string(name) + " is no OBJ model: it has no vertex lines");
    if (!info.status) return info;

    staged.newCount = info.vertexLines != g_mesh.vertexCount;
    size_staged(staged, info.vertexLines, info.faceLines);
    core_status("Loading %s.", name);
    settle_groups(staged.mesh, chunks);
    read_and_place(team, chunks, info.vertexLines, staged, info);
    team.finish();  // its threads end while the rest (a commit's normals) runs
    const Mesh& m = staged.mesh;
    core_status("totalverts = %d totalfaces = %d totalfverts = %d", m.vertexCount, m.faceCount, m.cornerCount);
    return info;
}

// Commits a good read; what a load of another vertex count replaced (the whole old
// model) is not kept, what one of the same count replaced is kept for the next load.
ModelLoadInfo commit_when_good(ModelLoadInfo info) {
    StagedModel& staged = g_spare_model;
    if (info.status) commit_model(staged);
    if (staged.newCount) staged = StagedModel{};
    return info;
}

}  // namespace

void commit_model(StagedModel& staged) {
    Mesh& m = g_mesh;
    Mesh& s = staged.mesh;
    assert((staged.newCount || s.vertexCount == m.vertexCount) &&
           "a model read for the current vertex count is committed before that count changes");
    if (staged.newCount) {
        std::swap(m.groupState, s.groupState);  // the states survive loads
        std::swap(m, s);
        std::swap(g_poses, staged.poses);
    } else {
        m.faceStart.swap(s.faceStart);
        m.faceEnd.swap(s.faceEnd);
        m.faceGroup.swap(s.faceGroup);
        m.corners.swap(s.corners);
        m.vertexGroup.swap(s.vertexGroup);
        std::swap(m.faceCount, s.faceCount);
        std::swap(m.cornerCount, s.cornerCount);
        std::swap(m.faceCapacity, s.faceCapacity);
        std::swap(m.groupNames, s.groupNames);
        std::swap(m.groupCount, s.groupCount);
        std::swap(m.groupHasFaces, s.groupHasFaces);
        const int n = m.vertexCount;
        std::fill_n(m.drawn.begin(), n, 0);
        std::copy_n(staged.poses.working(), n, g_poses.working());
    }
    if (staged.newCount && g_core_hooks.poses_changed) g_core_hooks.poses_changed();
    if (g_core_hooks.fit_view) g_core_hooks.fit_view();
    compute_vertex_normals();
}

StagedModel g_spare_model;

// The team and the file outlive the commit, so that their threads end and the file is
// let go while the normals are computed.
ModelLoadInfo load_model_text(const char* data, size_t size, const char* name) {
    ThreadTeam team(threads_for_text(size));
    return commit_when_good(stage_model(team, data, size, name, g_spare_model));
}

// [SECTION] reading whole files

namespace {

// A file's bytes, of a regular file only (a FIFO is refused without waiting for it): a
// large one is mapped (the threads then read it from the page cache in place; copying
// it first cost more than reading it), a small one read through read_whole_file. A mapped file that another program cuts short while
// it is read ends the process (SIGBUS) where a copy would have seen a shorter file;
// this program's own writers replace files by renaming, which never does that.
class FileBytes {
public:
    FileStatus status;

    explicit FileBytes(const char* path) {
        int fd = -1;
        size_t size = 0;
        status = open_regular_file(path, kMaxModelBytes, "model file", &fd, &size);
        if (!status) return;
        if (threads_for_text(size) > 1) {
            void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                madvise(p, size, MADV_WILLNEED);
                mapped_ = static_cast<const char*>(p);
                size_ = size;
            }
        }
        close(fd);
        if (mapped_) return;
        whole_ = read_whole_file(path, kMaxModelBytes, "model file");
        status = whole_.status;
        size_ = whole_.bytes.size();
    }
    ~FileBytes() {
        if (mapped_) munmap(const_cast<char*>(mapped_), size_);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    const char* data() const { return mapped_ ? mapped_ : whole_.bytes.data(); }
    size_t size() const { return size_; }

private:
    FileData whole_;
    const char* mapped_ = nullptr;
    size_t size_ = 0;
};

}  // namespace

namespace {

template <class Then>
ModelLoadInfo read_model_file(const char* path, StagedModel& staged, Then&& then) {
    FileBytes file(path);
    if (!file.status) {
        core_status("Loading %s.", path);
        ModelLoadInfo info;
        info.status = file.status;
        return then(info);
    }
    ThreadTeam team(threads_for_text(file.size()));
    return then(stage_model(team, file.data(), file.size(), path, staged));
}

}  // namespace

ModelLoadInfo read_model(const char* path, StagedModel& staged) {
    return read_model_file(path, staged, [](ModelLoadInfo info) { return info; });
}

ModelLoadInfo load_model(const char* path) { return read_model_file(path, g_spare_model, commit_when_good); }

// [SECTION] pose shapes and the pose sequence

namespace {

// Counts the vertex lines of every chunk and looks for NUL bytes before anything is
// stored, so that a file refused leaves the working shape as it was.
PoseLoadInfo read_pose_shape(ThreadTeam& team, const char* data, size_t size, const char* name) {
    PoseLoadInfo info;
    const int n = g_mesh.vertexCount;
    Vec3* working = g_poses.working();
    const std::vector<std::string_view> chunks = split_lines(data, size, chunks_for(team));
    const size_t k = chunks.size();
    auto each_vertex_line = [&](size_t chunk, auto&& fn) {
        for_each_piece(chunks[chunk].data(), chunks[chunk].size(), [&](std::string_view piece, bool) {
            if (classify(piece) == VertexLine) fn(piece);
        });
    };
    std::vector<int> starts(k + 1, 0);
    std::vector<uint8_t> nul(k, 0);
    team.run(static_cast<int>(k), [&](int i) {
        const std::string_view text = chunks[static_cast<size_t>(i)];
        nul[static_cast<size_t>(i)] = !text.empty() && std::memchr(text.data(), 0, text.size()) != nullptr;
        int lines = 0;
        each_vertex_line(static_cast<size_t>(i), [&](std::string_view) { ++lines; });
        starts[static_cast<size_t>(i) + 1] = lines;
    });
    for (size_t i = 1; i <= k; ++i) starts[i] += starts[i - 1];
    info.vertexLines = starts[k];
    if (std::find(nul.begin(), nul.end(), 1) != nul.end())
        info.status = FileStatus::failure(std::string(name) + " is no pose file: it holds NUL bytes");
    else if (info.vertexLines == 0)
        info.status = FileStatus::failure(std::string(name) + " is no pose file: it has no vertex lines");
    if (!info.status) {
        info.refused = true;
        return info;
    }
    team.run(static_cast<int>(k), [&](int i) {
        int v = starts[static_cast<size_t>(i)];
        each_vertex_line(static_cast<size_t>(i), [&](std::string_view piece) {
            if (v < n) parse_vertex(piece, working[v]);
            ++v;
        });
    });
    return info;
}

}  // namespace

PoseLoadInfo load_pose_shape_text(const char* data, size_t size, const char* name) {
    ThreadTeam team(threads_for_text(size));
    return read_pose_shape(team, data, size, name);
}

PoseLoadInfo load_pose_shape(const char* path) {
    core_status("Loading %s.", path);
    FileBytes file(path);
    if (!file.status) {
        PoseLoadInfo info;
        info.status = file.status;
        return info;
    }
    ThreadTeam team(threads_for_text(file.size()));
    PoseLoadInfo info = read_pose_shape(team, file.data(), file.size(), path);
    if (info.status) core_status("totalverts = %d ", info.vertexLines);
    return info;
}

namespace {

// Why the chosen file is no pose file, or "" when it is one; reads nothing into the model.
std::string pose_file_problem(const char* path) {
    FileBytes file(path);
    if (!file.status) return file.status.message;
    const char* data = file.data();
    const size_t size = file.size();
    if (size && std::memchr(data, 0, size)) return std::string(path) + " is no pose file: it holds NUL bytes";
    bool vertexLine = false;
    for_each_piece(data, size, [&](std::string_view piece, bool) { vertexLine |= classify(piece) == VertexLine; });
    return vertexLine ? std::string() : std::string(path) + " is no pose file: it has no vertex lines";
}

}  // namespace

PoseSequenceInfo load_pose_sequence(const char* path) {
    PoseSequenceInfo info;
    // A chosen file that is no pose file (a picture chosen by mistake, say) would give
    // every pose the working shape: nothing is loaded then.
    if (std::string problem = pose_file_problem(path); !problem.empty()) {
        info.status = FileStatus::failure(problem);
        return info;
    }
    const std::string base = base_name(path, ".");
    for (int k = 1; k <= kPoseCount; ++k) {
        const std::string name = numbered_file_name(base, k);
        core_status("loading %s.", name.c_str());
        PoseLoadInfo pose = load_pose_shape(name.c_str());
        if (pose.status) {
            ++info.loaded;
            if (pose.vertexLines != g_mesh.vertexCount && info.mismatched++ == 0) info.firstMismatched = name;
        } else if (pose.refused) {
            if (info.refused++ == 0) info.firstRefusal = pose.status.message;
        } else if (info.missing++ == 0) {
            info.firstMissing = name;
        }
        store_pose(k);
    }
    core_status("totalverts - %d", g_mesh.vertexCount);
    if (g_core_hooks.poses_changed) g_core_hooks.poses_changed();
    if (g_mesh.vertexCount > 0) std::copy_n(g_mesh.neutral.begin(), g_mesh.vertexCount, g_poses.working());
    return info;
}

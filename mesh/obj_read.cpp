// OBJ readers: the neutral model (two passes: count, then read) and pose shapes
// (vertex lines only), and the numbered pose sequence.
//
// [SECTION] line classes and small parsers
// [SECTION] load_model
// [SECTION] pose shapes and the pose sequence
#include "mesh/obj_read.h"

#include <algorithm>
#include <cstdio>

#include "mesh/base_name.h"
#include "mesh/core_hooks.h"
#include "mesh/file_io.h"
#include "mesh/mesh.h"
#include "mesh/text_read.h"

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

struct Counts {
    int vertexLines = 0;
    int faceLines = 0;
};

Counts count_lines(const char* data, size_t size) {
    Counts c;
    for_each_piece(data, size, [&](std::string_view piece, bool) {
        switch (classify(piece)) {
        case VertexLine: ++c.vertexLines; break;
        case FaceLine: ++c.faceLines; break;
        default: break;
        }
    });
    return c;
}

}  // namespace

// [SECTION] load_model

namespace {

struct ModelReader {
    Mesh& m = g_mesh;
    Vec3* working = nullptr;
    int capacity = 0;       // vertex lines of the file: the valid corner range
    int currentGroup = 0;
    ModelLoadInfo info;

    void material(std::string_view piece) {
        TokenCursor tokens{piece, kObjDelims};
        tokens.next();
        std::string_view name = tokens.next();
        if (name.empty()) return;
        // Every name must fit the "usemtl " line the writers give it: a longer line
        // would be read back in pieces, the rest of the name taken as a line of its own.
        constexpr size_t kWritableName = kLinePiece - sizeof("usemtl ") + 1;
        std::string text(name.substr(0, kWritableName));
        int g = find_group(text.c_str());
        if (g < 0) {
            if (m.groupCount >= kMaxGroups) return;  // table full: faces stay in the current group
            g = m.groupCount++;
            m.groupNames[g] = text;
            m.groupHasFaces[g] = 0;
            core_status("Loading %s. --> new group :", text.c_str());
        }
        currentGroup = g;
    }

    void face(std::string_view piece) {
        const int first = m.cornerCount;
        const char* p = piece.data();
        const char* const end = p + piece.size();
        while (p < end && *p != ' ') ++p;  // keyword
        int count = first;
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
            long long index = number >= 1 ? number - 1LL : number < 0 ? m.vertexCount + static_cast<long long>(number) : -1;
            if (index < 0 || index >= capacity) {
                ++info.droppedCorners;
                continue;
            }
            m.corners.push_back(static_cast<int32_t>(index));
            ++count;
        }
        m.cornerCount = count;
        if (m.cornerCount == first || m.faceCount >= static_cast<int>(m.faceStart.size())) {
            m.corners.resize(static_cast<size_t>(first));
            m.cornerCount = first;
            ++info.emptyFaces;
            std::fputs("0 vert face!\n", stdout);
            return;
        }
        const int f = m.faceCount++;
        m.faceStart[f] = first;
        m.faceEnd[f] = m.cornerCount;
        m.faceGroup[f] = currentGroup;
        const int32_t* c0 = m.corners.data() + first;
        int32_t* groups = m.vertexGroup.data();
        for (int c = 0, n = m.cornerCount - first; c < n; ++c) groups[c0[c]] = currentGroup;
        m.groupHasFaces[currentGroup] = 1;
    }

    void line(std::string_view piece) {
        switch (classify(piece)) {
        case VertexLine:
            if (m.vertexCount < capacity) parse_vertex(piece, working[m.vertexCount++]);
            break;
        case FaceLine: face(piece); break;
        case MaterialLine: material(piece); break;
        default: break;
        }
    }
};

}  // namespace

ModelLoadInfo load_model_text(const char* data, size_t size, const char* name) {
    Mesh& m = g_mesh;
    const int oldCount = m.vertexCount == 0 ? -1 : m.vertexCount;
    m.vertexCount = 0;
    m.cornerCount = 0;
    m.faceCount = 0;

    core_status("Loading %s.", name);
    const Counts counts = data ? count_lines(data, size) : Counts{};
    if (counts.vertexLines != oldCount) {
        size_mesh(counts.vertexLines, counts.faceLines);
    } else if (static_cast<int>(m.faceStart.size()) < counts.faceLines) {
        const size_t faces = static_cast<size_t>(counts.faceLines);
        m.faceStart.resize(faces);
        m.faceEnd.resize(faces);
        m.faceGroup.resize(faces);
        m.faceCapacity = counts.faceLines + counts.faceLines / 2;
    }
    m.vertexCount = 0;  // counts the vertex lines read below
    m.corners.clear();

    core_status("Loading %s.", name);
    ModelReader reader;
    reader.info.vertexLines = counts.vertexLines;
    reader.info.faceLines = counts.faceLines;
    reader.capacity = counts.vertexLines;
    std::fill_n(m.drawn.begin(), counts.vertexLines, 0);
    if (data) {
        m.groupCount = 0;
        m.groupHasFaces.fill(0);
        reader.working = g_poses.working();
        m.corners.reserve(static_cast<size_t>(counts.faceLines) * 4);
        for_each_piece(data, size, [&](std::string_view piece, bool) { reader.line(piece); });
        m.corners.shrink_to_fit();
        core_status("totalverts = %d totalfaces = %d totalfverts = %d", m.vertexCount, m.faceCount, m.cornerCount);
    }

    if (m.vertexCount != oldCount) {
        const Vec3* working = g_poses.working();
        std::copy_n(working, m.vertexCount, m.neutral.begin());
        for (int k = 1; k < kPoseSlots; ++k) std::copy_n(working, m.vertexCount, g_poses.slot(k));
        if (g_core_hooks.poses_changed) g_core_hooks.poses_changed();
    }
    if (g_core_hooks.fit_view) g_core_hooks.fit_view();
    compute_vertex_normals();
    return reader.info;
}

ModelLoadInfo load_model(const char* path) {
    FileData file = read_whole_file(path);
    ModelLoadInfo info = load_model_text(file.status ? file.bytes.data() : nullptr, file.bytes.size(), path);
    info.status = file.status;
    return info;
}

// [SECTION] pose shapes and the pose sequence

PoseLoadInfo load_pose_shape_text(const char* data, size_t size) {
    PoseLoadInfo info;
    const int n = std::max(g_mesh.vertexCount, 0);
    Vec3* working = g_poses.working();
    for_each_piece(data, size, [&](std::string_view piece, bool) {
        if (classify(piece) != VertexLine) return;
        if (info.vertexLines < n) parse_vertex(piece, working[info.vertexLines]);
        ++info.vertexLines;
    });
    return info;
}

PoseLoadInfo load_pose_shape(const char* path) {
    core_status("Loading %s.", path);
    FileData file = read_whole_file(path);
    if (!file.status) {
        PoseLoadInfo info;
        info.status = file.status;
        return info;
    }
    PoseLoadInfo info = load_pose_shape_text(file.bytes.data(), file.bytes.size());
    core_status("totalverts = %d ", info.vertexLines);
    return info;
}

PoseSequenceInfo load_pose_sequence(const char* path) {
    PoseSequenceInfo info;
    const std::string base = base_name(path, ".");
    for (int k = 1; k <= kPoseCount; ++k) {
        const std::string name = numbered_file_name(base, k);
        core_status("loading %s.", name.c_str());
        PoseLoadInfo pose = load_pose_shape(name.c_str());
        if (!pose.status) {
            if (info.missing++ == 0) info.firstMissing = name;
        } else {
            ++info.loaded;
            if (pose.vertexLines != g_mesh.vertexCount && info.mismatched++ == 0) info.firstMismatched = name;
        }
        store_pose(k);
    }
    core_status("totalverts - %d", g_mesh.vertexCount);
    if (g_core_hooks.poses_changed) g_core_hooks.poses_changed();
    if (g_mesh.vertexCount > 0) std::copy_n(g_mesh.neutral.begin(), g_mesh.vertexCount, g_poses.working());
    return info;
}

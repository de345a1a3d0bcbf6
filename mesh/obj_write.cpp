// OBJ writers for single models, pose sets and model sequences. The face block (every
// usemtl and f line) depends only on the topology, so a sequence formats it once.
#include "mesh/obj_write.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "mesh/base_name.h"
#include "mesh/core_hooks.h"
#include "mesh/file_io.h"
#include "mesh/fixed_format.h"
#include "mesh/mesh.h"
#include "mesh/parallel.h"

namespace {

// Turns vertex positions and the current mesh into OBJ text and saves it as one file or as one
// file per pose. A file's text has two parts: the header with the vertex lines, which changes with
// the shape, and the face block built from g_mesh. The save functions pass both to
// write_file_atomically and count the outcome through record_save. Vertex text is returned as
// views into reusable buffers, so a view must be used up before its buffer is formatted again.
constexpr std::string_view kHeader = "#model output by Parlimo\n";
constexpr std::string_view kSingleGroupLine = "\ng parlm\n";
constexpr std::string_view kSequenceGroupLine = "g snake\n\n";

}  // namespace

namespace {

// Room for the vertex lines of `count` vertices.
size_t vertex_lines_bound(size_t count) { return count * (3 * kFixedMaxChars + 8); }

// Does not check for room: the caller sizes the buffer with vertex_lines_bound, whose 8 extra
// characters per line cover the five written here besides the numbers. An empty range returns p
// unchanged.
char* put_vertex_lines(char* p, const Vec3* shape, int from, int to) {
    for (int v = from; v < to; ++v) {
        *p++ = 'v';
        *p++ = ' ';
        p += format_fixed6(shape[v].x, p);
        *p++ = ' ';
        // z goes before y because the reader exchanges the two again: position (1, 2, 3) is
        // written in the order 1, 3, 2.
        p += format_fixed6(shape[v].z, p);
        *p++ = ' ';
        p += format_fixed6(shape[v].y, p);
        *p++ = '\n';
    }
    return p;
}

char* put_header(char* p, bool sequenceHeader) {
    std::memcpy(p, kHeader.data(), kHeader.size());
    p += kHeader.size();
    const std::string_view group = sequenceHeader ? kSequenceGroupLine : kSingleGroupLine;
    std::memcpy(p, group.data(), group.size());
    return p + group.size();
}

// Holds for the sequence header too, since both group lines are 9 characters long.
constexpr size_t kHeaderBound = kHeader.size() + kSingleGroupLine.size();

}  // namespace

// The buffer only grows: sizing a string to the bound for every frame would first write
// zeros over all of it.
std::string_view model_vertex_text(const Vec3* shape, int count, bool sequenceHeader, std::vector<char>& buffer) {
    const size_t bound = kHeaderBound + vertex_lines_bound(static_cast<size_t>(std::max(count, 0)));
    if (buffer.size() < bound) buffer.resize(bound);
    char* const begin = buffer.data();
    char* p = put_vertex_lines(put_header(begin, sequenceHeader), shape, 0, count);
    return {begin, static_cast<size_t>(p - begin)};
}

// The division rounds down, so 20,000 vertices stay in one share and 50,000 make three if there
// are threads enough. The inner max keeps clamp's upper limit from falling below its lower one.
int vertex_text_shares(int count, int threads) {
    constexpr int kVerticesPerShare = 16384;
    return std::clamp(count / kVerticesPerShare, 1, std::max(threads, 1));
}

void format_vertex_text(const Vec3* shape, int count, bool sequenceHeader, VertexText& text, ThreadTeam& team) {
    count = std::max(count, 0);
    const int shares = vertex_text_shares(count, team.size());
    if (text.buffers.size() < static_cast<size_t>(shares)) text.buffers.resize(static_cast<size_t>(shares));
    text.pieces.assign(static_cast<size_t>(shares), {});
    // Multiplying in long long keeps count * i from overflowing. Each share ends where the next
    // starts: 50,000 vertices in three shares start at 0, 16,666 and 33,333, and the last ends at
    // 50,000.
    auto share_start = [&](int i) { return static_cast<int>(static_cast<long long>(count) * i / shares); };
    team.run(shares, [&](int i) {
        const int from = share_start(i), to = share_start(i + 1);
        std::vector<char>& buffer = text.buffers[static_cast<size_t>(i)];
        const size_t bound = kHeaderBound + vertex_lines_bound(static_cast<size_t>(to - from));
        if (buffer.size() < bound) buffer.resize(bound);
        char* const begin = buffer.data();
        char* p = i == 0 ? put_header(begin, sequenceHeader) : begin;
        p = put_vertex_lines(p, shape, from, to);
        // Each share writes only its own buffer and piece, so no lock is needed, and the pieces
        // stay in vertex order whichever share ends first.
        text.pieces[static_cast<size_t>(i)] = {begin, static_cast<size_t>(p - begin)};
    });
}

// "usemtl default", then per group its usemtl line and its faces in face order, then
// the two closing blank lines. A model read without any material line has no group
// table; its faces (all of group 0) are written under "usemtl default" instead of
// being lost.
std::string model_face_block() {
    const Mesh& m = g_mesh;
    std::string out = "usemtl default\n";
    out.reserve(static_cast<size_t>(m.cornerCount) * 8 + static_cast<size_t>(m.faceCount) * 2 + 64);
    const int groups = std::max(m.groupCount, 1);
    // Counting sort of the faces by group. Counts go one slot up so that the running sum turns
    // them into start positions: faces of groups 1, 0, 1 count as 0, 1, 2, sum to 0, 1, 3 and give
    // the order 1, 0, 2.
    std::vector<int> firstOfGroup(static_cast<size_t>(groups) + 1, 0);
    for (int f = 0; f < m.faceCount; ++f)
        if (m.faceEnd[f] > m.faceStart[f] && m.faceGroup[f] < groups) ++firstOfGroup[m.faceGroup[f] + 1];
    for (int g = 0; g < groups; ++g) firstOfGroup[g + 1] += firstOfGroup[g];
    std::vector<int> order(static_cast<size_t>(firstOfGroup[groups]));
    std::vector<int> fill(firstOfGroup.begin(), firstOfGroup.end() - 1);
    // Must apply the same test as the counting pass, or a group's faces would run past the range
    // reserved for them.
    for (int f = 0; f < m.faceCount; ++f)
        if (m.faceEnd[f] > m.faceStart[f] && m.faceGroup[f] < groups) order[fill[m.faceGroup[f]]++] = f;

    char line[16];
    for (int g = 0; g < groups; ++g) {
        if (m.groupCount > 0) {
            out.append("usemtl ");
            out.append(m.groupNames[g]);
            out.push_back('\n');
        }
        for (int i = firstOfGroup[g]; i < firstOfGroup[g + 1]; ++i) {
            const int f = order[i];
            out.push_back('f');
            for (int c = m.faceStart[f]; c < m.faceEnd[f]; ++c) {
                char* p = line;
                *p++ = ' ';
                p = format_int(p, m.corners[c] + 1);
                out.append(line, static_cast<size_t>(p - line));
            }
            out.push_back('\n');
        }
    }
    out.append("\n\n");
    return out;
}

namespace {


}  // namespace

void record_save(SaveInfo& info, const FileStatus& status) {
    if (status) {
        ++info.written;
        return;
    }
    if (info.failed++ == 0) info.status = status;
    core_status("%s", status.message.c_str());
}

std::string model_file_text(const Vec3* shape, bool sequenceHeader) {
    std::vector<char> buffer;
    std::string text(model_vertex_text(shape, g_mesh.vertexCount, sequenceHeader, buffer));
    text.append(model_face_block());
    return text;
}

SaveInfo save_single_model(const char* path) {
    SaveInfo info;
    const std::string name = base_name(path, kSingleModelSeparators) + ".obj";
    core_status("saving %s.", name.c_str());
    std::vector<char> buffer;
    // Both texts last through the call: the view points into buffer, and the temporary face block
    // lives until the end of the whole expression.
    record_save(info, write_file_atomically(name, {model_vertex_text(g_poses.working(), g_mesh.vertexCount, false, buffer),
                                                   model_face_block()}));
    return info;
}

SaveInfo save_pose_models(const char* path) {
    SaveInfo info;
    const std::string base = base_name(path, kNumberedSeparators);
    const std::string faces = model_face_block();
    std::vector<char> buffer;  // one for all fifty files
    // Starts at 1 because slot 0 holds the neutral. Each view is written out before the next pass
    // formats over the buffer.
    for (int k = 1; k <= kPoseCount; ++k) {
        const std::string name = numbered_file_name(base, k);
        core_status("saving %s.", name.c_str());
        record_save(info, write_file_atomically(name, {model_vertex_text(std::as_const(g_poses).slot(k), g_mesh.vertexCount, false, buffer), faces}));
    }
    return info;
}

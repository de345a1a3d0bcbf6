// minihost: reading an OBJ file into the host's triangle mesh. A small reader of its
// own (v, f and usemtl lines), independent of the editor's: the whole file in one
// buffer, counted once so that the mesh is sized before it is filled, then read line
// by line with std::from_chars (locale-independent). Standard library and SDK.
#include "minihost/obj_import.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <new>
#include <string_view>

#include "minihost/host_files.h"

// Reads an OBJ file line by line into a triangle mesh and its materials. import_obj gathers the
// vertices, numbers the usemtl names and passes each face to add_polygon, which appends triangles
// and ignores polygons with fewer than three corners. The mesh is moved into the result only after
// the last line, so a bad vertex or corner returns an error without a mesh.
void add_polygon(TriMesh& mesh, const std::vector<uint32_t>& p, int materialId) {
    auto add = [&](uint32_t a, uint32_t b, uint32_t c, int e0, int e1, int e2) {
        Face f;
        f.v[0] = a;
        f.v[1] = b;
        f.v[2] = c;
        f.setEdgeVisFlags(e0, e1, e2);
        f.setMatID(materialId);
        mesh.faces.push_back(f);
    };
    const size_t n = p.size();
    if (n < 3) return;
    if (n == 3) {
        add(p[0], p[1], p[2], 1, 1, 1);
    } else if (n == 4) {
        add(p[0], p[1], p[2], 1, 1, 0);
        add(p[2], p[3], p[0], 1, 1, 0);
    } else {
        // A pentagon gives (p0 p1 p2), (p0 p2 p3) and (p0 p3 p4). The middle edge lies on the
        // outline each time; the first edge does so only at k = 1 and the last only at k = 3,
        // where k + 2 equals n.
        for (size_t k = 1; k + 1 < n; ++k) add(p[0], p[k], p[k + 1], k == 1, 1, k + 2 == n);
    }
}

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Advances through one line: words separated by blanks.
struct Words {
    const char* p;
    const char* end;
    std::string_view next() {
        while (p < end && blank(*p)) ++p;
        const char* start = p;
        while (p < end && !blank(*p)) ++p;
        return {start, static_cast<size_t>(p - start)};
    }
};

// A number as a C++ stream reads it: an optional sign, digits, an optional fraction
// and exponent; the word may go on after it. Out of range, infinite or not a number
// is no number.
bool read_float(std::string_view word, float* value) {
    const char* first = word.data();
    const char* last = first + word.size();
    const bool plus = first < last && *first == '+';
    if (plus) ++first;
    if (plus && first < last && *first == '-') return false;
    const auto [ptr, ec] = std::from_chars(first, last, *value);
    return ec == std::errc() && ptr != first && std::isfinite(*value);
}

// The leading whole number of a corner ("12/5/3" is 12); 0 when there is none.
long long corner_index(std::string_view word) {
    const char* first = word.data();
    const char* last = first + word.size();
    if (first < last && *first == '+') ++first;
    long long index = 0;
    const auto [ptr, ec] = std::from_chars(first, last, index);
    return ec == std::errc() ? index : 0;
}

// The vertices and triangles the file makes, for sizing the mesh once.
struct Counts {
    size_t vertices = 0, triangles = 0;
};

Counts count_lines(std::string_view text) {
    Counts c;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        Words w{text.data() + at, text.data() + end};
        const std::string_view key = w.next();
        if (key == "v") {
            ++c.vertices;
        } else if (key == "f") {
            size_t corners = 0;
            while (!w.next().empty()) ++corners;
            if (corners >= 3) c.triangles += corners - 2;
        }
        at = end + 1;
    }
    return c;
}

}  // namespace

ImportedObject import_obj(const std::string& path) {
    std::string text;
    ImportedObject out;
    if (!read_file(path, &text, &out.error)) return out;
    return import_obj_text(path, text);
}

ImportedObject import_obj_text(const std::string& path, std::string_view text) {
    ImportedObject out;
    const Counts counts = count_lines(text);
    auto tri = std::make_unique<TriObject>();
    try {
        tri->mesh.verts.reserve(counts.vertices);
        tri->mesh.faces.reserve(counts.triangles);
    } catch (const std::bad_alloc&) {
        out.error = too_large_to_read(path, text.size() + counts.vertices * sizeof(Point3) +
                                                counts.triangles * sizeof(Face));
        return out;
    }
    std::vector<std::string> materials;
    std::map<std::string, int, std::less<>> materialIds;
    int current = 0;
    bool anyFace = false;
    int lineNo = 0;
    std::vector<uint32_t> corners;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        ++lineNo;
        Words words{text.data() + at, text.data() + end};
        at = end + 1;
        const std::string_view key = words.next();
        if (key == "v") {
            Point3 p;
            if (!read_float(words.next(), &p.x) || !read_float(words.next(), &p.y) || !read_float(words.next(), &p.z)) {
                out.error = path + ":" + std::to_string(lineNo) + ": a vertex needs three numbers";
                return out;
            }
            tri->mesh.verts.push_back(p);
        } else if (key == "usemtl") {
            const std::string_view name = words.next();
            auto it = materialIds.find(name);
            if (it == materialIds.end()) {
                it = materialIds.emplace(std::string(name), static_cast<int>(materials.size())).first;
                materials.emplace_back(name);
            }
            current = it->second;
        } else if (key == "f") {
            corners.clear();
            const long long count = static_cast<long long>(tri->mesh.verts.size());
            for (std::string_view corner = words.next(); !corner.empty(); corner = words.next()) {
                const long long index = corner_index(corner);
                const long long v = index < 0 ? count + index : index - 1;
                if (index == 0 || v < 0 || v >= count) {
                    out.error = path + ":" + std::to_string(lineNo) + ": corner " + std::string(corner) +
                                " names no vertex";
                    return out;
                }
                corners.push_back(static_cast<uint32_t>(v));
            }
            const std::vector<uint32_t> reversed(corners.rbegin(), corners.rend());
            add_polygon(tri->mesh, reversed, current);
            anyFace = true;
        }
    }
    if (anyFace) {
        // Named after the whole file name, extension and all.
        const std::string fileName = std::filesystem::path(path).filename().string();
        if (materials.empty()) {
            out.material = std::make_unique<HostMaterial>(fileName);
        } else {
            out.material = std::make_unique<HostMaterial>(fileName + " multi");
            for (const std::string& name : materials)
                out.material->subs.push_back(std::make_unique<HostMaterial>(name));
        }
    }
    out.mesh = std::move(tri);
    return out;
}

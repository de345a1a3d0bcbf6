// minihost: reading an OBJ file into the host's triangle mesh. A small reader of its
// own (v, f and usemtl lines), independent of the editor's. Standard library and SDK.
#include "minihost/obj_import.h"

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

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

ImportedObject import_obj(const std::string& path) {
    ImportedObject out;
    std::ifstream in(path);
    if (!in) {
        out.error = path + ": cannot open the file";
        return out;
    }
    in.imbue(std::locale::classic());
    auto tri = std::make_unique<TriObject>();
    std::vector<std::string> materials;
    std::map<std::string, int> materialIds;
    int current = 0;
    bool anyFace = false;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        // A new stream takes the global locale, which might expect a decimal comma, so each line's
        // stream is set separately.
        words.imbue(std::locale::classic());
        std::string key;
        if (!(words >> key)) continue;
        if (key == "v") {
            Point3 p;
            if (!(words >> p.x >> p.y >> p.z)) {
                out.error = path + ":" + std::to_string(lineNo) + ": a vertex needs three numbers";
                return out;
            }
            tri->mesh.verts.push_back(p);
        } else if (key == "usemtl") {
            std::string name;
            words >> name;
            // The id is the list's size before the name is added, so it is also the sub-material's
            // index. The names a, b, a give 0, 1, 0.
            auto [it, fresh] = materialIds.try_emplace(name, static_cast<int>(materials.size()));
            if (fresh) materials.push_back(name);
            current = it->second;
        } else if (key == "f") {
            std::vector<uint32_t> corners;
            std::string corner;
            const long long count = static_cast<long long>(tri->mesh.verts.size());
            while (words >> corner) {
                const long long index = std::atoll(corner.c_str());
                // With 8 vertices read so far, 1 becomes 0 and -1 becomes 7. atoll stops at a
                // slash, so "3/1/2" counts as 3, and text without a number gives 0, which is
                // refused.
                const long long v = index < 0 ? count + index : index - 1;
                if (index == 0 || v < 0 || v >= count) {
                    out.error = path + ":" + std::to_string(lineNo) + ": corner " + corner + " names no vertex";
                    return out;
                }
                corners.push_back(static_cast<uint32_t>(v));
            }
            std::vector<uint32_t> reversed(corners.rbegin(), corners.rend());
            add_polygon(tri->mesh, reversed, current);
            anyFace = true;
        }
    }
    if (anyFace) {
        std::string stem = path.substr(path.find_last_of('/') + 1);
        if (materials.empty()) {
            out.material = std::make_unique<HostMaterial>(stem);
        } else {
            out.material = std::make_unique<HostMaterial>(stem + " multi");
            for (const std::string& name : materials)
                out.material->subs.push_back(std::make_unique<HostMaterial>(name));
        }
    }
    out.mesh = std::move(tri);
    return out;
}

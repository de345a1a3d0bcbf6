// parlimo-sample-head: generates the sample head and its fifty poses and writes them
// with the core's writers (data/sample/head.obj, data/sample/poses/head.0001-0050.obj).
// Depends on the generator (head_build.cpp, head_poses.cpp) and parlimo_core.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "mesh/mesh.h"
#include "mesh/obj_write.h"
#include "sample/head_geom.h"

namespace {

void usage(FILE* to) {
    std::fputs(
        "usage: parlimo-sample-head [--out DIR] [--scale 1|50k|200k|FACTOR] [--flip-winding] [--report]\n"
        "  Builds the Parlimo sample head and writes DIR/head.obj and DIR/poses/head.0001.obj ..\n"
        "  head.0050.obj (DIR defaults to data/sample). --scale 50k and 200k tessellate the\n"
        "  same head and poses to about 50,000 and 200,000 vertices (benchmarks; write them\n"
        "  to a folder of their own). --flip-winding reverses every face (the default corner\n"
        "  order is counter-clockwise seen from outside in the core's y-up frame, which is\n"
        "  what the editor's viewport culls with). --report prints counts and checks only.\n",
        to);
}

// Modelling frame (face toward +z, x = the character's left) to the core's frame, in
// which the head faces -z like a model the editor's reset view (rot_y 180) looks at.
Vec3 to_core(const sample::P3& p) {
    // Negating both x and z is a half turn about y, not a mirror, so the corner order of the faces
    // keeps its meaning: (1, 2, 3) becomes (-1, 2, -3). Negating only one of them would turn every
    // face inside out.
    return {static_cast<float>(-p.x), static_cast<float>(p.y), static_cast<float>(-p.z)};
}

// Creates one level only, so the parent must exist; that is why main makes the output folder
// before its poses subfolder. The result is not used, so a folder that is already there does not
// stop a second run.
void make_dir(const std::string& path) { ::mkdir(path.c_str(), 0755); }

}  // namespace

// Exit codes are 64 for a bad command line, 1 for a failed mesh check or save, and 0 otherwise,
// --help and --report included.
int main(int argc, char** argv) {
    std::string out = "data/sample";
    double density = 1.0;
    bool flip = false, reportOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option given last without its value fails the i + 1 test, falls through to the final
        // else and ends with the usage text.
        if (a == "--out" && i + 1 < argc) out = argv[++i];
        else if (a == "--scale" && i + 1 < argc) {
            std::string s = argv[++i];
            // Measured factors: the grid is scaled in both directions, so vertex counts
            // grow with the square of the density.
            if (s == "50k") density = 2.49;
            else if (s == "200k") density = 5.06;
            else density = std::atof(s.c_str());
            // Written as a negated range so that NaN, for which both comparisons are false, is
            // refused too. Text that is not a number becomes 0 in atof and fails the lower bound.
            if (!(density >= 0.25 && density <= 12)) {
                std::fprintf(stderr, "parlimo-sample-head: bad --scale %s\n", s.c_str());
                return 64;
            }
        } else if (a == "--flip-winding") flip = true;
        else if (a == "--report") reportOnly = true;
        else if (a == "--help" || a == "-h") { usage(stdout); return 0; }
        else { usage(stderr); return 64; }
    }

    sample::HeadMesh head;
    sample::build_head(head, sample::BuildOptions{density});
    std::string problem = sample::orient_and_check(head);
    if (!problem.empty()) {
        std::fprintf(stderr, "parlimo-sample-head: mesh check failed: %s\n", problem.c_str());
        return 1;
    }
    // Comes after the check, so the flip reverses an order that has already been oriented and
    // accepted.
    if (flip)
        for (auto& f : head.faces) std::reverse(f.begin(), f.end());

    const int N = static_cast<int>(head.p.size());
    const int F = static_cast<int>(head.faces.size());
    int quads = 0, tris = 0, corners = 0;
    for (const auto& f : head.faces) {
        quads += f.size() == 4;
        tris += f.size() == 3;
        corners += static_cast<int>(f.size());
    }
    std::printf("vertices %d  faces %d (quads %d, triangles %d)  groups %zu\n", N, F, quads, tris,
                head.groups.size());
    // Leaves before the global model is touched or a folder is made, so a report has no effect on
    // disk.
    if (reportOnly) return 0;

    // Fill the core's model: topology and groups, the neutral in every slot, then poses.
    size_mesh(N, F);
    // A reference, because the save calls below receive only a path: the data must be in the
    // globals by then.
    Mesh& m = g_mesh;
    m.vertexCount = N;
    for (int v = 0; v < N; ++v) m.neutral[v] = to_core(head.p[v]);
    m.corners.clear();
    m.corners.reserve(static_cast<size_t>(corners));
    // Corners of all faces lie end to end, and each face owns the half-open range from faceStart
    // to faceEnd. A quad followed by a triangle gives 0 to 4 and 4 to 7.
    for (int f = 0; f < F; ++f) {
        m.faceStart[f] = static_cast<int32_t>(m.corners.size());
        for (int c : head.faces[f]) m.corners.push_back(c);
        m.faceEnd[f] = static_cast<int32_t>(m.corners.size());
        m.faceGroup[f] = head.faceGroup[f];
    }
    m.faceCount = F;
    m.cornerCount = static_cast<int32_t>(m.corners.size());
    m.groupCount = static_cast<int32_t>(head.groups.size());
    for (int g = 0; g < m.groupCount; ++g) {
        m.groupNames[g] = head.groups[g];
        m.groupHasFaces[g] = 1;
    }
    // A vertex shared by faces of different groups ends up in the group of the last such face, so
    // face order decides along the borders.
    for (int f = 0; f < F; ++f)
        for (int c : head.faces[f]) m.vertexGroup[c] = head.faceGroup[f];
    // Slot 0 and any slot above kPoseCount keep this neutral copy; the next loop overwrites slots
    // 1 to kPoseCount.
    for (int k = 0; k < kPoseSlots; ++k) std::copy(m.neutral.begin(), m.neutral.end(), g_poses.slot(k));
    for (int k = 1; k <= kPoseCount; ++k) {
        std::vector<sample::P3> pose = sample::make_pose(head, k);
        Vec3* slot = g_poses.slot(k);
        for (int v = 0; v < N; ++v) slot[v] = to_core(pose[v]);
    }

    make_dir(out);
    make_dir(out + "/poses");
    // Both saves run before either status is looked at; if both fail, only the first message is
    // printed.
    SaveInfo a = save_single_model((out + "/head.obj").c_str());
    SaveInfo b = save_pose_models((out + "/poses/head.obj").c_str());
    if (!a.status.ok || !b.status.ok) {
        std::fprintf(stderr, "parlimo-sample-head: %s\n", (!a.status.ok ? a.status : b.status).message.c_str());
        return 1;
    }
    std::printf("wrote %s/head.obj and %d pose files in %s/poses\n", out.c_str(), b.written, out.c_str());
    return 0;
}

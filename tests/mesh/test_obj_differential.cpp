// Differential test of the OBJ model reader against tinyobjloader: real files written by
// other tools (Debian's assimp-testmodels) and seeded generated files. Vertex positions
// and face corners are compared wherever the two readers' rules agree; obj_rules.h says
// where they do not, from the text alone.
//
// [SECTION] loading with both readers
// [SECTION] comparison of one file
// [SECTION] the assimp corpus
// [SECTION] generated files
#include <gtest/gtest.h>

#include <tiny_obj_loader.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "anim/scene.h"
#include "mesh/core_hooks.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"
#include "tests/mesh/obj_rules.h"

namespace fs = std::filesystem;

namespace {

const fs::path kAssimpObjFolder = "/usr/share/assimp/models/OBJ";

// [SECTION] loading with both readers

void start_up_quiet() {
    g_core_hooks = CoreHooks{};
    ::start_up_core();
}

std::string file_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct TinyModel {
    bool ok = false;
    std::string err;
    std::vector<float> positions;          // x, y, z as written in the file
    std::vector<std::vector<int>> faces;   // 0-based vertex indices, in file order
};

TinyModel load_with_tinyobjloader(const fs::path& file) {
    TinyModel out;
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn;
    const std::string folder = file.parent_path().string() + "/";
    out.ok = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &out.err, file.c_str(), folder.c_str(),
                              /*triangulate=*/false);
    out.positions = attrib.vertices;
    // Shapes follow each other in file order and keep their faces in file order.
    for (const tinyobj::shape_t& shape : shapes) {
        size_t at = 0;
        for (unsigned char n : shape.mesh.num_face_vertices) {
            std::vector<int> face;
            for (size_t k = 0; k < n && at + k < shape.mesh.indices.size(); ++k)
                face.push_back(shape.mesh.indices[at + k].vertex_index);
            at += n;
            out.faces.push_back(face);
        }
    }
    return out;
}

// Distance in units in the last place; equal infinities are 0 apart.
int64_t ulps_apart(float a, float b) {
    if (a == b) return 0;
    if (std::isnan(a) || std::isnan(b)) return INT64_MAX;
    auto ordered = [](float f) {
        int32_t i;
        std::memcpy(&i, &f, sizeof i);
        return i < 0 ? int64_t{INT32_MIN} - i : int64_t{i};
    };
    return std::llabs(ordered(a) - ordered(b));
}

// [SECTION] comparison of one file

struct FileReport {
    std::string name;
    std::string exclusion;      // why the whole file, or its faces, were left out
    int vertexLines = 0;        // vertex lines of either reader
    int verticesCompared = 0;
    int faceLines = 0;
    int facesCompared = 0;
    std::map<std::string, int> excludedLines;
};

// Loads the file with both readers and compares what the rules say they share. Every
// mismatch is a test failure naming the file and the line.
FileReport compare_file(const fs::path& file) {
    FileReport report;
    report.name = file.filename().string();
    const std::string text = file_text(file);
    const objdiff::FileScan scan = objdiff::scan_obj_text(text);
    report.excludedLines = scan.excludedLines;
    report.vertexLines = static_cast<int>(std::max(scan.ourVertexLine.size(), scan.tinyVertexLine.size()));
    report.faceLines = static_cast<int>(scan.faceLines.size());
    if (!scan.fileExclusion.empty()) {
        report.exclusion = scan.fileExclusion;
        return report;
    }

    const TinyModel tiny = load_with_tinyobjloader(file);
    EXPECT_EQ(tiny.ok, scan.tinyRejects.empty()) << report.name << ": tinyobjloader says: " << tiny.err;
    if (!tiny.ok) {
        report.exclusion = "tinyobjloader refuses the file: " + scan.tinyRejects;
        return report;
    }

    start_up_quiet();
    const ModelLoadInfo info = load_model(file.c_str());
    EXPECT_TRUE(info.status) << info.status.message;
    const Mesh& m = g_mesh;
    const Vec3* ours = g_poses.working();

    // Counts: each reader reads the vertex lines its rules name, no more and no fewer.
    EXPECT_EQ(m.vertexCount, static_cast<int>(scan.ourVertexLine.size())) << report.name;
    EXPECT_EQ(tiny.positions.size(), 3 * scan.tinyVertexLine.size()) << report.name;
    if (scan.ourVertexLine == scan.tinyVertexLine) {
        EXPECT_EQ(static_cast<size_t>(m.vertexCount) * 3, tiny.positions.size()) << report.name;
    }

    std::map<int, int> ourIndexOfLine, tinyIndexOfLine;
    for (size_t i = 0; i < scan.ourVertexLine.size(); ++i) ourIndexOfLine.emplace(scan.ourVertexLine[i], static_cast<int>(i));
    for (size_t i = 0; i < scan.tinyVertexLine.size(); ++i) tinyIndexOfLine.emplace(scan.tinyVertexLine[i], static_cast<int>(i));

    // Positions, line by line: the file's a b c is our x z y. Both convert through
    // double to float; tinyobjloader's own conversion may land one float away.
    for (int line : scan.comparableVertexLines) {
        const int o = ourIndexOfLine.at(line), t = tinyIndexOfLine.at(line);
        if (o >= m.vertexCount || 3 * static_cast<size_t>(t) + 2 >= tiny.positions.size()) {
            ADD_FAILURE() << report.name << ":" << line + 1 << ": vertex missing from a reader";
            continue;
        }
        const float a = tiny.positions[3 * static_cast<size_t>(t)];
        const float b = tiny.positions[3 * static_cast<size_t>(t) + 1];
        const float c = tiny.positions[3 * static_cast<size_t>(t) + 2];
        EXPECT_LE(ulps_apart(ours[o].x, a), 1) << report.name << ":" << line + 1 << " x " << ours[o].x << " vs " << a;
        EXPECT_LE(ulps_apart(ours[o].z, b), 1) << report.name << ":" << line + 1 << " 2nd " << ours[o].z << " vs " << b;
        EXPECT_LE(ulps_apart(ours[o].y, c), 1) << report.name << ":" << line + 1 << " 3rd " << ours[o].y << " vs " << c;
        ++report.verticesCompared;
    }

    // Faces, in file order: lines both readers make one face of are compared corner by
    // corner (as the vertex lines the corners name); the others only move the cursors.
    int ourFace = 0;
    size_t tinyFace = 0;
    for (const objdiff::FaceLine& line : scan.faceLines) {
        if (line.comparable && scan.faceExclusion.empty() && ourFace < m.faceCount && tinyFace < tiny.faces.size()) {
            const std::vector<int>& theirs = tiny.faces[tinyFace];
            const int first = m.faceStart[ourFace], size = m.faceEnd[ourFace] - first;
            EXPECT_EQ(static_cast<size_t>(size), theirs.size()) << report.name << ":" << line.line + 1;
            for (int k = 0; k < size && static_cast<size_t>(k) < theirs.size(); ++k) {
                const int o = m.corners[first + k], t = theirs[static_cast<size_t>(k)];
                const bool bothKnown = o >= 0 && o < m.vertexCount && t >= 0 &&
                                       static_cast<size_t>(t) < scan.tinyVertexLine.size();
                EXPECT_TRUE(bothKnown && scan.ourVertexLine[o] == scan.tinyVertexLine[t])
                    << report.name << ":" << line.line + 1 << " corner " << k << ": ours " << o << ", tinyobjloader " << t;
            }
            ++report.facesCompared;
        }
        ourFace += line.ourFaces;
        tinyFace += static_cast<size_t>(line.tinyFaces);
    }
    EXPECT_EQ(ourFace, m.faceCount) << report.name << ": faces our reader should have made";
    EXPECT_EQ(tinyFace, tiny.faces.size()) << report.name << ": faces tinyobjloader should have made";
    if (!scan.faceExclusion.empty()) report.exclusion = "faces not compared: " + scan.faceExclusion;
    return report;
}

void print_report(const std::vector<FileReport>& reports) {
    std::cout << "file | vertices compared | faces compared | left out\n";
    for (const FileReport& r : reports) {
        std::cout << r.name << " | " << r.verticesCompared << "/" << r.vertexLines << " | " << r.facesCompared << "/"
                  << r.faceLines << " | " << r.exclusion;
        for (const auto& [why, lines] : r.excludedLines) std::cout << (r.exclusion.empty() ? "" : "; ") << lines << " line(s): " << why << "; ";
        std::cout << "\n";
    }
}

// [SECTION] the assimp corpus

std::vector<fs::path> assimp_obj_files() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(kAssimpObjFolder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".obj") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ObjDifferentialCorpus, IsInstalled) {
    ASSERT_TRUE(fs::is_directory(kAssimpObjFolder)) << kAssimpObjFolder << " is missing: install assimp-testmodels";
    EXPECT_FALSE(assimp_obj_files().empty()) << "no .obj file in " << kAssimpObjFolder;
}

class ObjDifferential : public ::testing::TestWithParam<fs::path> {};

TEST_P(ObjDifferential, AgreesWithTinyobjloader) {
    print_report({compare_file(GetParam())});
}

INSTANTIATE_TEST_SUITE_P(Assimp, ObjDifferential, ::testing::ValuesIn(assimp_obj_files()),
                         [](const ::testing::TestParamInfo<fs::path>& param) {
                             std::string name = param.param.filename().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// The exclusions must leave most of the corpus compared, or the test proves little.
TEST(ObjDifferentialCorpus, MostOfItIsCompared) {
    const auto files = assimp_obj_files();
    ASSERT_FALSE(files.empty());
    std::vector<FileReport> reports;
    int vertexLines = 0, vertices = 0, faceLines = 0, faces = 0;
    for (const fs::path& f : files) {
        reports.push_back(compare_file(f));
        vertexLines += reports.back().vertexLines;
        vertices += reports.back().verticesCompared;
        faceLines += reports.back().faceLines;
        faces += reports.back().facesCompared;
    }
    print_report(reports);
    std::cout << "total: " << vertices << "/" << vertexLines << " vertex lines and " << faces << "/" << faceLines
              << " face lines compared\n";
    EXPECT_GE(vertices * 10, vertexLines * 9);
    EXPECT_GE(faces * 10, faceLines * 9);
}

// [SECTION] generated files

// Random OBJ text: mostly lines both readers agree on, with every known rule difference
// mixed in now and then, so that the exclusions and the comparison are exercised on
// inputs no tool would write.
class ObjGenerator {
public:
    explicit ObjGenerator(uint64_t seed) : rng_(seed) {}

    std::string file(bool allowRefusal) {
        std::string out;
        vertices_ = 0;
        const int lines = pick(5, 120);
        for (int i = 0; i < lines; ++i) {
            const int kind = pick(0, 99);
            if (kind < 45 || vertices_ < 3) out += vertex_line();
            else if (kind < 80) out += face_line(allowRefusal);
            else out += other_line();
        }
        return out;
    }

private:
    std::mt19937_64 rng_;
    int vertices_ = 0;  // vertex lines both readers count, so far

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(int percent) { return pick(0, 99) < percent; }

    std::string number() {
        char buf[64];
        const double v = std::uniform_real_distribution<double>(-1000.0, 1000.0)(rng_);
        switch (pick(0, 29)) {
        case 0: std::snprintf(buf, sizeof buf, "%.9g", v); break;
        case 1: std::snprintf(buf, sizeof buf, "%e", v); break;
        case 2: std::snprintf(buf, sizeof buf, "%d", pick(-50, 50)); break;
        case 3: std::snprintf(buf, sizeof buf, "%.17g", v * 1e-30); break;
        case 4: std::snprintf(buf, sizeof buf, "%.3fe%d", v, pick(-40, 40)); break;
        case 5: std::snprintf(buf, sizeof buf, "%s", chance(50) ? ".5" : "-0"); break;
        case 6: std::snprintf(buf, sizeof buf, "%s", chance(50) ? "3.1+e2" : "2."); break;
        case 7: {  // forms the readers convert differently
            static const char* const kOdd[] = {"0x1p3", "nan", "inf", "1e", "1e+", "1e400", "-.e1"};
            std::snprintf(buf, sizeof buf, "%s", kOdd[pick(0, 6)]);
            break;
        }
        default: std::snprintf(buf, sizeof buf, "%.6f", v); break;
        }
        return buf;
    }

    std::string vertex_line() {
        std::string line;
        const int variant = pick(0, 99);
        if (variant < 1) line = "vp ";                 // a vertex to our reader only
        else if (variant < 2) line = "  v ";           // a vertex to tinyobjloader only
        else if (variant < 4) line = "v\t";
        else line = "v ";
        const int count = chance(5) ? pick(1, 2) : chance(10) ? 6 : 3;
        for (int i = 0; i < count; ++i) line += (i ? (chance(3) ? "\t" : chance(10) ? "   " : " ") : "") + number();
        if (chance(2)) line += "/7";
        if (chance(2)) line += std::string(260, ' ') + "v 1 2 3";
        if (variant != 1) ++vertices_;  // our count, so that most corners land
        return line + (chance(10) ? "\r\n" : "\n");
    }

    std::string corner(bool allowRefusal) {
        int n;
        const int how = pick(0, 99);
        if (how < 60) n = pick(1, vertices_ + 2);                   // forward numbers, a few beyond so far
        else if (how < 90) n = -pick(1, vertices_);                 // counting back
        else if (how < 93) n = vertices_ + pick(50, 5000);          // beyond the file: our reader drops it
        else if (how < 94 && allowRefusal) n = 0;                   // tinyobjloader refuses the file
        else n = pick(1, vertices_);
        std::string w = std::to_string(n);
        switch (pick(0, 9)) {
        case 0: w += "/" + std::to_string(pick(1, 9)); break;
        case 1: w += "//" + std::to_string(pick(1, 9)); break;
        case 2: w += "/" + std::to_string(pick(1, 9)) + "/" + std::to_string(pick(1, 9)); break;
        default: break;
        }
        return w;
    }

    std::string face_line(bool allowRefusal) {
        std::string line = chance(3) ? "fo" : chance(3) ? " f" : "f";
        const int count = chance(8) ? pick(1, 2) : chance(3) ? pick(60, 120) : pick(3, 8);
        for (int i = 0; i < count; ++i) line += (chance(2) ? "\t" : chance(5) ? "  " : " ") + corner(allowRefusal);
        if (chance(5)) line += " ";
        return line + (chance(10) ? "\r\n" : "\n");
    }

    std::string other_line() {
        static const char* const kLines[] = {"vn 0 0 1", "vt 0.5 0.5", "# comment f 1 2 3", "g head", "o face",
                                             "s 1",      "usemtl skin", "usemtl teeth/white", "mtllib none.mtl", "",
                                             "l 1 2",    "p 1"};
        return std::string(kLines[pick(0, static_cast<int>(std::size(kLines)) - 1)]) + "\n";
    }
};

TEST(ObjDifferentialGenerated, AgreesWithTinyobjloader) {
    uint64_t seed = 20240611;
    if (const char* s = std::getenv("PARLIMO_DIFF_SEED")) seed = std::strtoull(s, nullptr, 10);
    std::cout << "seed " << seed << " (set PARLIMO_DIFF_SEED to repeat another)\n";
    const fs::path dir = fs::temp_directory_path() / ("parlimo-objdiff-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ObjGenerator gen(seed);
    int vertices = 0, faces = 0, refused = 0;
    std::map<std::string, int> reasons;
    for (int i = 0; i < 300; ++i) {
        const fs::path file = dir / ("generated" + std::to_string(i) + ".obj");
        {
            std::ofstream out(file, std::ios::binary);
            out << gen.file(/*allowRefusal=*/i % 10 == 9);
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + ", file " + std::to_string(i));
        const FileReport r = compare_file(file);
        vertices += r.verticesCompared;
        faces += r.facesCompared;
        refused += r.exclusion.rfind("tinyobjloader refuses", 0) == 0;
        for (const auto& [why, n] : r.excludedLines) reasons[why] += n;
        if (::testing::Test::HasFailure()) {
            std::cout << "kept " << file << "\n";
            break;
        }
        fs::remove(file);
    }
    std::cout << vertices << " vertex lines and " << faces << " faces compared; " << refused
              << " files refused by tinyobjloader; lines left out:\n";
    for (const auto& [why, n] : reasons) std::cout << "  " << n << "  " << why << "\n";
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
    // Every kind of difference the generator makes must have been seen and set aside.
    EXPECT_GE(reasons.size(), 10u);
    EXPECT_GT(refused, 0);
    EXPECT_GT(faces, 1000);
}

}  // namespace

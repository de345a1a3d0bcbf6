// Fixture files of the editor's tests (driver.h): a temporary folder per process, small
// models with their fifty poses, the sample's folder, the batch tool.
#include "tests/editor/driver.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

void remove_temp_root();

const fs::path& temp_root() {
    static const fs::path root = [] {
        char templ[] = "/tmp/parlimo-ui-XXXXXX";
        const char* made = mkdtemp(templ);
        return fs::path(made ? made : "/tmp/parlimo-ui");
    }();
    // Registered once the path exists, so that the removal runs before the path is
    // destroyed: exit handlers and static destructors run in the reverse order of their
    // registration.
    [[maybe_unused]] static const bool removedAtExit = std::atexit(remove_temp_root) == 0;
    return root;
}

void remove_temp_root() {
    std::error_code ec;
    fs::remove_all(temp_root(), ec);
}

}  // namespace

std::string temp_folder(const char* name) {
    static int serial = 0;
    fs::path p = temp_root() / (std::string(name) + "-" + std::to_string(++serial));
    fs::create_directories(p);
    return p.string();
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

struct CubeCorner {
    float x, y, z;
};

std::string cube_model_text(float dx, float dy) {
    // Internal y is up; OBJ files hold x, z, y. Two unit cubes side by side.
    static const CubeCorner corners[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                          {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    static const int quads[6][4] = {{1, 4, 3, 2}, {5, 6, 7, 8}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}};
    std::string t = "# two cubes\n";
    char line[128];
    for (int c = 0; c < 2; ++c)
        for (const CubeCorner& p : corners) {
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", p.x + 2.0f * static_cast<float>(c) + dx, p.z, p.y + dy);
            t += line;
        }
    for (int c = 0; c < 2; ++c) {
        t += c == 0 ? "usemtl skin\n" : "usemtl eyes\n";
        for (const auto& q : quads) {
            std::snprintf(line, sizeof line, "f %d %d %d %d\n", q[0] + 8 * c, q[1] + 8 * c, q[2] + 8 * c, q[3] + 8 * c);
            t += line;
        }
    }
    return t;
}

}  // namespace

Fixture make_fixture(const char* name) {
    Fixture f;
    f.folder = temp_folder(name);
    f.model = f.folder + "/cube.obj";
    write_text(f.model, cube_model_text(0, 0));
    fs::create_directories(f.folder + "/poses");
    for (int k = 1; k <= 50; ++k) {
        char file[64];
        std::snprintf(file, sizeof file, "/poses/cube.%04d.obj", k);
        write_text(f.folder + file, cube_model_text(static_cast<float>(k) / 100.0f, static_cast<float>(k)));
    }
    f.poseFirst = f.folder + "/poses/cube.0001.obj";
    f.scene = f.folder + "/take.scene";
    write_text(f.scene,
               "p 1 33\np 10 35\np 20 47\np 30 33\np2 5 40\n"
               "chan 2 1 0.250000 -0.500000 9 10 11 12\nchan 2 2 0.500000 0.750000 9 10 11 12\n"
               "g 2 jaw\nrange 1 40\nspeed film\n");
    return f;
}

namespace {

// The square of the width fixture, its width scaled by `widthScale`.
std::string square_text(float widthScale) {
    const float h = 1.0f, w = widthScale;
    std::string t;
    char line[128];
    // OBJ files hold x, z, y: the square lies in the internal x-y plane.
    const float xs[4] = {-w, w, w, -w}, ys[4] = {-h, -h, h, h};
    for (int i = 0; i < 4; ++i) {
        std::snprintf(line, sizeof line, "v %f 0 %f\n", static_cast<double>(xs[i]), static_cast<double>(ys[i]));
        t += line;
    }
    // Wound to face the camera, so that the view's culling keeps it.
    t += "usemtl skin\nf 1 4 3 2\n";
    return t;
}

}  // namespace

WidthFixture make_width_fixture(const char* name) {
    WidthFixture f;
    f.folder = temp_folder(name);
    f.model = f.folder + "/square.obj";
    write_text(f.model, square_text(1.0f));
    std::filesystem::create_directories(f.folder + "/poses");
    for (int k = 1; k <= 50; ++k) {
        char file[64];
        std::snprintf(file, sizeof file, "/poses/square.%04d.obj", k);
        write_text(f.folder + file, square_text(static_cast<float>(k + 10) / 60.0f));
    }
    f.poseFirst = f.folder + "/poses/square.0001.obj";
    return f;
}

std::string sample_folder() { return std::string(PARLIMO_SOURCE_DIR) + "/data/sample"; }

int run_cli(const std::vector<std::string>& args) {
    std::string cmd = PARLIMO_CLI;
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " 2> /dev/null";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

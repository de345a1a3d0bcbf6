// Shared set-up of the panel tests (panel_fixture.h).
#include "tests/editor/panel_fixture.h"

#include <cstdio>
#include <filesystem>

#include "editor/menus.h"
#include "mesh/mesh.h"
#include "render/draw.h"

namespace {

// Corners run lower left, lower right, upper right, upper left, at plus and minus widthScale
// across and a fixed 1 up and down; a scale of 1 gives a square of side 2.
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
        // The width grows with every pose, from 11/60 (written as 0.183333) for pose 1 to 60/60
        // for pose 50, so no two poses share a shape.
        write_text(f.folder + file, square_text(static_cast<float>(k + 10) / 60.0f));
    }
    f.poseFirst = f.folder + "/poses/square.0001.obj";
    return f;
}

void load_width_fixture(const char* name) {
    WidthFixture f = make_width_fixture(name);
    get_model(f.model);
    get_poses(f.poseFirst);
    // A failed ASSERT only returns from this function; the calling test runs on unless it checks
    // for the failure itself.
    ASSERT_EQ(g_poses.vertexCount, 4) << "the fixture's model was not loaded";
}

void get_model(const std::string& path) {
    // The path is scripted first, because the menu choice is what brings up the dialog that takes
    // it.
    dialog_script_type(path);
    ui::choose(MenuGet, 0);
}
void get_poses(const std::string& path) {
    dialog_script_type(path);
    ui::choose(MenuGet, 1);
}
void get_scene(const std::string& path) {
    dialog_script_type(path);
    ui::choose(MenuGet, 3);
}

std::vector<Vec3> working_shape() {
    return pose_slot(kWorkingSlot);
}

std::vector<Vec3> pose_slot(int k) {
    const Vec3* p = g_poses.slot(k);
    // A copy, so a test can hold the shape from before a command and compare it afterwards; with
    // no vertices it is empty.
    return std::vector<Vec3>(p, p + g_poses.vertexCount);
}

bool same_shape(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    if (a.size() != b.size()) return false;
    // Compared with no tolerance, so a shape that was recomputed with different rounding counts as
    // changed.
    for (size_t v = 0; v < a.size(); ++v)
        if (a[v].x != b[v].x || a[v].y != b[v].y || a[v].z != b[v].z) return false;
    return true;
}

std::vector<unsigned char> button_pixels(GlBuffer b, int k) {
    const PoseButton& p = g_pose_panel.poses[static_cast<size_t>(k)];
    return ui::read_box(b, static_cast<int>(p.x0), static_cast<int>(p.y0), static_cast<int>(p.x1), static_cast<int>(p.y1));
}

int picture_band_count(GlBuffer b, int k, Rgb colour) {
    const PoseButton& p = g_pose_panel.poses[static_cast<size_t>(k)];
    const int x0 = static_cast<int>(p.x0), y0 = static_cast<int>(p.y0);
    // The offsets are virtual-screen units from the button's (x0, y0) corner, not pixels.
    return ui::count_colour(b, x0 + 3, y0 + 18, x0 + 72, y0 + 44, colour);
}

std::string pixel_difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int width) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    int n = 0;
    size_t first = 0;
    // Steps by whole RGB triples, so a pixel counts once however many of its channels differ.
    for (size_t i = 0; i + 2 < a.size(); i += 3)
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) {
            if (n++ == 0) first = i / 3;
        }
    if (n == 0) return "";
    // Keeps the division below from dividing by zero.
    const size_t w = static_cast<size_t>(width > 0 ? width : 1);
    const auto colour = [](const std::vector<unsigned char>& p, size_t i) {
        return to_string(Rgb{p[3 * i], p[3 * i + 1], p[3 * i + 2]});
    };
    // With a width of 10, a first difference at pixel 23 is reported as (3, 2).
    return std::to_string(n) + " pixels differ, the first at (" + std::to_string(first % w) + ", " +
           std::to_string(first / w) + "): " + colour(a, first) + " and " + colour(b, first);
}

int button_width_px(int k) {
    const PoseButton& p = g_pose_panel.poses[static_cast<size_t>(k)];
    // Both edge columns belong to the button, hence the 1: edges at pixels 10 and 109 make 100.
    // This is the row width pixel_difference needs for button_pixels.
    return virtual_to_pixel_x(static_cast<int>(p.x1)) - virtual_to_pixel_x(static_cast<int>(p.x0)) + 1;
}

void save_shot(const char* name) {
    std::filesystem::create_directories(PANEL_SHOTS_DIR);
    std::vector<unsigned char> rgb = ui::read_rgb(BufferFront);
    const int w = g_screen.width, h = g_screen.height;
    std::string path = std::string(PANEL_SHOTS_DIR) + "/" + name + ".ppm";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    // PPM stores the top row first while the read-back starts at the bottom, so the rows are
    // written from the last to the first.
    for (int y = h - 1; y >= 0; --y) std::fwrite(rgb.data() + static_cast<size_t>(y) * w * 3, 1, static_cast<size_t>(w) * 3, f);
    std::fclose(f);
}

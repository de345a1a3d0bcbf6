// The editing screen's test driver (ui_driver.h): the shell's window code, input through
// the platform's test backend, read-back through the layer's buffers, fixture files.
#include "tests/editor/ui_driver.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "anim/scene.h"
#include "editor/editor_state.h"
#include "editor/menus.h"
#include "editor/shell.h"
#include "editor/transport.h"
#include "mesh/mesh.h"
#include "platform/keys.h"
#include "platform/test_backend.h"
#include "platform/wave_player.h"
#include "platform/window.h"
#include "render/draw.h"
#include "render/viewport.h"
#include "render/waveform.h"

namespace ui {

bool start(bool offscreen) {
    return test_window::start(offscreen);
}

int pump() {
    return test_window::pump();
}

int pump_for(int ms) {
    return test_window::pump_for(ms);
}

void reset(int width, int height) {
    // The lambda captures nothing, so it converts to the plain function pointer that restart
    // takes.
    test_window::restart(width, height, [] {
        wave_close();
        g_audio = AudioState{};
        forget_sound_envelope();
        g_mesh = Mesh{};
        g_poses = PoseSet{};
        // Key state outlives a test, so every scan code is let go here; a key left down would be
        // seen as held by the next test.
        for (int k = 0; k < kScanCodeLimit; ++k) test_set_key_state(k, false);
    });
    // Queues a repaint for the pump below to handle, so reset returns with the window already
    // drawn.
    invalidate_window(g_shell.window);
    pump();
}

// Inverts the mouse mapping by search: the estimate may be off by rounding, so the five pixels
// around it are put through the forward formula and the first exact match wins. In a 652 pixel
// window a pixel spans two units: 100 gives pixel 50, while 101 has no pixel and gives -1.
static int pixel_for_x(int vx) {
    const int w = g_screen.width;
    int guess = static_cast<int>(static_cast<double>(vx) * w / 1304.0);
    for (int px = guess - 2; px <= guess + 2; ++px)
        if (px >= 0 && px < w && static_cast<int>(1304.0 / w * px) == vx) return px;
    return -1;
}

// As pixel_for_x, but window rows count down while virtual y counts up. At height 1020, row 0 is y
// 1020 and row 1019 is y 1, so y 0 has no row and gives -1.
static int pixel_for_y(int vy) {
    const int h = g_screen.height;
    int guess = h - static_cast<int>(static_cast<double>(vy) * h / 1020.0);
    for (int py = guess - 2; py <= guess + 2; ++py)
        if (py >= 0 && py < h && static_cast<int>(1020.0 / h * (h - py)) == vy) return py;
    return -1;
}

void move_to(int vx, int vy) {
    int px = pixel_for_x(vx), py = pixel_for_y(vy);
    // ADD_FAILURE does not stop the test, and no move is posted; a click that goes on from here
    // presses at the previous mouse position.
    if (px < 0 || py < 0) {
        ADD_FAILURE() << "no pixel of a " << g_screen.width << "x" << g_screen.height << " window maps to (" << vx << ", "
                      << vy << ")";
        return;
    }
    test_post_mouse_move(px, py);
    pump();
}

void left(bool down) {
    test_post_mouse_button(1, down);
    pump();
}

void click(int vx, int vy) {
    move_to(vx, vy);
    left(true);
    left(false);
}

// Titles lie 28 units apart and items 20 units apart, downwards from the title. Menu 1, item 3: t
// is 278, the press lands at (45, 291) and the release at (250, 232). The button stays down during
// the move.
void choose(int menu, int item) {
    int t = 250 + 28 * menu;
    move_to(45, t + 13);
    left(true);
    move_to(250, t + 14 - 20 * item);
    left(false);
}

std::vector<unsigned char> read_rgb(GlBuffer buffer) {
    std::vector<unsigned char> raw(static_cast<size_t>(g_screen.width * g_screen.height * 3));
    read_buffer_pixels(buffer, 0, 0, g_screen.width, g_screen.height, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
    return raw;
}

Rgb pixel(GlBuffer buffer, int vx, int vy) {
    unsigned char p[3] = {};
    read_buffer_pixels(buffer, virtual_to_pixel_x(vx), virtual_to_pixel_y(vy), 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
    return Rgb{p[0], p[1], p[2]};
}

std::vector<unsigned char> read_box(GlBuffer buffer, int x0, int y0, int x1, int y1) {
    int px0 = virtual_to_pixel_x(x0), py0 = virtual_to_pixel_y(y0);
    // The + 1 counts both corner pixels: corners at pixels 10 and 19 give a width of 10. The first
    // corner must be the lower one on both axes, or the size goes negative.
    int w = virtual_to_pixel_x(x1) - px0 + 1, h = virtual_to_pixel_y(y1) - py0 + 1;
    std::vector<unsigned char> raw(static_cast<size_t>(w * h * 3));
    read_buffer_pixels(buffer, px0, py0, w, h, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
    return raw;
}

int count_colour(GlBuffer buffer, int x0, int y0, int x1, int y1, Rgb colour) {
    std::vector<unsigned char> raw = read_box(buffer, x0, y0, x1, y1);
    int n = 0;
    // Colours must match exactly, without tolerance; each match adds 1.
    for (size_t i = 0; i + 2 < raw.size(); i += 3)
        n += raw[i] == colour.r && raw[i + 1] == colour.g && raw[i + 2] == colour.b;
    return n;
}

// `act` runs on the calling thread and the typing on a second one, so `taken` is called from that
// second thread while `act` is running.
void with_keys_typed(const std::vector<int>& keys, const std::function<void()>& act,
                     const std::function<bool(int)>& taken, int gapMs) {
    std::atomic<bool> over{false};
    std::thread typist([&] {
        for (size_t i = 0; i < keys.size(); ++i) {
            // The gap also comes before the first key, which gives `act` time to start polling.
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
            test_set_key_state(keys[i], true);
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            bool last = i + 1 == keys.size();
            // `taken` is not asked about the last key. Once `act` is over this wait ends at once,
            // so any keys still left are pressed and released after their gaps.
            while (std::chrono::steady_clock::now() < until && !over && !(!last && taken(static_cast<int>(i))))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (last)
                while (!over) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Released before the next gap, so that the same key twice in a row shows as two
            // presses.
            test_set_key_state(keys[i], false);
        }
    });
    act();
    // Must come before the join: the typist holds the last key until this is set.
    over = true;
    typist.join();
}

}  // namespace ui

// [SECTION] fixture files

namespace fs = std::filesystem;

namespace {

void remove_temp_root();

const fs::path& temp_root() {
    static const fs::path root = [] {
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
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
    // With an error code remove_all reports failure without throwing; an exception leaving an exit
    // handler would terminate the process.
    std::error_code ec;
    fs::remove_all(temp_root(), ec);
}

}  // namespace

std::string temp_folder(const char* name) {
    static int serial = 0;
    // The counter is shared by all names, so two calls with "jaw" give, say, jaw-1 and jaw-2.
    fs::path p = temp_root() / (std::string(name) + "-" + std::to_string(++serial));
    fs::create_directories(p);
    return p.string();
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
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
    // OBJ vertex numbers start at 1; the second cube adds 8, so its first face is 9 12 11 10.
    static const int quads[6][4] = {{1, 4, 3, 2}, {5, 6, 7, 8}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}};
    std::string t = "# two cubes\n";
    char line[128];
    for (int c = 0; c < 2; ++c)
        for (const CubeCorner& p : corners) {
            // The second cube starts at x = 2, leaving a gap of one unit. With pose 50's shifts
            // its corner (1, 1, 1) is written as 3.5, 1, 51.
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
        // The y shift equals the pose number, so a vertex's height tells which pose it came from.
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

std::string sample_folder() { return std::string(PARLIMO_SOURCE_DIR) + "/data/sample"; }

int run_cli(const std::vector<std::string>& args) {
    std::string cmd = PARLIMO_CLI;
    // Quoted so that the shell passes spaces and wildcards through unchanged; an argument must not
    // contain a single quote itself.
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " 2> /dev/null";
    int rc = std::system(cmd.c_str());
    // Gives -1 when the shell could not be started or was ended by a signal.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

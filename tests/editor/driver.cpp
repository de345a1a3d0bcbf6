// The in-process driver of the editor (driver.h): the editor's own window creation and
// message loop passes, input through the platform's test backend, pixels through the
// layer's read-back, models built in place and the pose panel's pixels.
#include "tests/editor/driver.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "editor/editor_state.h"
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

std::string to_string(const Rgb& c) {
    // Three ints of at most 11 characters, four of punctuation and the terminator need 38 bytes,
    // so the text is never cut.
    char buf[48];
    std::snprintf(buf, sizeof buf, "(%d,%d,%d)", c.r, c.g, c.b);
    return buf;
}

namespace driver {

namespace {

// Set only once the window exists, so a failed start can be tried again.
bool g_started = false;

std::vector<unsigned char> read_raw(GlBuffer buffer, int x, int y, int w, int h) {
    // Three bytes a pixel, rows packed without padding and the bottom row first. The callers index
    // the result on that layout.
    std::vector<unsigned char> raw(static_cast<size_t>(w * h * 3));
    read_buffer_pixels(buffer, x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
    return raw;
}

// The window pixel whose mouse position is virtual x `vx` (or y `vy`); -1 when none is.
int pixel_for_x(int vx) {
    // Inverts the scaling to the 1304 units of virtual width by trying the pixels around an
    // estimate, because truncation can put the estimate slightly off. In a window 652 wide each
    // pixel covers two units, so an odd `vx` has no pixel.
    const int w = g_screen.width;
    int guess = static_cast<int>(static_cast<double>(vx) * w / 1304.0);
    for (int px = guess - 2; px <= guess + 2; ++px)
        if (px >= 0 && px < w && static_cast<int>(1304.0 / w * px) == vx) return px;
    return -1;
}

int pixel_for_y(int vy) {
    // Window rows count down from the top and virtual y counts up from the bottom, hence h - py.
    // In a window 1020 high the last row, 1019, gives 1, so virtual y 0 cannot be reached there.
    const int h = g_screen.height;
    int guess = h - static_cast<int>(static_cast<double>(vy) * h / 1020.0);
    for (int py = guess - 2; py <= guess + 2; ++py)
        if (py >= 0 && py < h && static_cast<int>(1020.0 / h * (h - py)) == vy) return py;
    return -1;
}

}  // namespace

// [SECTION] the window and its loop

bool start(bool offscreen) {
    // One window serves the whole program: on later calls `offscreen` has no effect.
    if (g_started) return true;
    if (offscreen) {
        // SDL picks its video driver when video is initialised, so the hint has to be set before
        // the window is made.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        test_allow_offscreen(true);
    }
    if (!create_main_window()) return false;
    g_started = true;
    pump();
    return true;
}

// Runs until the queue is empty, so messages posted during a pass are handled in the same call.
// Returns the number of passes.
int pump() {
    int n = 0;
    Message m;
    while (peek_message(&m)) {
        loop_pass(m);
        ++n;
    }
    return n;
}

// Sleeps briefly between rounds to let timers and other threads post. The last pump takes what
// arrived during the final sleep; with `ms` at 0 it is the only one.
int pump_for(int ms) {
    int n = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        n += pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return n + pump();
}

void reset_unpainted(int width, int height) {
    // The timer stops first and the queue is drained next, so that no tick or input left by the
    // last test reaches the fresh state.
    stop_frame_timer();
    pump();
    if (g_screen.width != width || g_screen.height != height) {
        test_post_resize(width, height);
        pump();
    }
    // The window survives from test to test, but the state does not: each record goes back to its
    // defaults before start_up runs on them.
    g_app = AppRecord{};
    g_input = InputState{};
    g_view = ViewState{};
    g_status = StatusLine{};
    wave_close();
    g_audio = AudioState{};
    forget_sound_envelope();
    g_mesh = Mesh{};
    g_poses = PoseSet{};
    // A test that failed halfway may have left a key down, which would otherwise count as held in
    // the next one.
    for (int k = 0; k < kScanCodeLimit; ++k) test_set_key_state(k, false);
    start_up();
    select_back_buffer();
    reset_2d();
    pump();
}

void reset(int width, int height) {
    reset_unpainted(width, height);
    // This is the whole difference from reset_unpainted: the window is marked for painting and the
    // pump carries the paint out.
    invalidate_window(g_shell.window);
    pump();
}

// [SECTION] input

void move(int x, int y) {
    // Takes window pixels with y downwards, unlike move_to. Each input helper pumps after posting,
    // so the editor has reacted by the time it returns.
    test_post_mouse_move(x, y);
    pump();
}

void move_to(int vx, int vy) {
    int px = pixel_for_x(vx), py = pixel_for_y(vy);
    if (px < 0 || py < 0) {
        // The failure is recorded but the test goes on, with the mouse where it was: a click would
        // then land at the old position.
        ADD_FAILURE() << "no pixel of a " << g_screen.width << "x" << g_screen.height << " window maps to (" << vx << ", "
                      << vy << ")";
        return;
    }
    move(px, py);
}

void left(bool down) {
    test_post_mouse_button(1, down);
    pump();
}

void right(bool down) {
    test_post_mouse_button(3, down);
    pump();
}

void click(int vx, int vy) {
    move_to(vx, vy);
    left(true);
    left(false);
}

void choose(int menu, int item) {
    // Virtual y grows upwards, so items further down a menu have smaller y. For menu 2, item 3: t
    // = 306, the press is at (45, 319) and the release at (250, 260). The button stays down on the
    // way, since the release is what makes the choice.
    int t = 250 + 28 * menu;
    move_to(45, t + 13);
    left(true);
    move_to(250, t + 14 - 20 * item);
    left(false);
}

void key(int scanCode, bool down, bool repeat) {
    test_post_key(scanCode, down, repeat);
    pump();
}

void tap(int scanCode) {
    key(scanCode, true);
    key(scanCode, false);
}

void ctrl_z(bool shift) {
    // The modifiers go down before Z and come up after it, so they are held for the whole tap.
    key(kScanLeftCtrl, true);
    if (shift) key(kScanLeftShift, true);
    tap(kScanZ);
    if (shift) key(kScanLeftShift, false);
    key(kScanLeftCtrl, false);
}

void resize(int width, int height) {
    test_post_resize(width, height);
    pump();
}

void with_keys_typed(const std::vector<int>& keys, const std::function<void()>& act,
                     const std::function<bool(int)>& taken, int gapMs) {
    // `act` blocks the calling thread, so a second thread sets the key states meanwhile, without
    // posting or pumping. `taken` runs on that thread too and must be fit to run beside `act`.
    std::atomic<bool> over{false};
    std::thread typist([&] {
        for (size_t i = 0; i < keys.size(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
            test_set_key_state(keys[i], true);
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            bool last = i + 1 == keys.size();
            // A key before the last is held until `taken` confirms it, `act` returns or 20 seconds
            // pass. The last key skips `taken` and stays down until `act` has returned.
            while (std::chrono::steady_clock::now() < until && !over && !(!last && taken(static_cast<int>(i))))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (last)
                while (!over) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            test_set_key_state(keys[i], false);
        }
    });
    act();
    over = true;
    // The typist uses this function's locals by reference, so it has to finish before they go.
    typist.join();
}

// [SECTION] read-back

std::vector<Rgb> read(GlBuffer buffer, int x, int y, int w, int h) {
    const std::vector<unsigned char> raw = read_raw(buffer, x, y, w, h);
    std::vector<Rgb> out(static_cast<size_t>(w * h));
    for (size_t i = 0; i < out.size(); ++i) out[i] = Rgb{raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]};
    return out;
}

Rgb pixel(GlBuffer buffer, int x, int y) {
    return read(buffer, x, y, 1, 1)[0];
}

int count(GlBuffer buffer, int x, int y, int w, int h, Rgb colour) {
    int n = 0;
    // The match is exact in all three channels; a blended edge pixel does not count.
    for (const Rgb& c : read(buffer, x, y, w, h)) n += c == colour;
    return n;
}

Rgb virtual_pixel(GlBuffer buffer, int vx, int vy) {
    return pixel(buffer, virtual_to_pixel_x(vx), virtual_to_pixel_y(vy));
}

std::vector<unsigned char> read_rgb(GlBuffer buffer) {
    return read_raw(buffer, 0, 0, g_screen.width, g_screen.height);
}

std::vector<unsigned char> read_box(GlBuffer buffer, int x0, int y0, int x1, int y1) {
    const int px0 = virtual_to_pixel_x(x0), py0 = virtual_to_pixel_y(y0);
    // Both corners belong to the box, hence the + 1: a box with equal corners is one pixel. The
    // size in pixels follows the window's size.
    return read_raw(buffer, px0, py0, virtual_to_pixel_x(x1) - px0 + 1, virtual_to_pixel_y(y1) - py0 + 1);
}

int count_colour(GlBuffer buffer, int x0, int y0, int x1, int y1, Rgb colour) {
    const int px0 = virtual_to_pixel_x(x0), py0 = virtual_to_pixel_y(y0);
    return count(buffer, px0, py0, virtual_to_pixel_x(x1) - px0 + 1, virtual_to_pixel_y(y1) - py0 + 1, colour);
}

}  // namespace driver

// [SECTION] models built in place

void load_test_model(const std::vector<Vec3>& positions, const std::vector<TestFace>& faces, int groupCount) {
    int cornerTotal = 0;
    for (const TestFace& f : faces) cornerTotal += static_cast<int>(f.corners.size());
    // Tables are sized first, since everything below writes into them by index.
    size_mesh(static_cast<int>(positions.size()), static_cast<int>(faces.size()) + 1);
    g_mesh.vertexCount = static_cast<int>(positions.size());
    g_mesh.corners.assign(static_cast<size_t>(cornerTotal), 0);
    g_mesh.cornerCount = 0;
    g_mesh.faceCount = 0;
    for (const TestFace& f : faces) {
        int k = g_mesh.faceCount++;
        // Face k owns the corners from faceStart[k] up to but not including faceEnd[k]. A quad
        // followed by a triangle gives 0 to 4 and 4 to 7.
        g_mesh.faceStart[k] = g_mesh.cornerCount;
        for (int c : f.corners) {
            g_mesh.corners[g_mesh.cornerCount++] = c;
            // A vertex shared by faces of different groups ends up in the group of the last face
            // listed.
            g_mesh.vertexGroup[c] = f.group;
        }
        g_mesh.faceEnd[k] = g_mesh.cornerCount;
        g_mesh.faceGroup[k] = f.group;
        g_mesh.groupHasFaces[f.group] = 1;
    }
    g_mesh.groupCount = groupCount;
    for (int g = 0; g < groupCount; ++g) g_mesh.groupNames[g] = "group" + std::to_string(g);
    // As a load does: the neutral and every pose slot, the rest shape included, start as
    // the model.
    for (size_t v = 0; v < positions.size(); ++v) {
        g_mesh.neutral[v] = positions[v];
        for (int k = 0; k < kPoseSlots; ++k) g_poses.slot(k)[v] = positions[v];
    }
    // Comes last because the edges are derived from the finished faces.
    build_edge_list();
}

void load_unit_quad() {
    load_test_model({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, {{{0, 1, 2, 3}, 0}});
}

// [SECTION] the model's shapes and the pose panel's pixels

std::vector<Vec3> working_shape() {
    return pose_slot(kWorkingSlot);
}

std::vector<Vec3> pose_slot(int k) {
    const Vec3* p = g_poses.slot(k);
    // A copy, so it can be held against the shape after a later evaluation.
    return std::vector<Vec3>(p, p + g_poses.vertexCount);
}

bool same_shape(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    if (a.size() != b.size()) return false;
    for (size_t v = 0; v < a.size(); ++v)
        if (a[v].x != b[v].x || a[v].y != b[v].y || a[v].z != b[v].z) return false;
    return true;
}

std::vector<unsigned char> button_pixels(GlBuffer b, int k) {
    const PoseButton& p = g_pose_panel.poses[static_cast<size_t>(k)];
    return driver::read_box(b, static_cast<int>(p.x0), static_cast<int>(p.y0), static_cast<int>(p.x1),
                            static_cast<int>(p.y1));
}

int picture_band_count(GlBuffer b, int k, Rgb colour) {
    const PoseButton& p = g_pose_panel.poses[static_cast<size_t>(k)];
    const int x0 = static_cast<int>(p.x0), y0 = static_cast<int>(p.y0);
    // The band is inset from the button's lower left corner and spans 70 by 27 virtual units, both
    // ends included.
    return driver::count_colour(b, x0 + 3, y0 + 18, x0 + 72, y0 + 44, colour);
}

int button_width_px(int k) {
    const PoseButton& p = g_pose_panel.poses[static_cast<size_t>(k)];
    // Counts both end columns, as read_box does, so it is the row length of button_pixels and the
    // `width` that pixel_difference needs for them.
    return virtual_to_pixel_x(static_cast<int>(p.x1)) - virtual_to_pixel_x(static_cast<int>(p.x0)) + 1;
}

// An empty result means the images are equal. Otherwise the position counts from the bottom left:
// with a width of 10, pixel 23 is (3, 2).
std::string pixel_difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int width) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    int n = 0;
    size_t first = 0;
    for (size_t i = 0; i + 2 < a.size(); i += 3)
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) {
            if (n++ == 0) first = i / 3;
        }
    if (n == 0) return "";
    const size_t w = static_cast<size_t>(width > 0 ? width : 1);
    const auto colour = [](const std::vector<unsigned char>& p, size_t i) {
        return to_string(Rgb{p[3 * i], p[3 * i + 1], p[3 * i + 2]});
    };
    return std::to_string(n) + " pixels differ, the first at (" + std::to_string(first % w) + ", " +
           std::to_string(first / w) + "): " + colour(a, first) + " and " + colour(b, first);
}

void save_shot(const char* name) {
    std::filesystem::create_directories(PARLIMO_SHOTS_DIR);
    std::vector<unsigned char> rgb = driver::read_rgb(BufferFront);
    const int w = g_screen.width, h = g_screen.height;
    std::string path = std::string(PARLIMO_SHOTS_DIR) + "/" + name + ".ppm";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    // A PPM file starts with the top row and the read-back with the bottom one, so the rows are
    // written in reverse.
    for (int y = h - 1; y >= 0; --y) std::fwrite(rgb.data() + static_cast<size_t>(y) * w * 3, 1, static_cast<size_t>(w) * 3, f);
    std::fclose(f);
}

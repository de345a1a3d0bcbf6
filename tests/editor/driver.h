// The in-process driver of the editor, for every test that runs the editor's window in its
// own process: the shell's own window creation (SDL's offscreen driver, or X under
// scripts/with-xvfb), the start-up state again between tests, input as the window system
// delivers it (platform/test_backend.h), the real message loop's passes, pixels read back
// from either buffer as the palette's colours (render/palette.h), small models and fixture
// files, and the fixtures of the editing screen's tests. Positions are window pixels
// (y from the bottom for read-back, from the top for the mouse) or, where said, points of
// the virtual screen of 1304 x 1020 mouse units. Tests with scripted dialogs link
// parlimo_dialog_script; the GET commands here need it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "editor/menus.h"
#include "editor/pads.h"
#include "editor/phonemes.h"
#include "editor/pose_panel.h"
#include "mesh/vec3.h"
#include "platform/dialog_script.h"
#include "platform/gl_frame.h"
#include "render/palette.h"

// A pixel read back; tests compare it with the palette's named colours.
using Rgb = Colour;
std::string to_string(const Rgb& c);
// Readable colours in test failures.
inline void PrintTo(const Rgb& c, std::ostream* os) { *os << to_string(c); }

namespace driver {

// [SECTION] the window and its loop

// Creates the editor window once per process: on SDL's offscreen driver (no display) or
// on the X display. False, with the reason printed, when no window can be made.
bool start(bool offscreen);
// The start-up state again before the window's first paint: the frame timer stopped, the
// client area width x height pixels (resized through the window system when it differs),
// the sound closed, no model, no poses, no key held, the state machine's, input, view and
// status records as at start-up, then the shell's start_up. At 1304 x 1020 a pixel is
// exactly one mouse unit.
void reset_unpainted(int width = 1304, int height = 1020);
// The same, then painted once as after the window is shown.
void reset(int width = 1304, int height = 1020);

// Runs one loop pass per queued message until the queue is empty; returns the number of
// messages handled.
int pump();
// Pumps until `ms` milliseconds have passed (timer messages arrive meanwhile).
int pump_for(int ms);

// [SECTION] input; each call pumps the messages it posts

void move(int x, int y);                 // window pixels, y from the top
// The mouse at a virtual-screen point. Fails the test when no pixel of the window maps there.
void move_to(int vx, int vy);
void left(bool down);
void right(bool down);
void click(int vx, int vy);              // move to a virtual-screen point, press, release
// Press on menu k's title, move to item i, release.
void choose(int menu, int item);
void key(int scanCode, bool down, bool repeat = false);
void tap(int scanCode);                  // down and up
// ctrl+Z, or ctrl+shift+Z with `shift`.
void ctrl_z(bool shift);
void resize(int width, int height);      // through the window system

// Runs `act` while another thread types `keys` through the platform's key state, which
// the modal loops poll: each key but the last is held until `taken(i)` says the editor
// took it (at most twenty seconds), then let go for `gapMs`; the last is held until `act`
// is over, as a person holds Enter until the field closes.
void with_keys_typed(const std::vector<int>& keys, const std::function<void()>& act,
                     const std::function<bool(int)>& taken, int gapMs = 150);

// [SECTION] read-back

// Window pixels, y from the bottom.
Rgb pixel(GlBuffer buffer, int x, int y);
std::vector<Rgb> read(GlBuffer buffer, int x, int y, int w, int h);
int count(GlBuffer buffer, int x, int y, int w, int h, Rgb colour);

// Virtual-screen points.
Rgb virtual_pixel(GlBuffer buffer, int vx, int vy);
// The RGB bytes of the whole buffer, rows from the bottom.
std::vector<unsigned char> read_rgb(GlBuffer buffer);
// The RGB bytes of a virtual-screen box (x0, y0)-(x1, y1), inclusive of its corners' pixels.
std::vector<unsigned char> read_box(GlBuffer buffer, int x0, int y0, int x1, int y1);
int count_colour(GlBuffer buffer, int x0, int y0, int x1, int y1, Rgb colour);

}  // namespace driver

// [SECTION] models built in place

// Each sizes the mesh, fills the working shape (and the neutral and every pose slot),
// faces and groups, then builds the edge list.
struct TestFace {
    std::vector<int> corners;
    int group = 0;
};
void load_test_model(const std::vector<Vec3>& positions, const std::vector<TestFace>& faces, int groupCount = 1);
// A single quad in the x-y plane, centred, side 2 (corners (-1,-1) .. (1,1)).
void load_unit_quad();

// [SECTION] fixture files

// A fresh empty folder for one test, removed at the end of the process.
std::string temp_folder(const char* name);
void write_text(const std::string& path, const std::string& text);
std::string read_bytes(const std::string& path);

// A small head-like model: two cubes in groups "skin" and "eyes", plus its 50 poses
// (each vertex moved by k/100 along x and its own pose number along y) in
// folder/poses/cube.%04d.obj, and a scene.
struct Fixture {
    std::string folder, model, poseFirst, scene;
};
Fixture make_fixture(const char* name);

// A flat square (one quad) in the view plane; pose k is the same square with its width
// scaled by (k + 10) / 60, so pose 50 has the neutral's shape.
struct WidthFixture {
    std::string folder, model, poseFirst;
};
WidthFixture make_width_fixture(const char* name);

// Where the sample head and its poses live: data/sample of the source tree.
std::string sample_folder();

// Runs the batch tool with these arguments; returns its exit status.
int run_cli(const std::vector<std::string>& args);

// [SECTION] commands through the menus, the path typed into the scripted dialog

void get_model(const std::string& path);
void get_poses(const std::string& path);
void get_audio(const std::string& path);
void get_scene(const std::string& path);
// Loads the width fixture through GET "Model" and GET "Poses", which paint the screen.
void load_width_fixture(const char* name);

// [SECTION] the model's shapes and the pose panel's pixels

std::vector<Vec3> working_shape();
std::vector<Vec3> pose_slot(int k);
// Exactly the same positions.
bool same_shape(const std::vector<Vec3>& a, const std::vector<Vec3>& b);

// Pixels of pose k's button, and the band of its picture that neither the number nor
// the arrows nor the name cover (where only the rendered pose shows).
std::vector<unsigned char> button_pixels(GlBuffer b, int k);
int picture_band_count(GlBuffer b, int k, Rgb colour);
int button_width_px(int k);

// Empty when both pixel lists are the same, else how many pixels differ and where the
// first one is (x, y from the bottom-left of a box `width` pixels wide).
std::string pixel_difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int width);

// Saves the front buffer as a binary PPM in the build's shots folder (for looking at).
void save_shot(const char* name);

// [SECTION] fixtures

// The editing screen at start-up in a 1304 x 1020 window, where one pixel is one mouse
// unit, on SDL's offscreen driver, with scripted dialogs.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(driver::start(true)) << "the editor window could not be made on SDL's offscreen driver";
        driver::reset();
        dialog_script_reset();
    }
};

// The same with the pads' performance and the phoneme strip's editing state as at
// start-up too.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(driver::start(true)) << "the editor window could not be made on SDL's offscreen driver";
        g_performance = PerformanceState{};
        driver::reset();
        dialog_script_reset();
        g_phonemes = PhonemeEditState{};
    }
};

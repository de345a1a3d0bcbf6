// In-process driver of the editing screen's tests: the shell's own window (SDL's
// offscreen driver, or X under scripts/with-xvfb), input as the window system delivers it
// (platform/test_backend.h), the real loop passes, pixel read-back of either buffer, and
// small fixture files. Tests with scripted dialogs link parlimo_dialog_script.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gl_frame.h"
#include "tests/editor/test_window.h"

namespace ui {

// The window, once per process; false (reason printed) when it cannot be made.
bool start(bool offscreen);
// The start-up state again, with a client area of width x height pixels, painted once
// as after the window is shown. At 1304 x 1020 a pixel is exactly one mouse unit.
void reset(int width = 1304, int height = 1020);

int pump();
int pump_for(int ms);

// The mouse at a virtual-screen position (the mouse mapping's 1304 x 1020 units). Fails
// the test when no pixel of the window maps there.
void move_to(int vx, int vy);
void left(bool down);
void click(int vx, int vy);              // move, press, release
// Press on menu k's title, move to item i, release.
void choose(int menu, int item);

Rgb pixel(GlBuffer buffer, int vx, int vy);            // at a virtual-screen point
std::vector<unsigned char> read_rgb(GlBuffer buffer);  // the whole buffer
// The pixels of a virtual-screen box (x0, y0)-(x1, y1), inclusive of its corners' pixels.
std::vector<unsigned char> read_box(GlBuffer buffer, int x0, int y0, int x1, int y1);
int count_colour(GlBuffer buffer, int x0, int y0, int x1, int y1, Rgb colour);

// Runs `act` while another thread types `keys` through the platform's key state, which
// the modal loops poll: each key but the last is held until `taken(i)` says the editor
// took it (at most twenty seconds), then let go for `gapMs`; the last is held until `act`
// is over, as a person holds Enter until the field closes.
void with_keys_typed(const std::vector<int>& keys, const std::function<void()>& act,
                     const std::function<bool(int)>& taken, int gapMs = 150);

}  // namespace ui

// [SECTION] fixture files

// A fresh empty folder for one test, removed at the end of the process.
std::string temp_folder(const char* name);
void write_text(const std::string& path, const std::string& text);
std::string read_bytes(const std::string& path);

// A small head-like model: two cubes in groups "skin" and "eyes" (and "teeth" unused by
// faces when `withEmptyGroup`), plus its 50 poses (each vertex moved by k/100 along x and
// its own pose number along y) in folder/poses/cube.%04d.obj.
struct Fixture {
    std::string folder, model, poseFirst, scene;
};
Fixture make_fixture(const char* name);

// Where the sample head and its poses live: data/sample of the source tree.
std::string sample_folder();

// Runs the batch tool with these arguments; returns its exit status.
int run_cli(const std::vector<std::string>& args);

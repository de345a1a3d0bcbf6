// In-process test driver of the editor: starts the real window code (the shell's own
// window creation, on Xvfb or on SDL's offscreen driver), feeds it the window-system
// input a mouse and keyboard produce, runs the real message loop's passes, and reads back
// pixels of either buffer. Also small model builders for the viewport tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mesh/vec3.h"
#include "platform/gl_frame.h"
#include "tests/editor/test_window.h"

namespace driver {

// Creates the editor window once per process. Offscreen: SDL's offscreen driver, no
// display needed. Returns false (with the reason printed) when no window can be made.
bool start(bool offscreen);
// Start-up state again: the shell's start_up, state records and view reset; the window
// size is set back to `width` x `height` pixels.
void reset(int width = 800, int height = 600);

// Runs one loop pass per queued message until the queue is empty; returns the number of
// messages handled.
int pump();
// Pumps until `ms` milliseconds have passed (timer messages arrive meanwhile).
int pump_for(int ms);

void move(int x, int y);                 // pixels, y from the top
void left(bool down);
void right(bool down);
void key(int scanCode, bool down, bool repeat = false);
void tap(int scanCode);                  // down and up
void resize(int width, int height);      // through the window system

Rgb pixel(GlBuffer buffer, int x, int y);          // pixels, y from the bottom
std::vector<Rgb> read(GlBuffer buffer, int x, int y, int w, int h);
int count(GlBuffer buffer, int x, int y, int w, int h, Rgb colour);

}  // namespace driver

// Model builders: each sizes the mesh, fills the working shape (and the neutral),
// faces and groups, then builds the edge list.
struct TestFace {
    std::vector<int> corners;
    int group = 0;
};
void load_test_model(const std::vector<Vec3>& positions, const std::vector<TestFace>& faces, int groupCount = 1);
// A single quad in the x-y plane, centred, side 2 (corners (-1,-1) .. (1,1)).
void load_unit_quad();

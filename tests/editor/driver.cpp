// The in-process test driver (driver.h): the editor's own window creation and message
// loop passes, input through the platform's test backend, pixels through its read-back.
#include "tests/editor/driver.h"

#include <GL/gl.h>

#include <cstdio>

#include "anim/scene.h"
#include "editor/editor_state.h"
#include "editor/shell.h"
#include "mesh/mesh.h"
#include "platform/test_backend.h"
#include "platform/window.h"
#include "render/draw.h"
#include "render/viewport.h"

namespace driver {

bool start(bool offscreen) {
    return test_window::start(offscreen);
}

int pump() {
    return test_window::pump();
}

int pump_for(int ms) {
    return test_window::pump_for(ms);
}

// The callback handed to the restart zeroes the state of every group, so settings one test left on
// the model don't leak into the next. The closing pump runs the message loop before the caller
// posts input or reads pixels.
void reset(int width, int height) {
    test_window::restart(width, height, [] {
        for (int& s : g_mesh.groupState) s = 0;
    });
    pump();
}

// Posting and pumping go together here and in the other input helpers, so a test needs no pump of
// its own between a step and its check.
void move(int x, int y) {
    test_post_mouse_move(x, y);
    pump();
}

void left(bool down) {
    test_post_mouse_button(1, down);
    pump();
}

void right(bool down) {
    test_post_mouse_button(3, down);
    pump();
}

void key(int scanCode, bool down, bool repeat) {
    test_post_key(scanCode, down, repeat);
    pump();
}

// Press and release are pumped separately, so the editor gets a loop pass with the key still down.
void tap(int scanCode) {
    key(scanCode, true);
    key(scanCode, false);
}

void resize(int width, int height) {
    test_post_resize(width, height);
    pump();
}

// Pixels come back row after row, w to a row: the one at column c of row r of the rectangle is
// element r * w + c.
std::vector<Rgb> read(GlBuffer buffer, int x, int y, int w, int h) {
    std::vector<unsigned char> raw(static_cast<size_t>(w * h * 3));
    read_buffer_pixels(buffer, x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
    std::vector<Rgb> out(static_cast<size_t>(w * h));
    for (size_t i = 0; i < out.size(); ++i) out[i] = Rgb{raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]};
    return out;
}

Rgb pixel(GlBuffer buffer, int x, int y) {
    return read(buffer, x, y, 1, 1)[0];
}

// Only exact matches count, with no tolerance, so a blended or dithered pixel is left out.
int count(GlBuffer buffer, int x, int y, int w, int h, Rgb colour) {
    int n = 0;
    for (const Rgb& c : read(buffer, x, y, w, h)) n += c == colour;
    return n;
}

}  // namespace driver

// Corners must be indices into positions and groups must fit the mesh's group arrays; neither is
// checked.
void load_test_model(const std::vector<Vec3>& positions, const std::vector<TestFace>& faces, int groupCount) {
    int cornerTotal = 0;
    for (const TestFace& f : faces) cornerTotal += static_cast<int>(f.corners.size());
    size_mesh(static_cast<int>(positions.size()), static_cast<int>(faces.size()) + 1);
    g_mesh.vertexCount = static_cast<int>(positions.size());
    g_mesh.corners.assign(static_cast<size_t>(cornerTotal), 0);
    g_mesh.cornerCount = 0;
    g_mesh.faceCount = 0;
    for (const TestFace& f : faces) {
        int k = g_mesh.faceCount++;
        // cornerCount doubles as the write cursor, so faceEnd is one past the last corner: a
        // triangle followed by a quad gives 0 to 3, then 3 to 7.
        g_mesh.faceStart[k] = g_mesh.cornerCount;
        for (int c : f.corners) {
            g_mesh.corners[g_mesh.cornerCount++] = c;
            // A vertex shared by faces of different groups keeps the group of the last such face.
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
    build_edge_list();
}

// The sides are 2 long, centred on the origin in the plane z = 0, and the corners run
// counter-clockwise seen from positive z.
void load_unit_quad() {
    load_test_model({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, {{{0, 1, 2, 3}, 0}});
}

// The in-process tests' editor window (tests/editor/test_window.h).
#include "tests/editor/test_window.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "editor/editor_state.h"
#include "editor/shell.h"
#include "platform/test_backend.h"
#include "platform/window.h"
#include "render/draw.h"

std::string to_string(const Rgb& c) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "(%d,%d,%d)", c.r, c.g, c.b);
    return buf;
}

namespace test_window {

namespace {
bool g_started = false;
}

bool start(bool offscreen) {
    // Only the first successful call creates a window, so `offscreen` has no effect after that. A
    // failed creation leaves the flag false, and a later call tries again.
    if (g_started) return true;
    if (offscreen) {
        // SDL reads this hint when its video subsystem starts, so it has to be set before the
        // window is created.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        test_allow_offscreen(true);
    }
    if (!create_main_window()) return false;
    g_started = true;
    pump();
    return true;
}

int pump() {
    int n = 0;
    Message m;
    while (peek_message(&m)) {
        loop_pass(m);
        ++n;
    }
    return n;
}

int pump_for(int ms) {
    int n = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        n += pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The last pump takes in messages that arrived during the final sleep.
    return n + pump();
}

void restart(int width, int height, void (*alsoReset)()) {
    // The timer stops before the queue is drained, so that leftover messages are handled against
    // the old records and not the fresh ones.
    stop_frame_timer();
    pump();
    if (g_screen.width != width || g_screen.height != height) {
        test_post_resize(width, height);
        pump();
    }
    g_app = AppRecord{};
    g_input = InputState{};
    g_view = ViewState{};
    g_status = StatusLine{};
    // Runs before start_up, so start_up already finds the caller's own records reset.
    if (alsoReset) alsoReset();
    start_up();
    select_back_buffer();
    reset_2d();
}

}  // namespace test_window

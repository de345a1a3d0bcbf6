// Test controls of the SDL backend (test_backend.h): input is pushed into SDL's own event
// queue as the window system would deliver it, so the same translation, key table and
// queue rules run as for a person at the keyboard. Linked by tests only.
#include <SDL2/SDL.h>

#include "platform/sdl_internal.h"
#include "platform/test_backend.h"

void test_allow_offscreen(bool allow) {
    g_sdl.allowOffscreen = allow;
}

const char* test_video_driver() {
    const char* d = g_sdl.videoReady ? SDL_GetCurrentVideoDriver() : nullptr;
    return d ? d : "";
}

static Uint32 window_id() {
    return g_sdl.window ? SDL_GetWindowID(g_sdl.window->sdl) : 0;
}

void test_post_mouse_move(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window_id();
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

void test_post_mouse_button(int button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window_id();
    e.button.button = static_cast<Uint8>(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    SDL_PushEvent(&e);
}

static SDL_Scancode native_of(int scanCode) {
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
        if (scan_code_of_native_key(sc) == scanCode) return static_cast<SDL_Scancode>(sc);
    return SDL_SCANCODE_UNKNOWN;
}

void test_post_key(int scanCode, bool down, bool repeat) {
    test_set_key_state(scanCode, down);
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window_id();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = native_of(scanCode);
    e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
    e.key.keysym.mod = KMOD_NONE;
    SDL_PushEvent(&e);
}

void test_set_key_state(int scanCode, bool down) {
    if (scanCode > 0 && scanCode < kScanCodeLimit) g_sdl.injectedHeld[static_cast<size_t>(scanCode)] = down;
}

static void post_window_event(Uint8 event, int a, int b) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window_id();
    e.window.event = event;
    e.window.data1 = a;
    e.window.data2 = b;
    SDL_PushEvent(&e);
}

void test_post_resize(int width, int height) {
    // Resizes the real window too, so that what the window shows matches the buffers.
    if (g_sdl.window) SDL_SetWindowSize(g_sdl.window->sdl, width, height);
    post_window_event(SDL_WINDOWEVENT_SIZE_CHANGED, width, height);
}

void test_post_minimize() {
    post_window_event(SDL_WINDOWEVENT_MINIMIZED, 0, 0);
}

void test_post_restore() {
    post_window_event(SDL_WINDOWEVENT_RESTORED, 0, 0);
}

int test_pending_timer_messages() {
    SDL_PumpEvents();
    SDL_Event events[64];
    int n = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, g_sdl.timerEvent, g_sdl.timerEvent);
    return n < 0 ? 0 : n;
}

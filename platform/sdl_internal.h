// The layouts of the SDL backend's records (declared in platform/platform_state.h),
// shared by its files (window, buffers, keys, test controls); not part of the platform
// interface.
#pragma once

#include <SDL2/SDL.h>

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "platform/gl_frame.h"
#include "platform/keys.h"
#include "platform/platform_state.h"
#include "platform/window.h"

struct GlContext;

struct TimerSlot {
    int id = 0;                        // window timer id, 0 when the slot is free
    int periodMs = 0;
    SDL_TimerID sdlTimer = 0;
    std::atomic<bool> pending{false};  // a MsgTimer for this timer is in the queue
};

struct PlatformWindow {
    SDL_Window* sdl = nullptr;
    WindowProc proc = nullptr;
    bool redrawOnResize = true;
    bool invalid = false;              // a MsgPaint is due once the queue is empty
    int width = 0, height = 0;         // client size last reported
    int minWidth = 0, minHeight = 0;   // smallest client size allowed
    GlContext* context = nullptr;      // context created for this window, if any
};

struct SdlPlatform {
    bool videoReady = false;
    bool allowOffscreen = false;       // only tests may run without a display
    std::vector<WindowClass> classes;
    PlatformWindow* window = nullptr;  // the editor has one window
    bool quitPosted = false;
    int quitCode = 0;
    uint32_t timerEvent = 0;           // SDL user event type carrying timer ticks
    std::array<TimerSlot, 8> timers;
    std::array<bool, kScanCodeLimit> keyHeld{};       // as the key messages told it
    std::array<bool, kScanCodeLimit> injectedHeld{};  // tests' keys for key_is_down
};

struct GlFrameState {
    PixelFormatInfo format;            // chosen by choose_pixel_format (the editor has one window)
    GlContext* current = nullptr;      // the context made current last, or none
};

bool sdl_init_video();
// Reallocates the window's colour and depth buffers after a size change (backend of
// gl_frame.h); contents become black.
void gl_frame_resize(PlatformWindow* window, int width, int height);

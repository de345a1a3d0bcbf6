// SDL2 backend of window.h: the window, the translation of SDL events into the editor's
// messages, the queue rules (paint when idle, one pending tick per timer) and timers.
// Depends on SDL2 and on the buffer backend (sdl_gl_frame.cpp) for presenting.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/gl_frame.h"
#include "platform/sdl_internal.h"

SdlPlatform g_sdl;

// [SECTION] start-up of the window system

bool sdl_init_video() {
    if (g_sdl.videoReady) return true;
    // SDL's X11 driver drops a click that arrives within 10 ms of the window getting the
    // focus; Windows delivers it. A click made while
    // the editor was busy (a load, the first paint) would otherwise be lost.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // SDL traps SIGINT/SIGTERM into a quit event; the editor then closes its window.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        std::fprintf(stderr, "parlimo: no display found: %s\n", SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    bool headless = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (headless && !g_sdl.allowOffscreen) {
        // SDL silently falls back to an invisible window when it cannot reach a display;
        // an editor nobody can see is worse than a plain refusal.
        std::fprintf(stderr, "parlimo: no display found (is DISPLAY set and the X server running?)\n");
        SDL_Quit();
        return false;
    }
    g_sdl.timerEvent = SDL_RegisterEvents(1);
    g_sdl.videoReady = true;
    return true;
}

// [SECTION] classes and windows

bool register_window_class(const WindowClass& cls) {
    if (!cls.name || !cls.proc) return false;
    for (const WindowClass& c : g_sdl.classes)
        if (std::strcmp(c.name, cls.name) == 0) return false;
    g_sdl.classes.push_back(cls);
    return true;
}

static const WindowClass* find_class(const char* name) {
    for (const WindowClass& c : g_sdl.classes)
        if (name && std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

// A message that carries nothing but its kind.
static Message plain_message(WindowHandle window, MessageKind kind) {
    Message m;
    m.window = window;
    m.kind = kind;
    return m;
}

WindowHandle create_window(const char* className, const char* title, int x, int y, int width, int height) {
    const WindowClass* cls = find_class(className);
    if (!cls || g_sdl.window) return nullptr;
    if (!sdl_init_video()) return nullptr;

    // The window's own framebuffer only receives finished pictures; the editor draws
    // into the layer's two colour buffers, so the window needs no depth buffer.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

    SDL_Window* sdl = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!sdl) {
        std::fprintf(stderr, "parlimo: cannot create the window: %s\n", SDL_GetError());
        return nullptr;
    }
    auto* w = new PlatformWindow;
    w->sdl = sdl;
    w->proc = cls->proc;
    w->redrawOnResize = cls->redrawOnResize;
    SDL_GetWindowSize(sdl, &w->width, &w->height);
    g_sdl.window = w;

    if (w->proc(plain_message(w, MsgCreate)) == -1) {
        destroy_window(w);
        return nullptr;
    }
    Message size = plain_message(w, MsgSize);
    size.size = {w->width, w->height};
    w->proc(size);
    return w;
}

void set_window_title(WindowHandle window, const char* title) {
    if (window && window->sdl) SDL_SetWindowTitle(window->sdl, title ? title : "");
}

std::string window_title(WindowHandle window) {
    return window && window->sdl ? std::string(SDL_GetWindowTitle(window->sdl)) : std::string();
}

void show_window(WindowHandle window) {
    if (!window) return;
    SDL_ShowWindow(window->sdl);
    SDL_RaiseWindow(window->sdl);
    window->invalid = true;
}

void update_window(WindowHandle window) {
    if (window && window->invalid) window->proc(plain_message(window, MsgPaint));
}

static void kill_all_timers();

void destroy_window(WindowHandle window) {
    if (!window) return;
    window->proc(plain_message(window, MsgDestroy));
    kill_all_timers();
    SDL_DestroyWindow(window->sdl);
    if (g_sdl.window == window) g_sdl.window = nullptr;
    delete window;
}

void invalidate_window(WindowHandle window) {
    if (window) window->invalid = true;
}

void validate_window(WindowHandle window) {
    if (window) window->invalid = false;
}

void get_client_size(WindowHandle window, int* width, int* height) {
    *width = window ? window->width : 0;
    *height = window ? window->height : 0;
}

void set_client_size(WindowHandle window, int width, int height) {
    if (window) SDL_SetWindowSize(window->sdl, std::max(width, window->minWidth), std::max(height, window->minHeight));
}

void set_minimum_client_size(WindowHandle window, int width, int height) {
    if (!window) return;
    window->minWidth = width;
    window->minHeight = height;
    SDL_SetWindowMinimumSize(window->sdl, width, height);
    if (window->width < width || window->height < height) set_client_size(window, window->width, window->height);
}

// [SECTION] timers

static Uint32 timer_fired(Uint32 interval, void* param) {
    auto* slot = static_cast<TimerSlot*>(param);
    // Like a Windows timer message: while a tick is waiting, further ticks are merged
    // into it instead of piling up.
    bool expected = false;
    if (slot->pending.compare_exchange_strong(expected, true)) {
        SDL_Event e{};
        e.type = g_sdl.timerEvent;
        e.user.code = slot->id;
        e.user.data1 = slot;
        if (SDL_PushEvent(&e) != 1) slot->pending = false;
    }
    return interval;
}

static TimerSlot* find_timer(int id) {
    for (TimerSlot& t : g_sdl.timers)
        if (t.id == id) return &t;
    return nullptr;
}

void set_timer(WindowHandle window, int id, int periodMs) {
    if (!window || id == 0) return;
    if (periodMs < 10) periodMs = 10;
    TimerSlot* slot = find_timer(id);
    if (!slot) slot = find_timer(0);
    if (!slot) return;
    if (slot->sdlTimer) SDL_RemoveTimer(slot->sdlTimer);
    slot->id = id;
    slot->periodMs = periodMs;
    slot->sdlTimer = SDL_AddTimer(static_cast<Uint32>(periodMs), timer_fired, slot);
}

void kill_timer(WindowHandle /*window*/, int id) {
    TimerSlot* slot = id ? find_timer(id) : nullptr;
    if (!slot) return;
    if (slot->sdlTimer) SDL_RemoveTimer(slot->sdlTimer);
    slot->sdlTimer = 0;
    slot->id = 0;
    // A tick already queued stays there and is delivered, as with window timers.
}

static void kill_all_timers() {
    for (TimerSlot& t : g_sdl.timers)
        if (t.id) kill_timer(g_sdl.window, t.id);
}

// [SECTION] translation of SDL events

static bool translate_key(const SDL_KeyboardEvent& k, Message* out) {
    int scan = scan_code_of_native_key(k.keysym.scancode);
    if (scan <= 0 || scan >= kScanCodeLimit) return false;
    bool down = k.type == SDL_KEYDOWN;
    bool previous = down ? (g_sdl.keyHeld[scan] || k.repeat != 0) : true;
    g_sdl.keyHeld[scan] = down;
    bool altKey = k.keysym.scancode == SDL_SCANCODE_LALT || k.keysym.scancode == SDL_SCANCODE_RALT;
    bool alt = (k.keysym.mod & KMOD_ALT) != 0 || altKey;
    bool system = alt || k.keysym.scancode == SDL_SCANCODE_F10;
    out->kind = system ? (down ? MsgSysKeyDown : MsgSysKeyUp) : (down ? MsgKeyDown : MsgKeyUp);
    out->key = KeyEvent{scan, previous, alt};
    return true;
}

static bool translate_event(const SDL_Event& e, Message* out) {
    PlatformWindow* w = g_sdl.window;
    *out = Message{};
    out->window = w;
    if (!w) return false;
    if (e.type == g_sdl.timerEvent) {
        // Delivered even when the timer was killed after the tick was queued, as the
        // window system does with timer messages already posted.
        static_cast<TimerSlot*>(e.user.data1)->pending = false;
        out->kind = MsgTimer;
        out->timerId = e.user.code;
        return true;
    }
    switch (e.type) {
    case SDL_QUIT:
        out->kind = MsgClose;
        return true;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            out->kind = MsgClose;
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            w->invalid = true;
            return false;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            int width = e.window.data1, height = e.window.data2;
            if (width == w->width && height == w->height) return false;
            w->width = width;
            w->height = height;
            gl_frame_resize(w, width, height);
            if (w->redrawOnResize) w->invalid = true;
            out->kind = MsgSize;
            out->size = {width, height};
            return true;
        }
        case SDL_WINDOWEVENT_MINIMIZED:
            out->kind = MsgSize;
            out->size = {0, 0};
            return true;
        case SDL_WINDOWEVENT_RESTORED:
            w->invalid = true;
            out->kind = MsgSize;
            out->size = {w->width, w->height};
            return true;
        default:
            return false;
        }
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
        out->kind = MsgMouseMove;
        out->mouse = {e.motion.x, e.motion.y};
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (e.button.button == SDL_BUTTON_LEFT) out->kind = down ? MsgLeftDown : MsgLeftUp;
        else if (e.button.button == SDL_BUTTON_RIGHT) out->kind = down ? MsgRightDown : MsgRightUp;
        else return false;
        out->mouse = {e.button.x, e.button.y};
        return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return translate_key(e.key, out);
    default:
        return false;
    }
}

// [SECTION] the queue

static bool next_message(Message* out, bool wait) {
    for (;;) {
        if (g_sdl.quitPosted) {
            g_sdl.quitPosted = false;
            *out = Message{};
            out->kind = MsgQuit;
            out->quitCode = g_sdl.quitCode;
            return false;
        }
        SDL_Event e;
        if (SDL_PollEvent(&e)) {
            if (translate_event(e, out)) return true;
            continue;
        }
        if (g_sdl.window && g_sdl.window->invalid) {
            *out = Message{};
            out->window = g_sdl.window;
            out->kind = MsgPaint;
            return true;
        }
        present_if_front_drawn();
        if (!wait) {
            *out = Message{};
            return false;
        }
        if (!SDL_WaitEvent(&e)) continue;
        if (translate_event(e, out)) return true;
    }
}

bool get_message(Message* out) {
    return next_message(out, true);
}

bool peek_message(Message* out) {
    return next_message(out, false);
}

intptr_t dispatch_message(const Message& m) {
    if (!m.window || m.window != g_sdl.window) return 0;
    intptr_t r = m.window->proc(m);
    present_if_front_drawn();
    return r;
}

intptr_t default_window_proc(const Message& m) {
    switch (m.kind) {
    case MsgClose:
        destroy_window(m.window);
        return 0;
    case MsgPaint:
        validate_window(m.window);
        return 0;
    default:
        return 0;
    }
}

void post_quit_message(int code) {
    g_sdl.quitPosted = true;
    g_sdl.quitCode = code;
}

// Program entry, the message loop, the window procedure, window creation and start-up
// (editor/shell.h). Runs on the one thread; the drawing it asks for happens with the
// window's context current. Keys are in keys.cpp, the dispatcher in dispatch.cpp.
#include <chrono>
#include <cstdio>
#include <string>

#include "anim/scene.h"
#include "editor/editor_state.h"
#include "editor/menus.h"
#include "editor/pads.h"
#include "editor/screen.h"
#include "editor/shell.h"
#include "editor/timeline.h"
#include "editor/tools.h"
#include "editor/transport.h"
#include "editor/unsaved.h"
#include "mesh/core_hooks.h"
#include "mesh/mesh.h"
#include "platform/font.h"
#include "render/draw.h"
#include "render/preview.h"
#include "render/viewport.h"


// [SECTION] program entry and loop

bool create_main_window() {
    WindowClass cls;
    cls.name = kWindowClassName;
    cls.proc = window_proc;
    cls.redrawOnResize = true;
    if (!register_window_class(cls)) return false;
    WindowHandle w = create_window(kWindowClassName, kWindowTitle, 0, 0, kInitialClientWidth, kInitialClientHeight);
    if (!w) return false;
    set_minimum_client_size(w, kMinimumClientWidth, kMinimumClientHeight);
    show_window(w);
    update_window(w);
    return true;
}

void loop_pass(const Message& message) {
    if (g_app.state == AppState::Recording) record_tick();
    AppState s = g_app.state;
    if (s == AppState::Playing || s == AppState::PlayingReverse || s == AppState::PreviewPaused || s == AppState::PreviewPlaying || s == AppState::PreviewPlayingReverse)
        dispatch_input();
    dispatch_message(message);
    refresh_window_title();
}

int run_message_loop() {
    Message m;
    while (get_message(&m)) loop_pass(m);
    return m.quitCode;
}

// [SECTION] window creation

bool set_pixel_format() {
    PixelFormatRequest request;
    request.doubleBuffer = true;
    request.colorBits = 24;
    request.depthBits = 32;
    return choose_pixel_format(g_shell.window, request);
}

void make_outline_font() {
    OutlineFontRequest request;
    request.face = "Ms Line Draw";
    request.first = 0;
    request.count = 127;
    request.deviation = 1.0;
    request.extrusion = 1.0;
    build_outline_font_lists(request, kOutlineFontBase);
}

static intptr_t on_create(WindowHandle window) {
    g_shell.window = window;
    if (!set_pixel_format()) return -1;
    g_shell.context = create_gl_context(window);
    if (!g_shell.context || !make_current(window, g_shell.context)) return -1;
    make_outline_font();
    init_render_context();
    start_up();
    flush_drawing();
    return 0;
}

// While the start files open, the readers' progress is painted this often at most.
constexpr int kHeldStatusIntervalMs = 40;

static void install_core_hooks() {
    g_core_hooks.show_status = [](const char* text) {
        // While the start files open, the readers' progress goes into the front buffer
        // alone, shown at the next flush: two swaps for every one of fifty pose files
        // cost more than the files. The composition at the end draws the last one into
        // both buffers.
        if (!g_app.screenHeld) {
            show_status(text);
            return;
        }
        // Progress is painted at most every kHeldStatusIntervalMs: a reader's line for
        // each of fifty small files cost a sixth of the sample's start-up. The last one
        // is remembered all the same, and the composition shows it.
        using Clock = std::chrono::steady_clock;
        static Clock::time_point lastPainted{};
        const Clock::time_point now = Clock::now();
        if (now - lastPainted < std::chrono::milliseconds(kHeldStatusIntervalMs)) {
            g_status.lastMessage = text ? text : "";
            return;
        }
        lastPainted = now;
        const std::string copy = text ? text : "";
        select_front_buffer();
        draw_status(copy.c_str());
        select_back_buffer();
        flush_drawing();
    };
    g_core_hooks.poses_changed = [] { g_app.resizeMarker = 1; };
    g_core_hooks.fit_view = [] { fit_view(false); };
    g_core_hooks.draw_view = [](int solid) {
        g_view.solid = solid;
        set_main_view();
        draw_main_view(view_mode(false));
        swap_frame();
    };
    g_core_hooks.print_line = [](const char* text) { std::puts(text); };
    // The scene file caps its range to the sound, and writes whole with sound loaded.
    g_core_hooks.audio_frames = [] { return g_audio.loaded ? g_audio.lengthFrames : -1; };
}

void start_up() {
    install_core_hooks();
    start_up_core();  // storage for 1000 vertices, an empty model, the scene's start values
    g_timeline_area = TimelineArea{0, 0, 1280};
    g_view.rotY = 180;
    clear_picture_caches();
    init_view();
    clear_phoneme_tracks();
    build_menus();
    place_timeline();
    reset_sculpting();
    reset_unsaved();
    g_last_files = LastFiles{};
    g_app.resizeMarker = 1;
}

// [SECTION] resize, paint, destroy

void on_resize(int clientWidth, int clientHeight) {
    resize_render(clientWidth, clientHeight);
    g_app.resizeMarker = 1;
}

static intptr_t on_paint(WindowHandle window) {
    redraw_screen_full();
    g_app.resizeMarker = 0;
    g_view.fullDetail = 0;
    validate_window(window);
    return 0;
}

static intptr_t on_destroy() {
    make_no_context_current();
    delete_gl_context(g_shell.context);
    g_shell.context = nullptr;
    post_quit_message(0);
    return 0;
}

// [SECTION] mouse

void map_mouse(int x, int y) {
    double w = g_screen.width, h = g_screen.height;
    g_input.mouseY = static_cast<int32_t>(1020.0 / h * (h - y));
    g_input.mouseX = static_cast<int32_t>(1304.0 / w * x);
}

// [SECTION] the window procedure

intptr_t window_proc(const Message& m) {
    switch (m.kind) {
    case MsgCreate:
        return on_create(m.window);
    case MsgSize:
        on_resize(m.size.width, m.size.height);
        return 0;
    case MsgPaint:
        return on_paint(m.window);
    case MsgDestroy:
        return on_destroy();
    case MsgLeftDown:
        g_input.left = Pressed;
        dispatch_input();
        return 0;
    case MsgLeftUp:
        g_input.left = Released;
        dispatch_input();
        return 0;
    case MsgRightDown:
        g_input.right = Pressed;
        dispatch_input();
        return 0;
    case MsgRightUp:
        g_input.right = Released;
        dispatch_input();
        return 0;
    case MsgMouseMove:
        map_mouse(m.mouse.x, m.mouse.y);
        dispatch_input();
        return 0;
    case MsgKeyDown:
        if (!m.key.wasDown) handle_key_down(m.key.code);   // a held key acts once
        return 0;
    case MsgKeyUp:
        handle_key_up(m.key.code);
        return 0;
    default:
        return default_window_proc(m);
    }
}

// [SECTION] frame timer

int frame_period_ms() {
    // A rate that is no positive number would make the period infinite; the timer only
    // keeps messages coming, so the start-up rate's period stands in.
    if (!(g_scene.frameRate > 0)) return 33;
    return static_cast<int>(1.0 / g_scene.frameRate * 1000.0);
}

void start_frame_timer() {
    set_timer(g_shell.window, kFrameTimerId, frame_period_ms());
}

void stop_frame_timer() {
    kill_timer(g_shell.window, kFrameTimerId);
}

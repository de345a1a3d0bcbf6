// Playback with sound and the preview measured on the real editor with the sample (head,
// poses, take, line): the shell's own loop on SDL's offscreen video and dummy audio, both
// real time. Every swap is logged with the frame heard then; printed: the distances,
// repeats, and a 300-frame preview's capture time and playback.
#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "anim/audio_time.h"
#include "anim/scene.h"
#include "anim/scene_file.h"
#include "editor/editor_state.h"
#include "editor/preview_capture.h"
#include "editor/shell.h"
#include "editor/transport.h"
#include "mesh/mesh.h"
#include "mesh/obj_read.h"
#include "platform/gl_frame.h"
#include "platform/keys.h"
#include "platform/test_backend.h"
#include "platform/wave_player.h"
#include "platform/window.h"
#include "render/render_state.h"
#include "render/viewport.h"

#ifndef PARLIMO_SAMPLE_DIR
#error "PARLIMO_SAMPLE_DIR names the folder of the sample head"
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Shown {
    double t;     // seconds since the run started
    int frame;    // the frame drawn
    int heard;    // the frame of the position heard at that moment
};

bool g_logging = false;
AppState g_loggedState = AppState::Playing;
Clock::time_point g_start;
std::vector<Shown> g_shown;

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

void run_loop_for(double seconds) {
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // The loop's own passes, without waiting for a message that may never come (no
    // timer runs once playback stops).
    Message m;
    while (Clock::now() < end) {
        if (peek_message(&m)) loop_pass(m);
        else SDL_Delay(1);
    }
}

void press(int scan) {
    test_post_key(scan, true);
    test_post_key(scan, false);
}

struct Report {
    int shown = 0, tooFar = 0, repeats = 0, largest = 0, loops = 0;
    double seconds = 0;
};

// The distance is taken across the loop back to the range start as well: right after
// the restart both the frame and the sound are at the start.
Report judge(const std::vector<Shown>& log) {
    Report r;
    r.shown = static_cast<int>(log.size());
    if (!log.empty()) r.seconds = log.back().t - log.front().t;
    for (size_t i = 0; i < log.size(); ++i) {
        const int d = std::abs(log[i].frame - log[i].heard);
        r.largest = std::max(r.largest, d);
        const bool repeat = i > 0 && log[i].frame == log[i - 1].frame;
        if (d > 1 || repeat)
            std::printf("  at %.3f s: frame %d shown, frame %d heard%s\n", log[i].t, log[i].frame, log[i].heard,
                        repeat ? " (shown before)" : "");
        r.tooFar += d > 1;
        r.repeats += repeat;
        if (i > 0 && log[i].frame < log[i - 1].frame) ++r.loops;
    }
    return r;
}

void print(const char* what, const Report& r) {
    std::printf("%s: %d frames shown in %.1f s (%.1f a second), %d loops; largest distance to the heard frame %d, "
                "%d shown more than one frame away, %d shown twice in a row\n",
                what, r.shown, r.seconds, r.seconds > 0 ? r.shown / r.seconds : 0.0, r.loops, r.largest, r.tooFar,
                r.repeats);
}

}  // namespace

// Every presented frame passes through here (linked with --wrap).
extern "C" void __real__Z20swap_current_buffersv();
extern "C" void __wrap__Z20swap_current_buffersv() {
    __real__Z20swap_current_buffersv();
    if (g_logging && g_app.state == g_loggedState)
        g_shown.push_back({seconds_since(g_start), g_scene.currentFrame,
                           frame_of_ms(wave_position_ms(), g_scene.frameRate)});
}

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    double playSeconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    // The head and poses may come from another folder (a denser head by the sample
    // generator); the take and its line are the sample's.
    const std::string headDir = argc > 2 ? argv[2] : PARLIMO_SAMPLE_DIR;
    if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    test_allow_offscreen(true);
    if (!create_main_window()) return 1;
    const std::string dir = PARLIMO_SAMPLE_DIR;
    if (!load_model((headDir + "/head.obj").c_str()).status) return 1;
    build_edge_list();
    load_pose_sequence((headDir + "/poses/head.0001.obj").c_str());
    read_scene((dir + "/take1.scene").c_str());
    std::printf("head: %d vertices, %d faces; window %d x %d; renderer %s; sound driver %s\n", g_mesh.vertexCount,
                g_mesh.faceCount, g_screen.width, g_screen.height,
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), std::getenv("SDL_AUDIODRIVER"));

    // A 300-frame preview, captured before any sound is loaded (the line is shorter).
    g_scene.rangeStart = 1;
    g_scene.rangeEnd = 301;
    const Clock::time_point captureStart = Clock::now();
    preview_command();
    const double captureSeconds = seconds_since(captureStart);
    const PreviewPicture& pic = g_preview.slots[1];
    std::printf("preview: 300 frames captured in %.2f s (%.1f ms a frame), %d x %d pixels, %.1f MB\n", captureSeconds,
                captureSeconds * 1000.0 / 300, pic.width, pic.height, 300.0 * pic.width * pic.height / 1024 / 1024);
    press(kScanEscape);
    run_loop_for(0.2);

    audio_load((dir + "/line1.wav").c_str());
    std::printf("sound: %s, %d ms, range %d ... %d; %s\n", (dir + "/line1.wav").c_str(), wave_length_ms(),
                g_scene.rangeStart, g_scene.rangeEnd,
                wave_device_problem().empty() ? "played on the device" : wave_device_problem().c_str());
    g_scene.currentFrame = 1;

    // Playback with sound.
    g_start = Clock::now();
    g_logging = true;
    g_loggedState = AppState::Playing;
    press(kScanD);
    run_loop_for(playSeconds);
    // The stop's own redraws are no frames of the playback.
    g_logging = false;
    press(kScanS);
    run_loop_for(0.1);
    const Report play = judge(g_shown);
    print("playback", play);

    // The preview of the line with its sound.
    g_scene.rangeEnd = std::min(g_scene.rangeEnd, 252);
    g_scene.currentFrame = 1;
    preview_command();
    g_shown.clear();
    g_start = Clock::now();
    g_logging = true;
    g_loggedState = AppState::PreviewPlaying;
    press(kScanD);
    run_loop_for(std::min(playSeconds, 20.0));
    g_logging = false;
    press(kScanS);
    run_loop_for(0.1);
    const Report preview = judge(g_shown);
    print("preview playback", preview);

    const bool ok = play.tooFar == 0 && play.repeats == 0 && preview.tooFar == 0 && preview.repeats == 0 &&
                    captureSeconds < 10.0;
    std::printf("%s\n", ok ? "goals met: every frame within one of the sound, none twice in a row, capture under 10 s"
                           : "GOALS NOT MET");
    return ok ? 0 : 1;
}

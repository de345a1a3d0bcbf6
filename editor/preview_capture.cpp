// The preview capture (editor/preview_capture.h). The loop handles no messages while it
// runs, so Esc is polled from the keyboard after each frame, and each picture is swapped
// to the screen so that the user watches it being made.
#include "editor/preview_capture.h"

#include <cstdio>

#include "anim/scene.h"
#include "editor/editor_state.h"
#include "editor/screen.h"
#include "editor/transport.h"
#include "platform/keys.h"
#include "render/draw.h"
#include "render/preview.h"
#include "render/viewport.h"
#include "render/widgets.h"

namespace {

constexpr int kNoSeekYet = 999999;   // no position stepping ever sought to
constexpr ViewBox kBox = kPreviewViewBox;

}  // namespace

int capture_preview() {
    Scene& s = g_scene;
    g_view.preferSolid = 1;
    g_view.solid = 1;
    g_audio.lastSeekMs = kNoSeekYet;
    g_app.state = AppState::Idle;
    redraw_screen_full();
    draw_preview_frame();
    swap_frame();
    draw_preview_frame();
    reset_2d();
    g_app.state = AppState::PreviewPaused;
    int aborted = 0;
    for (int p = s.rangeStart; p < s.rangeEnd && !aborted; ++p) {
        set_preview_view();
        evaluate_frame(p);
        draw_main_view(view_mode(false));
        // The frame number is part of the picture.
        char number[16];
        std::snprintf(number, sizeof number, "%04d", p);
        set_text_pos(225, 445);
        set_color(0, 80, 10);
        draw_text(number);
        grab_preview_frame(p, kBox.left, kBox.bottom, kBox.right, kBox.top);
        const PreviewPicture& pic = g_preview.slots[p];
        const double bytes = static_cast<double>(pic.width) * pic.height * (p - s.rangeStart);
        char line[96];
        std::snprintf(line, sizeof line, "memusage=%f MB   <esc> to stop", bytes / 1024.0 / 1024.0);
        draw_status(line);
        swap_frame();
        if (key_is_down(kScanEscape)) {
            g_app.state = AppState::Idle;
            g_app.returnState = AppState::Idle;
            aborted = 1;
        }
    }
    if (!aborted) g_app.state = g_app.returnState = AppState::PreviewPaused;
    return aborted;
}

void preview_command() {
    rebuild_key_lists();
    if (capture_preview()) {
        g_status.lastMessage.clear();
        show_status("");
        swap_frame();
        show_status("");
        return;
    }
    g_app.state = AppState::PreviewPaused;
}

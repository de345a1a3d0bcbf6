// PUT "Preview movie" (editor/movie_command.h). The movie loop handles no messages while
// it runs, so Esc is polled from the keyboard after each frame, as the preview capture
// does; the status line counts the frames and the time left.
#include "editor/movie_command.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "anim/scene.h"
#include "editor/commands.h"
#include "editor/screen.h"
#include "movie/movie.h"
#include "platform/gl_frame.h"
#include "platform/keys.h"
#include "render/draw.h"
#include "render/render_state.h"

namespace {

// The take's name for the overlay. The editor keeps no name of the scene file it read,
// so the movie's own file name stands for it, without the folder and the extension.
std::string take_name(const std::string& moviePath) {
    // Cut at the first dot, not the last: "take1.v2.mp4" is "take1"; ".mp4" stays whole.
    std::string name = std::filesystem::path(moviePath).filename().string();
    const size_t dot = name.find('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace

void cmd_put_preview_movie(Menu&) {
    const std::string path = choose_file(DialogSaveMovie);
    redraw_screen_full();
    g_command_flags.plain = 0;
    if (path.empty()) return;

    MovieRequest request;
    request.path = path;
    request.view = MovieView::AsIs;
    request.sceneName = take_name(path);
    request.context = OffscreenContext::CurrentContext;
    DecodedSound sound;
    if (g_audio.loaded) {
        std::string problem;
        if (!read_dialogue(g_audio.path, &sound, &problem)) {
            show_status(problem.c_str());
            return;
        }
        request.sound = &sound;
    }
    const auto start = std::chrono::steady_clock::now();
    request.progress = [&](int done, int total) {
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char line[160];
        std::snprintf(line, sizeof line, "movie: frame %d of %d, %.0f s left   <esc> to stop", done, total,
                      spent / done * (total - done));
        show_status(line);
        return !key_is_down(kScanEscape);
    };
    // Drawing the window's front buffer, if any, is shown before the movie takes the context.
    present_if_front_drawn();
    const MovieResult result = write_movie(request);
    redraw_screen_full();
    if (result.outcome == MovieOutcome::Written)
        show_status(("saved " + path + ": " + std::to_string(result.frames) + " frames").c_str());
    else if (result.outcome == MovieOutcome::Cancelled)
        show_status(("movie stopped: " + path + " was not written").c_str());
    else
        show_status(result.message.c_str());
}

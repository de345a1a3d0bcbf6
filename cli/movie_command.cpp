// The `movie` command (cli/movie_command.h): options, the dialogue, progress with the
// time left on standard error, and the exit status of the outcome.
#include "cli/movie_command.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "anim/scene.h"
#include "cli/cli_common.h"
#include "cli/exit_codes.h"
#include "movie/movie.h"

namespace {

// "WxH": both even and from 16 to 4096.
bool parse_size(const std::string& text, int* width, int* height) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    // The fourth conversion is there to catch trailing text: "1280x720" converts 3 items and
    // passes, "1280x720p" converts 4 and "1280" just 1, and both are refused. The separator must
    // be a small x.
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x') return false;
    // Negative numbers already fail the lower limit. The outputs are written after this test, so a
    // refused size leaves the caller's values alone.
    if (w < 16 || h < 16 || w > 4096 || h > 4096 || w % 2 || h % 2) return false;
    *width = w;
    *height = h;
    return true;
}

// The scene's file name without its folder and its ".scene".
std::string scene_title(const std::string& path) {
    // "shots/intro.v2.scene" gives "intro.v2": one extension is removed. A name with another
    // ending, or with ".SCENE" in capitals, is kept whole.
    const std::filesystem::path p(path);
    return (p.extension() == ".scene" ? p.stem() : p.filename()).string();
}

}  // namespace

int check_movie_options(const CliCommand& command, const CommandOptions& options) {
    // Filled for the check and then dropped; run_movie parses the size again into its request.
    int w = 0, h = 0;
    if (options.count("--size") && !parse_size(options.at("--size"), &w, &h))
        return usage_error(command, "--size wants WIDTHxHEIGHT, both even, from 16 to 4096, not \"" + options.at("--size") + "\"");
    if (options.count("--view") && options.at("--view") != "front" && options.at("--view") != "three-quarter")
        return usage_error(command, "--view is front or three-quarter");
    return 0;
}

int run_movie(const CommandOptions& options) {
    MovieRequest request;
    request.path = options.at("--out");
    // The result can be ignored because check_movie_options has refused a bad size; it must run
    // before this function. Without --size the defaults of MovieRequest stand.
    if (options.count("--size")) parse_size(options.at("--size"), &request.width, &request.height);
    request.view = options.count("--view") && options.at("--view") == "three-quarter" ? MovieView::ThreeQuarter : MovieView::Front;
    request.overlay = options.count("--no-overlay") == 0;
    request.sceneName = scene_title(options.at("--scene"));
    request.context = OffscreenContext::OwnContext;
    const int fps = static_cast<int>(g_scene.frameRate);
    // Converting back exposes a fraction: 29.97 becomes 29, which differs, and is refused. The
    // rate belongs to the scene file, so this is bad input and not bad usage, and it can be tested
    // only once the scene is loaded.
    if (static_cast<float>(fps) != g_scene.frameRate || (fps != 24 && fps != 25 && fps != 30)) {
        std::fprintf(stderr, "parlimo-cli: %s: a movie needs 24, 25 or 30 frames per second\n", options.at("--scene").c_str());
        return kExitBadInput;
    }

    // Declared outside the block below because request.sound points to it until write_movie
    // returns.
    DecodedSound sound;
    if (options.count("--audio")) {
        std::string problem;
        if (!read_dialogue(options.at("--audio"), &sound, &problem)) {
            std::fprintf(stderr, "parlimo-cli: %s\n", problem.c_str());
            return kExitBadInput;
        }
        request.sound = &sound;
    }

    // A file that grows past the size limit fails its write instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    const auto start = std::chrono::steady_clock::now();
    request.progress = [&](int done, int total) {
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Mean time per finished frame times the frames to go: 50 of 200 done after 10 s gives 10
        // / 50 * 150 = 30 s.
        const double left = spent / done * (total - done);
        std::fprintf(stderr, "[%d/%d] %s: %.1f s left\n", done, total, request.path.c_str(), left);
        return true;
    };
    const MovieResult result = write_movie(request);
    // Any outcome but Written ends with the write-failed status; the message tells the cases
    // apart.
    if (result.outcome != MovieOutcome::Written) {
        std::fprintf(stderr, "parlimo-cli: %s\n", result.message.c_str());
        return kExitWriteFailed;
    }
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "wrote %s: %d frames at %d x %d, %d fps%s, in %.1f s\n", request.path.c_str(), result.frames,
                 request.width, request.height, fps, request.sound ? ", with sound" : "", spent);
    return 0;
}

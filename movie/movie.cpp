// The movie driver (movie/movie.h): one offscreen target, then per frame the evaluation
// the model sequence makes, the 3D view's shaded draw over the whole picture at its
// own aspect, the overlay in the top-left corner, a read-back and the encoder; the
// dialogue of each frame follows its picture.
#include "movie/movie.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "anim/scene.h"
#include "movie/movie_encoder.h"
#include "render/draw.h"
#include "render/viewport.h"

namespace {

constexpr Colour kOverlayBox{20, 20, 24};
constexpr Colour kOverlayText{255, 255, 255};
constexpr float kThreeQuarterTurn = 35.0f;
constexpr float kThreeQuarterPitch = 5.0f;

// The pose keyed last on `track` at or before `frame`, or -1.
int pose_in_effect(int track, int frame) {
    const PhonemeTrack& t = g_scene.tracks[static_cast<size_t>(track)];
    for (int f = std::clamp(frame, 0, kLastKeyFrame); f >= 1; --f)
        if (t[static_cast<size_t>(f)] != kNoKey) return t[static_cast<size_t>(f)];
    return -1;
}

std::string pose_label(int pose) {
    if (pose < 0) return "-";
    const char* name = pose_name(pose);
    return name && *name ? name : pose == 51 ? "rest" : std::to_string(pose);
}

// Pixels from the top-left corner to the drawing layer's virtual units (y up).
int virtual_x(int px) { return pixel_to_virtual_x(px); }
int virtual_y(int pxFromTop) { return pixel_to_virtual_y(g_screen.height - pxFromTop); }

// The sound of frames [first, first + count) of the range: sample frames from frame
// f's start (f / rate seconds) on; silence past the sound's end.
void sound_of_frames(const DecodedSound& sound, int first, int count, int fps, std::vector<float>* out) {
    const int channels = std::max(sound.channels, 1);
    const int64_t rate = sound.rate;
    const int64_t from = static_cast<int64_t>(first) * rate / fps;
    const int64_t to = static_cast<int64_t>(first + count) * rate / fps;
    const int outChannels = channels == 2 ? 2 : 1;
    out->assign(static_cast<size_t>(to - from) * static_cast<size_t>(outChannels), 0.0f);
    const int64_t have = static_cast<int64_t>(sound.samples.size()) / channels;
    for (int64_t i = from; i < std::min(to, have); ++i) {
        const float* s = sound.samples.data() + i * channels;
        float* d = out->data() + (i - from) * outChannels;
        if (outChannels == 2) {
            d[0] = s[0];
            d[1] = s[1];
        } else {
            // Mono as it is; three channels and more mixed down to one.
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c) sum += s[c];
            d[0] = sum / static_cast<float>(channels);
        }
    }
}

struct FrameCloser {
    void operator()(OffscreenFrame* f) const { close_offscreen_frame(f); }
};

}  // namespace

std::vector<std::string> movie_overlay_lines(int frame, const std::string& sceneName) {
    const float rate = g_scene.frameRate > 0.0f ? g_scene.frameRate : 30.0f;
    const int64_t ms = static_cast<int64_t>(std::llround(static_cast<double>(frame) * 1000.0 / rate));
    char timing[64];
    std::snprintf(timing, sizeof timing, "frame %d  %lld:%02lld.%03lld", frame, static_cast<long long>(ms / 60000),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    std::vector<std::string> lines{sceneName.empty() ? "untitled" : sceneName, timing};
    for (int t = 0; t < 2; ++t) lines.push_back("track " + std::to_string(t + 1) + ": " + pose_label(pose_in_effect(t, frame)));
    return lines;
}

void draw_movie_overlay(const std::vector<std::string>& lines) {
    const OverlayLayout& l = kOverlayLayout;
    int widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, text_pixel_width(line.c_str()));
    reset_2d();
    set_color(kOverlayBox);
    const int bottom = l.firstBaseline + l.lineStep * static_cast<int>(lines.size() - 1) + 6;
    fill_rect(virtual_x(l.left - 6), virtual_y(bottom), virtual_x(l.left + widest + 8), virtual_y(l.firstBaseline - 16));
    set_color(kOverlayText);
    for (size_t i = 0; i < lines.size(); ++i) {
        // draw_text starts two pixels right of its position.
        set_text_pos(virtual_x(l.left - 2), virtual_y(l.firstBaseline + l.lineStep * static_cast<int>(i)));
        draw_text(lines[i].c_str());
    }
}

MovieDrawingSaved begin_movie_drawing(const MovieRequest& r) {
    MovieDrawingSaved saved;
    saved.screenWidth = g_screen.width;
    saved.screenHeight = g_screen.height;
    saved.rotX = g_view.rotX;
    saved.rotY = g_view.rotY;
    saved.rotZ = g_view.rotZ;
    saved.scale = g_view.scale;
    saved.offset = g_view.offset;
    saved.solid = g_view.solid;
    saved.currentFrame = g_scene.currentFrame;
    const int n = g_mesh.vertexCount;
    saved.working.assign(g_poses.working(), g_poses.working() + n);
    saved.selectWeight.assign(g_mesh.selectWeight.begin(), g_mesh.selectWeight.begin() + n);
    saved.groupState = g_mesh.groupState;
    // The movie shows the face the model sequence writes: every group, nothing selected.
    std::fill(g_mesh.selectWeight.begin(), g_mesh.selectWeight.begin() + n, 0.0f);
    g_mesh.groupState.fill(0);

    if (r.context == OffscreenContext::OwnContext) {
        // A new context holds none of the lists of an earlier one: the font's glyphs are
        // built again at the first text, the material list here.
        g_font = FontBlock{};
        init_render_context();
    }
    resize_render(r.width, r.height);
    if (r.view != MovieView::AsIs) {
        g_view.rotX = r.view == MovieView::ThreeQuarter ? kThreeQuarterPitch : 0.0f;
        g_view.rotY = 180.0f + (r.view == MovieView::ThreeQuarter ? kThreeQuarterTurn : 0.0f);
        g_view.rotZ = 0.0f;
        fit_view(false);
    }
    return saved;
}

void end_movie_drawing(const MovieDrawingSaved& saved) {
    std::copy(saved.working.begin(), saved.working.end(), g_poses.working());
    std::copy(saved.selectWeight.begin(), saved.selectWeight.end(), g_mesh.selectWeight.begin());
    g_mesh.groupState = saved.groupState;
    g_view.rotX = saved.rotX;
    g_view.rotY = saved.rotY;
    g_view.rotZ = saved.rotZ;
    g_view.scale = saved.scale;
    g_view.offset = saved.offset;
    g_view.solid = saved.solid;
    g_scene.currentFrame = saved.currentFrame;
    resize_render(saved.screenWidth, saved.screenHeight);
}

void draw_movie_frame(int frame, const MovieRequest& r) {
    Scene& s = g_scene;
    s.currentFrame = frame;
    s.visibleOnly = false;
    evaluate_frame(frame);
    // The whole picture is the view, at the picture's aspect, so that the head keeps its
    // proportions on any size; the editor's view box is nearly square.
    set_region(0, kVirtualWidth, 0, kVirtualHeight);
    const float aspect = static_cast<float>(r.width) / static_cast<float>(r.height);
    set_ortho(-aspect, aspect, -1, 1, -2, 2);
    g_view.solid = 1;
    MainViewMode mode;
    mode.swap = false;
    draw_main_view(mode);
    if (r.overlay) draw_movie_overlay(movie_overlay_lines(frame, r.sceneName));
}

MovieResult write_movie(const MovieRequest& r) {
    MovieResult result;
    const Scene& s = g_scene;
    const int total = std::max(s.rangeEnd - s.rangeStart + 1, 0);
    const int fps = static_cast<int>(std::lround(s.frameRate));
    // A movie's frame rate is whole: the scene's 24, 25 or 30 frames per second.
    const bool wholeRate = (fps == 24 || fps == 25 || fps == 30) && static_cast<float>(fps) == s.frameRate;
    if (total == 0 || g_mesh.vertexCount <= 0 || !wholeRate) {
        result.outcome = MovieOutcome::DrawFailed;
        result.message = g_mesh.vertexCount <= 0 ? "no model is loaded"
                         : !wholeRate           ? "a movie needs 24, 25 or 30 frames per second"
                                                : "the scene's range holds no frame";
        return result;
    }
    std::string problem;
    std::unique_ptr<OffscreenFrame, FrameCloser> target(open_offscreen_frame(r.width, r.height, r.context, &problem));
    if (!target) {
        result.outcome = MovieOutcome::DrawFailed;
        result.message = "cannot draw the movie's pictures: " + problem;
        return result;
    }
    MovieSettings settings;
    settings.width = r.width;
    settings.height = r.height;
    settings.fps = fps;
    settings.sound = r.sound != nullptr;
    if (r.sound) {
        settings.soundRate = r.sound->rate;
        settings.soundChannels = r.sound->channels == 2 ? 2 : 1;
    }
    MovieWriter* movie = open_movie(r.path, settings, &problem);
    if (!movie) {
        result.outcome = MovieOutcome::WriteFailed;
        result.message = problem;
        return result;
    }
    const MovieDrawingSaved saved = begin_movie_drawing(r);
    // Keys set since the last rebuild count, as for the model sequence.
    rebuild_key_lists();
    std::vector<uint8_t> pixels(static_cast<size_t>(r.width) * static_cast<size_t>(r.height) * 4);
    std::vector<float> sound;
    bool ok = true;
    for (int i = 0; i < total && ok; ++i) {
        const int frame = s.rangeStart + i;
        draw_movie_frame(frame, r);
        read_offscreen_frame(target.get(), pixels.data());
        ok = write_movie_picture(movie, pixels.data(), &problem);
        if (ok && r.sound) {
            sound_of_frames(*r.sound, frame, 1, fps, &sound);
            ok = write_movie_sound(movie, sound.data(), static_cast<int64_t>(sound.size()) / (settings.soundChannels), &problem);
        }
        if (!ok) break;
        result.frames = i + 1;
        if (!r.progress) continue;
        // In the editor's context the progress is drawn on the window, at its size.
        const bool window = r.context == OffscreenContext::CurrentContext;
        if (window) {
            leave_offscreen_frame(target.get());
            resize_render(saved.screenWidth, saved.screenHeight);
        }
        const bool go_on = r.progress(i + 1, total);
        if (window) {
            enter_offscreen_frame(target.get());
            resize_render(r.width, r.height);
        }
        if (!go_on) {
            result.outcome = MovieOutcome::Cancelled;
            break;
        }
    }
    end_movie_drawing(saved);
    // A cancelled or failed movie leaves no file, and the previous one as it was.
    if (ok && result.outcome != MovieOutcome::Cancelled) ok = finish_movie(movie, &problem);
    else abandon_movie(movie);
    if (!ok) {
        result.outcome = MovieOutcome::WriteFailed;
        result.message = problem;
    }
    return result;
}

bool read_dialogue(const std::string& path, DecodedSound* sound, std::string* problem) {
    return read_sound_file(path, SoundRequest{}, sound, problem);
}

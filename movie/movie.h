// Dailies: the take rendered to a movie file with its dialogue. Every frame of the
// scene's range is evaluated as the model sequence writes it, drawn offscreen with the
// editor's shaded 3D view (render/viewport.h) and an overlay of the scene's name, the
// frame, its time and each track's phoneme, then encoded with the dialogue of the range
// (movie/movie_encoder.h). Used by the batch tool and the editor's PUT menu.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mesh/mesh.h"
#include "platform/offscreen_frame.h"
#include "sound/sound_file.h"

enum class MovieView {
    AsIs,           // the 3D view's turn and fit as they are (the editor's view)
    Front,          // fitted to the whole head, facing the camera
    ThreeQuarter,   // fitted, turned 35 degrees about the vertical and 5 about the horizontal
};

struct MovieRequest {
    std::string path;
    int width = 1280, height = 720;   // even
    MovieView view = MovieView::Front;
    bool overlay = true;
    std::string sceneName;            // shown in the overlay
    const DecodedSound* sound = nullptr;  // the dialogue, or none
    OffscreenContext context = OffscreenContext::OwnContext;
    // After each frame: frames done and the range's frame count; false stops the movie.
    std::function<bool(int done, int total)> progress;
};

enum class MovieOutcome { Written, Cancelled, DrawFailed, WriteFailed };

struct MovieResult {
    MovieOutcome outcome = MovieOutcome::Written;
    std::string message;              // why it was not written
    int frames = 0;                   // frames encoded
};

// Renders and writes the scene's range. The mesh's selection and group states are left
// as they were; the working shape is the range's last frame afterwards.
MovieResult write_movie(const MovieRequest& request);

// The overlay's lines at `frame`: the scene's name; "frame F  M:SS.mmm"; one line per
// track with the pose keyed last at or before the frame ("-" before the first key).
std::vector<std::string> movie_overlay_lines(int frame, const std::string& sceneName);

// The overlay's layout, pixels from the picture's top-left corner: where the first
// line's baseline starts and the distance between baselines.
struct OverlayLayout {
    int left = 10;
    int firstBaseline = 22;
    int lineStep = 16;
};
constexpr OverlayLayout kOverlayLayout{};
// Draws the lines in the top-left corner, white on a dark box, in the editor's font.
void draw_movie_overlay(const std::vector<std::string>& lines);

// What the movie's drawing changes and puts back afterwards: the window's size for the
// drawing layer, the view, the current frame, the working shape and the mesh's
// selection and group states.
struct MovieDrawingSaved {
    int screenWidth = 0, screenHeight = 0;
    float rotX = 0, rotY = 0, rotZ = 0, scale = 0;
    Vec3 offset{};
    int solid = 0;
    int currentFrame = 1;
    std::vector<Vec3> working;
    std::vector<float> selectWeight;
    std::array<int32_t, kMaxGroups> groupState{};
};

// Sets up the drawing layer and the view for pictures of the request's size in the
// current context; end_movie_drawing puts everything back.
MovieDrawingSaved begin_movie_drawing(const MovieRequest& request);
void end_movie_drawing(const MovieDrawingSaved& saved);
// Draws one frame into the current target as write_movie does (between the two above).
void draw_movie_frame(int frame, const MovieRequest& request);

// The dialogue through the sound-file reader: false, with `problem` naming the file,
// when it cannot be read.
bool read_dialogue(const std::string& path, DecodedSound* sound, std::string* problem);

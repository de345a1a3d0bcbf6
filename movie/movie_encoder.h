// Writing a movie file with FFmpeg's libraries: H.264 video in yuv420p at a whole frame
// rate, AAC sound, in MP4 with the index at the start so that it plays while it
// downloads. The file is written beside the target under a temporary name and renamed
// into place by finish_movie, so a failed or abandoned movie leaves the previous file.
// Depends on libavcodec, libavformat, libswscale and libswresample only.
#pragma once

#include <cstdint>
#include <string>

struct MovieSettings {
    int width = 1280, height = 720;   // even, at least 16 x 16
    int fps = 30;                     // frames per second (24, 25 or 30)
    bool sound = false;               // an AAC stream follows the video
    int soundRate = 48000;            // sample frames per second of the sound given
    int soundChannels = 1;            // 1 or 2
};

struct MovieWriter;                   // opaque

// Opens the temporary file and both encoders. Null, with `problem` naming the file and
// the reason, when either cannot be made.
MovieWriter* open_movie(const std::string& path, const MovieSettings& settings, std::string* problem);
// One picture, red, green, blue, alpha per pixel, rows bottom to top (as GL reads them).
bool write_movie_picture(MovieWriter* movie, const uint8_t* rgba, std::string* problem);
// The next `frames` sample frames of the sound, interleaved floats -1 ... 1.
bool write_movie_sound(MovieWriter* movie, const float* samples, int64_t frames, std::string* problem);
// Drains the encoders, writes the index and renames the file into place; frees `movie`
// whatever happens (on failure the temporary file is removed).
bool finish_movie(MovieWriter* movie, std::string* problem);
// Frees `movie` and removes its temporary file; the target is left as it was.
void abandon_movie(MovieWriter* movie);

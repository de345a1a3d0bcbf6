// The core's only way out to a screen or a sound device: a few hooks that the editor
// fills and programs without a window leave empty or fill for their own reporting (the
// batch tool, the tests). Every hook may be null; the core then does nothing.
#pragma once

#include <cstdarg>

#include "mesh/state.h"

struct CoreHooks {
    // Paints a status text (into both buffers in the editor, so it survives swaps).
    void (*show_status)(const char* text) = nullptr;
    // The vertex count changed or the poses were replaced: pose pictures are stale
    // (the editor's resize marker).
    void (*poses_changed)() = nullptr;
    // Fit the 3D view to the model just loaded.
    void (*fit_view)() = nullptr;
    // Redraw the 3D view once and swap, shaded (1) or as wireframe (0); used while a
    // model sequence is written.
    void (*draw_view)(int solid) = nullptr;
    // Length of the loaded audio in frames, or -1 when no audio file is loaded.
    int (*audio_frames)() = nullptr;
    // One line of the readers' own notes ("0 vert face!", "start=%d"), without its
    // newline: the editor and the batch tool print it to standard output.
    void (*print_line)(const char* text) = nullptr;
};

// printf-style status text through the hook; formats nothing when no hook is set.
void core_status(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// printf-style note line through print_line; formats nothing when no hook is set.
void core_print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// True while an audio file is loaded (through the hook).
bool core_audio_loaded();

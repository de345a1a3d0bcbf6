// The picture caches of the state machine: the pose pictures (render/thumbnails.h) and
// one grey picture per frame of the preview, grabbed from the back buffer once and
// drawn from memory while the preview plays. Records in render/render_state.h.
#pragma once

#include "render/render_state.h"

// Empties both caches without freeing anything (start-up).
void clear_picture_caches();
// Frees every preview picture.
void free_preview_frames();
// Fills frame p's slot from the back buffer over the box x0, y0, x1, y1 (virtual units):
// the box's pixels less 5 at the right and at the top, the blue of each pixel as grey.
void grab_preview_frame(int p, int x0, int y0, int x1, int y1);
// Draws the preview frame widget and frame p's picture at the captured pixel size from
// the box's lower-left corner; a frame without a picture shows the empty frame.
void show_preview_picture(int p);

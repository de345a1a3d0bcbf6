// The pose panel's picture cache: one small RGB picture per pose slot, grabbed from the
// back buffer once after a resize or when a pose changes, and afterwards copied into both
// buffers at every panel draw, because rendering fifty poses at each draw is too slow
// on dense models. Draws through the drawing layer and the platform's buffers.
#pragma once

#include <cstdint>

#include "render/render_state.h"

// Every slot back to "nothing cached".
void clear_thumbnail_cache();
// Fills slot s from the back buffer over the rectangle (x0, y0)-(x1, y1) in virtual units.
void grab_thumbnail(int s, float x0, float y0, float x1, float y1);
// True when slot s holds a picture drawn from `source` (render/picture_mesh.h).
bool thumbnail_holds(int s, uint64_t source);
void set_thumbnail_source(int s, uint64_t source);
// Draws slot s's picture where it was grabbed, into the front and then the back buffer;
// leaves the back buffer selected. An empty slot draws nothing.
void blit_thumbnail(int s);

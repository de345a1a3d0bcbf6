// The dialogue's waveform drawn under the keys: one envelope bar per frame slot of the
// phoneme strip, and the envelope of the whole range along the timeline's track. Draws
// a precomputed envelope (render/envelope.h) through render/draw.h; the caller gives
// every position, so nothing here reads the editor's layout or state.
#pragma once

#include "render/envelope.h"

// The open sound's envelope at `frameRate` (computed at the first call for a file and
// rate), or null while the wave player holds no file.
const Envelope* audio_envelope(float frameRate);
// A new file was opened: the envelope is computed again at the next call.
void forget_sound_envelope();

// Slots of `step` units from x `left`, slot c showing frame firstFrame + c, centred on
// y `middle` with `halfHeight` units for a full-scale sample; slot `emphasised` in the
// stronger colour. Frames without sound (before 0, after the file) draw nothing.
void draw_envelope_slots(const Envelope& envelope, int firstFrame, int slotCount, int left, int step,
                         int emphasised, int middle, int halfHeight);

// Frames `fromFrame` ... `toFrame` spread over x `x0` ... `x1` (fromFrame at x0), one
// column per unit showing the extremes of the frames that fall in it.
void draw_envelope_span(const Envelope& envelope, int fromFrame, int toFrame, int x0, int x1, int middle,
                        int halfHeight);

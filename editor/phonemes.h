// Phoneme strip and track keys: the active track, keying a pose at the current frame,
// Backspace's removal of a key, the track tabs and the strip that shows both tracks'
// keys around the current frame. Reads and writes the scene (anim/scene.h); draws
// through render/draw.h and render/widgets.h; pose names come from the pose table.
#pragma once

#include "editor/editor_state.h"

// Strip geometry in virtual units.
constexpr int kStripLeft = 4, kStripRight = 1273, kStripBottom = 123, kStripTop = 243;
constexpr int kTrackLineY[2] = {150, 200};
constexpr int kStripSlots = 15;          // frames currentFrame - 7 ... currentFrame + 7
constexpr int kStripSlotStep = 74;       // slot c has its mark at 74 c + 4
constexpr int kWaveMiddleY = 183, kWaveHalfHeight = 56;  // the waveform behind the slots

// x of the mark of strip slot c (0-14).
inline int strip_slot_x(int c) { return kStripSlotStep * c + kStripLeft; }

// Pose k -> key at currentFrame on the active track; rebuilds the key lists (which
// evaluates the frame) and shows the strip in both buffers.
void set_phoneme_key(int k);
// Removes the key of the active track at currentFrame; the caller rebuilds the key
// lists, evaluates and redraws.
void clear_phoneme_key();
// A left press on a track tab while Idle: chooses the track and consumes the press.
void select_track();
void draw_phoneme_strip();

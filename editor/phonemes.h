// Phoneme strip and track keys: what Backspace, a track tab click and every frame change
// call. They land with the phoneme tracks.
#pragma once

// Removes the key of the active track at currentFrame; the caller rebuilds the key
// lists, evaluates and redraws.
void clear_phoneme_key();
void select_track();
void draw_phoneme_strip();

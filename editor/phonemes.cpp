// Call sites of the phoneme tracks (editor/phonemes.h): filled when the tracks land.
#include "editor/phonemes.h"

void clear_phoneme_key() {}

void select_track() {}

void draw_phoneme_strip() {}

// Whether an alignment of a text fits its sound. The alignment's sounds are scored against
// the phones recognised without the text over the same stretch (a likelihood ratio per
// frame): where the text's phones are those of the sound, the two score alike; where they
// are not, the text's score far less. A text much shorter than its sound fits its few
// words somewhere and takes the rest for pauses, so the speech the alignment leaves as
// pause counts as well. Standard library only.
#pragma once

#include <vector>

// A stretch of one decoding of a sound, with the recogniser's score for it.
struct ScoredSpan {
    double start = 0.0, end = 0.0;   // seconds
    double score = 0.0;              // per 10 ms frame, the recogniser's log units; higher fits better
    bool pause = false;
};

struct SoundFit {
    // Over the alignment's sounds (pauses aside), the median of how much less each scores
    // per frame than the free phones over the same time; 0 without sounds.
    double shortfall = 0.0;
    // Of the time the free phones hear speech, the share the alignment takes as pause.
    double speechAsPause = 0.0;
    bool hasSounds = false;          // the alignment holds a sound the free phones overlap
};

SoundFit fit_to_free_phones(const std::vector<ScoredSpan>& aligned, const std::vector<ScoredSpan>& freePhones);

// Measured per frame, in the recogniser's units, on lines of Festival's and espeak-ng's
// English voices at several speeds, the sample line and the recorded 8 kHz prompts of the
// tests: the sounds of a line's own text fall short by 4-28 (median 14), those of another
// line's text (on the spoken lines) by 35-76 (median 51); the limit lies halfway. A line's
// own text leaves at most 0.29 of the speech as pause; a text of a few other words whose
// sounds fit somewhere leaves 0.40-0.94 (median 0.75).
constexpr double kMostShortfall = 31.0;
constexpr double kMostSpeechAsPause = 0.35;

// The text fits: its sounds score near the free phones and it leaves little speech as pause.
bool fits_the_sound(const SoundFit& fit);

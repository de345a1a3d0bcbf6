// Test speech with its ground truth, from two synthesisers run as separate programs (both
// are GPL): Festival speaks English and saves the time of every segment it made; the
// espeak-ng program speaks any of its languages, one run per sentence or per word, the
// runs joined here end to end between silences of known length, so where each run lies in
// the line is exact and its phonemes are espeak-ng's own (-x). espeak-ng's program gives
// no times inside a run, so its truth stops at the edges of the runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/autokey.h"

// One espeak-ng run in a line: a word or a sentence.
struct SpokenPiece {
    std::string text;
    double start = 0.0, end = 0.0;      // the run's samples in the line, seconds
    double soundStart = 0.0;            // its first sample that is not silence
    std::vector<std::string> phonemes;  // espeak-ng's mnemonics in order, stress marks left out
};

struct SpokenLine {
    std::vector<int16_t> samples;       // mono, at `rate`
    int rate = 0;
    std::vector<TimedPhone> truth;      // Festival: its segments as the recogniser's phones, SIL in pauses
    std::vector<SpokenPiece> pieces;    // espeak-ng: its runs in order
    std::vector<TimedPhone> pauses;     // espeak-ng: the silences joined before, between and after the sentences
};

struct SpeakSpec {
    std::string voice;                  // espeak-ng voice name, e.g. "en-us+f3"
    int wordsPerMinute = 160;
    std::vector<std::string> sentences; // each a run of its own, `breakSeconds` of silence between
    double leadSeconds = 1.5;
    double breakSeconds = 1.2;
    double tailSeconds = 2.0;
    bool wordByWord = false;            // each word a run of its own, a sentence's runs end to end
};

// Speaks the sentences with the espeak-ng program; false (with a reason in *why) when it cannot.
bool speak_line(const SpeakSpec& spec, SpokenLine* out, std::string* why);

struct FestivalSpec {
    std::string voice;                  // Festival's voice function, e.g. "voice_kal_diphone"
    double durationStretch = 1.0;       // times the voice's own Duration_Stretch: above 1 slower (diphone voices)
    std::vector<std::string> sentences; // each an utterance of its own, `breakSeconds` of silence between
    double leadSeconds = 1.5;
    double breakSeconds = 1.2;
    double tailSeconds = 2.0;
};

// Speaks the sentences with Festival, the truth its segments; false (with a reason) when it cannot.
bool festival_line(const FestivalSpec& spec, SpokenLine* out, std::string* why);

// One espeak-ng phoneme event: its mnemonic and where it starts in the sound.
struct PhonemeMark {
    double start = 0.0;
    std::string name;
};

// The recogniser's phones for espeak-ng's English events of a sound `total` seconds long:
// each lasts until the next; pauses ("_") are SIL; mnemonics the table lacks are listed.
std::vector<TimedPhone> truth_from_marks(const std::vector<PhonemeMark>& marks, double total,
                                         std::vector<std::string>* unmapped);

// The recogniser's phones for espeak-ng's English mnemonics, in order; those the table
// lacks are listed.
std::vector<std::string> english_phones(const std::vector<std::string>& mnemonics, std::vector<std::string>* unmapped);

// Writes 16-bit PCM WAV (channels copies of the mono samples).
bool write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate, int channels = 1);

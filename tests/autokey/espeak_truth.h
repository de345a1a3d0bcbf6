// Test speech with its ground truth: espeak-ng (linked into the tests only, it is GPL)
// speaks sentences with pauses between them and reports its own phoneme events with
// their sample positions; the events are turned into the recogniser's phones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/autokey.h"

struct SpokenLine {
    std::vector<int16_t> samples;          // mono, at `rate`
    int rate = 0;
    std::vector<TimedPhone> truth;         // the recogniser's phones, SIL in the pauses
    std::vector<std::string> unmapped;     // espeak-ng phonemes the table does not know
};

struct SpeakSpec {
    std::string voice;                     // espeak-ng voice name, e.g. "en-us+f3"
    int wordsPerMinute = 160;
    std::vector<std::string> sentences;    // spoken with `breakSeconds` between them
    double leadSeconds = 1.5;
    double breakSeconds = 1.2;
    double tailSeconds = 2.0;
    bool ownNames = false;                 // truth in espeak-ng's own phoneme names (other
                                           // languages), not the recogniser's phones
};

// One espeak-ng phoneme event: its mnemonic and where it starts in the sound.
struct PhonemeMark {
    double start = 0.0;
    std::string name;
};

// The recogniser's phones for espeak-ng's events of a sound `total` seconds long: each
// lasts until the next; pauses ("_") are SIL; mnemonics the table lacks are listed.
std::vector<TimedPhone> truth_from_marks(const std::vector<PhonemeMark>& marks, double total,
                                         std::vector<std::string>* unmapped);

// Speaks the sentences; false (with a reason in *why) when espeak-ng cannot.
bool speak_line(const SpeakSpec& spec, SpokenLine* out, std::string* why);

// Writes 16-bit PCM WAV (channels copies of the mono samples).
bool write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate, int channels = 1);

// Speech recognition for the automatic phoneme keys: a small adapter over PocketSphinx
// (Debian libpocketsphinx, en-us acoustic model and dictionary), so that no other file
// sees its types or its version-dependent calls. Audio is 16 kHz mono 16-bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mesh/file_status.h"

// One stretch of the decoded utterance. Exactly one of word and phone is set: a word of
// the dictionary ("word(2)" for its second pronunciation), or one of the model's phones
// ("AA" ... "ZH", "SIL" for silence and noise).
struct RecognizedSegment {
    std::string word;
    std::string phone;
    double start = 0.0;   // seconds from the start of the decoded samples
    double end = 0.0;     // seconds; the segment covers [start, end)
    // How well the segment's model fits its sound: the recogniser's acoustic log
    // likelihood per 10 ms frame, in its own log units (higher fits better; a grammar's
    // transitions into the segment are counted in). Comparable between two decodings of
    // the same samples.
    double score = 0.0;
};

struct Recognizer;        // the loaded model and dictionary

// Loads the acoustic model, the dictionary and the phonetic language model found in
// modelDir (the layout of Debian's pocketsphinx-en-us, its word language model included); null with a reason on failure.
Recognizer* recognizer_open(const std::string& modelDir, FileStatus* status);
void recognizer_close(Recognizer* r);

// The model's phones without silence, in the dictionary's spelling ("AA", "AE", ...).
const std::vector<std::string>& recognizer_phones(const Recognizer* r);

// Every pronunciation of a word (lower case), alternates included; empty when unknown.
std::vector<std::vector<std::string>> recognizer_pronunciations(Recognizer* r, const std::string& word);

// The grammar word standing for one phone (or "SIL"), for use in a grammar text.
std::string recognizer_phone_word(const std::string& phone);

// How far a grammar's paths may fall behind the best before they are dropped. Narrow
// (1e-100) still drops a text the sound does not hold; Widest (1e-300) keeps a text whose
// sounds the English model hears only roughly (another language's, through the
// articulation table), at the price of taking almost any text.
enum class GrammarBeam { Narrow, Widest };

// Decodes with a JSGF grammar whose words are dictionary words or phone words. Returns
// false when the grammar is refused or nothing was recognised.
bool recognizer_decode_grammar(Recognizer* r, const std::string& jsgf, const int16_t* samples, size_t count,
                               std::vector<RecognizedSegment>* out, GrammarBeam beam = GrammarBeam::Narrow);

// Recognises words freely, with the model's English language model (en-us.lm.bin); the
// segments are dictionary words ("word(2)" for an alternate) and silences.
bool recognizer_decode_words(Recognizer* r, const int16_t* samples, size_t count, std::vector<RecognizedSegment>* out);

// Decodes phones freely, with the model's phonetic language model.
bool recognizer_decode_phones(Recognizer* r, const int16_t* samples, size_t count,
                              std::vector<RecognizedSegment>* out);

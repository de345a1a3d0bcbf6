// Automatic phoneme keys: from a dialogue recording and, when given, its text, the sounds
// with their onsets (speech recognition), and from those the keys of a phoneme track.
// Uses the recogniser adapter, the audio reader, the alignment grammars and the phone map.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "anim/scene.h"
#include "mesh/file_status.h"
#include "tools/autokey_audio.h"
#include "tools/autokey_grammar.h"
#include "tools/phone_map.h"

// How the sounds were found, best first; a proposal has the lowest level of its pieces.
enum class AutokeyMethod : int {
    PhoneGrammar = 4,   // the text's words aligned phone by phone
    WordGrammar = 3,    // the text's words aligned, phones spread inside each word
    HeardWords = 2,     // no text: the words the language model heard, aligned phone by phone
    PhonesOnly = 1,     // phones recognised without words: a rough draft
};

const char* autokey_method_name(AutokeyMethod m);
// One or two words for a report's column: "phones", "words", "heard words", "rough draft".
const char* autokey_method_short_name(AutokeyMethod m);

struct TimedPhone {
    std::string phone;  // "AA" ... "ZH" or "SIL"
    double start = 0.0; // seconds from the start of the audio
    double end = 0.0;
};

struct PhoneProposal {
    std::vector<TimedPhone> phones;
    AutokeyMethod method = AutokeyMethod::PhoneGrammar;   // the lowest of the pieces'
    int pieces = 0;                     // pieces the audio was cut into
    std::vector<AutokeyMethod> pieceMethods;   // how each piece was recognised
    std::string heardText;              // without a text: the words recognised, for a .txt
    std::vector<std::string> notes;     // fallbacks taken, words unknown to the dictionary
};

// How the pieces went: the method's name for a proposal of one piece, else the count of
// pieces per method ("19 of 20 pieces text aligned by phones, 1 of 20 pieces ...").
std::string autokey_methods_summary(const PhoneProposal& p);

// Loads the speech model once per process (later calls return at once). modelDir empty:
// the installed Debian model.
FileStatus autokey_load_model(const std::string& modelDir = {});

// The phones required by the loaded model (for checking a phone map); empty before loading.
std::vector<std::string> autokey_model_phones();

// The words of a dialogue text with every pronunciation the loaded model's dictionary
// gives them, in its own order, so that a decoded "word(2)" stands for prons[1]; a word
// it does not know (every word, before the model is loaded) has none.
std::vector<TextWord> dialogue_words(const std::string& text, size_t maxWords = SIZE_MAX);

// Recognises the sounds of 16 kHz audio; text may be empty. `progress` (may be empty) is
// told the pieces done out of the pieces in all. `best` is the most exact method tried:
// WordGrammar aligns the text by its words only, each word's phones spread inside it;
// HeardWords leaves the text aside and aligns the words the language model hears;
// PhonesOnly recognises phones alone. Without a text the words are heard (unless `best`
// is PhonesOnly). A text longer than the sound can say is cut, with a note. Where an
// English text's alignment does not fit the sound (its sounds score far below the phones
// recognised without it, or it leaves much of the speech as pause: autokey_fit.h), those
// phones are taken instead, with a note.
FileStatus recognise_dialogue(const SpeechAudio& audio, const std::string& text, PhoneProposal* out,
                              const std::function<void(int done, int total)>& progress = {},
                              AutokeyMethod best = AutokeyMethod::PhoneGrammar);
// The stretch of a recording that keys on frames firstFrame ... lastFrame need.
struct SoundSpan {
    double from = 0.0, to = 0.0;   // seconds
};
SoundSpan sound_of_range(int firstFrame, int lastFrame, double rate);

// The same for the sound between two times only (the rest is never recognised); the
// phones' times stay those of the whole recording. When the stretch stops before the
// recording's end, the text may stop before its last word.
FileStatus recognise_dialogue_between(const SpeechAudio& audio, double fromSeconds, double toSeconds,
                                      const std::string& text, PhoneProposal* out,
                                      const std::function<void(int done, int total)>& progress = {},
                                      AutokeyMethod best = AutokeyMethod::PhoneGrammar);

// A line in another language: its words as espeak-ng pronounces them (foreign_words),
// aligned phone by phone with the English model through the articulation table; the
// phones come back spelled in espeak-ng's symbols (keyed with a map of those symbols).
// Where the phones do not fit, phones are recognised alone: a rough draft, spelled with
// the table's first symbol for each.
struct ForeignWords;
struct ArticulationTable;
FileStatus recognise_foreign_dialogue(const SpeechAudio& audio, double fromSeconds, double toSeconds,
                                      const ForeignWords& text, const ArticulationTable& table, PhoneProposal* out,
                                      const std::function<void(int done, int total)>& progress = {});

struct ProposedKey {
    int frame = 0;
    int pose = 0;
};

// Keys for timed phones at `rate` frames per second, within [firstFrame, lastFrame]: one
// at round(onset x rate) wherever the pose changes; of several sounds on one frame the
// pose of higher priority (pose_priority) wins, then the longer sound; silences of at
// least the map's pause length get the "SIL" pose, shorter ones and "-" phones none.
// For a whole recording the range is the one GET "Audio file" sets:
// 1 ... range_end_of_length(audio.lengthMs, rate) (anim/audio_time.h).
std::vector<ProposedKey> place_keys(const std::vector<TimedPhone>& phones, const PhoneMap& map, double rate,
                                    int firstFrame, int lastFrame);

// Replaces the keys of `track` in [firstFrame, lastFrame] by `keys`.
void write_keys_to_track(PhonemeTrack& track, const std::vector<ProposedKey>& keys, int firstFrame, int lastFrame);

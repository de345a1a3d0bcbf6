// Automatic phoneme keys: from a dialogue recording and, when given, its text, the sounds
// with their onsets (speech recognition), and from those the keys of a phoneme track.
// Uses the recogniser adapter, the audio reader, the alignment grammars and the phone map.
#pragma once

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
    PhoneGrammar = 3,   // the text's words aligned phone by phone
    WordGrammar = 2,    // the text's words aligned, phones spread inside each word
    PhonesOnly = 1,     // phones recognised without the text: a rough draft
};

const char* autokey_method_name(AutokeyMethod m);

struct TimedPhone {
    std::string phone;  // "AA" ... "ZH" or "SIL"
    double start = 0.0; // seconds from the start of the audio
    double end = 0.0;
};

struct PhoneProposal {
    std::vector<TimedPhone> phones;
    AutokeyMethod method = AutokeyMethod::PhoneGrammar;
    int pieces = 0;                     // pieces the audio was cut into
    std::vector<std::string> notes;     // fallbacks taken, words unknown to the dictionary
};

// Loads the speech model once per process (later calls return at once). modelDir empty:
// the installed Debian model.
FileStatus autokey_load_model(const std::string& modelDir = {});

// The phones required by the loaded model (for checking a phone map); empty before loading.
std::vector<std::string> autokey_model_phones();

// The words of a dialogue text with every pronunciation the loaded model's dictionary
// gives them, in its own order, so that a decoded "word(2)" stands for prons[1]; a word
// it does not know (every word, before the model is loaded) has none.
std::vector<TextWord> dialogue_words(const std::string& text);

// Recognises the sounds of 16 kHz audio; text may be empty. `progress` (may be empty) is
// told the pieces done out of the pieces in all. `best` is the most exact method tried:
// WordGrammar aligns the text by its words only, each word's phones spread inside it;
// PhonesOnly leaves the text aside.
FileStatus recognise_dialogue(const SpeechAudio& audio, const std::string& text, PhoneProposal* out,
                              const std::function<void(int done, int total)>& progress = {},
                              AutokeyMethod best = AutokeyMethod::PhoneGrammar);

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

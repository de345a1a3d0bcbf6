// One line of dialogue made ready and recognised, as the batch tool and the editor's
// auto phonemes both do it: its text and language, the tables that language needs (for
// another language than English the articulation table, espeak-ng's phonemes of the
// text and the map of espeak-ng's symbols), its sound, and the sounds recognised over a
// range of frames.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/autokey.h"
#include "tools/autokey_espeak.h"
#include "tools/autokey_text.h"

struct DialogueLine {
    SpeechAudio audio;
    DialogueText text;                   // empty words: no text
    std::string language;                // the language used: "en" or espeak-ng's code
    bool foreign = false;
    PhoneMap map;
    ArticulationTable table;             // for another language
    std::vector<SpokenWord> spoken;      // another language's text as espeak-ng says it
    std::vector<std::string> warnings;   // the line is taken all the same
};

struct DialogueLineRequest {
    std::string audio;                   // the sound file
    std::string textPath;                // empty: no text file
    std::string language;                // empty: the text's #language line, else English
    std::string mapPath;                 // empty: the shipped map for the language
    int64_t maxMs = -1;                  // read no more of the sound than this; negative: all of it
};

// Reads the text, the tables and the sound and asks espeak-ng for another language's
// phonemes. Fails naming the file or the program at fault.
FileStatus prepare_dialogue_line(const DialogueLineRequest& request, DialogueLine* line);

// Recognises only the sound that keys on frames firstFrame ... lastFrame need.
FileStatus recognise_dialogue_line(const DialogueLine& line, int firstFrame, int lastFrame, double rate,
                                   PhoneProposal* out, const std::function<void(int done, int total)>& progress = {});

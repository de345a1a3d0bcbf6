// The phonemes command of the batch tool, in stages that the batch command shares: read
// the line's inputs, recognise its sounds, key them and write the scene.
#pragma once

#include <string>
#include <vector>

#include "cli/command_table.h"
#include "tools/autokey.h"

// One line of dialogue to key.
struct PhonemesJob {
    std::string audio;           // the sound file
    std::string text;            // its text file; empty: none
    std::string language;        // espeak-ng voice name; empty: the text's #language line, else English
    std::string scene;           // the scene to key into; empty: a new scene
    std::string map;             // a phone map replacing the shipped one; empty: the shipped one
    std::string out;             // the scene written
    float fps = 30.0f;           // of a new scene
    int track = 1;               // 1 or 2
};

struct PhonemesOutcome {
    int exit = 0;                        // 0 done, 1 the scene could not be written, 2 bad input
    std::string error;                   // why it failed
    std::vector<std::string> warnings;   // the run went on
    std::vector<std::string> notes;      // what the recognition made of the line
    std::string language;                // the language used ("en" for English)
    AutokeyMethod method = AutokeyMethod::PhonesOnly;
    std::string methods;                 // autokey_methods_summary, with "rough draft" for another
                                         // language without a text
    std::string heardText;               // without a text in English: the words heard
    size_t keys = 0;
    int firstFrame = 0, lastFrame = 0;
};

// Keys one line; the scene is written through a temporary file renamed into place.
PhonemesOutcome key_dialogue_line(const PhonemesJob& job);

// The command: prints what key_dialogue_line found and returns the exit status.
int run_phonemes(const CliCommand& command, CommandOptions& options);

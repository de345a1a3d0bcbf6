// Process-wide state of the automatic phoneme keys: the speech model, loaded once on
// first use and kept for the rest of the process.
#pragma once

#include <string>

struct Recognizer;

struct AutokeyModel {
    Recognizer* recognizer = nullptr;   // the process, from the first proposal on
    std::string modelDir;               // the process: where the model was loaded from
};

extern AutokeyModel g_autokeyModel;

// The batch tool's avatar commands: every command given a glTF, GLB or VRM file as its
// --model, and `lipsync`, the whole job from a dialogue to the avatar animated.
#pragma once

#include <cstddef>
#include <string>

#include "tools/autokey.h"

// Runs the command of argv when it is an avatar command; false (and nothing done) when
// it is not, so the ordinary commands run it. *exitCode gets the exit status.
bool run_avatar_command(int argc, char** argv, int* exitCode);

// The usage line and help of `lipsync`, for the tool's command list.
extern const char* const kLipsyncSynopsis;
extern const char* const kLipsyncHelp;

// One line of dialogue keyed onto an avatar and the avatar written back, as lipsync does
// it (and the batch tool for a manifest line whose output is an avatar).
struct LipsyncJob {
    std::string model, audio, text, language, map, targetMap, out;
    std::string cues, scene;                // empty: not written
    float fps = 30.0f;
};
struct LipsyncOutcome {
    int exit = 0;                            // 0 done, 1 a file could not be written, 2 bad input
    std::string error;
    std::string language;                    // the language used ("en" for English)
    AutokeyMethod method = AutokeyMethod::PhonesOnly;
    std::string methods;                     // how the pieces were recognised
    size_t keys = 0;
};
LipsyncOutcome lipsync_line(const LipsyncJob& job);

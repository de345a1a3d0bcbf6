// The batch tool's avatar commands: the rows of the ordinary commands for a glTF, GLB or
// VRM file as their --model, and `lipsync`, the whole job from a dialogue to the avatar
// animated.
#pragma once

#include <cstddef>
#include <string>

#include "cli/command_table.h"
#include "tools/autokey.h"

// The ordinary commands on an avatar: it is read as the model, its morph targets as the
// poses through a target map, and the take is written back into it.
int run_avatar_sequence(const CliCommand& command, CommandOptions& options);
int run_avatar_model(const CliCommand& command, CommandOptions& options);
int run_avatar_poses(const CliCommand& command, CommandOptions& options);
int run_avatar_gltf(const CliCommand& command, CommandOptions& options);
int run_avatar_info(const CliCommand& command, CommandOptions& options);
int run_lipsync(const CliCommand& command, CommandOptions& options);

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

// The batch tool's avatar commands: every command given a glTF, GLB or VRM file as its
// --model, and `lipsync`, the whole job from a dialogue to the avatar animated.
#pragma once

// Runs the command of argv when it is an avatar command; false (and nothing done) when
// it is not, so the ordinary commands run it. *exitCode gets the exit status.
bool run_avatar_command(int argc, char** argv, int* exitCode);

// The usage line and help of `lipsync`, for the tool's command list.
extern const char* const kLipsyncSynopsis;
extern const char* const kLipsyncHelp;

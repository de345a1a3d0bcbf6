// The batch tool's small shared pieces: the start-up every command makes, its messages
// on standard error with their exit statuses (cli/exit_codes.h), the PUT commands that
// write OBJ models, and the option values several commands read alike.
#pragma once

#include <string>

#include "cli/command_table.h"
#include "mesh/file_status.h"

// The editor's state at start-up; status texts go to standard error (with a frame count
// while a sequence is written), the readers' notes to standard output.
void start_up();

// "parlimo-cli: MESSAGE" on standard error; returns the bad-input exit status.
int fail_input(const std::string& message);
// 0 for a write that succeeded; else its reason, with how many more of its files
// failed, on standard error and the write-failed exit status.
int put_result(const FileStatus& status, int failed);
// "parlimo-cli COMMAND: MESSAGE" and the command's usage line on standard error;
// returns the usage exit status.
int usage_error(const CliCommand& command, const std::string& message);

// PUT "Model sequence", "Model" and "Poses" of what is loaded, named after `out` as the
// editor names them; the exit status.
int put_model_sequence(const std::string& out);
int put_single_model(const std::string& out);
int put_pose_models(const std::string& out);

// The model's vertex, face, corner, edge and group counts and each group's faces, the
// lines info begins with.
void print_model_counts();

// "--fps" of a new scene: 24, 25 or 30 and nothing else. False when `text` is none.
bool scene_rate_of(const std::string& text, float* fps);
// The usage message for a --language value that is no espeak-ng voice name; "" for one
// that is.
std::string language_problem(const std::string& code);

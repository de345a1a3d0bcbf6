// The batch tool's `movie` command: the scene's range rendered offscreen and written as
// an MP4 file with its dialogue (movie/movie.h). Builds without the editor's libraries
// get movie_command_absent.cpp instead, which refuses the command.
#pragma once

#include "cli/command_table.h"

// The option checks that need no file: 0, or the usage exit status after a message.
int check_movie_options(const CliCommand& command, const CommandOptions& options);
// Writes the movie of the model, poses and scene loaded; 0 done, 1 write failed, 2 bad input.
int run_movie(const CommandOptions& options);

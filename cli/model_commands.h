// The batch tool's commands on an OBJ model, its fifty poses and a scene: each GETs the
// files given as the editor's menu commands do, in the same order, then makes one PUT.
#pragma once

#include "cli/command_table.h"

int run_sequence(const CliCommand& command, CommandOptions& options);
int run_scene(const CliCommand& command, CommandOptions& options);
int run_model(const CliCommand& command, CommandOptions& options);
int run_poses(const CliCommand& command, CommandOptions& options);
int run_gltf(const CliCommand& command, CommandOptions& options);
int run_info(const CliCommand& command, CommandOptions& options);
int run_movie_command(const CliCommand& command, CommandOptions& options);

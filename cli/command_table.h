// The batch tool's commands in one table (cli/command_table.cpp): each row names a
// command, gives its usage line, its help, its options and the function that runs it.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// The options given, by name ("--model"); a flag's value is "".
using CommandOptions = std::map<std::string, std::string>;

// The --model a row is for. A command may have a second row, with options and help of
// its own, that is taken when its --model names a glTF, GLB or VRM avatar.
enum class RowModel { Any, Avatar };

struct CliCommand {
    const char* name;
    RowModel model;
    const char* synopsis;                    // the usage line, after "parlimo-cli "
    const char* help;                        // what COMMAND --help prints below the usage line
    // Runs the command once its options were checked against the lists below; returns
    // the exit status (cli/exit_codes.h).
    int (*run)(const CliCommand& command, CommandOptions& options);
    std::vector<const char*> required;
    std::vector<const char*> optional;
    std::vector<const char*> flags = {};     // options without a value
};

// The row of the command argv[1] names: its avatar row when it has one and the last
// --model before "--" names an avatar; nullptr for a command there is none of.
const CliCommand* find_command(int argc, char** argv);

// The tool's usage: what it is, every command's usage line, the exit statuses.
void print_usage(FILE* to);

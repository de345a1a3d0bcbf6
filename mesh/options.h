// The programs' command lines (the batch tool, the editor): one parser, so that both
// take "--name VALUE", "--name=VALUE" and "--" (the end of the options) alike.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct OptionSpec {
    const char* name;    // "--model", "-h"
    const char* value;   // what its value is called in messages ("file"); null for a flag
};

struct ParsedOptions {
    std::vector<std::pair<std::string, std::string>> given;   // in order: name, value ("" for a flag)
    std::vector<std::string> operands;                         // the arguments that are no options
    std::string problem;                                       // "" when the line was understood

    bool has(std::string_view name) const;
    // The value of an option given (each is given at most once), "" when it was not.
    const std::string& value(std::string_view name) const;
};

// Parses argv[first] ... argv[argc - 1]. An argument starting with "-" (but "-" alone)
// is an option until "--"; everything after "--" is an operand. Stops at the first
// problem: "unknown option -x", "missing file after --model", "empty file name after
// --model", "--model is given twice".
ParsedOptions parse_options(int argc, const char* const* argv, int first, const std::vector<OptionSpec>& specs);

// parlimo-cli: the editor's file operations for pipelines, without a window. Each
// command runs the same core calls as the editor's menu commands, in the same order,
// so the files it writes are byte for byte the editor's. The commands, their options
// and the functions that run them are the rows of cli/command_table.cpp.
//
// Exit status: 0 done, 1 a file could not be written, 2 an input file is missing,
// unreadable or not what it claims, 64 bad usage.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "cli/cli_state.h"
#include "cli/command_table.h"
#include "cli/exit_codes.h"
#include "mesh/allocation_failure.h"
#include "mesh/options.h"
#include "parlimo_version.h"

SequenceProgress g_sequence_progress;
std::string g_cli_reading;

namespace {

// The command line through the programs' one option parser (mesh/options.h), checked
// against the command's row. False when the command is not to run: its help was asked
// for, or the line was not understood; *exitCode says which.
bool read_options(const CliCommand& c, int argc, char** argv, CommandOptions* options, int* exitCode) {
    std::vector<OptionSpec> specs = {{"--help", nullptr}, {"-h", nullptr}};
    for (const char* k : c.flags) specs.push_back({k, nullptr});
    for (auto* list : {&c.required, &c.optional})
        for (const char* k : *list) specs.push_back({k, std::strcmp(k, "--fps") && std::strcmp(k, "--track") ? "file" : "value"});
    const ParsedOptions parsed = parse_options(argc, argv, 2, specs);
    if (parsed.has("--help") || parsed.has("-h")) {
        std::printf("usage: parlimo-cli %s\n\n%s\n", c.synopsis, c.help);
        *exitCode = 0;
        return false;
    }
    std::string problem = parsed.problem;
    if (problem.empty() && !parsed.operands.empty()) problem = "unexpected argument " + parsed.operands.front();
    if (!problem.empty()) {
        *exitCode = usage_error(c, problem);
        return false;
    }
    options->insert(parsed.given.begin(), parsed.given.end());
    for (const char* k : c.required)
        if (!options->count(k)) {
            *exitCode = usage_error(c, std::string(k) + " is required");
            return false;
        }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        print_usage(stderr);
        return kExitUsage;
    }
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
        print_usage(stdout);
        return 0;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::puts("parlimo-cli " PARLIMO_VERSION);
        return 0;
    }
    // A write past the file-size limit fails ("File too large") instead of killing the
    // program with its temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    const CliCommand* command = find_command(argc, argv);
    if (!command) {
        std::fprintf(stderr, "parlimo-cli: unknown command \"%s\"\n\n", argv[1]);
        print_usage(stderr);
        return kExitUsage;
    }
    CommandOptions options;
    if (int rc = 0; !read_options(*command, argc, argv, &options, &rc)) return rc;
    try {
        start_up();
        return command->run(*command, options);
    } catch (const std::bad_alloc&) {
        // Memory ran out reading a file: it is too large for this machine, bad input.
        return fail_input(too_large_message(g_cli_reading));
    }
}

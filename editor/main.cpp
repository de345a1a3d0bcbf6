// The editor program: the command line (editor/command_line.h), then the window
// (editor/shell.h) with the files it names opened, then the message loop.
#include <csignal>
#include <cstdio>

#include "editor/command_line.h"
#include "editor/shell.h"

namespace {
constexpr int kExitUsage = 64;
}

int main(int argc, char** argv) {
    CommandLine line = parse_command_line(argc, argv);
    switch (line.action) {
    case ShowHelp:
        print_help(stdout);
        return 0;
    case ShowVersion:
        print_version(stdout);
        return 0;
    case BadUsage:
        std::fprintf(stderr, "parlimo: %s\nTry 'parlimo --help'.\n", line.problem.c_str());
        return kExitUsage;
    case RunEditor:
        break;
    }
    // A save past the file-size limit fails ("File too large") and says so, instead of
    // killing the editor with its temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    // A window that cannot be made is a failure, and says so in the exit code.
    if (!create_main_window()) return 1;
    open_start_files(line.files);
    return run_message_loop();
}

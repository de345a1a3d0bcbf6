// Programs run to their end for the tests and the sample tools: a shell command line
// (run_command), or a program with its arguments passed as they are, no shell between
// (run_program), for arguments and input that come from outside.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mesh/child_process.h"

struct CommandRun {
    int status = -1;     // the exit status; -1 when it did not start or did not exit
    std::string output;  // standard output and standard error together, or standard output alone
    std::string errors;  // run_program: standard error, kept apart from the output
};

inline CommandRun run_command(const std::string& command, bool standardOutputOnly = false) {
    CommandRun run;
    FILE* pipe = popen((command + (standardOutputOnly ? " 2>/dev/null" : " 2>&1")).c_str(), "r");
    if (!pipe) return run;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) run.output.append(buf, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// args[0] is found on the PATH; `input` is the program's standard input. A program that
// cannot be started gives status 127 and the reason in `errors`.
inline CommandRun run_program(const std::vector<std::string>& args, const std::string& input = "") {
    const ProgramRun r = run_child(args, input);
    CommandRun run;
    run.output = r.output;
    run.errors = r.errors;
    run.status = r.status;
    if (r.noPipes) {
        run.errors = std::string("cannot start a program: ") + std::strerror(r.startError);
    } else if (!r.started) {
        run.status = 127;
        run.errors = args[0] + " cannot be run: " + std::strerror(r.startError);
    }
    return run;
}

// A shell command run to its end for the tests: its exit status and what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct CommandRun {
    int status = -1;     // the exit status; -1 when it did not start or did not exit
    std::string output;  // standard output and standard error together, or standard output alone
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

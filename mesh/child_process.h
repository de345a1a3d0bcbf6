// Another program run to its end with its arguments passed as they are, no shell
// between, so that arguments and input from outside cannot change what is run. Its
// standard input is `input`; its standard output and standard error come back apart.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    bool started = false;  // false: it never ran; `startError` says why
    bool noPipes = false;  // it never ran because its input and outputs could not be made
    int startError = 0;    // the errno of the failed start
    int status = -1;       // the exit status; -1 when it did not exit
    std::string output, errors;
};

// args[0] is looked for on the PATH. A program that is not there starts and exits 127.
ProgramRun run_child(const std::vector<std::string>& args, const std::string& input);

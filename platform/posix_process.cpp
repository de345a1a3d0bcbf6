// POSIX backend of process.h. Standard output is flushed first so that the diagnostics
// already printed are not lost; nothing else is torn down.
#include <cstdio>
#include <cstdlib>

#include "platform/process.h"

void exit_process(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}

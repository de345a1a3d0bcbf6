// The editor program: no command-line options, no configuration; everything starts from
// the window (editor/shell.h).
#include "editor/shell.h"

int main() {
    return program_entry();
}

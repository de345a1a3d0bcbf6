// Linked into every test program: a test that aborts or crashes prints the stack it died
// on before the default action ends it, so that a failure seen once on a build machine
// can be read from the log. Under AddressSanitizer the sanitizer's own report of a bad
// access stands, and only an abort (glibc's heap checks, assert, std::terminate) is
// caught here.
#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

#include "mesh/sanitizer.h"

namespace {

void write_text(const char* text) {
    ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

void print_stack(int signal) {
    write_text("\n*** the test program received ");
    const char* name = sigabbrev_np(signal);  // a table look-up, safe in a handler
    write_text("SIG");
    write_text(name ? name : "?");
    write_text("; its stack:\n");
    void* frames[64];
    const int n = backtrace(frames, 64);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    // The default action then ends the program as the signal would have.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    raise(signal);
}

struct Installed {
    Installed() {
        // backtrace() loads libgcc on first use, which must not happen in the handler.
        void* warm[1];
        backtrace(warm, 1);
        struct sigaction action {};
        action.sa_handler = print_stack;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(SIGABRT, &action, nullptr);
        if (!kAddressSanitizer)
            for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(s, &action, nullptr);
    }
} g_installed;

}  // namespace

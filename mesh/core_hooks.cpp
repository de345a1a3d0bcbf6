// Status texts and other outward calls of the core, routed through g_core_hooks.
#include "mesh/core_hooks.h"

#include <cstdio>

// Holds the process-wide hook table and formats messages for it, testing the hook first so that an
// unset one costs no formatting.
CoreHooks g_core_hooks;

void core_status(const char* fmt, ...) {
    if (!g_core_hooks.show_status) return;
    char text[1024];
    va_list args;
    va_start(args, fmt);
    // Texts beyond 1023 characters are cut.
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    g_core_hooks.show_status(text);
}

void core_print(const char* fmt, ...) {
    if (!g_core_hooks.print_line) return;
    char text[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    g_core_hooks.print_line(text);
}

// Zero frames still counts as loaded.
bool core_audio_loaded() {
    return g_core_hooks.audio_frames && g_core_hooks.audio_frames() >= 0;
}

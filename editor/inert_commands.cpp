// The menu commands that change nothing (editor/inert_commands.h). Only the audio loader
// has anything to say: the status line tells the user the chosen file was not loaded.
#include <string>

#include "editor/inert_commands.h"
#include "render/draw.h"

void preview_command() {}

void audio_load(const char* path) {
    std::string text = std::string("no sound in this build: ") + (path ? path : "") + " not loaded";
    show_status(text.c_str());
}

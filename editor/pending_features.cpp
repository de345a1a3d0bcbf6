// Call sites of the features still to come (editor/pending_features.h): empty, except
// the wave loader, which says on the status line that it loaded nothing.
#include <string>

#include "editor/pending_features.h"
#include "render/draw.h"

void preview_command() {}

void audio_load(const char* path) {
    std::string text = std::string("no wave player in this build yet: ") + (path ? path : "") + " not loaded";
    show_status(text.c_str());
}

// Call sites of the features still to come (editor/pending_features.h): empty.
#include <string>

#include "editor/pending_features.h"
#include "render/draw.h"

void preview_command() {}

void edit_neutral() {}

void replace_neutral() {}

void deform_poses() {}

void stabilize_poses() {}

void undo_tool() {}

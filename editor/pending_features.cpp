// The EDIT menu's neutral and pose commands (editor/pending_features.h): empty in this build.
#include <string>

#include "editor/pending_features.h"
#include "render/draw.h"

void edit_neutral() {}

void replace_neutral() {}

void deform_poses() {}

void stabilize_poses() {}

void undo_tool() {}

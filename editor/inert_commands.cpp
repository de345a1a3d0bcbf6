// The menu commands that change nothing (editor/inert_commands.h).
#include "editor/inert_commands.h"

void edit_neutral() {}

void replace_neutral() {}

void deform_poses() {}

void stabilize_poses() {}

void undo_tool() {}

// The menu commands that change nothing (editor/inert_commands.h): each returns at once,
// leaving the model, its poses and the scene as they were.
#include "editor/inert_commands.h"

void edit_neutral() {}

void replace_neutral() {}

void deform_poses() {}

void stabilize_poses() {}

void undo_tool() {}

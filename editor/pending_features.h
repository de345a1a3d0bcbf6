// The EDIT menu's neutral and pose commands, held by the menu table; each does nothing
// in this build.
#pragma once

// EDIT menu: the neutral and pose commands.
void edit_neutral();
void replace_neutral();
void deform_poses();
void stabilize_poses();
void undo_tool();

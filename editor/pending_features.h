// Call sites that the screen compositions and the menu commands hold for features of
// the editor still to come: the preview command and the
// neutral and pose commands. Each feature replaces its entry here with its own file;
// until then each does nothing but what its comment says.
#pragma once

// VIEW "create preview": capture every frame of the range, then preview mode.
void preview_command();
// EDIT menu: the neutral and pose commands.
void edit_neutral();
void replace_neutral();
void deform_poses();
void stabilize_poses();
void undo_tool();

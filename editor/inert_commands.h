// The menu commands that change nothing in this build: the four pose commands of the
// EDIT menu and "undo" return at once, leaving the model, its poses and the scene as
// they were. Each command of editor/commands.cpp that calls one says what the user sees.
#pragma once

// EDIT "Edit Neutral", "Replace Neutral", "Deform Poses", "stabilize poses", "undo":
// the neutral and the poses stay as they are.
void edit_neutral();
void replace_neutral();
void deform_poses();
void stabilize_poses();
void undo_tool();

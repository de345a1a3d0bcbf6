// The menu commands that change nothing in this build: "create preview", the four pose
// commands of the EDIT menu and "undo" return at once, leaving the model, its poses and
// the scene as they were; the audio loader loads nothing and says so on the status line.
// Each command of editor/commands.cpp that calls one says what the user sees.
#pragma once

// VIEW "create preview": captures no pictures; the editor stays where it was.
void preview_command();
// GET "Audio file" after the dialog: shows "no sound in this build: <path> not loaded".
void audio_load(const char* path);
// EDIT "Edit Neutral", "Replace Neutral", "Deform Poses", "stabilize poses", "undo":
// the neutral and the poses stay as they are.
void edit_neutral();
void replace_neutral();
void deform_poses();
void stabilize_poses();
void undo_tool();

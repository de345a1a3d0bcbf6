// The menu commands that change nothing in this build: "create preview" returns at once,
// leaving the model, its poses and the scene as they were; the audio loader loads
// nothing and says so on the status line.
// Each command of editor/commands.cpp that calls one says what the user sees.
#pragma once

// VIEW "create preview": captures no pictures; the editor stays where it was.
void preview_command();
// GET "Audio file" after the dialog: shows "no sound in this build: <path> not loaded".
void audio_load(const char* path);

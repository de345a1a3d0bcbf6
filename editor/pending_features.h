// Call sites that the screen compositions and the menu commands hold for features of
// the editor still to come: the preview command and the wave player's loader. Each feature replaces its entry here with its own file;
// until then each does nothing but what its comment says.
#pragma once

// VIEW "create preview": capture every frame of the range, then preview mode.
void preview_command();
// Opens a wave file for playback in step with the frames and sets the range from it.
// Until the wave player lands it says so on the status line and loads nothing.
void audio_load(const char* path);

// Sound in step with the frames: the operations the state machine calls to play a range,
// stop, seek, step and follow the sound during playback. Nothing here plays sound: no
// file is ever loaded (`g_audio.loaded` stays 0), so every operation takes its silent
// path and playback follows the frame timer. Records in render/render_state.h.
#pragma once

#include "render/render_state.h"

void audio_stop();
void audio_play_range(int fromFrame, int toFrame);
void audio_seek(int frame);
void audio_scrub(int frame);
void audio_step_back(int frame);
// One step of forward playback: the next frame, wrapping from rangeEnd - 1 to rangeStart.
void playback_advance();

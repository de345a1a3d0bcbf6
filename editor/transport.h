// The transport: sound in step with the frames. Loading the dialogue, the range its
// length sets, and the operations the state machine calls to play, stop, seek, step and
// follow the sound. Plays through platform/wave_player.h; moves the scene's current frame
// and range (anim/scene.h). Its record, g_audio, is in editor/editor_state.h.
#pragma once

// Opens the file and sets the range from its length. A file that cannot be opened or
// decoded as sound is reported on the status line and leaves the sound loaded before
// (or none), its range and its waveform as they were: false.
bool audio_load(const char* path);
// The frame rate became `rate`: the sound's length in frames follows it.
void audio_rate_changed(float rate);
void audio_stop();
void audio_play_range(int fromFrame, int toFrame);
void audio_seek(int frame);
void audio_scrub(int frame);
void audio_step_back(int frame);
// One step of forward playback: the frame of the sound's position with audio, else the
// next frame, wrapping from rangeEnd - 1 to rangeStart. False when, with audio, the
// sound is still in the frame shown last: there is nothing new to show.
bool playback_advance();
// The same, but with sound the frame shown is that of the position `aheadMs` on from the
// one heard now, where the sound will be when a draw of that long is shown; it never
// goes back before the frame shown (the loop at the range end follows the sound heard).
bool playback_advance_ahead(int aheadMs);

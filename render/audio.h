// Sound in step with the frames: the operations the state machine calls to play a range,
// stop, seek, step and follow the sound during playback. No wave player exists yet, so
// no file can be loaded and every operation takes its silent, timer-driven path.
#pragma once

// Process lifetime.
struct AudioState {
    int loaded = 0;            // 1 while a file is open (`audio_loaded`)
    int lengthFrames = 0;      // last frame of the audio, at most 9999
    int lastSeekMs = 0;        // position of the last seek made by stepping
};
extern AudioState g_audio;

void audio_stop();
void audio_play_range(int fromFrame, int toFrame);
void audio_seek(int frame);
void audio_scrub(int frame);
void audio_step_back(int frame);
// One step of forward playback: the next frame, wrapping from rangeEnd - 1 to rangeStart.
void playback_advance();

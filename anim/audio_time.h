// Frames and milliseconds of the dialogue: the conversions between the scene's frames
// and sound positions, and the range a sound of a given length sets. Standard library
// only; shared by the editor's audio, the batch tool and the tests.
#pragma once

// trunc(frame x 1000 / rate): where a frame's sound starts.
int ms_of_frame(int frame, float rate);
// The frame a sound position falls in: the last frame whose ms_of_frame is not after
// it (trunc(ms / 1000 x rate), but a frame's own start is in that frame).
int frame_of_ms(int ms, float rate);
// The range end a sound of `lengthMs` sets: its last whole frame but one, at most 9999
// (frame numbers stay below 10000) and at least 2 (a range needs two frames).
int range_end_of_length(int lengthMs, float rate);
// The sound a range can use at `rate`: as far as the whole frame that makes the range
// end 9999 (10001 frames). Reading a sound further is work no frame will show.
int usable_sound_ms(float rate);
// The slowest rate a scene plays at (SPEED's film): the editor reads a sound as far as
// this rate can use, as the rate can change after the sound is loaded.
constexpr float kSlowestSceneRate = 24.0f;

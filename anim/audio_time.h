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

// Frames and milliseconds (anim/audio_time.h). Products are formed before the division
// so that whole results stay whole: 10 s at 30 fps is 300 frames, not 299.999...
#include "anim/audio_time.h"

#include <algorithm>
#include <cmath>

int ms_of_frame(int frame, float rate) {
    if (rate <= 0.0f) return 0;
    return static_cast<int>(std::trunc(static_cast<double>(frame) * 1000.0 / rate));
}

int frame_of_ms(int ms, float rate) {
    int frame = static_cast<int>(std::trunc(static_cast<double>(ms) * rate / 1000.0));
    // A frame starts at its truncated millisecond, up to 1 ms before its exact time:
    // from there on the position is in that frame, or every seek to a frame would read
    // back as the frame before it.
    if (ms_of_frame(frame + 1, rate) <= ms) ++frame;
    return frame;
}

int range_end_of_length(int lengthMs, float rate) {
    // The whole frames of the sound less one; not frame_of_ms, whose rounding is for
    // positions: a sound that ends on a frame's truncated start has not played that frame.
    const int end = static_cast<int>(std::trunc(static_cast<double>(lengthMs) * rate / 1000.0)) - 1;
    return std::clamp(end, 2, 9999);
}

int usable_sound_ms(float rate) {
    return ms_of_frame(10001, rate);
}

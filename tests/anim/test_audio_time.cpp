// Frames and milliseconds of the dialogue: a frame's start reads back as that frame, the
// last millisecond before the next frame's start is still in it, and the ranges a
// sound's length sets.
#include <gtest/gtest.h>

#include "anim/audio_time.h"

TEST(AudioTime, EveryFrameStartReadsBackAsItsFrame) {
    for (float rate : {24.0f, 25.0f, 30.0f}) {
        int wrong = 0, first = -1;
        for (int f = 0; f < 10000; ++f) {
            const int start = ms_of_frame(f, rate), next = ms_of_frame(f + 1, rate);
            const bool ok = frame_of_ms(start, rate) == f && frame_of_ms(next - 1, rate) == f;
            if (!ok && wrong++ == 0) first = f;
        }
        EXPECT_EQ(wrong, 0) << rate << " fps, first at frame " << first;
    }
}

TEST(AudioTime, HandComputedValues) {
    struct Case {
        int frame;
        float rate;
        int ms;
    };
    // trunc(f x 1000 / rate)
    const Case cases[] = {{1, 30, 33}, {3, 30, 100}, {45, 30, 1500}, {46, 30, 1533}, {1, 24, 41}, {7, 25, 280}};
    for (const Case& c : cases) EXPECT_EQ(ms_of_frame(c.frame, c.rate), c.ms) << c.frame << " at " << c.rate;
    EXPECT_EQ(frame_of_ms(32, 30), 0);
    EXPECT_EQ(frame_of_ms(33, 30), 1);
    EXPECT_EQ(frame_of_ms(99, 30), 2);
    EXPECT_EQ(frame_of_ms(100, 30), 3);
}

TEST(AudioTime, RangeEndOfALength) {
    EXPECT_EQ(range_end_of_length(10250, 30), 306);   // trunc(307.5) - 1
    EXPECT_EQ(range_end_of_length(10000, 30), 299);   // 300 frames exactly
    EXPECT_EQ(range_end_of_length(400000, 30), 9999); // not 11999
    EXPECT_EQ(range_end_of_length(8448, 30), 252);    // the sample's line
    EXPECT_EQ(range_end_of_length(10250, 24), 245);
    EXPECT_EQ(range_end_of_length(50, 30), 2);        // shorter than two frames
    EXPECT_EQ(range_end_of_length(10266, 30), 306);   // 307.98 frames: frame 308 starts at 10266 ms
    EXPECT_EQ(range_end_of_length(10267, 30), 307);   // 308.01
}

// Dialogue audio for recognition: any sound file (sound/sound_file.h), mixed to mono and
// resampled to the recogniser's 16 kHz as it is read, then cut at pauses into pieces that
// the recogniser can take at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mesh/file_status.h"

constexpr int kSpeechRate = 16000;          // samples per second the recogniser expects

struct SpeechAudio {
    std::vector<int16_t> samples;           // mono, kSpeechRate
    int sourceRate = 0;                     // the file's own sample rate
    int sourceChannels = 0;
    double seconds = 0.0;                   // length of the sound read
    int lengthMs = 0;                       // the same in whole milliseconds, truncated, as the
                                            // sound player counts it (at most 2^30)
    bool cut = false;                       // the file goes on past the sound read
};

struct SpeechAudioInfo {
    FileStatus status;
    std::string warning;                    // set when the file is sampled below 16 kHz
};

// Reads the first `maxMs` of the file's sound (all of it when negative).
SpeechAudioInfo read_speech_audio(const std::string& path, SpeechAudio* out, int64_t maxMs = -1);

// Converts mono float samples in [-1, 1] at `rate` to 16-bit samples at kSpeechRate.
std::vector<int16_t> resample_to_speech_rate(const std::vector<float>& mono, int rate);

// A half-open sample range [begin, end) of the 16 kHz samples.
struct AudioPiece {
    size_t begin = 0;
    size_t end = 0;
};

// Cuts the samples into pieces of about `targetSeconds`: each cut lies in the middle of
// the quietest 300 ms between half and one and a half times that after the piece's
// start, so that a piece ends where the speaker pauses; no piece is longer than
// 1.5 x targetSeconds.
std::vector<AudioPiece> cut_at_pauses(const std::vector<int16_t>& samples, double targetSeconds);

// Loudness per 10 ms frame (root mean square of the samples, 0 ... 32768).
std::vector<float> frame_loudness(const std::vector<int16_t>& samples);

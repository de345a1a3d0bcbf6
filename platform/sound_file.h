// Reading sound files into memory: every format libsndfile knows (WAV of any depth and
// channel count, FLAC, Ogg/Vorbis, AIFF and more), as interleaved 32-bit floats.
// Depends on libsndfile only, so the batch tool can use it without a sound device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SoundFileInfo {
    int64_t frames = 0;   // sample frames (one sample per channel each)
    int rate = 0;         // frames per second
    int channels = 0;
};

struct DecodedSound {
    SoundFileInfo info;
    std::vector<float> samples;   // frames x channels, interleaved, -1 ... 1
};

// Length in milliseconds of `frames` at `rate`, truncated (0 for a rate of 0).
int64_t sound_length_ms(const SoundFileInfo& info);

// Opens the file and reads its header only. False, with `problem` naming the file and
// the reason, when it cannot be opened, is no sound file or holds no samples.
bool probe_sound_file(const char* path, SoundFileInfo* info, std::string* problem);

// Reads the whole file. False, with `problem` set, as probe_sound_file, or when the
// samples cannot be decoded.
bool decode_sound_file(const char* path, DecodedSound* sound, std::string* problem);

// Sound files for everything that hears or reads the dialogue (the wave player, the
// automatic keys, the batch tool): decoded with libsndfile in blocks, mixed down and
// resampled with libsamplerate as they are read. Uses nothing else of the project.
//
// A file's length is the frames that decode, never what its header claims: a cut
// Ogg/Vorbis file claims 2^63 - 1 frames, an MP3 a few more or fewer than it holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Sample rates a file may have: below 1 kHz no speech can be heard, above 384 kHz no
// recorder writes, and either end would make the resampler's output huge or useless.
constexpr int kLowestSoundRate = 1000;
constexpr int kHighestSoundRate = 384000;

struct SoundFileInfo {
    int64_t frames = 0;   // frames decoded (one sample per channel each), at `rate`
    int rate = 0;         // the file's frames per second
    int channels = 0;     // the file's channels
    bool cut = false;     // the file goes on past the frames read: the read's limit came first
};

// What to read and how to hand it over.
struct SoundRequest {
    int64_t maxMs = -1;      // read no further than this much sound; negative: to the end
    int maxChannels = 0;     // more channels than this are mixed to mono; 0: as the file
    int rate = 0;            // the rate of the samples handed over; 0: the file's own
    int maxRate = 0;         // with `rate` 0: a file sampled faster is resampled to this
    bool keepSamples = true; // false: decode only to find the length
};

struct DecodedSound {
    SoundFileInfo info;           // the file as read (its rate, channels, decoded frames)
    std::vector<float> samples;   // `frames` x `channels`, interleaved, -1 ... 1
    int64_t frames = 0;           // frames of `samples`
    int channels = 0;             // channels of `samples`
    int rate = 0;                 // frames per second of `samples`
};

// Length in milliseconds of the decoded frames, truncated (0 for a rate of 0).
int64_t sound_length_ms(const SoundFileInfo& info);

// Reads `path` as `request` says. False, with `problem` naming the file and the reason,
// when it is no regular file, cannot be opened, is no sound file, has a sample rate
// outside kLowestSoundRate ... kHighestSoundRate, decodes to no frames, holds samples
// that are not finite numbers, or is too large to hold in memory ("FILE: too large to
// read (N MB needed)").
bool read_sound_file(const std::string& path, const SoundRequest& request, DecodedSound* sound,
                     std::string* problem);

// Converts `frames` frames of interleaved `channels`-channel samples from `fromRate` to
// `toRate` (libsamplerate's fastest sinc converter). False, with `problem` set, when the
// converter refuses the ratio.
bool resample_sound(const std::vector<float>& in, int channels, int fromRate, int toRate, std::vector<float>* out,
                    std::string* problem);

// Sound files through libsndfile (platform/sound_file.h). libsndfile's own error text
// says why a file was refused ("Format not recognised."); the file's name goes first.
#include "platform/sound_file.h"

#include <sndfile.h>

#include <new>
#include <utility>

namespace {

// libsndfile closes its handle in this guard on every path out of a read.
struct SndHandle {
    SNDFILE* file = nullptr;
    ~SndHandle() {
        if (file) sf_close(file);
    }
};

bool open_sound(const char* path, SndHandle* handle, SoundFileInfo* info, std::string* problem) {
    SF_INFO sf{};
    handle->file = sf_open(path, SFM_READ, &sf);
    if (!handle->file) {
        if (problem) *problem = std::string(path) + " cannot be read as sound: " + sf_strerror(nullptr);
        return false;
    }
    if (sf.samplerate <= 0 || sf.channels <= 0) {
        if (problem) *problem = std::string(path) + " is no sound file: it gives no sample rate or channels";
        return false;
    }
    if (sf.frames <= 0) {
        if (problem) *problem = std::string(path) + " holds no sound: it has no samples";
        return false;
    }
    info->frames = sf.frames;
    info->rate = sf.samplerate;
    info->channels = sf.channels;
    return true;
}

}  // namespace

int64_t sound_length_ms(const SoundFileInfo& info) {
    if (info.rate <= 0) return 0;
    return info.frames * 1000 / info.rate;
}

bool probe_sound_file(const char* path, SoundFileInfo* info, std::string* problem) {
    SndHandle handle;
    return open_sound(path, &handle, info, problem);
}

bool decode_sound_file(const char* path, DecodedSound* sound, std::string* problem) {
    SndHandle handle;
    SoundFileInfo info;
    if (!open_sound(path, &handle, &info, problem)) return false;
    // Integer formats read as floats come out in -1 ... 1 without clipping surprises.
    sf_command(handle.file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    std::vector<float> samples;
    try {
        samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    } catch (const std::bad_alloc&) {
        if (problem) *problem = std::string(path) + " is too long to hold in memory";
        return false;
    }
    // Compressed formats may decode fewer frames than the header promised.
    sf_count_t got = sf_readf_float(handle.file, samples.data(), info.frames);
    if (got <= 0) {
        if (problem) *problem = std::string(path) + " cannot be decoded: " + sf_strerror(handle.file);
        return false;
    }
    info.frames = got;
    samples.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
    sound->info = info;
    sound->samples = std::move(samples);
    return true;
}

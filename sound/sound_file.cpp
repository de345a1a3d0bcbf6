// Sound files through libsndfile and libsamplerate (sound/sound_file.h). The file is
// decoded in blocks of a fixed size whatever its header claims; each block is checked,
// mixed down and resampled before the next is read, so memory follows what is kept.
#include "sound/sound_file.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// At 4 bytes a float, a block takes 256 KiB however many channels share it, up to 65,536 of them.
constexpr size_t kBlockSamples = size_t{1} << 16;   // samples decoded per block, all channels

// The descriptor and libsndfile's handle, closed on every path out of a read.
struct OpenSound {
    int fd = -1;
    SNDFILE* file = nullptr;
    SRC_STATE* resampler = nullptr;
    // Runs on early returns and exceptions alike. The descriptor goes last because `sf_open_fd` is
    // told not to own it, so `sf_close` leaves it open.
    ~OpenSound() {
        if (resampler) src_delete(resampler);
        if (file) sf_close(file);
        if (fd >= 0) close(fd);
    }
};

// Names the file type for the refusal message; `open_regular` calls it only once `S_ISREG` has
// failed.
const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "no regular file";
}

// Returns false so that a caller can report and leave in one statement. A null `problem` drops the
// text.
bool fail(std::string* problem, std::string text) {
    if (problem) *problem = std::move(text);
    return false;
}

// Rounds up to whole units of 1,048,576 bytes, so one byte more than that reads as 2 MB. The size
// is a double because an estimate may exceed what an integer holds.
std::string too_large(const std::string& path, double bytes) {
    const double mb = std::ceil(bytes / (1024.0 * 1024.0));
    char n[32];
    std::snprintf(n, sizeof n, "%.0f", mb);
    return path + ": too large to read (" + n + " MB needed)";
}

// Opens without waiting for a writer (a FIFO would block), and takes only regular files.
bool open_regular(const std::string& path, OpenSound* s, off_t* size, std::string* problem) {
    s->fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The descriptor already sits in `s`, so the later failures here leave closing it to the
    // destructor.
    if (s->fd < 0) return fail(problem, "cannot open " + path + ": " + std::strerror(errno));
    struct stat st {};
    // Asks about the open descriptor, not the path, so the type and size belong to the very file
    // that will be decoded.
    if (fstat(s->fd, &st) != 0) return fail(problem, "cannot read " + path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(problem, path + " is not a regular file (" + kind_of(st.st_mode) + ")");
    // Non-blocking mode was only for the open; it is cleared so the decoder's reads are ordinary
    // blocking ones.
    const int flags = fcntl(s->fd, F_GETFL);
    if (flags >= 0) fcntl(s->fd, F_SETFL, flags & ~O_NONBLOCK);
    *size = st.st_size;
    return true;
}

// Output of the resampler (or of the decoder itself) appended to the kept samples.
struct Keeper {
    std::vector<float>* samples = nullptr;
    double neededBytes = 0.0;   // for the message when memory runs out
    // Grows the vector by hand, to half again its capacity or to what is needed, whichever is
    // more. With room for 100,000 samples and 131,072 wanted, it reserves 150,000. The size is
    // noted before `reserve`, so that if it throws, the caller's handler can say how much was
    // asked for.
    void append(const float* data, size_t count) {
        if (count == 0) return;
        const size_t want = samples->size() + count;
        if (want > samples->capacity()) {
            const size_t grown = std::max(want, samples->capacity() + samples->capacity() / 2);
            neededBytes = std::max(neededBytes, static_cast<double>(grown) * sizeof(float));
            samples->reserve(grown);
        }
        samples->insert(samples->end(), data, data + count);
    }
};

}  // namespace

int64_t sound_length_ms(const SoundFileInfo& info) {
    if (info.rate <= 0) return 0;
    // Multiplies first to keep the fraction of a second: 22,050 frames at 44,100 Hz give 500 ms,
    // where dividing first would give 0.
    return info.frames * 1000 / info.rate;
}

// Builds the result in a local and moves it to `*sound` only at the end, so a failed read leaves
// the caller's object as it was.
bool read_sound_file(const std::string& path, const SoundRequest& request, DecodedSound* sound,
                     std::string* problem) {
    OpenSound s;
    off_t fileSize = 0;
    if (!open_regular(path, &s, &fileSize, problem)) return false;
    // Zeroed because libsndfile expects a format of 0 when it opens a file for reading.
    SF_INFO sf{};
    s.file = sf_open_fd(s.fd, SFM_READ, &sf, SF_FALSE);
    // No handle exists after a failed open, so the error is asked for with a null one.
    if (!s.file) return fail(problem, path + " cannot be read as sound: " + sf_strerror(nullptr));
    // Checked before the channel count divides the block size and the sample sums below.
    if (sf.channels <= 0) return fail(problem, path + " is no sound file: it gives no channels");
    if (sf.samplerate < kLowestSoundRate || sf.samplerate > kHighestSoundRate)
        return fail(problem, path + " has a sample rate of " + std::to_string(sf.samplerate) + " Hz; sound is read at " +
                                 std::to_string(kLowestSoundRate) + " to " + std::to_string(kHighestSoundRate) + " Hz");
    // Integer formats read as floats come out in -1 ... 1.
    sf_command(s.file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);

    const int channels = sf.channels;
    // Too many channels become one, not the maximum: with a limit of 2, six channels turn to mono
    // while stereo stays stereo.
    const int outChannels = request.maxChannels > 0 && channels > request.maxChannels ? 1 : channels;
    // An explicit `rate` wins over `maxRate`, which only ever lowers: with a maximum of 16,000, a
    // 44,100 Hz file is converted and an 8,000 Hz file is left alone.
    const int outRate = request.rate > 0                                  ? request.rate
                        : request.maxRate > 0 && sf.samplerate > request.maxRate ? request.maxRate
                                                                                 : sf.samplerate;
    const double ratio = static_cast<double>(outRate) / sf.samplerate;
    if (outRate != sf.samplerate) {
        // Two rates may each be acceptable and their ratio still not: libsamplerate converts by at
        // most 256 times either way, and 1,000 to 384,000 Hz is 384 times.
        if (!src_is_valid_ratio(ratio))
            return fail(problem, path + " cannot be converted from " + std::to_string(sf.samplerate) + " Hz to " +
                                     std::to_string(outRate) + " Hz");
        int err = 0;
        // Made for `outChannels`, since the mixdown comes before the conversion. When the rates
        // agree it stays null, which the loop takes as the sign to keep samples directly.
        s.resampler = src_new(SRC_SINC_FASTEST, outChannels, &err);
        if (!s.resampler) return fail(problem, path + " cannot be resampled: " + src_strerror(err));
    }
    // Rounds up to whole frames, so 1 ms at 44,100 Hz allows 45 frames, not 44. No limit becomes
    // the largest integer, which lets the loop use one comparison for both cases.
    const int64_t maxFrames = request.maxMs < 0 ? std::numeric_limits<int64_t>::max()
                                                : (request.maxMs * sf.samplerate + 999) / 1000;

    DecodedSound out;
    Keeper keep{&out.samples};
    // The header's length is only a hint for the first allocation, and is believed only
    // where the file's size could hold it: a cut Ogg file claims 2^63 - 1 frames.
    const double claimed = static_cast<double>(std::min<int64_t>(sf.frames, maxFrames));
    // Accepts up to 64 samples per byte of file: one of 1,000,000 bytes may claim 64,000,000
    // samples. The product is taken in doubles, as a huge claim would overflow an integer.
    const bool plausible = sf.frames > 0 && claimed * channels <= static_cast<double>(fileSize) * 64.0;
    // Set before the first `reserve`, so a failure there already has a size to report.
    keep.neededBytes = plausible ? claimed * ratio * outChannels * sizeof(float) : 0.0;

    // Stereo gives 32,768 frames a block. The minimum of 1 keeps the block from being empty if
    // there are more channels than samples in it.
    const sf_count_t blockFrames = static_cast<sf_count_t>(std::max<size_t>(1, kBlockSamples / static_cast<size_t>(channels)));
    std::vector<float> block(static_cast<size_t>(blockFrames) * static_cast<size_t>(channels));
    std::vector<float> mono(outChannels == channels ? 0 : static_cast<size_t>(blockFrames));
    std::vector<float> converted;
    int64_t frames = 0;
    bool cut = false;
    try {
        if (plausible && request.keepSamples)
            out.samples.reserve(static_cast<size_t>(claimed * ratio * outChannels) + 64);
        bool ended = false;
        // The read that returns nothing sets `ended`, but the body still runs once more with `n`
        // at 0. That last pass is what tells the resampler to give up the input it holds back.
        while (!ended) {
            // Never asks for frames past the limit; once it is reached `want` is 0, and the loop
            // ends as at the end of the file.
            const sf_count_t want = static_cast<sf_count_t>(std::min<int64_t>(blockFrames, maxFrames - frames));
            const sf_count_t got = want > 0 ? sf_readf_float(s.file, block.data(), want) : 0;
            if (got <= 0) ended = true;
            const size_t n = static_cast<size_t>(std::max<sf_count_t>(got, 0));
            // Done before mixing and resampling, where one such value would spread to its
            // neighbours, and also when only the length is wanted.
            for (size_t i = 0; i < n * static_cast<size_t>(channels); ++i)
                if (!std::isfinite(block[i])) {
                    char at[32];
                    // Dividing by the channels turns a sample index into a frame: index 5 in the
                    // second block of a stereo file is frame 32,768 + 2, which at 44,100 Hz is
                    // 0.743 s.
                    std::snprintf(at, sizeof at, "%.3f", static_cast<double>(frames + static_cast<int64_t>(i) / channels) /
                                                             sf.samplerate);
                    return fail(problem, path + " holds samples that are not finite numbers (from " + at + " s on)");
                }
            // Counted ahead of the `keepSamples` test, so a read for the length alone gets the
            // same count.
            frames += static_cast<int64_t>(n);
            if (!request.keepSamples) continue;
            const float* data = block.data();
            if (outChannels != channels) {
                for (size_t f = 0; f < n; ++f) {
                    float sum = 0.0f;
                    for (int c = 0; c < channels; ++c) sum += block[f * static_cast<size_t>(channels) + static_cast<size_t>(c)];
                    // The mean, not the sum, so the mix stays within the range of its channels:
                    // 0.6 and 0.2 give 0.4.
                    mono[f] = sum / static_cast<float>(channels);
                }
                data = mono.data();
            }
            if (!s.resampler) {
                keep.append(data, n * static_cast<size_t>(outChannels));
                continue;
            }
            // The converter keeps some input back until it is told the input ended.
            SRC_DATA d{};
            d.data_in = data;
            d.input_frames = static_cast<long>(n);
            d.src_ratio = ratio;
            d.end_of_input = ended ? 1 : 0;
            // Room for the expected output and some slack: 32,768 frames from 44,100 to 16,000 Hz
            // get 11,889 + 256. An output that needs more is not lost, as the loop below calls
            // again.
            const size_t room = static_cast<size_t>(std::ceil(static_cast<double>(n) * ratio)) + 256;
            converted.resize(room * static_cast<size_t>(outChannels));
            // Each pass refills `converted` from its start and moves the input on by the frames
            // used. Before the end, using up the input is enough; at the end the input is already
            // empty, so it goes on until a pass yields nothing, or the tail would be lost.
            for (;;) {
                d.data_out = converted.data();
                d.output_frames = static_cast<long>(room);
                const int err = src_process(s.resampler, &d);
                if (err != 0) return fail(problem, path + " cannot be resampled: " + src_strerror(err));
                keep.append(converted.data(), static_cast<size_t>(d.output_frames_gen) * static_cast<size_t>(outChannels));
                d.data_in += d.input_frames_used * outChannels;
                d.input_frames -= d.input_frames_used;
                if (d.input_frames == 0 && (d.end_of_input == 0 || d.output_frames_gen == 0)) break;
            }
        }
        // At the limit: one frame more tells whether the file went on.
        if (frames >= maxFrames && maxFrames > 0) cut = sf_readf_float(s.file, block.data(), 1) > 0;
    } catch (const std::bad_alloc&) {
        return fail(problem, too_large(path, keep.neededBytes));
    } catch (const std::length_error&) {
        return fail(problem, too_large(path, keep.neededBytes));
    }
    // Tells a decoder error from an empty file. An error after some frames have decoded does not
    // fail the read; those frames are the result.
    if (frames == 0) {
        const int err = sf_error(s.file);
        if (err != SF_ERR_NO_ERROR) return fail(problem, path + " cannot be decoded: " + sf_strerror(s.file));
        return fail(problem, path + " holds no sound: it has no samples");
    }
    // `info` describes the file, the fields after it the samples handed over; the two differ after
    // a mixdown or conversion.
    out.info = {frames, sf.samplerate, channels, cut};
    out.channels = outChannels;
    out.rate = outRate;
    // 0 when the samples were not kept; the length is then in `info.frames`.
    out.frames = static_cast<int64_t>(out.samples.size()) / outChannels;
    // Memory grown past what was read goes back, unless a copy would cost more than it frees.
    if (out.samples.capacity() > out.samples.size() + out.samples.size() / 4) out.samples.shrink_to_fit();
    *sound = std::move(out);
    return true;
}

bool resample_sound(const std::vector<float>& in, int channels, int fromRate, int toRate, std::vector<float>* out,
                    std::string* problem) {
    // Equal rates copy the input before `channels` is looked at, so no channel count is refused
    // here.
    if (fromRate == toRate || in.empty()) {
        *out = in;
        return true;
    }
    const double ratio = static_cast<double>(toRate) / fromRate;
    if (channels <= 0 || !src_is_valid_ratio(ratio)) return fail(problem, "cannot convert sound from " +
                                                                              std::to_string(fromRate) + " Hz to " +
                                                                              std::to_string(toRate) + " Hz");
    // Whole frames only: 7 stereo samples count as 3 frames and the last sample is left out.
    const size_t frames = in.size() / static_cast<size_t>(channels);
    // Sized for the whole output at once, with slack: 1,000 frames at twice the rate get room for
    // 2,064.
    std::vector<float> result((static_cast<size_t>(std::ceil(static_cast<double>(frames) * ratio)) + 64) *
                              static_cast<size_t>(channels));
    SRC_DATA d{};
    d.data_in = in.data();
    d.input_frames = static_cast<long>(frames);
    d.data_out = result.data();
    d.output_frames = static_cast<long>(result.size() / static_cast<size_t>(channels));
    d.src_ratio = ratio;
    // Converts everything in one call and treats the input as complete, so no draining loop is
    // needed as in `read_sound_file`.
    const int err = src_simple(&d, SRC_SINC_FASTEST, channels);
    if (err != 0) return fail(problem, std::string("cannot convert sound: ") + src_strerror(err));
    // Drops the unused slack, so the size matches the frames really generated.
    result.resize(static_cast<size_t>(d.output_frames_gen) * static_cast<size_t>(channels));
    *out = std::move(result);
    return true;
}

// libFuzzer target for the sound files' reader: the input as a file (a memory file, so
// nothing touches the disk), read as the recogniser reads it (mono, resampled to
// 16 kHz, at most 30 s) and as the batch tool's info counts it. A read that succeeds has
// a rate within the readable range, as many samples as it says, and finite samples; the
// count agrees with the read.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "sound/sound_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = memfd_create("sound", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(write(fd, data, size) == static_cast<ssize_t>(size));
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    SoundRequest speech;
    speech.maxMs = 30000;
    speech.maxChannels = 1;
    speech.rate = 16000;
    DecodedSound s;
    std::string problem;
    const bool read = read_sound_file(path, speech, &s, &problem);
    if (read) {
        FUZZ_CHECK(s.info.rate >= kLowestSoundRate && s.info.rate <= kHighestSoundRate);
        FUZZ_CHECK(s.info.frames > 0 && s.info.channels > 0);
        FUZZ_CHECK(sound_length_ms(s.info) <= 30000 + 1);
        FUZZ_CHECK(s.channels == 1 && s.rate == 16000);
        FUZZ_CHECK(s.samples.size() == static_cast<size_t>(s.frames));
        for (float v : s.samples) FUZZ_CHECK(std::isfinite(v));
    } else {
        FUZZ_CHECK(problem.find(path) != std::string::npos);
    }
    SoundRequest count;
    count.maxMs = 30000;
    count.keepSamples = false;
    DecodedSound c;
    FUZZ_CHECK(read_sound_file(path, count, &c, &problem) == read);
    if (read) FUZZ_CHECK(c.info.frames == s.info.frames && c.samples.empty());
    close(fd);
    return 0;
}

// The disk driver's file (tests/platform/disk_device.h): named after the process so that
// tests running side by side never share one, and removed at exit.
#include "disk_device.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "tests/platform/wave_waits.h"

namespace {
// Kept at file scope because an atexit handler takes no arguments; the readers below use the same
// path.
std::string g_file;
void remove_file() {
    if (!g_file.empty()) std::remove(g_file.c_str());
}
}  // namespace

std::string use_disk_device() {
    g_file = (std::filesystem::temp_directory_path() / ("parlimo-disk-" + std::to_string(::getpid()) + ".raw")).string();
    // The final 1 replaces values already in the environment, so a driver chosen outside the test
    // does not win.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", g_file.c_str(), 1);
    // Registered after g_file was constructed, so the handler runs before that string is
    // destroyed.
    std::atexit(remove_file);
    return g_file;
}

const std::string& disk_device_file() {
    return g_file;
}

std::vector<float> disk_device_samples() {
    std::ifstream in(g_file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The division drops a last float written only in part. The bytes are copied into real floats,
    // which avoids reading a char buffer through a float pointer.
    std::vector<float> out(bytes.size() / sizeof(float));
    std::copy_n(bytes.data(), out.size() * sizeof(float), reinterpret_cast<char*>(out.data()));
    return out;
}

::testing::AssertionResult disk_device_writes_on(int buffers, const std::function<void()>& meanwhile) {
    // A file that does not exist yet counts as zero samples, so waiting may begin before the
    // device has written.
    const auto samples = [] {
        std::error_code ec;
        const std::uintmax_t bytes = std::filesystem::file_size(g_file, ec);
        return ec ? std::uintmax_t{0} : bytes / sizeof(float);
    };
    // Counted in single floats, two to a frame: 3 buffers are 3 * 512 * 2 = 3072 more.
    const std::uintmax_t from = samples(), want = from + static_cast<std::uintmax_t>(buffers) * kDeviceBufferFrames * 2;
    const auto end = std::chrono::steady_clock::now() + kWaveDeadline;
    for (std::uintmax_t now = from; now < want; now = samples()) {
        if (std::chrono::steady_clock::now() > end)
            return ::testing::AssertionFailure() << "the disk device wrote " << (now - from) / 2 << " frames in "
                                                 << kWaveDeadline.count() << " s, not " << buffers << " buffers of "
                                                 << kDeviceBufferFrames;
        wave_waits_detail::pause(meanwhile);
    }
    return ::testing::AssertionSuccess();
}

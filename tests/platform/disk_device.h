// SDL's disk audio driver as the sound device of a test: it writes every sample played,
// in the device's format, to a file of this process's own, so a test reads back exactly
// what was heard. Set up by the test's main before the first wave_open.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The wave player's device buffer (platform/sdl_wave_player.cpp): 512 frames, two
// channels. The position heard runs up to one buffer behind what the device was handed.
inline constexpr int kDeviceBufferFrames = 512;

// Chooses the disk driver and this process's output file; returns the file's path.
std::string use_disk_device();
// The path chosen by use_disk_device.
const std::string& disk_device_file();
// Every stereo 32-bit float frame written so far, as left, right pairs.
std::vector<float> disk_device_samples();
// Waits until the device has written `buffers` more of its buffers than its file holds
// now (it writes on while nothing plays, silence then): whatever it was handed before has
// reached the file, and that much of the device's own time has passed. `meanwhile` runs
// between two looks (by default the wait sleeps a millisecond). At most kWaveDeadline
// (tests/platform/wave_waits.h); fails saying how far it got.
::testing::AssertionResult disk_device_writes_on(int buffers, const std::function<void()>& meanwhile = {});

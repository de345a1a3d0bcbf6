// SDL's disk audio driver as the sound device of a test: it writes every sample played,
// in the device's format, to a file of this process's own, so a test reads back exactly
// what was heard. Set up by the test's main before the first wave_open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Chooses the disk driver and this process's output file; returns the file's path.
std::string use_disk_device();
// The path chosen by use_disk_device.
const std::string& disk_device_file();
// Every stereo 32-bit float frame written so far, as left, right pairs.
std::vector<float> disk_device_samples();

// Every process-wide record of the batch tool, with how long it lives.
#pragma once

#include <string>

// One `sequence` command: the frames written so far and the frames of the range, for
// the "[n/N]" count on its status texts (0 frames: no sequence is being written).
struct SequenceProgress {
    int written = 0;
    int frames = 0;
};
extern SequenceProgress g_sequence_progress;
// The input file being read, named when memory runs out while it is read. Set by each
// read; lives for the process.
extern std::string g_cli_reading;

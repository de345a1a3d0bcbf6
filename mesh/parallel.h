// A small fork-join helper over std::thread for the readers: no pool and no queue, so
// nothing outlives a call (the host plug-in may be unloaded between two of them).
#pragma once

#include <functional>

// Threads the hardware runs at once, at least 1.
int hardware_threads();

// Calls task(i) for every i in [0, n), each on a thread of its own (i = 0 on the calling
// thread), and returns when all have returned. The first exception by index is thrown
// again here once every task has finished.
void run_parallel(int n, const std::function<void(int)>& task);

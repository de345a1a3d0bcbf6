// Memory that runs out: the size of the request that failed, so that a load refused for
// it can say how much it needed ("FILE: too large to read (N MB needed)").
#pragma once

#include <cstddef>
#include <string>

// Bytes of the last allocation that failed in this process; 0 when none has, or where
// the build does not track it (the sanitizer builds keep their own allocator).
size_t failed_allocation_bytes();

// "PATH: too large to read (N MB needed)", N from the failed allocation, else from
// `fallbackBytes`.
std::string too_large_message(const std::string& path, size_t fallbackBytes = 0);

// Sanitizer builds keep their own allocation functions, so only the model's tables note
// a failed request (mesh/allocation_failure.h).
#include "mesh/allocation_failure.h"
#include "mesh/state.h"

#include "mesh/file_io.h"

size_t failed_allocation_bytes() {
    return g_failed_allocation_bytes;
}

std::string too_large_message(const std::string& path, size_t fallbackBytes) {
    const size_t bytes = failed_allocation_bytes();
    return too_large_to_read(path, static_cast<double>(bytes > 0 ? bytes : fallbackBytes));
}

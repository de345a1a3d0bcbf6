// The global allocation functions, as the standard library has them (malloc and free),
// but noting the size of a request that fails before std::bad_alloc is thrown
// (mesh/allocation_failure.h).
#include "mesh/allocation_failure.h"
#include "mesh/state.h"

#include <cstdlib>
#include <new>

#include "mesh/file_io.h"

void* operator new(size_t bytes) {
    if (bytes == 0) bytes = 1;
    for (;;) {
        if (void* p = std::malloc(bytes)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) {
            g_failed_allocation_bytes = bytes;
            throw std::bad_alloc();
        }
        handler();
    }
}

void* operator new[](size_t bytes) {
    return operator new(bytes);
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete[](void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}

size_t failed_allocation_bytes() {
    return g_failed_allocation_bytes;
}

std::string too_large_message(const std::string& path, size_t fallbackBytes) {
    const size_t bytes = failed_allocation_bytes();
    return too_large_to_read(path, static_cast<double>(bytes > 0 ? bytes : fallbackBytes));
}

// Host SDK, utility library: owned texts, the array routine and the assertion report.
// Standard C library only.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostsdk/util/assert1.h"
#include "hostsdk/util/cstr.h"
#include "hostsdk/util/tab.h"
#include "hostsdk/sdk_state.h"

namespace {

// Implements the string class, the raw array routine and the assertion dispatch that the host
// headers declare. Text enters a CStr through copy_text or its own printf, and both give a fresh
// malloc block that the object alone owns, so buf_ is never null and a null source becomes an
// empty text. Running out of memory for text aborts, whereas the array routine reports it to its
// caller.
char* copy_text(const char* text) {
    const size_t n = text ? std::strlen(text) : 0;
    char* p = static_cast<char*>(std::malloc(n + 1));
    if (!p) std::abort();
    if (n) std::memcpy(p, text, n);
    p[n] = '\0';
    return p;
}

}  // namespace

AssertReport g_assertReport = nullptr;

CStr::CStr() : buf_(copy_text("")) {}
CStr::CStr(const char* text) : buf_(copy_text(text)) {}
CStr::CStr(const CStr& other) : buf_(copy_text(other.buf_)) {}
CStr::~CStr() { std::free(buf_); }

CStr& CStr::operator=(const CStr& other) {
    if (this != &other) *this = other.buf_;
    return *this;
}

CStr& CStr::operator=(const char* text) {
    // The copy is made before the old block is freed, so text may point into this object's own
    // buffer.
    char* p = copy_text(text);
    std::free(buf_);
    buf_ = p;
    return *this;
}

void CStr::printf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    // Measuring the length consumes args, so the second pass that writes the text needs its own
    // copy.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    char* p = static_cast<char*>(std::malloc(n > 0 ? static_cast<size_t>(n) + 1 : 1));
    if (!p) std::abort();
    p[0] = '\0';
    if (n > 0) std::vsnprintf(p, static_cast<size_t>(n) + 1, fmt, again);
    va_end(again);
    // Freed only after formatting, because an argument may be this object's current text. A
    // formatting error leaves an empty text.
    std::free(buf_);
    buf_ = p;
}

int CStr::Length() const { return static_cast<int>(std::strlen(buf_)); }

int TBInsertAt(void** data, int* count, int* capacity, int at, int num, const void* el, int elSize, int reserve) {
    if (num <= 0 || elSize <= 0) return -1;
    if (at < 0) at = 0;
    if (at > *count) at = *count;
    if (*count + num > *capacity) {
        // With count 5, capacity 6, num 3 and reserve 10, the room grows by 10 to 16.
        const int grow = num > reserve ? num : reserve;
        void* p = std::realloc(*data, static_cast<size_t>(*capacity + grow) * static_cast<size_t>(elSize));
        if (!p) return -1;
        *data = p;
        *capacity += grow;
    }
    char* base = static_cast<char*>(*data);
    const size_t size = static_cast<size_t>(elSize);
    // The ranges may overlap, hence memmove. A null el leaves the opened gap unfilled for the
    // caller to write.
    std::memmove(base + (static_cast<size_t>(at) + num) * size, base + static_cast<size_t>(at) * size,
                 static_cast<size_t>(*count - at) * size);
    if (el) std::memcpy(base + static_cast<size_t>(at) * size, el, static_cast<size_t>(num) * size);
    *count += num;
    return at;
}

void TBFree(void* data) { std::free(data); }

void SetAssertReport(AssertReport report) { g_assertReport = report; }

void assert1(int line, const char* file) {
    if (g_assertReport)
        g_assertReport(line, file);
    else
        std::fprintf(stderr, "assertion failed: %s line %d\n", file, line);
}

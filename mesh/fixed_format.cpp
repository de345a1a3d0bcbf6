// Exact fixed-point formatting of floats. A float is m x 2^e with m < 2^24, so
// value x 10^6 = m x 10^6 x 2^e, which 128-bit integers hold exactly for |value| < 2^40;
// rounding the quotient by the discarded bits gives printf's correctly rounded digits.
#include "mesh/fixed_format.h"
#include "mesh/state.h"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale.h>

namespace {

// Formats numbers with integer arithmetic where 64 bits suffice and hands the rest to snprintf
// under g_c_locale. The locale switch affects only the calling thread and is undone straight
// after. Doubles take the fast path when they survive narrowing to float, and the digit writer is
// shared with the integer formatter.
int format_with_c_library(double value, char* out) {
    locale_t previous = uselocale(g_c_locale);
    int n = std::snprintf(out, kFixedMaxChars, "%f", value);
    uselocale(previous);
    return n;
}

inline char* put_uint(char* out, uint64_t v) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    while (n) *out++ = digits[--n];
    return out;
}

}  // namespace

int format_fixed6(float value, char* out) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = bits >> 31;
    const uint32_t exponentBits = (bits >> 23) & 0xffu;
    const uint32_t fraction = bits & 0x7fffffu;
    if (exponentBits == 0xffu) return format_with_c_library(value, out);
    const uint64_t mantissa = exponentBits ? (fraction | 0x800000u) : fraction;
    // 150 is the exponent bias 127 plus 23 fraction bits. Subnormals have no implicit leading bit
    // and use the fixed exponent -149.
    const int exponent = exponentBits ? static_cast<int>(exponentBits) - 150 : -149;
    if (exponent > 16) return format_with_c_library(value, out);

    const uint64_t scaled = mantissa * 1000000u;  // < 2^44
    uint64_t micros;                              // value x 10^6, rounded
    if (exponent >= 0) {
        micros = scaled << exponent;              // < 2^60
    } else if (-exponent >= 64) {
        // Split off because shifting a 64-bit value by 64 or more is undefined.
        micros = 0;                               // below 2^-20: rounds to zero, no tie
    } else {
        const int shift = -exponent;
        micros = scaled >> shift;
        const uint64_t rest = scaled & ((uint64_t{1} << shift) - 1);
        const uint64_t half = uint64_t{1} << (shift - 1);
        // For 0.0078125 the scaled value is 7812.5, an exact tie; 7812 is even, so it stays and
        // prints as 0.007812.
        if (rest > half || (rest == half && (micros & 1u))) ++micros;
    }

    char* p = out;
    if (negative) *p++ = '-';
    p = put_uint(p, micros / 1000000u);
    *p++ = '.';
    uint64_t frac = micros % 1000000u;
    // Filled from the right so that leading zeros are kept: 7812 becomes 007812.
    for (int i = 5; i >= 0; --i) {
        p[i] = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    p += 6;
    *p = '\0';
    return static_cast<int>(p - out);
}

char* format_int(char* out, long long v) {
    if (v < 0) *out++ = '-';
    // Negating as unsigned also handles the most negative value. No terminator is written.
    return put_uint(out, v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v));
}

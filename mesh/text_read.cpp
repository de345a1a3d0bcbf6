// C-library number conversions on token views, independent of the process locale.
#include "mesh/text_read.h"
#include "mesh/state.h"

#include <charconv>
#include <cstdint>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

// Converts text tokens to int and double without depending on the process locale, and escapes file
// text for messages. c_atoi does its own saturating arithmetic. c_atof tries the cheapest exact
// method first, then std::from_chars, and leaves hex and out-of-range numbers to slow_atof, which
// is where this locale object is used. The tokens are views without a closing NUL, so each loop
// checks the size, and slow_atof makes a copy before it calls the C library.
locale_t g_c_locale = newlocale(LC_ALL_MASK, "C", nullptr);

namespace {

bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Hex floats, overflow and other rare forms: let the C library decide, in the C locale.
double slow_atof(std::string_view token) {
    std::string copy(token);
    return strtod_l(copy.c_str(), nullptr, g_c_locale);
}

}  // namespace

int c_atoi(std::string_view token) {
    size_t i = 0;
    while (i < token.size() && is_c_space(token[i])) ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    // strtol saturates at the long range; atoi then narrows the long to int.
    unsigned long long value = 0;
    // The magnitude of LONG_MIN is one more than LONG_MAX, so the limit depends on the sign.
    // Negating in unsigned arithmetic avoids the overflow that -LONG_MIN would be.
    const unsigned long long limit = negative ? 0ull - static_cast<unsigned long long>(LONG_MIN) : LONG_MAX;
    bool saturated = false;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        const unsigned digit = static_cast<unsigned>(token[i] - '0');
        // Tested before multiplying, so value never passes the limit. With a 64-bit long,
        // 922337203685477580 followed by 7 still fits, while followed by 8 it saturates.
        if (saturated || value > (limit - digit) / 10) {
            saturated = true;
            continue;
        }
        value = value * 10 + digit;
    }
    if (saturated) value = limit;
    const long result = negative ? static_cast<long>(0ull - value) : static_cast<long>(value);
    // With a 64-bit long and a 32-bit int the low 32 bits remain: 4294967297 gives 1, and a
    // saturated positive number gives -1.
    return static_cast<int>(result);
}

double c_atof(std::string_view token) {
    size_t i = 0;
    while (i < token.size() && is_c_space(token[i])) ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    // from_chars accepts a minus sign itself, so without this test "+-5" would convert to -5
    // instead of 0.
    if (i >= token.size() || token[i] == '+' || token[i] == '-') return 0.0;
    if (token[i] == '0' && i + 1 < token.size() && (token[i + 1] == 'x' || token[i + 1] == 'X'))
        return slow_atof(token);
    {
        // Plain decimals of up to 19 digits (what every modelling tool writes): the
        // digits as an exact integer divided by an exact power of ten is one correctly
        // rounded operation, the same double strtod gives.
        static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        // May wrap on long digit runs, which the limit of 19 digits below rejects; 19 nines still
        // fit in 64 bits.
        uint64_t mantissa = 0;
        int digits = 0, decimals = 0;
        bool dot = false;
        size_t j = i;
        for (; j < token.size(); ++j) {
            const char c = token[j];
            if (c >= '0' && c <= '9') {
                mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
                ++digits;
                decimals += dot;
            } else if (c == '.' && !dot) {
                dot = true;
            } else {
                break;
            }
        }
        const bool plainEnd = j == token.size() || (token[j] != 'e' && token[j] != 'E');
        // Up to 2^53 the integer converts to double exactly. "-12.50" gives mantissa 1250 and
        // decimals 2, so 1250 / 100 = 12.5, then the sign. A lone "." has no digits and falls
        // through to 0.
        if (digits > 0 && digits <= 19 && plainEnd && mantissa <= (uint64_t{1} << 53) && decimals <= 22) {
            const double v = static_cast<double>(mantissa) / kPow10[decimals];
            return negative ? -v : v;
        }
    }
    double value = 0.0;
    auto [end, ec] = std::from_chars(token.data() + i, token.data() + token.size(), value);
    (void)end;
    // from_chars leaves value unchanged here, so strtod decides: 1e999 becomes infinity. It gets
    // the whole token, sign included, hence no negation afterwards.
    if (ec == std::errc::result_out_of_range) return slow_atof(token);
    if (ec != std::errc()) return 0.0;
    return negative ? -value : value;
}

std::string shown_text(std::string_view text, size_t maxChars) {
    std::string out;
    size_t chars = 0;
    for (char c : text) {
        // Counts characters of the input, not of the output, where an escaped byte takes four. A
        // text of exactly maxChars gets no dots.
        if (chars++ == maxChars) {
            out += "...";
            break;
        }
        const auto u = static_cast<unsigned char>(c);
        if (u == '\\') {
            out += "\\\\";
        } else if (u < 0x20 || u >= 0x7f) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 15]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

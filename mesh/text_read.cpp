// C-library number conversions on token views, independent of the process locale.
#include "mesh/text_read.h"

#include <charconv>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

locale_t c_locale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
    return loc;
}

// Hex floats, overflow and other rare forms: let the C library decide, in the C locale.
double slow_atof(std::string_view token) {
    std::string copy(token);
    return strtod_l(copy.c_str(), nullptr, c_locale());
}

}  // namespace

int c_atoi(std::string_view token) {
    size_t i = 0;
    while (i < token.size() && is_c_space(token[i])) ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    // strtol saturates at the long range; atoi then narrows the long to int.
    unsigned long long value = 0;
    const unsigned long long limit = negative ? 0ull - static_cast<unsigned long long>(LONG_MIN) : LONG_MAX;
    bool saturated = false;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        const unsigned digit = static_cast<unsigned>(token[i] - '0');
        if (saturated || value > (limit - digit) / 10) {
            saturated = true;
            continue;
        }
        value = value * 10 + digit;
    }
    if (saturated) value = limit;
    const long result = negative ? static_cast<long>(0ull - value) : static_cast<long>(value);
    return static_cast<int>(result);
}

double c_atof(std::string_view token) {
    size_t i = 0;
    while (i < token.size() && is_c_space(token[i])) ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    if (i >= token.size() || token[i] == '+' || token[i] == '-') return 0.0;
    if (token[i] == '0' && i + 1 < token.size() && (token[i + 1] == 'x' || token[i + 1] == 'X'))
        return slow_atof(token);
    double value = 0.0;
    auto [end, ec] = std::from_chars(token.data() + i, token.data() + token.size(), value);
    (void)end;
    if (ec == std::errc::result_out_of_range) return slow_atof(token);
    if (ec != std::errc()) return 0.0;
    return negative ? -value : value;
}

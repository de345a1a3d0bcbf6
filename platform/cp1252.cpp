// Windows-1252 tables: codes 128-159 hold the typographic marks, 160-255 are Latin-1.
#include "platform/cp1252.h"

namespace {

// Unicode of the codes 128-159; 0 where the code page defines nothing.
constexpr uint32_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

uint32_t unicode_of_cp1252(int code) {
    if (code < 32 || code == 127 || code > 255) return 0;
    if (code >= 128 && code < 160) return kHigh[code - 128];
    return static_cast<uint32_t>(code);
}

int cp1252_of_unicode(uint32_t u) {
    if (u == 0) return -1;
    if ((u >= 32 && u < 127) || (u >= 160 && u <= 255)) return static_cast<int>(u);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u) return 128 + i;
    return -1;
}

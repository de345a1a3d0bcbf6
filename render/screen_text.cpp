// UTF-8 to the font's code page, and fitting status messages to their box.
#include "render/screen_text.h"

#include <cstdint>

#include "platform/cp1252.h"

namespace {

constexpr char kEllipsis = '\x85';   // "…" in Windows-1252

// Length of the UTF-8 sequence starting with `lead`, or 0 when no sequence starts so.
int sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

std::string screen_text_of_utf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int n = sequence_length(lead);
        if (n == 1) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        bool valid = n > 0 && i + static_cast<size_t>(n) <= utf8.size();
        uint32_t u = n == 2 ? lead & 0x1Fu : n == 3 ? lead & 0x0Fu : lead & 0x07u;
        for (int k = 1; valid && k < n; ++k) {
            const auto c = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
            if ((c & 0xC0) != 0x80) valid = false;
            u = (u << 6) | (c & 0x3Fu);
        }
        // Overlong forms and surrogates are not characters.
        if (valid && ((n == 3 && u < 0x800) || (n == 4 && (u < 0x10000 || u > 0x10FFFF)) || (u >= 0xD800 && u <= 0xDFFF)))
            valid = false;
        if (!valid) {
            out.push_back('?');
            ++i;
            continue;
        }
        const int code = cp1252_of_unicode(u);
        out.push_back(code < 0 ? '?' : static_cast<char>(code));
        i += static_cast<size_t>(n);
    }
    return out;
}

int text_width(std::string_view text, const int (&advance)[256]) {
    int w = 0;
    for (char c : text) w += advance[static_cast<unsigned char>(c)];
    return w;
}

std::string fit_text_to_width(std::string_view text, int maxWidth, const int (&advance)[256]) {
    std::string out(text);
    if (text_width(out, advance) <= maxWidth) return out;
    // The path runs from the start of the word holding the first "/" to the last "/";
    // folder names may hold blanks. The file name and what follows it are kept whole.
    const size_t first = out.find('/');
    if (first == std::string::npos) return out;
    const size_t blank = out.rfind(' ', first);
    const size_t start = blank == std::string::npos ? 0 : blank + 1;
    const std::string head = out.substr(0, start);
    std::string candidate = out;
    for (size_t slash = out.find('/', first == start ? first + 1 : first); slash != std::string::npos;
         slash = out.find('/', slash + 1)) {
        candidate = head + kEllipsis + out.substr(slash);
        if (text_width(candidate, advance) <= maxWidth) break;
    }
    return candidate;
}

// Line and token helpers shared by the OBJ and scene readers. Lines arrive in pieces of
// at most 254 characters (a longer line is several pieces); a CR before the newline is
// part of the line end. Numbers convert like the C library's atoi/atof in the "C" locale.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

constexpr size_t kLinePiece = 254;

// Calls fn(std::string_view piece, bool continuation) for every non-empty piece of every
// line, in order; `continuation` is set for the pieces after the first of a long line.
// A piece never contains the newline; text after a NUL byte in a piece is cut off,
// as a C string would be.
template <class Fn>
void for_each_piece(const char* data, size_t size, Fn&& fn) {
    const bool hasNul = size && std::memchr(data, 0, size) != nullptr;
    size_t pos = 0;
    while (pos < size) {
        const char* nl = static_cast<const char*>(std::memchr(data + pos, '\n', size - pos));
        size_t lineEnd = nl ? static_cast<size_t>(nl - data) : size;
        size_t contentEnd = lineEnd;
        if (nl && contentEnd > pos && data[contentEnd - 1] == '\r') --contentEnd;
        for (size_t p = pos; p < contentEnd; p += kLinePiece) {
            size_t n = contentEnd - p < kLinePiece ? contentEnd - p : kLinePiece;
            if (hasNul) {
                const void* z = std::memchr(data + p, 0, n);
                if (z) n = static_cast<size_t>(static_cast<const char*>(z) - (data + p));
                if (n == 0) continue;
            }
            fn(std::string_view(data + p, n), p != pos);
        }
        pos = nl ? lineEnd + 1 : size;
    }
}

// A set of delimiter characters as a lookup table.
struct Delims {
    bool is[256] = {};
    constexpr explicit Delims(const char* chars) {
        for (; *chars; ++chars) is[static_cast<unsigned char>(*chars)] = true;
    }
    constexpr bool operator()(char c) const { return is[static_cast<unsigned char>(c)]; }
};

inline constexpr Delims kObjDelims{" /\n"};   // blank, slash, newline
inline constexpr Delims kBlankDelims{" \n"};  // blank, newline

// Walks the tokens of a piece: runs of characters none of which is a delimiter.
struct TokenCursor {
    std::string_view rest;
    const Delims& delims;

    // Next token, or an empty view when there is none.
    std::string_view next() {
        size_t start = 0;
        while (start < rest.size() && delims(rest[start])) ++start;
        size_t end = start;
        while (end < rest.size() && !delims(rest[end])) ++end;
        std::string_view token = rest.substr(start, end - start);
        rest.remove_prefix(end);
        return token;
    }
};

// atoi of the token: leading white space, a sign, then digits up to the first other
// character; no digits gives 0. Saturates like strtol before narrowing like atoi.
int c_atoi(std::string_view token);

// atof of the token in the "C" locale: no number gives 0.
double c_atof(std::string_view token);

// Text from a file made fit to show in a message: bytes outside printable ASCII as
// \xNN, a backslash as \\, cut after `maxChars` characters with "..." (a garbage file
// must not send escape sequences to the terminal or fill the status line).
std::string shown_text(std::string_view text, size_t maxChars = 40);

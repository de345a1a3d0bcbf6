// The differential test's view of an OBJ text through both readers' line rules.
//
// [SECTION] characters, numbers and corner words
// [SECTION] tinyobjloader's walk over a corner list
// [SECTION] the scan
#include "tests/mesh/obj_rules.h"

#include <climits>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace objdiff {

// [SECTION] characters, numbers and corner words

namespace {

constexpr size_t kPiece = 254;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_tiny_space(char c) { return c == ' ' || c == '\t'; }

// atoi as our reader's conversion does it: saturate like strtol, then narrow to int.
int our_atoi(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\v' || s[i] == '\f' || s[i] == '\r')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long v = 0;
    bool over = false;
    for (; i < s.size() && is_digit(s[i]); ++i) {
        if (v > (LLONG_MAX - (s[i] - '0')) / 10) over = true;
        else if (!over) v = v * 10 + (s[i] - '0');
    }
    const long long wide = over ? (negative ? LLONG_MIN : LLONG_MAX) : (negative ? -v : v);
    return static_cast<int>(static_cast<unsigned long long>(wide) & 0xffffffffu);
}

// atoi on a C string as tinyobjloader calls it; only used on runs of at most 9 digits.
int c_atoi_prefix(const char* s) {
    while (*s == ' ' || *s == '\t') ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    long long v = 0;
    for (int n = 0; is_digit(*s) && n < 10; ++s, ++n) v = v * 10 + (*s - '0');
    return static_cast<int>(negative ? -v : v);
}

// A real both readers convert alike: the longest prefix of the common decimal grammar
// [+-](digits[.digits]|.digits)[(e|E)[+-]digits], not empty, and what follows it
// cannot continue a number for either reader (strtod also takes hex, inf and nan, and
// tinyobjloader gives up on "1e" where strtod reads 1). tinyobjloader sums the digits
// times powers of ten in double and scales by 5^e, which rounds like strtod only within
// bounds: at most 30 digits and a decimal exponent within +-300.
bool agreeing_real(std::string_view t) {
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t digits = 0;
    while (i < t.size() && is_digit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && is_digit(t[i])) ++i, ++digits;
    }
    if (digits == 0 || digits > 30) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        size_t j = i + 1;
        bool negative = false;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) negative = t[j++] == '-';
        size_t start = j;
        long exponent = 0;
        while (j < t.size() && is_digit(t[j]) && j - start < 6) exponent = exponent * 10 + (t[j++] - '0');
        if (j == start) return false;  // "1e", "1e+": strtod stops before the e, tinyobjloader fails
        if (j < t.size() && is_digit(t[j])) return false;
        if ((negative ? -exponent : exponent) > 300 || (negative ? -exponent : exponent) < -300) return false;
        i = j;
    }
    if (i == t.size()) return true;
    const char next = t[i];
    return !(is_digit(next) || next == '.' || next == 'e' || next == 'E' || next == 'x' || next == 'X' ||
             next == 'p' || next == 'P');
}

// A corner both readers split the same way: v, v/t, v//n or v/t/n, each a non-zero
// number of at most nine digits (tinyobjloader refuses a zero anywhere).
bool agreeing_corner(std::string_view w) {
    auto number = [&](size_t& i) {
        size_t start = i;
        if (i < w.size() && w[i] == '-') ++i;
        size_t digitsStart = i;
        while (i < w.size() && is_digit(w[i])) ++i;
        const size_t digits = i - digitsStart;
        if (digits == 0 || digits > 9) return false;
        return our_atoi(w.substr(start, i - start)) != 0;
    };
    size_t i = 0;
    if (!number(i)) return false;
    if (i == w.size()) return true;
    if (w[i++] != '/') return false;
    if (i < w.size() && w[i] == '/') {
        ++i;
        return number(i) && i == w.size();
    }
    if (!number(i)) return false;
    if (i == w.size()) return true;
    if (w[i++] != '/') return false;
    return number(i) && i == w.size();
}

std::vector<std::string_view> split(std::string_view s, const char* delims) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::strchr(delims, s[i])) ++i;
        size_t j = i;
        while (j < s.size() && !std::strchr(delims, s[j])) ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// [SECTION] tinyobjloader's walk over a corner list

struct TinyCorners {
    bool ok = true;
    std::vector<int> vertexNumbers;  // as written (1-based or negative)
};

// The corner loop of tinyobjloader's f, l and p lines, step by step: atoi, then skip to
// the next "/", blank, tab or CR; a zero index anywhere fails the whole load.
TinyCorners tiny_corners(const std::string& line, size_t from) {
    TinyCorners out;
    const char* p = line.c_str() + from;
    p += std::strspn(p, " \t");
    auto bad = [](int idx) { return idx == 0; };
    while (*p != '\0' && *p != '\r' && *p != '\n') {
        const int v = c_atoi_prefix(p);
        if (bad(v)) {
            out.ok = false;
            return out;
        }
        p += std::strcspn(p, "/ \t\r");
        if (*p == '/') {
            ++p;
            if (*p == '/') {
                ++p;
                if (bad(c_atoi_prefix(p))) {
                    out.ok = false;
                    return out;
                }
                p += std::strcspn(p, "/ \t\r");
            } else {
                if (bad(c_atoi_prefix(p))) {
                    out.ok = false;
                    return out;
                }
                p += std::strcspn(p, "/ \t\r");
                if (*p == '/') {
                    ++p;
                    if (bad(c_atoi_prefix(p))) {
                        out.ok = false;
                        return out;
                    }
                    p += std::strcspn(p, "/ \t\r");
                }
            }
        }
        out.vertexNumbers.push_back(v);
        p += std::strspn(p, " \t\r");
    }
    return out;
}

enum Kind { Other, Vertex, Face, Material, LineOrPoint };

Kind our_kind(std::string_view piece) {
    if (piece.empty()) return Other;
    switch (piece[0]) {
    case 'v': return piece.size() > 1 && (piece[1] == 'n' || piece[1] == 't') ? Other : Vertex;
    case 'f': return Face;
    case 'u': return Material;
    default: return Other;
    }
}

// tinyobjloader's keyword test; `at` receives where the keyword starts.
Kind tiny_kind(const std::string& line, size_t& at) {
    at = std::strspn(line.c_str(), " \t");
    const char* t = line.c_str() + at;
    if (t[0] == '#' || t[0] == '\0') return Other;
    if (t[0] == 'v' && is_tiny_space(t[1])) return Vertex;
    if (t[0] == 'f' && is_tiny_space(t[1])) return Face;
    if ((t[0] == 'l' || t[0] == 'p') && is_tiny_space(t[1])) return LineOrPoint;
    return Other;
}

}  // namespace

// [SECTION] the scan

FileScan scan_obj_text(const std::string& text) {
    FileScan scan;
    if (std::memchr(text.data(), 0, text.size())) {
        scan.fileExclusion = "NUL bytes (UTF-16 or binary text): our reader ends a piece at a NUL";
        return scan;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) {
            scan.fileExclusion = "a CR not followed by LF: tinyobjloader ends a line there, our reader does not";
            return scan;
        }
    }

    // Lines without their CR LF or LF; with no lone CR both readers see the same lines.
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < text.size();) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl;
        size_t contentEnd = end > pos && text[end - 1] == '\r' ? end - 1 : end;
        lines.emplace_back(text, pos, contentEnd - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
    }

    // First pass: both readers' vertex numbering, and tinyobjloader's refusals.
    struct LineFacts {
        std::vector<Kind> ourPieces;
        Kind tiny = Other;
        size_t tinyAt = 0;
        int ourVerticesBefore = 0;   // before the line's first piece
        int tinyVerticesBefore = 0;
    };
    std::vector<LineFacts> facts(lines.size());
    for (size_t l = 0; l < lines.size(); ++l) {
        const std::string& line = lines[l];
        LineFacts& f = facts[l];
        f.ourVerticesBefore = static_cast<int>(scan.ourVertexLine.size());
        f.tinyVerticesBefore = static_cast<int>(scan.tinyVertexLine.size());
        for (size_t p = 0; p < line.size(); p += kPiece) {
            f.ourPieces.push_back(our_kind(std::string_view(line).substr(p, kPiece)));
            if (f.ourPieces.back() == Vertex) scan.ourVertexLine.push_back(static_cast<int>(l));
        }
        f.tiny = tiny_kind(line, f.tinyAt);
        if (f.tiny == Vertex) scan.tinyVertexLine.push_back(static_cast<int>(l));
        if ((f.tiny == Face || f.tiny == LineOrPoint) && scan.tinyRejects.empty() &&
            !tiny_corners(line, f.tinyAt + 2).ok)
            scan.tinyRejects = "a zero or missing index on line " + std::to_string(l + 1);
    }
    const int ourTotal = static_cast<int>(scan.ourVertexLine.size());
    const int tinyTotal = static_cast<int>(scan.tinyVertexLine.size());

    auto exclude = [&](const char* why) { ++scan.excludedLines[why]; };

    for (size_t l = 0; l < lines.size(); ++l) {
        const std::string& line = lines[l];
        const LineFacts& f = facts[l];
        const bool ourVertex = !f.ourPieces.empty() && f.ourPieces[0] == Vertex;
        const bool ourFace = !f.ourPieces.empty() && f.ourPieces[0] == Face;
        const bool longLine = line.size() > kPiece;
        const bool tab = line.find('\t') != std::string::npos;

        // Continuation pieces of a long line are lines of their own to our reader.
        int laterVertexPieces = 0, laterFacePieces = 0;
        for (size_t p = 1; p < f.ourPieces.size(); ++p) {
            laterVertexPieces += f.ourPieces[p] == Vertex;
            laterFacePieces += f.ourPieces[p] == Face;
        }
        if (laterVertexPieces) exclude("vertex line made by the 254-character cut of a long line");

        // Vertex lines.
        if (ourVertex || f.tiny == Vertex) {
            if (ourVertex && f.tiny != Vertex) exclude("keyword only our reader takes as a vertex (vp, vx, v without blank)");
            else if (!ourVertex) exclude("vertex line only tinyobjloader reads (leading blank or tab)");
            else if (longLine) exclude("line longer than 254 characters");
            else if (tab) exclude("tab in a vertex or face line (no separator to our reader)");
            else if (line.find('/') != std::string::npos) exclude("slash in a vertex line (a separator to our reader only)");
            else {
                const auto tokens = split(line, " ");
                if (tokens.size() < 4) exclude("fewer than three numbers on a vertex line");
                else if (!agreeing_real(tokens[1]) || !agreeing_real(tokens[2]) || !agreeing_real(tokens[3]))
                    exclude("number form the readers convert differently (hex, inf, nan, 1e, huge exponent)");
                else scan.comparableVertexLines.push_back(static_cast<int>(l));
            }
        }

        // Face lines.
        const int ourFacePieces = (ourFace ? 1 : 0) + laterFacePieces;
        if (ourFacePieces == 0 && f.tiny != Face) continue;
        FaceLine face;
        face.line = static_cast<int>(l);
        // Faces our reader makes: every face piece with a corner that names a vertex.
        int verticesSoFar = f.ourVerticesBefore;
        bool everyCornerValid = true;
        std::vector<int> ourCornerLines;
        std::vector<std::string_view> ourWords;
        for (size_t p = 0; p < f.ourPieces.size(); ++p) {
            const std::string_view piece = std::string_view(line).substr(p * kPiece, kPiece);
            if (f.ourPieces[p] == Vertex) ++verticesSoFar;
            if (f.ourPieces[p] != Face) continue;
            auto words = split(piece, " ");
            int valid = 0;
            for (size_t w = 1; w < words.size(); ++w) {
                const long long n = our_atoi(words[w]);
                const long long index = n >= 1 ? n - 1 : n < 0 ? verticesSoFar + n : -1;
                const bool ok = index >= 0 && index < ourTotal;
                valid += ok;
                if (p == 0) {
                    everyCornerValid &= ok;
                    ourWords.push_back(words[w]);
                    ourCornerLines.push_back(ok ? scan.ourVertexLine[static_cast<size_t>(index)] : -1);
                }
            }
            face.ourFaces += valid > 0;
        }
        TinyCorners tiny;
        if (f.tiny == Face) {
            tiny = tiny_corners(line, f.tinyAt + 2);
            if (tiny.vertexNumbers.size() > 255 && scan.faceExclusion.empty())
                scan.faceExclusion = "a face of more than 255 corners on line " + std::to_string(l + 1) +
                                     ": tinyobjloader 2.0.0rc10 keeps corner counts in a byte";
            face.tinyFaces = tiny.ok && tiny.vertexNumbers.size() >= 3;
        }

        if (!ourFace && f.tiny != Face) exclude("face line made by the 254-character cut of a long line");
        else if (ourFace && f.tiny != Face) exclude("face keyword only our reader takes (fo, f without blank)");
        else if (!ourFace) exclude("face line only tinyobjloader reads (leading blank or tab)");
        else if (longLine) exclude("line longer than 254 characters");
        else if (tab) exclude("tab in a vertex or face line (no separator to our reader)");
        else if (!everyCornerValid) exclude("corner naming no vertex of the file (our reader drops it)");
        else if (face.tinyFaces == 0) exclude("fewer than 3 corners (tinyobjloader drops the face)");
        else {
            bool sameCorners = ourWords.size() == tiny.vertexNumbers.size();
            for (std::string_view w : ourWords) sameCorners &= agreeing_corner(w);
            if (!sameCorners) exclude("corner form the readers split differently");
            else {
                bool sameLines = true;
                for (size_t c = 0; c < ourWords.size(); ++c) {
                    const int n = tiny.vertexNumbers[c];
                    const long long index = n > 0 ? n - 1LL : f.tinyVerticesBefore + static_cast<long long>(n);
                    sameLines &= index >= 0 && index < tinyTotal &&
                                 scan.tinyVertexLine[static_cast<size_t>(index)] == ourCornerLines[c];
                }
                if (!sameLines) exclude("corner meaning another vertex line to each reader (vertex lines only one counts)");
                else face.comparable = face.ourFaces == 1 && face.tinyFaces == 1;
            }
        }
        scan.faceLines.push_back(face);
    }
    return scan;
}

}  // namespace objdiff

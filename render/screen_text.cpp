// UTF-8 to the font's code page, and fitting status messages to their box.
#include "render/screen_text.h"

#include <cstdint>
#include <vector>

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

namespace {

// A path in a message: it starts at a "/" or "~/" that begins a word and ends where the
// message goes on (": ", the next path) or at the end of the text, so that a slash in
// the reason after it ("Input/output error") is never taken for a separator. Only its
// folders, from `start` to its last separator, may give way to "…".
struct MessagePath {
    size_t start = 0;
    std::vector<size_t> cuts;   // separators it may be cut back to, first to last
    size_t dropped = 0;         // cuts[dropped - 1] is where the kept part begins; 0: whole
};

bool begins_word(std::string_view text, size_t i) {
    if (i == 0) return true;
    const char before = text[i - 1];
    return before == ' ' || before == '"' || before == '\'' || before == '(';
}

bool path_starts_at(std::string_view text, size_t i) {
    if (!begins_word(text, i)) return false;
    if (text[i] == '/') return true;
    return text[i] == '~' && i + 1 < text.size() && text[i + 1] == '/';
}

std::vector<MessagePath> paths_in(std::string_view text) {
    std::vector<MessagePath> paths;
    size_t i = 0;
    while (i < text.size()) {
        if (!path_starts_at(text, i)) {
            ++i;
            continue;
        }
        // The path's own first separator ("/" of "/home", "/" of "~/") is never a cut:
        // cutting there would drop nothing, or only the "~".
        MessagePath path;
        path.start = i;
        size_t end = i + (text[i] == '~' ? 2 : 1);
        for (; end < text.size(); ++end) {
            if (text[end] == ':' && end + 1 < text.size() && text[end + 1] == ' ') break;
            if (path_starts_at(text, end)) break;
            if (text[end] == '/') path.cuts.push_back(end);
        }
        if (!path.cuts.empty()) paths.push_back(std::move(path));
        i = end;
    }
    return paths;
}

std::string with_paths_cut(std::string_view text, const std::vector<MessagePath>& paths) {
    std::string out;
    size_t from = 0;
    for (const MessagePath& p : paths) {
        if (p.dropped == 0) continue;
        out.append(text.substr(from, p.start - from));
        out.push_back(kEllipsis);
        from = p.cuts[p.dropped - 1];
    }
    out.append(text.substr(from));
    return out;
}

// Width of what is still shown of a path's folders.
int folders_width(std::string_view text, const MessagePath& p, const int (&advance)[256]) {
    const size_t kept = p.dropped == 0 ? p.start : p.cuts[p.dropped - 1];
    return text_width(text.substr(kept, p.cuts.back() - kept), advance);
}

}  // namespace

std::string fit_text_to_width(std::string_view text, int maxWidth, const int (&advance)[256]) {
    std::string out(text);
    if (text_width(out, advance) <= maxWidth) return out;
    std::vector<MessagePath> paths = paths_in(text);
    // One folder at a time, from the path that still shows the widest folders, so that
    // two paths in one message both keep their nearest folders as long as they can.
    for (;;) {
        MessagePath* widest = nullptr;
        int widestWidth = -1;
        for (MessagePath& p : paths) {
            if (p.dropped == p.cuts.size()) continue;
            const int w = folders_width(text, p, advance);
            if (w > widestWidth) {
                widest = &p;
                widestWidth = w;
            }
        }
        if (!widest) return out;
        widest->dropped++;
        out = with_paths_cut(text, paths);
        if (text_width(out, advance) <= maxWidth) return out;
    }
}

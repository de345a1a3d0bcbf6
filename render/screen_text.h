// Text as the screen shows it: UTF-8 from paths and names turned into the font's
// Windows-1252 codes, and long status messages fitted to a width by shortening a path
// in its middle. Pure string work over glyph advances; no GL.
#pragma once

#include <string>
#include <string_view>

// Each UTF-8 character becomes its Windows-1252 code, or "?" when the code page has no
// glyph for it; a byte that starts no valid UTF-8 sequence becomes "?" too. Files keep
// their own bytes: this is for drawing only.
std::string screen_text_of_utf8(std::string_view utf8);

// Pixel width of Windows-1252 text, `advance` giving each code's advance.
int text_width(std::string_view text, const int (&advance)[256]);

// `text` (Windows-1252) fitted into `maxWidth` pixels. When it is too wide, the paths in
// it lose folders from their start, which become "…", until it fits or only "…/" and the
// file name of each are left. A path starts at a "/" or "~/" that begins a word and ends
// at ": ", at the next path or at the end of the text; its folders may hold blanks. The
// file name and the rest of the message are never cut, so a reason after a path stays
// readable whatever slashes it holds. Text that cannot be fitted that way, a message
// with no path among it, comes back as short as it got: wider than `maxWidth`.
std::string fit_text_to_width(std::string_view text, int maxWidth, const int (&advance)[256]);

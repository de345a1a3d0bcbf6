// Screen text: UTF-8 to the font's code page, and status messages fitted to a width.
#include <gtest/gtest.h>

#include <string>

#include "render/screen_text.h"

namespace {

struct Utf8Case {
    const char* utf8;
    const char* shown;
};

TEST(ScreenText, Utf8BecomesTheFontsCodesOrAQuestionMark) {
    const Utf8Case cases[] = {
        {"plain/ascii.obj", "plain/ascii.obj"},
        {"\xC3\xBCn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9", "\xFCn\xEF" "c\xF8" "d\xE9"},  // ünïcødé
        {"\xE2\x82\xAC 5", "\x80 5"},                                // € lives at 128
        {"\xE2\x80\xA6", "\x85"},                                    // …
        {"\xC5\xB8", "\x9F"},                                        // Ÿ
        {"\xE6\x97\xA5\xE6\x9C\xAC", "??"},                          // 日本: no glyph
        {"\xF0\x9F\x98\x80!", "?!"},                                 // an emoji: no glyph
        {"a\xFC" "b", "a?b"},                                        // a Latin-1 byte: no UTF-8
        {"\xC3", "?"},                                               // cut sequence
        {"\xC0\xAF", "??"},                                          // overlong "/"
        {"\xED\xA0\x80", "???"},                                     // a surrogate
    };
    for (const Utf8Case& c : cases) EXPECT_EQ(screen_text_of_utf8(c.utf8), c.shown) << c.utf8;
}

// Every code 10 pixels wide, "…" too: widths are character counts times ten.
struct Advances {
    int advance[256];
    Advances() {
        for (int& a : advance) a = 10;
    }
};

TEST(ScreenText, LongPathsLoseFoldersFromTheirStartAndKeepTheReason) {
    const Advances a;
    const std::string message = "could not read /home/anna/projects/faces/poses/head.0001.obj: No such file";
    EXPECT_EQ(fit_text_to_width(message, 10 * static_cast<int>(message.size()), a.advance), message);
    // 56 and 50 characters: the first shortening that fits wins.
    EXPECT_EQ(fit_text_to_width(message, 560, a.advance), "could not read \x85/faces/poses/head.0001.obj: No such file");
    EXPECT_EQ(fit_text_to_width(message, 559, a.advance), "could not read \x85/poses/head.0001.obj: No such file");
    // Too narrow even for the file name and reason: shortened as far as it goes, no more.
    EXPECT_EQ(fit_text_to_width(message, 100, a.advance), "could not read \x85/head.0001.obj: No such file");
    // Folders with blanks in their names go whole; text without a path is left alone.
    EXPECT_EQ(fit_text_to_width("Loading /My Faces/take one/head.obj.", 200, a.advance), "Loading \x85/head.obj.");
    EXPECT_EQ(fit_text_to_width("no path in this message at all", 50, a.advance), "no path in this message at all");
    EXPECT_EQ(text_width("\x85/a", a.advance), 30);
}

}  // namespace

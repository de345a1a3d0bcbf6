// Screen text: UTF-8 to the font's code page, and status messages fitted to a width.
#include <gtest/gtest.h>

#include <string>

#include "render/screen_text.h"

namespace {

// Two tables drive the tests: the first checks how UTF-8 becomes the font's one-byte codes, the
// second how a message is cut to a pixel width. In the second, each text goes through
// screen_text_of_utf8 before fit_text_to_width sees it, so widths and expected results are in font
// codes, where one byte is one glyph. The widths come from a made-up table that gives each code
// the same advance, so a case can be checked by counting characters.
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
    // One entry for each value a byte can have, so codes above 127, such as \x85 for the ellipsis,
    // have a width too.
    int advance[256];
    Advances() {
        for (int& a : advance) a = 10;
    }
};

struct FitCase {
    // Printed when the case fails, as several cases share one message and differ only in width.
    const char* why;
    std::string utf8;     // the message as the editor makes it
    int width;            // pixels: characters times ten
    std::string shown;    // in the font's codes
};

TEST(ScreenText, LongPathsLoseFoldersFromTheirStartAndKeepTheReason) {
    const Advances a;
    // 74 characters. Folders go from the left, with one ellipsis in place of all that went:
    // without "home" 70 are left, without "anna" 65, without "projects" 56, without "faces" 50. A
    // text exactly as wide as the box fits, so 560 pixels take the 56 and 559 need the 50.
    const std::string message = "could not read /home/anna/projects/faces/poses/head.0001.obj: No such file";
    // Makes a file name that is too wide for its box on its own, so shortening has to stop at the
    // name although the text still does not fit.
    const std::string n60(60, 'n');
    // With two paths the widths decide whose turn it is. "cannot link" starts at 57 characters
    // with folders of 10 and 6: the first path drops "aa" (55), still shows the wider folders and
    // drops "bbbbbb" (48), which fits 500 pixels. At 470 the second path has to give up "cc" as
    // well (46), and at 100 also "dd" (43), after which no folder is left to take.
    const FitCase cases[] = {
        {"fits as it is", message, 10 * static_cast<int>(message.size()), message},
        // 56 and 50 characters: the first shortening that fits wins.
        {"one folder too many", message, 560, "could not read \x85/faces/poses/head.0001.obj: No such file"},
        {"two folders too many", message, 559, "could not read \x85/poses/head.0001.obj: No such file"},
        {"too narrow even for the file name and reason: as far as it goes, no more", message, 100,
         "could not read \x85/head.0001.obj: No such file"},
        {"the slash of the reason is no separator", "cannot write /home/anna/" + n60 + ".obj: Input/output error", 400,
         "cannot write \x85/" + n60 + ".obj: Input/output error"},
        {"a slash in the reason, folders kept", "cannot write /home/anna/poses/head.obj: Input/output error", 500,
         "cannot write \x85/poses/head.obj: Input/output error"},
        {"a slash in the reason, every folder gone", "cannot write /home/anna/poses/head.obj: Input/output error", 100,
         "cannot write \x85/head.obj: Input/output error"},
        {"folders with blanks go whole", "Loading /My Faces/take one/head.obj.", 200, "Loading \x85/head.obj."},
        {"blanks in folders and file name", "cannot read /home/anna/My Faces/take one/head 2.obj: Permission denied",
         550, "cannot read \x85/take one/head 2.obj: Permission denied"},
        {"accented folders, one glyph each",
         "Loading /home/j\xC3\xBCrgen/Gesichter/K\xC3\xB6pfe/t\xC3\xAAte.obj.", 300,
         "Loading \x85/K\xF6pfe/t\xEAte.obj."},
        {"a home folder: one folder off", "saving ~/faces/takes/head.0001.obj.", 290, "saving \x85/takes/head.0001.obj."},
        {"a home folder: all off", "saving ~/faces/takes/head.0001.obj.", 280, "saving \x85/head.0001.obj."},
        {"a path after a colon", "one scene at a time: /home/anna/takes/two.txt is a second one", 520,
         "one scene at a time: \x85/takes/two.txt is a second one"},
        // Two paths: the one showing wider folders loses the next folder.
        {"two paths, the second wider", "copied /a/b/x.obj to /cc/dddddd/eeee/y.obj", 400,
         "copied /a/b/x.obj to \x85/dddddd/eeee/y.obj"},
        {"two paths, the first wider", "cannot link /aa/bbbbbb/x.obj to /cc/dd/y.obj: File exists", 500,
         "cannot link \x85/x.obj to /cc/dd/y.obj: File exists"},
        {"two paths, both shortened", "cannot link /aa/bbbbbb/x.obj to /cc/dd/y.obj: File exists", 470,
         "cannot link \x85/x.obj to \x85/dd/y.obj: File exists"},
        {"two paths, as far as they go", "cannot link /aa/bbbbbb/x.obj to /cc/dd/y.obj: File exists", 100,
         "cannot link \x85/x.obj to \x85/y.obj: File exists"},
        // No path to shorten: the text comes back whole, wider than the box.
        {"no path at all", "no path in this message at all", 50, "no path in this message at all"},
        {"a slash inside a word is no path", "Input/output error while the scene was written", 100,
         "Input/output error while the scene was written"},
        {"a file at the root has no folder", "cannot write /x.obj: No space left on device", 100,
         "cannot write /x.obj: No space left on device"},
    };
    for (const FitCase& c : cases)
        EXPECT_EQ(fit_text_to_width(screen_text_of_utf8(c.utf8), c.width, a.advance), c.shown) << c.why;
    // Three codes of ten pixels each: the ellipsis is measured as a glyph like the others.
    EXPECT_EQ(text_width("\x85/a", a.advance), 30);
}

}  // namespace

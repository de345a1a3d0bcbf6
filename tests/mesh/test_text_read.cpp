// Line pieces, tokens and number conversions shared by the OBJ and scene readers.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "mesh/text_read.h"

namespace {

// Copies every piece into a string of its own, because callers pass temporaries that are gone once
// the call's statement ends; the callback's bool is ignored.
std::vector<std::string> pieces(const std::string& text) {
    std::vector<std::string> out;
    for_each_piece(text.data(), text.size(), [&](std::string_view p, bool) { out.emplace_back(p); });
    return out;
}

}  // namespace

TEST(LinePieces, LongLinesArriveInPiecesOf254) {
    const std::string a300(300, 'a');
    auto p = pieces(a300 + "\nnext\n");
    // 300 characters split as 254 + 46, and the final newline adds no fourth piece.
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].size(), 254u);
    EXPECT_EQ(p[1].size(), 46u);
    EXPECT_EQ(p[2], "next");

    // A line of exactly 254 characters is one piece; the newline that follows makes an
    // empty piece, which nothing reads.
    p = pieces(std::string(254, 'b') + "\nc");
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].size(), 254u);
    EXPECT_EQ(p[1], "c");
}

TEST(LinePieces, CarriageReturnBeforeNewlineIsPartOfTheLineEnd) {
    auto p = pieces("v 1 2 3\r\nf 1 2 3\r\n\r\nlast\r");
    // Four lines give three pieces: the blank one, a bare "\r\n", yields nothing.
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0], "v 1 2 3");
    EXPECT_EQ(p[1], "f 1 2 3");
    EXPECT_EQ(p[2], "last\r");  // no newline follows: the CR stays
}

TEST(LinePieces, TextAfterANulByteIsCutOff) {
    // The length is given because a string built from the literal alone would end at its NUL,
    // after "v 1".
    const std::string text("v 1\0 2 3\nf\n", 11);
    auto p = pieces(text);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0], "v 1");
    EXPECT_EQ(p[1], "f");
}

TEST(Tokens, BlankSlashAndNewlineSeparateButTabsDoNot) {
    TokenCursor t{"usemtl  skin/blue\tx 7//9", kObjDelims};
    std::vector<std::string> got;
    // An empty token means the end, so runs of delimiters such as "//" must be skipped as one;
    // otherwise the loop would stop before "9".
    for (auto tok = t.next(); !tok.empty(); tok = t.next()) got.emplace_back(tok);
    EXPECT_EQ(got, (std::vector<std::string>{"usemtl", "skin", "blue\tx", "7", "9"}));
}

TEST(Numbers, ConvertLikeTheCLibrary) {
    // The integers are strtol's result cut to int, with a 64-bit long: 99999999999 - 23 *
    // 4294967296 = 1215752191. Beyond the long's range strtol clamps first, so the largest long
    // leaves -1 and the smallest leaves 0. "0x10" is 0 in base 10, yet 16 as a real.
    struct Case {
        const char* text;
        int integer;
        double real;
    } cases[] = {
        {"12", 12, 12.0},       {"-7", -7, -7.0},        {"+3", 3, 3.0},          {"  42", 42, 42.0},
        {"\t5", 5, 5.0},        {"1.5", 1, 1.5},         {"-0.25e1", 0, -2.5},    {".5", 0, 0.5},
        {"abc", 0, 0.0},        {"", 0, 0.0},            {"3\t\t", 3, 3.0},       {"7abc", 7, 7.0},
        {"0x10", 0, 16.0},      {"1e400", 1, HUGE_VAL},  {"-", 0, 0.0},           {"+-5", 0, 0.0},
        {"1e-400", 1, 0.0},     {"99999999999", 1215752191, 99999999999.0},
        {"12345678901234567890", -1, 12345678901234567890.0},
        {"-12345678901234567890", 0, -12345678901234567890.0},
        {"9223372036854775807", -1, 9223372036854775807.0},
        {"-9223372036854775808", 0, -9223372036854775808.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c_atoi(c.text), c.integer) << c.text;
        EXPECT_EQ(c_atoi(c.text), static_cast<int>(std::strtol(c.text, nullptr, 10))) << c.text;
        EXPECT_EQ(c_atof(c.text), c.real) << c.text;
        EXPECT_EQ(c_atof(c.text), std::strtod(c.text, nullptr)) << c.text;
    }
    // NaN equals nothing, itself included, so it cannot be a row of the table.
    EXPECT_TRUE(std::isnan(c_atof("nan")));
    EXPECT_EQ(c_atof("-inf"), -HUGE_VAL);
}

TEST(Numbers, DecimalPointWhateverTheLocale) {
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is needed (scripts/install-deps)";
    EXPECT_EQ(std::strtod("1.5", nullptr), 1.0);  // the C library now stops at the point
    EXPECT_EQ(c_atof("1.5"), 1.5);
    // Hexadecimal fractions need the point too: 1.5 * 2 = 3.
    EXPECT_EQ(c_atof("0x1.8p1"), 3.0);
    // The locale belongs to the whole process; left German, it would make strtod stop at the point
    // in later tests too.
    std::setlocale(LC_ALL, "C");
}

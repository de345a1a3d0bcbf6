// The parts of the automatic phoneme keys that need no recogniser: the phone map, key
// placement, the alignment grammars and their acceptance check, the fit of an alignment
// to its sound, text splitting, audio reading, resampling and cutting. Expected values are worked out by hand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "tests/autokey/speech_truth.h"
#include "tools/autokey.h"
#include "tools/autokey_espeak.h"
#include "tools/autokey_fit.h"
#include "tools/autokey_grammar.h"
#include "tools/autokey_text.h"
#include "tools/phone_map.h"

namespace {

// SIL is not among these 39 phones, though a phone map must key it as well, which is why a
// complete map holds one entry more than this list.
const std::vector<std::string> kPhones = {"AA", "AE", "AH", "AO", "AW", "AY", "B",  "CH", "D",  "DH",
                                          "EH", "ER", "EY", "F",  "G",  "HH", "IH", "IY", "JH", "K",
                                          "L",  "M",  "N",  "NG", "OW", "OY", "P",  "R",  "S",  "SH",
                                          "T",  "TH", "UH", "UW", "V",  "W",  "Y",  "Z",  "ZH"};

// The process id keeps two test runs at the same time from writing over each other's files.
// Nothing is created here; the caller writes the file and removes it.
std::string temp_path(const std::string& name) {
    return "/tmp/parlimo-autokey-units-" + std::to_string(getpid()) + "-" + name;
}

// A table of the phones wanted, all keyed AH but the lines given.
std::string map_text(const std::string& extra, const std::string& skip = "") {
    std::string t = extra;
    // A phone that extra already keys is left out, or it would be listed twice. It is searched for
    // with a line break before it and a blank after it, so extra must begin with a line break for
    // its first entry to be found. A bare "AA" without a pose does not match and gets its filler
    // line too, further down.
    for (const std::string& p : kPhones)
        if (p != skip && extra.find("\n" + p + " ") == std::string::npos) t += p + " 33\n";
    return t;
}

TEST(PhoneMap, ShippedTableKeysEveryPhoneWithAMouthPose) {
    PhoneMap map;
    // The directory macro has to be a string literal, because it is joined to the path by placing
    // the two side by side.
    const FileStatus s = read_phone_map(PARLIMO_SOURCE_DIR "/data/phone_map.txt", kPhones, &map);
    ASSERT_TRUE(s) << s.message;
    // One entry for each phone and one for SIL.
    EXPECT_EQ(map.pose.size(), kPhones.size() + 1);
    // This range is narrower than what the parser takes: a table with SIL 12 and AA 7 parses, but
    // the shipped table must stay with 33 to 50 or no key at all.
    for (const auto& [phone, pose] : map.pose)
        EXPECT_TRUE(pose == kNoPose || (pose >= 33 && pose <= 50)) << phone << " " << pose;
    EXPECT_EQ(map.pose.at("SIL"), 43) << "pauses close the mouth (MM), never the rest shape 51";
    EXPECT_EQ(map.pose.at("M"), 43);
    EXPECT_EQ(map.pose.at("B"), 47);
    EXPECT_EQ(map.pose.at("P"), 47);
    EXPECT_EQ(map.pose.at("F"), 46);
    EXPECT_EQ(map.pose.at("AW"), 45);
    EXPECT_EQ(map.pose.at("HH"), kNoPose);
    // The key placement cases load this same table and lean on this length: their silence of 0.1 s
    // keeps the shape before it, the one of 0.3 s closes the mouth. Changing the pause in the
    // table changes what those cases expect.
    EXPECT_DOUBLE_EQ(map.pauseSeconds, 0.2);
}

TEST(PhoneMap, LinesAndTheirFaults) {
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        const char* phone;      // checked when ok
        int pose;
        const char* message;    // part of the message when not ok
    };
    // Names match in any case, may hold blanks or a slash, and end where a # comment begins. The
    // faults come from the lines put in front, except for a missing phone: there ZH is left out of
    // the filler, and SIL is never part of it.
    const Case cases[] = {
        {"slot number", map_text("\nSIL 12\nAA 7\n"), true, "AA", 7, ""},
        {"name with a blank, any case", map_text("\nSIL mm\nAW big ah  # comment\n"), true, "AW", 45, ""},
        {"name with a slash", map_text("\nSIL MM\nW oo/w\n"), true, "W", 35, ""},
        {"no key", map_text("\nSIL MM\nHH -\n"), true, "HH", kNoPose, ""},
        {"phone in lower case", map_text("\nsil MM\n"), true, "SIL", 43, ""},
        {"rest shape refused", map_text("\nSIL 51\n"), false, "", 0, "line 2: \"51\" is no pose"},
        {"slot 0 refused", map_text("\nSIL 0\n"), false, "", 0, "\"0\" is no pose"},
        {"unknown name", map_text("\nSIL MM\nAA OPEN\n"), false, "", 0, "line 3: \"OPEN\" is no pose"},
        {"phone twice", map_text("\nSIL MM\nSIL AH\n"), false, "", 0, "line 3: SIL is listed twice"},
        {"phone missing", map_text("\nSIL MM\n", "ZH"), false, "", 0, "lists no pose for ZH"},
        {"silence missing", map_text("\n"), false, "", 0, "lists no pose for SIL"},
        {"phone without pose", map_text("\nSIL MM\nAA\n"), false, "", 0, "\"AA\" has no pose"},
        {"pause with a comma", map_text("\nSIL MM\npause 0,3\n"), false, "", 0, "pause needs seconds"},
    };
    // A new map for each case keeps entries of an earlier table from hiding a phone that this one
    // failed to set.
    for (const Case& c : cases) {
        PhoneMap map;
        const FileStatus s = parse_phone_map(c.text, "my.map", kPhones, &map);
        EXPECT_EQ(s.ok, c.ok) << c.name << ": " << s.message;
        // at() throws when the phone is not in the map, so the pose is looked up only after a
        // parse that succeeded.
        if (c.ok && s.ok) {
            EXPECT_EQ(map.pose.at(c.phone), c.pose) << c.name;
        }
        // A refusal has to name the table as well as the fault; the parser knows that name only
        // from its second argument.
        if (!c.ok) {
            EXPECT_NE(s.message.find(c.message), std::string::npos) << c.name << ": " << s.message;
            EXPECT_NE(s.message.find("my.map"), std::string::npos) << c.name << ": " << s.message;
        }
    }
    PhoneMap map;
    ASSERT_TRUE(parse_phone_map(map_text("\nSIL MM\npause 0.4\n"), "m", kPhones, &map));
    // A pause line in the table sets the length; it is no phone and needs no pose.
    EXPECT_DOUBLE_EQ(map.pauseSeconds, 0.4);
    const FileStatus missing = read_phone_map("/nonexistent/phones.txt", kPhones, &map);
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.message.find("/nonexistent/phones.txt"), std::string::npos);
}

// EXPECT is used and not ASSERT, since ASSERT returns without a value and so cannot stand in a
// function that returns a map. If reading fails, the failure is recorded and the caller goes on
// with whatever the map holds.
PhoneMap shipped() {
    PhoneMap map;
    EXPECT_TRUE(read_phone_map(PARLIMO_SOURCE_DIR "/data/phone_map.txt", kPhones, &map));
    return map;
}

// Joining the keys into one string lets a case compare frames, poses, order and count at once, and
// a failure prints both lists in full.
std::string keys_text(const std::vector<ProposedKey>& keys) {
    std::string s;
    for (const ProposedKey& k : keys) s += "(" + std::to_string(k.frame) + "," + std::to_string(k.pose) + ")";
    return s;
}

// A sound's key goes to its onset times the frame rate, rounded to the nearest frame and never
// below 1. Each frame holds at most one key, and a pose equal to the one before it is not keyed
// again.
TEST(PlaceKeys, HandWorkedLines) {
    struct Case {
        const char* name;
        std::vector<TimedPhone> phones;
        double rate;
        // Both ends are frame numbers that belong to the range.
        int first, last;
        const char* keys;
    };
    // First case: 0.5, 0.7 and 0.8 s at 30 fps give frames 15, 21 and 24, and the silence at 0 is
    // moved up to frame 1. Rounding: 0.516 s is 15.48 and gives 15, 0.717 s is 21.51 and gives 22;
    // at 25 fps 0.5 s is 12.5 and gives 13. Vowel against F: IY at 29.7 and F at 30.36 both want
    // frame 30, F takes it, and IY is lost because AA at 31.2 already holds frame 31.
    const Case cases[] = {
        {"pause, vowel, closure, vowel at 30 fps",
         {{"SIL", 0.0, 0.5}, {"AA", 0.5, 0.7}, {"M", 0.7, 0.8}, {"AH", 0.8, 1.0}}, 30, 1, 100,
         "(1,43)(15,33)(21,43)(24,33)"},
        {"same pose twice keys once", {{"AA", 0.5, 0.6}, {"AH", 0.6, 0.7}, {"S", 0.7, 0.8}}, 30, 1, 100,
         "(15,33)(21,40)"},
        {"onset rounds to the nearest frame", {{"S", 0.516, 0.6}, {"AA", 0.6, 0.7}, {"T", 0.717, 0.8}}, 30, 1, 100,
         "(15,40)(18,33)(22,38)"},
        {"closure wins its frame, the vowel moves to the next",
         {{"M", 0.500, 0.510}, {"AA", 0.510, 0.700}, {"S", 0.7, 0.8}}, 30, 1, 100, "(15,43)(16,33)(21,40)"},
        // In the priority cases the winner is the shorter sound, so the order of the
        // classes decides and not the length.
        {"closure wins over VV/FF", {{"F", 0.500, 0.508}, {"B", 0.508, 0.512}, {"IY", 0.6, 0.7}}, 30, 1, 100,
         "(15,47)(18,37)"},
        {"VV/FF wins over a vowel, which needs the next frame free",
         {{"IY", 0.990, 1.012}, {"F", 1.012, 1.016}, {"AA", 1.040, 1.2}}, 30, 1, 100, "(30,46)(31,33)"},
        {"VV/FF wins over another consonant, which moves to the next frame",
         {{"F", 0.500, 0.505}, {"S", 0.505, 0.600}, {"AA", 0.7, 0.8}}, 30, 1, 100, "(15,46)(16,40)(21,33)"},
        {"short pause keeps the shape, long pause closes",
         {{"AA", 0.5, 0.7}, {"SIL", 0.7, 0.8}, {"IY", 0.8, 1.0}, {"SIL", 1.0, 1.3}, {"OW", 1.3, 1.5}}, 30, 1, 100,
         "(15,33)(24,37)(30,43)(39,36)"},
        {"HH keys nothing", {{"HH", 0.4, 0.5}, {"EH", 0.5, 0.7}}, 25, 1, 100, "(13,48)"},
        {"range start holds what sounds there", {{"AA", 0.5, 0.6}, {"S", 0.6, 0.9}, {"T", 0.9, 1.0}}, 30, 20, 100,
         "(20,40)(27,38)"},
        {"sound starting on the range start wins over what came before",
         {{"AA", 0.5, 0.6}, {"S", 0.6, 0.9}, {"T", 0.9, 1.0}}, 30, 27, 100, "(27,38)"},
        {"keys past the range end dropped", {{"AA", 0.5, 0.6}, {"S", 0.6, 0.9}, {"T", 0.9, 1.0}}, 24, 1, 20,
         "(12,33)(14,40)"},
        {"onset at zero keys frame 1", {{"SIL", 0.0, 0.3}, {"M", 0.3, 0.4}}, 24, 1, 100, "(1,43)"},
        // "purple": the ER loses frame 15 to the first P and is over before frame 16, where
        // the second P starts; it opens the lips on 16 and the second closure comes on 17,
        // where it wins over the AH, which follows on 18.
        {"two closures close together inside a word",
         {{"P", 0.500, 0.515}, {"ER", 0.515, 0.545}, {"P", 0.545, 0.580}, {"AH", 0.580, 0.640}, {"L", 0.640, 0.700}},
         30, 1, 100, "(15,47)(16,42)(17,47)(18,33)(19,49)"},
    };
    const PhoneMap map = shipped();
    for (const Case& c : cases)
        EXPECT_EQ(keys_text(place_keys(c.phones, map, c.rate, c.first, c.last)), c.keys) << c.name;
}

// A silence exactly as long as the pause closes the mouth; the first sound, starting
// before frame 1, holds on frame 1.
TEST(PlaceKeys, SilenceOfExactlyThePauseLengthCloses) {
    // A length of 0.25 s and the times 0.5 and 0.75 are exact in binary, so the silence equals the
    // pause to the last bit and the test really meets the boundary. With 0.2 s, rounding could tip
    // the comparison either way.
    PhoneMap map = shipped();
    map.pauseSeconds = 0.25;
    const std::vector<TimedPhone> phones{{"AA", 0.0, 0.5}, {"SIL", 0.5, 0.75}, {"IY", 0.75, 1.0}};
    // At 24 fps the silence at 0.5 s falls on frame 12 and the vowel at 0.75 s on frame 18.
    EXPECT_EQ(keys_text(place_keys(phones, map, 24, 1, 100)), "(1,33)(12,43)(18,37)") << "AH, MM, EE/YY";
}

TEST(PlaceKeys, WritingReplacesTheTrackInsideTheRangeOnly) {
    PhonemeTrack track;
    track.fill(kNoKey);
    // Slots 0 and 10000 lie outside the range at its two far sides and must come through the write
    // unchanged, like frame 5 just below it.
    track[0] = track[10000] = 51;
    track[5] = 40;
    // Frame 12 lies in the range and gets no new key, so its old one has to go. Frame 30 is the
    // last of the range and must be cleared too, which shows that the end is included.
    track[12] = 41;
    track[30] = 42;
    // The key on frame 31 is one past the end, and the write must leave it out instead of trusting
    // its input to fit the range.
    write_keys_to_track(track, {{10, 33}, {20, 43}, {31, 44}}, 10, 30);
    EXPECT_EQ(track[5], 40);
    EXPECT_EQ(track[10], 33);
    EXPECT_EQ(track[12], kNoKey);
    EXPECT_EQ(track[20], 43);
    EXPECT_EQ(track[30], kNoKey);
    EXPECT_EQ(track[31], kNoKey) << "past the range";
    EXPECT_EQ(track[0], 51);
    EXPECT_EQ(track[10000], 51);
}

TEST(Grammar, TextWords) {
    // Words come out in lower case. An apostrophe inside a word stays, one at its edge is dropped,
    // and a hyphen splits the word in two.
    EXPECT_EQ(split_text_words("Hello! I'm the Parlimo sample-head."),
              (std::vector<std::string>{"hello", "i'm", "the", "parlimo", "sample", "head"}));
    EXPECT_EQ(split_text_words("'Quoted' words, don't\n  3 times"),
              (std::vector<std::string>{"quoted", "words", "don't", "3", "times"}));
    EXPECT_TRUE(split_text_words(" ... !? ").empty());
    // There is one flag for each word that split_text_words gives, in the same order, so the two
    // lists can be read side by side. The hyphen counts as a clause end, so "sample" is flagged as
    // well as "head". The last word "lips" has no mark after it and is not flagged: the end of the
    // text alone does not count.
    EXPECT_EQ(text_clause_ends("Hello! I'm the Parlimo sample-head. Watch, 'my' lips"),
              (std::vector<bool>{true, false, false, false, true, true, true, false, false}));
    EXPECT_EQ(text_clause_ends("a \"b\". c - d"), (std::vector<bool>{false, true, true, false}))
        << "quotes between a word and its full stop do not hide it";
}

// Passed to build_grammar, which calls it to turn a phone into the name it writes in the grammar.
// The prefix makes it plain in the expected texts which names went through it.
std::string spell(const std::string& phone) { return "p_" + phone; }

const std::vector<TextWord> kWords = {
    {"hi", {{"HH", "AY"}}},
    {"the", {{"DH", "AH"}, {"DH", "IY"}}},
    {"zork", {}},                           // unknown: a free run of at least 2 phones
    {"me", {{"M", "IY"}}},
};

// A token carries either a word or a phone; these leave the word empty, as a decoder working on
// phones alone would give them.
std::vector<DecodedToken> phones(const std::vector<std::string>& p) {
    std::vector<DecodedToken> t;
    for (const std::string& x : p) t.push_back({"", x});
    return t;
}

TEST(Grammar, DecodedSequencesAcceptedOrNot) {
    struct Case {
        const char* name;
        GrammarKind kind;
        // The span is the first word, the number of words, and whether the line may stop before
        // the last of them.
        GrammarSpan span;
        std::vector<DecodedToken> decoded;
        // The number of words covered, counted from the start of the span and not of the text, or
        // -1 when the sequence does not follow the grammar.
        int covered;
    };
    // In the first case "the" takes its second pronunciation DH IY, "zork" takes the free run Z AO
    // R K, and M IY is left for "me". In the second only Z stands between "the" and "me": were
    // "zork" to take Z M for its two phones, "me" would lack its M. Silence between words is
    // optional and covers nothing. In the words grammar, "the(2)" names the second pronunciation,
    // while an unknown word still comes as single phones.
    const Case cases[] = {
        {"every word, second pronunciation", GrammarKind::Phones, {0, 4, false},
         phones({"SIL", "HH", "AY", "SIL", "DH", "IY", "Z", "AO", "R", "K", "M", "IY", "SIL"}), 4},
        {"unknown word of one phone is too short", GrammarKind::Phones, {0, 4, false},
         phones({"HH", "AY", "DH", "AH", "Z", "M", "IY"}), -1},
        {"a wrong phone", GrammarKind::Phones, {0, 2, false}, phones({"HH", "AY", "DH", "EH"}), -1},
        {"stops early where that is not allowed", GrammarKind::Phones, {0, 2, false}, phones({"HH", "AY"}), -1},
        {"stops early in a piece", GrammarKind::Phones, {0, 4, true}, phones({"HH", "AY", "SIL", "DH", "AH"}), 2},
        {"stops inside a word", GrammarKind::Phones, {0, 4, true}, phones({"HH", "AY", "DH"}), -1},
        {"a piece from the third word", GrammarKind::Phones, {2, 2, false}, phones({"K", "OW", "M", "IY"}), 2},
        {"silence only covers no word", GrammarKind::Phones, {0, 2, true}, phones({"SIL"}), -1},
        {"words", GrammarKind::Words, {0, 4, false},
         {{"hi", ""}, {"", "SIL"}, {"the(2)", ""}, {"", "Z"}, {"", "AO"}, {"me", ""}}, 4},
        {"a word missing", GrammarKind::Words, {0, 4, false}, {{"hi", ""}, {"", "Z"}, {"", "AO"}, {"me", ""}}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(accepted_words(c.kind, kWords, c.span, c.decoded), c.covered) << c.name;

    // With a clause end in the span a piece may end only there.
    std::vector<TextWord> clauses = kWords;
    // Now the only places to stop are after "the" and at the end of the span. Stopping after "hi"
    // or after "zork" is refused, though both are whole words.
    clauses[1].endsClause = true;   // "hi the, zork me"
    const GrammarSpan piece{0, 4, true};
    EXPECT_EQ(accepted_words(GrammarKind::Phones, clauses, piece, phones({"HH", "AY"})), -1);
    EXPECT_EQ(accepted_words(GrammarKind::Phones, clauses, piece, phones({"HH", "AY", "DH", "AH"})), 2);
    EXPECT_EQ(accepted_words(GrammarKind::Phones, clauses, piece, phones({"HH", "AY", "DH", "AH", "K", "OW"})), -1);
    EXPECT_EQ(accepted_words(GrammarKind::Phones, clauses, piece,
                             phones({"HH", "AY", "DH", "AH", "K", "OW", "M", "IY"})), 4);
    // The optional group opens only after "the" and holds all the words that follow, so the
    // recogniser can take either both of them or neither. This has to agree with what
    // accepted_words lets through.
    const std::string g = build_grammar(GrammarKind::Words, clauses, piece, {"AY"}, spell);
    EXPECT_NE(g.find("= [ p_SIL ] hi [ p_SIL ] the [ [ p_SIL ] <phone> <unknown> [ p_SIL ] me ] [ p_SIL ];"),
              std::string::npos)
        << g;
}

// The words one second of sound can hold: each phone at least 30 ms (33 1/3 phones), at
// most 8 words a second and one more.
TEST(Grammar, WordsCappedToTheSoundsLength) {
    // The second pronunciation is three phones longer than the first, to show that a word is
    // counted by its shortest. Ten words of one phone prove it: counted at 4 phones each, eight
    // would make 32 and the ninth 36, over the 33 1/3 that fit, yet nine are kept.
    auto known = [](const char* text, size_t phoneCount) {
        return TextWord{text, {std::vector<std::string>(phoneCount, "AA"), std::vector<std::string>(phoneCount + 3, "AA")}, false};
    };
    struct Case {
        const char* name;
        std::vector<TextWord> words;
        double seconds;
        size_t kept, dropped;
    };
    // An unknown word counts one phone for two letters: 66 letters are 33 phones and fit into one
    // second, 4 more letters make 35 and do not. Over two seconds the limits are 66 2/3 phones and
    // 17 words, so all ten words stay.
    const Case cases[] = {
        {"one unknown word of 200,000 letters", {TextWord{std::string(200000, 'a'), {}, false}}, 1.0, 0, 1},
        {"an unknown word of 66 letters (33 phones) fits, a word after it not",
         {TextWord{std::string(66, 'a'), {}, false}, TextWord{std::string(4, 'b'), {}, false}}, 1.0, 1, 1},
        {"shortest pronunciations: 12 + 12 phones fit, 12 more not",
         {known("a", 12), known("b", 12), known("c", 12)}, 1.0, 2, 1},
        {"ten words of one phone: nine a second",
         std::vector<TextWord>(10, known("o", 1)), 1.0, 9, 1},
        {"everything fits in two seconds", std::vector<TextWord>(10, known("o", 1)), 2.0, 10, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a function that forgets to set it when nothing is
        // dropped fails the test.
        size_t dropped = 99;
        const std::vector<TextWord> kept = cap_words_to_length(c.words, c.seconds, &dropped);
        EXPECT_EQ(kept.size(), c.kept) << c.name;
        EXPECT_EQ(dropped, c.dropped) << c.name;
    }
}

TEST(Grammar, Texts) {
    const std::vector<std::string> p = {"AY", "M"};
    // The phone list only fills the rule <phone>, from which unknown words are built. Known words
    // are spelled with their own phones, so HH and DH appear in the line without being in the
    // list.
    const std::string g = build_grammar(GrammarKind::Phones, kWords, {0, 4, false}, p, spell);
    EXPECT_NE(g.find("<phone> = ( p_AY | p_M );"), std::string::npos) << g;
    EXPECT_NE(g.find("public <line> = [ p_SIL ] ( p_HH p_AY ) [ p_SIL ] ( p_DH p_AH | p_DH p_IY ) [ p_SIL ] "
                     "<phone> <unknown> [ p_SIL ] ( p_M p_IY ) [ p_SIL ];"),
              std::string::npos)
        << g;
    // In the words grammar the words stand by name and their pronunciations are left out. With no
    // clause end in the span the line may stop after any word, so the second word is wrapped in
    // brackets; the first stays required, since a piece has to cover at least one.
    const std::string piece = build_grammar(GrammarKind::Words, kWords, {1, 2, true}, p, spell);
    EXPECT_NE(piece.find("public <line> = [ p_SIL ] the [ [ p_SIL ] <phone> <unknown> ] [ p_SIL ];"),
              std::string::npos)
        << piece;
    // The null check has to be an ASSERT, as the next line dereferences the pointer.
    ASSERT_NE(token_pronunciation(kWords, {"the(2)", ""}), nullptr);
    EXPECT_EQ(*token_pronunciation(kWords, {"the(2)", ""}), (std::vector<std::string>{"DH", "IY"}));
    // An unknown word has no pronunciation to point to, so the answer is null and callers must
    // check for it.
    EXPECT_EQ(token_pronunciation(kWords, {"zork", ""}), nullptr);

    // A pronunciation listed twice is offered once, and the ones after it keep their numbers.
    const std::vector<TextWord> twice = {{"a", {{"AH"}, {"AH"}, {"EY"}}}};
    const std::string once = build_grammar(GrammarKind::Phones, twice, {0, 1, false}, p, spell);
    EXPECT_NE(once.find("= [ p_SIL ] ( p_AH | p_EY ) [ p_SIL ];"), std::string::npos) << once;
    // The number counts places in the word's own list, repeats included: AH, AH, EY makes EY
    // number 3, although the grammar offers only two choices.
    ASSERT_NE(token_pronunciation(twice, {"a(3)", ""}), nullptr);
    EXPECT_EQ(*token_pronunciation(twice, {"a(3)", ""}), (std::vector<std::string>{"EY"}));
}

// An alignment against the phones recognised without its text over 2 s: a pause to 1 s
// (scoring -2 a frame), speech to 1.2 s (-10) and to 1.6 s (-20), a pause to the end (-3).
TEST(OtherWordsFit, SoundsScoredAgainstTheFreePhones) {
    // Each span is start, end, mean score a frame and whether it is a pause. The spans join
    // without gaps, and speech is 1.0 to 1.6 s, so 0.6 s is what the share of speech taken as
    // pause is divided by.
    const std::vector<ScoredSpan> freePhones = {
        {0.0, 1.0, -2, true}, {1.0, 1.2, -10, false}, {1.2, 1.6, -20, false}, {1.6, 2.0, -3, true}};
    struct Case {
        const char* name;
        std::vector<ScoredSpan> aligned;
        // The shortfall is the median, over the aligned sounds, of how far each scores below the
        // free phones in the same stretch. The second value is the share of the free phones'
        // speech that the alignment calls pause. Either one being too large is enough to refuse
        // the alignment.
        double shortfall, speechAsPause;
        bool fits;
    };
    // Pauses are left out of the shortfall, so an alignment of pauses only has a shortfall of 0
    // and is refused by its second value alone. For the single long sound, the free phones give
    // (0.2 * -10 + 0.4 * -20) / 0.6 = -16.67 against its -55, which is 38.33 short. The cases
    // place the limits between 25 and 38.33 for the shortfall and between 1/6 and 5/6 for the
    // share.
    const Case cases[] = {
        // The free phones score -15 over the first sound (half at -10, half at -20), -20
        // over the second, -11.5 over the third: 25, 1 and 1.5 short, the median 1.5. The
        // first pause reaches 0.1 s into the 0.6 s of speech.
        {"the text's sounds", {{0.0, 1.1, -2.5, true}, {1.1, 1.3, -40, false}, {1.3, 1.5, -21, false},
                               {1.5, 1.7, -13, false}, {1.7, 2.0, -3, true}},
         1.5, 0.1 / 0.6, true},
        // Two sounds 10 and 40 short: the median lies between them.
        {"an even count of sounds", {{0.0, 1.0, -2, true}, {1.0, 1.2, -20, false}, {1.2, 1.6, -60, false},
                                   {1.6, 2.0, -3, true}},
         25.0, 0.0, true},
        {"far below the free phones", {{0.0, 1.0, -2, true}, {1.0, 1.6, -55, false}, {1.6, 2.0, -3, true}},
         55.0 - 50.0 / 3.0, 0.0, false},
        // One word fitted to the end of the speech, the rest taken as pause: 0.5 of its 0.6 s.
        {"a few words in a long sound", {{0.0, 1.5, -4, true}, {1.5, 1.6, -20, false}, {1.6, 2.0, -3, true}},
         0.0, 0.5 / 0.6, false},
        {"pauses only", {{0.0, 2.0, -5, true}}, 0.0, 0.6 / 0.6, false},
    };
    for (const Case& c : cases) {
        const SoundFit f = fit_to_free_phones(c.aligned, freePhones);
        // The overlaps are sums and quotients of decimal fractions that binary cannot hold
        // exactly, hence the small tolerance.
        EXPECT_NEAR(f.shortfall, c.shortfall, 1e-9) << c.name;
        EXPECT_NEAR(f.speechAsPause, c.speechAsPause, 1e-9) << c.name;
        EXPECT_EQ(fits_the_sound(f), c.fits) << c.name;
    }
    // Free phones that hear no speech leave none of it as pause.
    const SoundFit quiet = fit_to_free_phones({{0.0, 1.0, -8, false}}, {{0.0, 1.0, -2, true}});
    EXPECT_NEAR(quiet.shortfall, 6.0, 1e-9);
    EXPECT_EQ(quiet.speechAsPause, 0.0);
}

// The amplitude has to stay within 32767, the largest 16-bit sample, because converting a larger
// value is undefined. The default leaves room for a resampler to overshoot a little.
std::vector<int16_t> tone(double seconds, int rate, double hz, double amplitude = 8000.0) {
    std::vector<int16_t> s(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
    return s;
}

TEST(Audio, ResamplingKeepsLengthAndPitch) {
    // One rate below 16000 and three above, with 22050 and 44100 in no whole ratio to it, so both
    // directions and uneven steps are covered.
    for (int rate : {8000, 22050, 44100, 48000}) {
        const std::vector<int16_t> in = tone(1.0, rate, 440.0);
        std::vector<float> mono(in.begin(), in.end());
        // The resampler takes floats with full scale at 1 and gives back 16-bit samples.
        for (float& f : mono) f /= 32768.0f;
        const std::vector<int16_t> out = resample_to_speech_rate(mono, rate);
        EXPECT_NEAR(static_cast<double>(out.size()), 16000.0, 2.0) << rate;
        int crossings = 0;
        // Pitch is measured by counting changes of sign. The outer 1000 samples at each end are
        // left out, because a resampler has no neighbours to work from there.
        for (size_t i = 1000; i + 1 < out.size() - 1000; ++i) crossings += (out[i] < 0) != (out[i + 1] < 0);
        // 440 Hz crosses zero 880 times a second; 14000 samples are 0.875 s.
        EXPECT_NEAR(crossings, 770, 3) << rate;
    }
}

TEST(Audio, FilesReadMixedAndResampled) {
    const std::string stereo = temp_path("stereo.wav"), low = temp_path("low.wav"), text = temp_path("text.wav");
    // The tone is one channel, and write_wav puts it into both: the file read back still lasts 2 s
    // and not 1.
    ASSERT_TRUE(write_wav(stereo, tone(2.0, 44100, 300.0), 44100, 2));
    ASSERT_TRUE(write_wav(low, tone(1.0, 8000, 300.0), 8000, 1));
    // The stream is a temporary, so it is closed and its text written out at the end of this
    // statement, before the file is read.
    std::ofstream(text) << "this is no sound\n";
    SpeechAudio a;
    SpeechAudioInfo info = read_speech_audio(stereo, &a);
    EXPECT_TRUE(info.status) << info.status.message;
    EXPECT_TRUE(info.warning.empty());
    EXPECT_EQ(a.sourceChannels, 2);
    EXPECT_EQ(a.sourceRate, 44100);
    EXPECT_NEAR(a.seconds, 2.0, 1e-6);
    EXPECT_EQ(a.lengthMs, 2000);
    // The samples are already at the speech rate, 2 s times 16000, while sourceRate and
    // sourceChannels still describe the file.
    EXPECT_NEAR(static_cast<double>(a.samples.size()), 32000.0, 2.0);
    int16_t peak = 0;
    for (int16_t s : a.samples) peak = std::max<int16_t>(peak, s);
    // Mixing has to average the channels: adding them would give a peak near 16000.
    EXPECT_NEAR(peak, 8000, 200) << "two equal channels mix to the same level";

    info = read_speech_audio(low, &a);
    EXPECT_TRUE(info.status);
    // A rate below the speech rate is no failure: the sound is read, and the warning names the
    // rate and the file.
    EXPECT_NE(info.warning.find("8000 Hz"), std::string::npos) << info.warning;
    EXPECT_NE(info.warning.find(low), std::string::npos);

    // One file exists but holds no sound, the other does not exist. Both must fail with the path
    // in the message, though the audio object still holds the sound read before.
    for (const std::string& bad : {text, std::string("/nonexistent/line.wav")}) {
        info = read_speech_audio(bad, &a);
        EXPECT_FALSE(info.status);
        EXPECT_NE(info.status.message.find(bad), std::string::npos) << info.status.message;
    }
    std::remove(stereo.c_str());
    std::remove(low.c_str());
    std::remove(text.c_str());
}

TEST(Audio, LongSoundCutInItsPauses) {
    // 70 s of tone with 0.3 s gaps at 20 s, 25 s and 52 s.
    std::vector<int16_t> s = tone(70.0, kSpeechRate, 200.0);
    for (double gap : {20.0, 25.0, 52.0})
        std::fill_n(s.begin() + static_cast<long>(gap * kSpeechRate), static_cast<long>(0.3 * kSpeechRate), 0);
    const std::vector<AudioPiece> pieces = cut_at_pauses(s, 30.0);
    // A cut between 25.0 and 25.3 s leaves 44.7 to 45 s, which stays in one piece although that is
    // more than 30 s and has a gap at 52 s. The second argument is therefore the length aimed at
    // and not a limit.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].begin, 0u);
    // The cut nearer 30 s of the two gaps in reach: the one at 25 s.
    EXPECT_GE(pieces[0].end, static_cast<size_t>(25.0 * kSpeechRate));
    EXPECT_LE(pieces[0].end, static_cast<size_t>(25.3 * kSpeechRate));
    EXPECT_EQ(pieces[1].begin, pieces[0].end);
    EXPECT_EQ(pieces[1].end, s.size());

    // A pause of 1 s at 22 s, and 40 ms of silence inside a word (a stop consonant) right
    // at 30 s: the cut goes into the pause.
    std::vector<int16_t> word = tone(50.0, kSpeechRate, 200.0);
    std::fill_n(word.begin() + 22 * kSpeechRate, kSpeechRate, 0);
    std::fill_n(word.begin() + 30 * kSpeechRate, static_cast<long>(0.04 * kSpeechRate), 0);
    const std::vector<AudioPiece> inPause = cut_at_pauses(word, 30.0);
    ASSERT_EQ(inPause.size(), 2u);
    // The bounds lie 0.1 s inside the pause on both sides, so a cut at its very edge, close to the
    // sound, fails as well.
    EXPECT_GT(inPause[0].end, static_cast<size_t>(22.1 * kSpeechRate));
    EXPECT_LT(inPause[0].end, static_cast<size_t>(22.9 * kSpeechRate));

    const std::vector<int16_t> steady = tone(100.0, kSpeechRate, 200.0);
    // Without any pause the sound must still be cut, as no piece may be longer than 45 s. Two
    // pieces could hold 90 s at most, so 100 s needs three or more.
    const std::vector<AudioPiece> forced = cut_at_pauses(steady, 30.0);
    ASSERT_GE(forced.size(), 3u);
    // Holds the end of the piece before: each piece must begin exactly there and the last must end
    // with the sound, so no sample is lost or used twice.
    size_t at = 0;
    for (const AudioPiece& p : forced) {
        EXPECT_EQ(p.begin, at);
        EXPECT_LE(p.end - p.begin, static_cast<size_t>(45.0 * kSpeechRate));
        at = p.end;
    }
    EXPECT_EQ(at, steady.size());
    EXPECT_EQ(cut_at_pauses(tone(10.0, kSpeechRate, 200.0), 30.0).size(), 1u);
}

}  // namespace

// espeak-ng's "-x --sep=." output as German gives it for "Guten Tag, wie geht es": a
// line per clause, stress marks and pauses dropped.
TEST(Espeak, OutputReadAsWordsOfSymbols) {
    // A dot parts symbols, a blank parts words and a line break ends a clause. The length mark
    // belongs to its symbol, as in "u:", while the stress mark in front of it is dropped. In
    // "_|.E.s" the pause mark goes and E and s remain as the fifth word.
    const std::vector<SpokenWord> words = parse_espeak_phonemes("g.'u:.t.@.n t.'A:.k\nv.i: g.'e:.t _|.E.s\n");
    ASSERT_EQ(words.size(), 5u);
    EXPECT_EQ(words[0].symbols, (std::vector<std::string>{"g", "u:", "t", "@", "n"}));
    EXPECT_EQ(words[1].symbols, (std::vector<std::string>{"t", "A:", "k"}));
    EXPECT_TRUE(words[1].endsClause);
    EXPECT_FALSE(words[0].endsClause);
    EXPECT_EQ(words[4].symbols, (std::vector<std::string>{"E", "s"}));
    EXPECT_TRUE(words[4].endsClause);
    // A line that holds only pause marks gives no word at all, not an empty one.
    EXPECT_TRUE(parse_espeak_phonemes("_: _|\n\n").empty());
}

TEST(Espeak, ArticulationTableAndItsFaults) {
    const std::vector<std::string> phones{"AA", "CH", "T", "S", "L"};
    ArticulationTable table;
    ASSERT_TRUE(parse_articulation_table("# comment\na AA  # open\nts CH\nt T\ns S\nl L\n", "t", phones, &table));
    // Variants find the plain symbol; an unknown one finds nothing.
    ASSERT_NE(find_symbol(table, "ts2:"), nullptr);
    // What marks the variant is taken off the end until a listed symbol is left, so "ts2:" finds
    // "ts" and not the shorter "t", which is in the table too.
    EXPECT_EQ(find_symbol(table, "ts2:")->second, "CH");
    EXPECT_EQ(find_symbol(table, "a-")->first, "a");
    EXPECT_EQ(find_symbol(table, "Q"), nullptr);
    // The way back from a recogniser phone to a symbol that stands for it.
    EXPECT_EQ(symbol_of_phone(table, "T"), "t");
    struct Case {
        const char* text;
        const char* message;
    };
    // These messages are compared in full. A fault in one line gives its number; a table without
    // any symbol has no line to name.
    const Case faults[] = {
        {"a AA\na AA\n", "t line 2: a is listed twice"},
        {"a XX\n", "t line 1: \"XX\" is no phone of the recogniser"},
        {"a AA extra\n", "t line 1: a line is a symbol and one phone"},
        {"# nothing\n", "t lists no symbols"},
    };
    for (const Case& c : faults) {
        // The failed parses write to the same table that foreign_words uses below, so a parse that
        // fails must leave the earlier contents as they were.
        const FileStatus s = parse_articulation_table(c.text, "t", phones, &table);
        EXPECT_FALSE(s) << c.text;
        EXPECT_EQ(s.message, c.message);
    }
    // The words of a text: a doubled sound is one phone, an unplaced symbol is named once.
    std::vector<std::string> unplaced;
    // In the first word m is dropped and the two l become one, leaving AA L AA. The other two
    // words lose their Q and go on with one phone each, so the word count stays at three. Q occurs
    // twice but is reported once, in the order the symbols were met.
    const ForeignWords fw = foreign_words(parse_espeak_phonemes("m.'a.l.l.a Q.a Q.l\n"), table, &unplaced);
    ASSERT_EQ(fw.words.size(), 3u);
    EXPECT_EQ(fw.words[0].prons[0], (std::vector<std::string>{"AA", "L", "AA"})) << "m is not in the table";
    // The symbols kept run side by side with the phones of the pronunciation, so they too lose the
    // unplaced m and the doubled l.
    EXPECT_EQ(fw.symbols[0], (std::vector<std::string>{"a", "l", "a"}));
    EXPECT_EQ(unplaced, (std::vector<std::string>{"m", "Q"}));
    EXPECT_TRUE(fw.words[2].endsClause);
}

// The shipped tables: every symbol of the articulation table has a pose in the map of
// espeak-ng's symbols, and every recogniser phone has a symbol to be spelled with.
TEST(Espeak, ShippedTablesFitTogether) {
    ArticulationTable table;
    ASSERT_TRUE(read_articulation_table(PARLIMO_SOURCE_DIR "/data/espeak_phones.txt", kPhones, &table));
    std::vector<std::string> symbols;
    // The symbols take the place of the phone list in read_phone_map, which refuses a map that
    // lacks a pose for any of them. A symbol added to one table and not to the other fails here.
    for (const auto& row : table.rows) symbols.push_back(row.first);
    PhoneMap map;
    // The case must be kept as written, because s and S are different symbols with different
    // poses; the recogniser's phones, by contrast, may be written in any case.
    const FileStatus s = read_phone_map(PARLIMO_SOURCE_DIR "/data/espeak_phone_map.txt", symbols, &map, PhoneCase::AsWritten);
    ASSERT_TRUE(s) << s.message;
    for (const std::string& p : kPhones) EXPECT_FALSE(symbol_of_phone(table, p).empty()) << p;
    EXPECT_EQ(map.pose.at("s"), 40) << "SS";
    EXPECT_EQ(map.pose.at("S"), 41) << "KK/JJ: case matters";
    EXPECT_EQ(map.pose.at("b"), 47);
    EXPECT_EQ(map.pose.at("m"), 43);
}

TEST(DialogueText, LanguageLine) {
    struct Case {
        const char* bytes;
        const char* words;
        const char* language;
        bool refused;
    };
    // A language line counts only when #language stands at the very start, after a byte order mark
    // if there is one; blanks round the code and a carriage return are dropped. A line with a bad
    // or missing code is still taken out of the words, leaves the language empty and sets the
    // problem. With a blank after the # it is ordinary text.
    const Case cases[] = {
        {"Hello there.\n", "Hello there.\n", "", false},
        {"#language de\nGuten Tag.\n", "Guten Tag.\n", "de", false},
        {"\xEF\xBB\xBF#language  pt-br \r\nOlá.\n", "Olá.\n", "pt-br", false},
        {"#language -w/tmp/x\nhola\n", "hola\n", "", true},
        {"#language\nhola\n", "hola\n", "", true},
        {"# language de\nhola\n", "# language de\nhola\n", "", false},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, because an empty problem is the sign of success and an old
        // message would look like a refusal.
        std::string problem;
        const DialogueText t = parse_dialogue_text(c.bytes, &problem);
        EXPECT_EQ(t.words, c.words) << c.bytes;
        EXPECT_EQ(t.language, c.language) << c.bytes;
        EXPECT_EQ(!problem.empty(), c.refused) << c.bytes;
    }
    // Letters, digits, hyphen, plus and underscore may form a code. It may not be empty or start
    // with a hyphen, and a slash, a blank or shell characters refuse it.
    for (const char* code : {"de", "en-us", "pt-br", "en+f3", "zh_yue"}) EXPECT_TRUE(is_language_code(code)) << code;
    for (const char* code : {"", "-v", "../x", "de fr", "a;b", "x$y"}) EXPECT_FALSE(is_language_code(code)) << code;
    // No language given counts as English. Case is ignored and a region or voice variant may
    // follow, but a first letter e is not enough: eo and es are other languages.
    for (const char* code : {"", "en", "en-us", "EN-GB", "en+f3"}) EXPECT_TRUE(is_english(code)) << code;
    for (const char* code : {"de", "eo", "es"}) EXPECT_FALSE(is_english(code)) << code;
    // Only the ending of the file name is replaced: the dot in "line.1" stays, and the dot in the
    // directory "a.b" is not taken for the start of an ending. A name without one gets .txt added.
    EXPECT_EQ(dialogue_text_path_beside("/a.b/line.1.wav"), "/a.b/line.1.txt");
    EXPECT_EQ(dialogue_text_path_beside("/a.b/line"), "/a.b/line.txt");
}

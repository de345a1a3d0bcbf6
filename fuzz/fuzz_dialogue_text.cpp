// libFuzzer target for the outside texts of the automatic phoneme keys: the input read as
// a phone map (a user's --map file), as dialogue text (with its language line), as
// espeak-ng's phoneme output and as an articulation table. A map that reads has
// poses of slots 1-50 or none; the text's words reach a grammar only as letters, digits
// and apostrophes, and the phones of its words are always a path of that grammar.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/autokey_espeak.h"
#include "tools/autokey_grammar.h"
#include "tools/autokey_text.h"
#include "tools/phone_map.h"

namespace {

const std::vector<std::string> kPhones = {"AA", "B", "M", "S", "T"};

std::string spell(const std::string& phone) { return "p_" + phone; }

// A made-up pronunciation per word, from its letters, so that some words are unknown
// and some have two pronunciations.
std::vector<std::vector<std::string>> pronounce(const std::string& w) {
    std::vector<std::vector<std::string>> prons;
    if (w.size() % 3 == 0) return prons;
    std::vector<std::string> p;
    for (char c : w) p.push_back(kPhones[static_cast<unsigned char>(c) % kPhones.size()]);
    prons.push_back(p);
    if (w.size() % 3 == 2) prons.push_back({"AA"});
    return prons;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);

    PhoneMap map;
    if (parse_phone_map(text, "fuzz.map", kPhones, &map)) {
        for (const auto& [phone, pose] : map.pose) FUZZ_CHECK(pose == kNoPose || (pose >= 1 && pose <= 50));
        FUZZ_CHECK(map.pose.count("SIL") == 1);
        FUZZ_CHECK(map.pauseSeconds >= 0.0 && map.pauseSeconds <= 60.0);
    }

    const std::vector<std::string> split = split_text_words(text);
    const std::vector<bool> ends = text_clause_ends(text);
    FUZZ_CHECK(ends.size() == split.size());
    std::vector<TextWord> words;
    for (size_t i = 0; i < split.size() && i < 64; ++i) {
        for (unsigned char c : split[i]) FUZZ_CHECK(std::isalnum(c) || c == '\'' || c >= 0x80);
        FUZZ_CHECK(!split[i].empty() && split[i].front() != '\'' && split[i].back() != '\'');
        words.push_back({split[i], pronounce(split[i]), ends[i]});
    }
    const GrammarSpan whole{0, words.size(), false};
    const std::string g = build_grammar(GrammarKind::Phones, words, whole, kPhones, spell);
    FUZZ_CHECK(g.find("public <line> = ") != std::string::npos);

    // The first pronunciation of every word, unknown words as their shortest free run.
    std::vector<DecodedToken> said{{"", "SIL"}};
    for (const TextWord& w : words) {
        if (w.prons.empty())
            for (size_t k = 0; k < unknown_min_phones(w.text); ++k) said.push_back({"", "T"});
        else
            for (const std::string& p : w.prons.front()) said.push_back({"", p});
        said.push_back({"", "SIL"});
    }
    FUZZ_CHECK(accepted_words(GrammarKind::Phones, words, whole, said) == static_cast<int>(words.size()));

    // The same bytes as a dialogue text with a language line, as espeak-ng's phonemes and
    // as an articulation table: a language that reaches espeak-ng's command line is a code
    // that can be no option; a symbol is never empty, a pause or a stress mark.
    const DialogueText dialogue = parse_dialogue_text(text);
    FUZZ_CHECK(dialogue.language.empty() || is_language_code(dialogue.language));
    FUZZ_CHECK(dialogue.language.empty() || dialogue.language[0] != '-');
    for (const SpokenWord& w : parse_espeak_phonemes(text)) {
        FUZZ_CHECK(!w.symbols.empty());
        for (const std::string& symbol : w.symbols)
            FUZZ_CHECK(!symbol.empty() && symbol[0] != '_' && symbol[0] != '\'' && symbol[0] != ',');
    }
    ArticulationTable table;
    if (parse_articulation_table(text, "fuzz.table", kPhones, &table))
        for (const auto& row : table.rows) FUZZ_CHECK(find_symbol(table, row.first) == &row);
    return 0;
}

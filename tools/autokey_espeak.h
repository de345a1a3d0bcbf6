// Dialogue in other languages: the phonemes of a text from the espeak-ng program (GPL,
// run as a separate process, never linked), and the articulation table that maps each
// espeak-ng phoneme symbol to the nearest phone of the English recogniser, so that the
// text can be aligned with the English acoustic model.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mesh/file_status.h"
#include "tools/autokey_grammar.h"

// espeak-ng symbol -> recogniser phone, in the table's order.
struct ArticulationTable {
    std::vector<std::pair<std::string, std::string>> rows;
};

// Lines "SYMBOL PHONE" (case-sensitive symbols, "#" starts a comment); every phone must
// be one of `phones`, and each symbol is listed once.
FileStatus parse_articulation_table(const std::string& text, const std::string& name,
                                    const std::vector<std::string>& phones, ArticulationTable* out);
FileStatus read_articulation_table(const std::string& path, const std::vector<std::string>& phones,
                                   ArticulationTable* out);

// The row a symbol finds: its own, else the symbol without its trailing digits and
// marks (":", ";", "-"), so that a language's variant ("ts2:") finds the plain one ("ts").
// Null when none.
const std::pair<std::string, std::string>* find_symbol(const ArticulationTable& table, const std::string& symbol);

// The first symbol of the table for a recogniser phone (for phones recognised without
// a text in another language); empty when the table has none.
std::string symbol_of_phone(const ArticulationTable& table, const std::string& phone);

// One word as espeak-ng pronounces it: its phoneme symbols, stress marks dropped.
struct SpokenWord {
    std::vector<std::string> symbols;
    bool endsClause = false;        // the last word of one of espeak-ng's clauses
};

// espeak-ng's "-x --sep=." output: a line per clause, words split by blanks, symbols by
// "."; pause symbols ("_", "_:", "_|") are left out.
std::vector<SpokenWord> parse_espeak_phonemes(const std::string& output);

// Runs espeak-ng -q -x --sep=. -v LANGUAGE with the text on standard input (an argument
// vector, never a shell; the code must be is_language_code). Fails with a message that
// says how to install espeak-ng when the program is missing, or with espeak-ng's own
// message when it refuses the language.
FileStatus espeak_phonemes(const std::string& text, const std::string& language, std::vector<SpokenWord>* out);

// The words of a text in another language for alignment: each word's pronunciation in
// recogniser phones (through the table) and, symbol for symbol, its espeak-ng symbols.
// Symbols the table cannot place are left out and listed in *unplaced (each once).
struct ForeignWords {
    std::vector<TextWord> words;                       // one pronunciation each
    std::vector<std::vector<std::string>> symbols;     // parallel to words[i].prons[0]
};
ForeignWords foreign_words(const std::vector<SpokenWord>& spoken, const ArticulationTable& table,
                           std::vector<std::string>* unplaced);

// Where espeak-ng is looked for: the program's name, or PARLIMO_ESPEAK when set (tests
// point it at a missing program).
std::string espeak_program();

// Grammars for aligning dialogue text with its audio: the words of the text as the
// dictionary pronounces them (alternates included, unknown words as a free run of
// phones, optional silences between words), or as whole words; and the check that a
// decoded sequence is a path of such a grammar. Standard library only.
#pragma once

#include <string>
#include <vector>

struct TextWord {
    std::string text;                                    // lower case, as looked up
    std::vector<std::vector<std::string>> prons;         // numbered as the dictionary numbers
                                                         // them; empty: unknown to it
    bool endsClause = false;                             // followed by . , ; : ! ? or a dash
};

// The words of a dialogue text: lower case, split at anything but letters, digits and
// apostrophes inside a word.
std::vector<std::string> split_text_words(const std::string& text);
// For each word of split_text_words, whether punctuation that ends a clause follows it.
std::vector<bool> text_clause_ends(const std::string& text);

// Which words of a line a grammar covers: words [first, first + count); when mayEndEarly
// the utterance may end after a word that ends a clause (a piece of a longer line, cut
// where the speaker pauses), or after any word when no word of the span ends a clause.
struct GrammarSpan {
    size_t first = 0;
    size_t count = 0;
    bool mayEndEarly = false;
};

enum class GrammarKind { Phones, Words };

// JSGF text of the grammar. Phone words are spelled by `phoneWord` of each phone
// ("SIL" included); `phones` lists every phone a free run may take.
std::string build_grammar(GrammarKind kind, const std::vector<TextWord>& words, GrammarSpan span,
                          const std::vector<std::string>& phones, std::string (*phoneWord)(const std::string&));

// One decoded token: a dictionary word (with its alternate, "word(2)") or a phone.
struct DecodedToken {
    std::string word;
    std::string phone;
};

// The number of words (from span.first) a decoded sequence covers when it is a path of
// the grammar, silences ignored; -1 when it is none. Unknown words take one or more
// phones; with GrammarKind::Words known words are whole tokens.
int accepted_words(GrammarKind kind, const std::vector<TextWord>& words, GrammarSpan span,
                   const std::vector<DecodedToken>& decoded);

// Every phone takes at least three 10 ms states of the recogniser's models.
constexpr double kShortestPhoneSeconds = 0.03;
// More words a second than anyone says, however fast.
constexpr double kMostWordsPerSecondSpoken = 8.0;

// The words of a text that `seconds` of sound can hold, from the first: the sound must
// have room for each word's shortest pronunciation (an unknown word's shortest free run)
// at the shortest phone length, and for no more than the most words said per second.
// *dropped tells how many words at the end did not fit.
std::vector<TextWord> cap_words_to_length(const std::vector<TextWord>& words, double seconds, size_t* dropped);

// The fewest phones a free run for an unknown word takes: half its letters, at least one.
size_t unknown_min_phones(const std::string& word);

// The pronunciation a decoded word token stands for: "word(2)" is the word's prons[1].
const std::vector<std::string>* token_pronunciation(const std::vector<TextWord>& words, const DecodedToken& token);

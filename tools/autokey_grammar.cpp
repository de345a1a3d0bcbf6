// Building alignment grammars from dialogue text and checking decoded sequences
// against them.
#include "tools/autokey_grammar.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

std::vector<std::string> split_text_words(const std::string& text) {
    std::vector<std::string> words;
    std::string cur;
    auto flush = [&] {
        while (!cur.empty() && cur.back() == '\'') cur.pop_back();
        size_t lead = 0;
        while (lead < cur.size() && cur[lead] == '\'') ++lead;
        if (lead < cur.size()) words.push_back(cur.substr(lead));
        cur.clear();
    };
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Bytes of UTF-8 letters are kept whole: such a word is simply unknown.
        if (std::isalnum(c) || c == '\'' || c >= 0x80) cur += static_cast<char>(std::tolower(c));
        else flush();
    }
    flush();
    return words;
}

std::vector<bool> text_clause_ends(const std::string& text) {
    std::vector<bool> ends;
    std::string cur;
    bool pending = false;   // a word was closed and punctuation may still follow
    auto flush = [&] {
        while (!cur.empty() && cur.back() == '\'') cur.pop_back();
        size_t lead = 0;
        while (lead < cur.size() && cur[lead] == '\'') ++lead;
        if (lead < cur.size()) {
            ends.push_back(false);
            pending = true;
        }
        cur.clear();
    };
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '\'' || c >= 0x80) {
            cur += static_cast<char>(c);
            continue;
        }
        flush();
        if (pending && std::string(".,;:!?-").find(ch) != std::string::npos) {
            ends.back() = true;
            pending = false;
        }
    }
    flush();
    return ends;
}

namespace {

// Whether the utterance may end after word i of the span (i from span.first).
bool may_end_after(const std::vector<TextWord>& words, GrammarSpan span, size_t i) {
    const size_t last = std::min(words.size(), span.first + span.count);
    if (i + 1 == last) return true;
    if (!span.mayEndEarly) return false;
    for (size_t k = span.first; k < last; ++k)
        if (words[k].endsClause) return words[i].endsClause;
    return true;
}

std::string alternatives(const std::vector<std::vector<std::string>>& prons,
                         std::string (*phoneWord)(const std::string&)) {
    std::string out = "(";
    for (size_t j = 0; j < prons.size(); ++j) {
        // A pronunciation listed twice is one alternative; the list keeps its numbering.
        if (std::find(prons.begin(), prons.begin() + static_cast<long>(j), prons[j]) != prons.begin() + static_cast<long>(j))
            continue;
        out += j ? " | " : " ";
        for (size_t k = 0; k < prons[j].size(); ++k) {
            if (k) out += ' ';
            out += phoneWord(prons[j][k]);
        }
    }
    return out + " )";
}

// Dictionary words hold no JSGF punctuation (apostrophes are plain token characters);
// a quoted token would keep its quotes in the decoder's dictionary lookup.
std::string word_token(const std::string& w) { return w; }

}  // namespace

size_t unknown_min_phones(const std::string& word) { return std::max<size_t>(1, word.size() / 2); }

std::string build_grammar(GrammarKind kind, const std::vector<TextWord>& words, GrammarSpan span,
                          const std::vector<std::string>& phones, std::string (*phoneWord)(const std::string&)) {
    const std::string sil = "[ " + phoneWord("SIL") + " ]";
    std::string g = "#JSGF V1.0;\ngrammar parlimo;\n<phone> = (";
    for (size_t i = 0; i < phones.size(); ++i) {
        g += i ? " | " : " ";
        g += phoneWord(phones[i]);
    }
    g += " );\n<unknown> = <phone>+;\npublic <line> = " + sil;
    const size_t last = std::min(words.size(), span.first + span.count);
    int open = 0;
    for (size_t i = span.first; i < last; ++i) {
        const TextWord& w = words[i];
        if (i > span.first) {
            g += " ";
            if (may_end_after(words, span, i - 1)) {
                g += "[ ";
                ++open;
            }
            g += sil + " ";
        } else {
            g += " ";
        }
        if (w.prons.empty()) {
            // A free run at least half as long as the word's letters, so that a pause
            // cannot stand for the whole word.
            for (size_t k = 1; k < unknown_min_phones(w.text); ++k) g += "<phone> ";
            g += "<unknown>";
        }
        else if (kind == GrammarKind::Phones) g += alternatives(w.prons, phoneWord);
        else g += word_token(w.text);
    }
    for (int i = 0; i < open; ++i) g += " ]";
    g += " " + sil + ";\n";
    return g;
}

const std::vector<std::string>* token_pronunciation(const std::vector<TextWord>& words, const DecodedToken& token) {
    std::string base = token.word;
    size_t alt = 0;
    const size_t paren = base.find('(');
    if (paren != std::string::npos) {
        alt = static_cast<size_t>(std::max(1, std::atoi(base.c_str() + paren + 1))) - 1;
        base.resize(paren);
    }
    for (const TextWord& w : words)
        if (w.text == base && !w.prons.empty()) return &w.prons[std::min(alt, w.prons.size() - 1)];
    return nullptr;
}

namespace {

// Where a path through a span's grammar stands after some decoded tokens.
enum class PathPlace {
    BeforeWord,      // at the boundary before `word`
    InPronunciation, // `consumed` phones into pronunciation `pron` of `word`
    InFreeRun,       // `consumed` phones into the free run standing for the unknown `word`
};

struct PathState {
    size_t word = 0;
    PathPlace place = PathPlace::BeforeWord;
    size_t pron = 0;
    size_t consumed = 0;
    auto operator<=>(const PathState&) const = default;
};

// Where `state` may go on one token (silences are skipped before this is asked).
void advance(GrammarKind kind, const std::vector<TextWord>& words, const PathState& state, const DecodedToken& t,
             std::vector<PathState>* next) {
    const TextWord& w = words[state.word];
    if (w.prons.empty()) {
        // Runs at least as long as the shortest allowed are all alike.
        if (!t.phone.empty() && state.place != PathPlace::InPronunciation)
            next->push_back({state.word, PathPlace::InFreeRun, 0, std::min(state.consumed + 1, unknown_min_phones(w.text))});
        return;
    }
    if (kind == GrammarKind::Words) {
        if (state.place == PathPlace::BeforeWord && !t.word.empty() && t.word.compare(0, t.word.find('('), w.text) == 0)
            next->push_back({state.word + 1, PathPlace::BeforeWord, 0, 0});
        return;
    }
    if (t.phone.empty()) return;
    if (state.place == PathPlace::BeforeWord) {
        for (size_t p = 0; p < w.prons.size(); ++p)
            if (w.prons[p][0] == t.phone) next->push_back({state.word, PathPlace::InPronunciation, p, 1});
    } else if (state.place == PathPlace::InPronunciation) {
        const std::vector<std::string>& pron = w.prons[state.pron];
        if (state.consumed < pron.size() && pron[state.consumed] == t.phone)
            next->push_back({state.word, PathPlace::InPronunciation, state.pron, state.consumed + 1});
    }
}

// Adds the boundary after every word that a state has finished; keeps the set sorted and
// without repeats.
void close_finished_words(const std::vector<TextWord>& words, std::vector<PathState>* states) {
    const size_t n = states->size();
    for (size_t q = 0; q < n; ++q) {
        const PathState s = (*states)[q];
        const bool finished =
            (s.place == PathPlace::InFreeRun && s.consumed >= unknown_min_phones(words[s.word].text)) ||
            (s.place == PathPlace::InPronunciation && s.consumed == words[s.word].prons[s.pron].size());
        if (finished) states->push_back({s.word + 1, PathPlace::BeforeWord, 0, 0});
    }
    std::sort(states->begin(), states->end());
    states->erase(std::unique(states->begin(), states->end()), states->end());
}

// The most words a set of final states covers where the utterance may end; -1 for none.
int words_covered(const std::vector<TextWord>& words, GrammarSpan span, const std::vector<PathState>& states) {
    const size_t last = std::min(words.size(), span.first + span.count);
    int best = -1;
    for (const PathState& s : states) {
        if (s.place != PathPlace::BeforeWord) continue;
        const size_t covered = s.word - span.first;
        if ((covered > 0 && may_end_after(words, span, s.word - 1)) || s.word == last)
            best = std::max(best, static_cast<int>(covered));
    }
    return best;
}

}  // namespace

int accepted_words(GrammarKind kind, const std::vector<TextWord>& words, GrammarSpan span,
                   const std::vector<DecodedToken>& decoded) {
    const size_t last = std::min(words.size(), span.first + span.count);
    std::vector<PathState> states{{span.first, PathPlace::BeforeWord, 0, 0}}, next;
    for (const DecodedToken& t : decoded) {
        if (t.phone == "SIL") continue;
        next.clear();
        for (const PathState& state : states)
            if (state.word < last) advance(kind, words, state, t, &next);
        close_finished_words(words, &next);
        std::swap(states, next);
        if (states.empty()) return -1;
    }
    return words_covered(words, span, states);
}

std::vector<TextWord> cap_words_to_length(const std::vector<TextWord>& words, double seconds, size_t* dropped) {
    const double phonesFit = seconds / kShortestPhoneSeconds;
    const double wordsFit = seconds * kMostWordsPerSecondSpoken + 1.0;
    double phones = 0.0;
    size_t keep = 0;
    for (; keep < words.size(); ++keep) {
        const TextWord& w = words[keep];
        size_t shortest = w.prons.empty() ? unknown_min_phones(w.text) : w.prons.front().size();
        for (const auto& pron : w.prons) shortest = std::min(shortest, pron.size());
        phones += static_cast<double>(shortest);
        if (phones > phonesFit || static_cast<double>(keep + 1) > wordsFit) break;
    }
    *dropped = words.size() - keep;
    return std::vector<TextWord>(words.begin(), words.begin() + static_cast<long>(keep));
}

// Building alignment grammars from dialogue text and checking decoded sequences
// against them.
#include "tools/autokey_grammar.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <tuple>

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
        for (size_t k = 0; k < prons[j].size(); ++k) out += (k ? " " : "") + phoneWord(prons[j][k]);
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
    for (size_t i = 0; i < phones.size(); ++i) g += (i ? " | " : " ") + phoneWord(phones[i]);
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

int accepted_words(GrammarKind kind, const std::vector<TextWord>& words, GrammarSpan span,
                   const std::vector<DecodedToken>& decoded) {
    const size_t last = std::min(words.size(), span.first + span.count);
    // A state: (word, pronunciation, phones of it consumed); pronunciation -1 is the word
    // boundary before `word`, -2 a free run of phones of an unknown word.
    using State = std::tuple<size_t, int, size_t>;
    std::vector<State> states{{span.first, -1, 0}}, next;
    // Word ends become boundaries; the set is kept sorted and without repeats.
    auto close = [&](std::vector<State>& s) {
        const size_t n = s.size();
        for (size_t q = 0; q < n; ++q) {
            const auto [i, j, k] = s[q];
            if ((j == -2 && k >= unknown_min_phones(words[i].text)) ||
                (j >= 0 && k == words[i].prons[static_cast<size_t>(j)].size()))
                s.push_back({i + 1, -1, 0});
        }
        std::sort(s.begin(), s.end());
        s.erase(std::unique(s.begin(), s.end()), s.end());
    };
    for (const DecodedToken& t : decoded) {
        if (t.phone == "SIL") continue;
        next.clear();
        for (const auto& [i, j, k] : states) {
            if (i >= last) continue;
            const TextWord& w = words[i];
            if (w.prons.empty()) {
                // Runs at least as long as the shortest allowed are all alike.
                if (!t.phone.empty() && (j == -1 || j == -2))
                    next.push_back({i, -2, std::min(k + 1, unknown_min_phones(w.text))});
                continue;
            }
            if (kind == GrammarKind::Words) {
                if (j == -1 && !t.word.empty() && t.word.compare(0, t.word.find('('), w.text) == 0)
                    next.push_back({i + 1, -1, 0});
                continue;
            }
            if (t.phone.empty()) continue;
            if (j == -1) {
                for (size_t p = 0; p < w.prons.size(); ++p)
                    if (w.prons[p][0] == t.phone) next.push_back({i, static_cast<int>(p), 1});
            } else if (j >= 0) {
                const auto& pron = w.prons[static_cast<size_t>(j)];
                if (k < pron.size() && pron[k] == t.phone) next.push_back({i, j, k + 1});
            }
        }
        close(next);
        std::swap(states, next);
        if (states.empty()) return -1;
    }
    int best = -1;
    for (const auto& [i, j, k] : states) {
        if (j != -1) continue;
        const size_t covered = i - span.first;
        if (covered > 0 && may_end_after(words, span, i - 1)) best = std::max(best, static_cast<int>(covered));
        else if (i == last) best = std::max(best, static_cast<int>(covered));
    }
    return best;
}

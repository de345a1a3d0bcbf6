// espeak-ng as a separate process and the articulation table.
#include "tools/autokey_espeak.h"


#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "mesh/child_process.h"
#include "mesh/file_io.h"
#include "tools/autokey_text.h"


// Rows gather in a local table that replaces *out only once the whole text has passed, so a bad
// line leaves the caller's table as it was.
FileStatus parse_articulation_table(const std::string& text, const std::string& name,
                                    const std::vector<std::string>& phones, ArticulationTable* out) {
    ArticulationTable table;
    std::istringstream in(text);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        // The comment is cut before the fields are split, so no symbol can contain "#".
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream fields(line);
        std::string symbol, phone, extra;
        if (!(fields >> symbol)) continue;
        const std::string where = name + " line " + std::to_string(lineNo);
        // A third field is an error as much as a missing phone.
        if (!(fields >> phone) || (fields >> extra))
            return FileStatus::failure(where + ": a line is a symbol and one phone");
        if (std::find(phones.begin(), phones.end(), phone) == phones.end())
            return FileStatus::failure(where + ": \"" + phone + "\" is no phone of the recogniser");
        // find_symbol also accepts a shortened spelling, so the row found must be compared with
        // the full symbol: after "ts", a row for "ts:" finds "ts" but is no repeat.
        if (find_symbol(table, symbol) && find_symbol(table, symbol)->first == symbol)
            return FileStatus::failure(where + ": " + symbol + " is listed twice");
        table.rows.emplace_back(symbol, phone);
    }
    if (table.rows.empty()) return FileStatus::failure(name + " lists no symbols");
    *out = std::move(table);
    return FileStatus::success();
}

FileStatus read_articulation_table(const std::string& path, const std::vector<std::string>& phones,
                                   ArticulationTable* out) {
    const FileData file = read_whole_file(path.c_str());
    if (!file.status) return file.status;
    // The path serves as the table's name, so messages point to the file and line.
    return parse_articulation_table(file.bytes, path, phones, out);
}

// The pointer refers into table.rows and holds only while the rows stay unchanged.
const std::pair<std::string, std::string>* find_symbol(const ArticulationTable& table, const std::string& symbol) {
    std::string s = symbol;
    for (;;) {
        // Each spelling is tried against all rows before it is shortened, so an exact row wins
        // wherever it stands: "ts2:" is tried as "ts2:", "ts2", then "ts".
        for (const auto& row : table.rows)
            if (row.first == s) return &row;
        // The last character is never dropped, so a symbol that is itself a digit can still be
        // looked up.
        if (s.size() <= 1 || (!std::isdigit(static_cast<unsigned char>(s.back())) && !std::strchr(":;-", s.back())))
            return nullptr;
        s.pop_back();
    }
}

// Several symbols may share a phone and the earliest row wins, so the order of the table decides
// which symbol is reported.
std::string symbol_of_phone(const ArticulationTable& table, const std::string& phone) {
    for (const auto& row : table.rows)
        if (row.second == phone) return row.first;
    return {};
}

std::vector<SpokenWord> parse_espeak_phonemes(const std::string& output) {
    std::vector<SpokenWord> words;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream blanks(line);
        bool any = false;
        for (std::string word; blanks >> word;) {
            SpokenWord w;
            std::string symbol;
            std::istringstream dots(word);
            while (std::getline(dots, symbol, '.')) {
                // Stress and syllable marks stand before the symbol they mark.
                while (!symbol.empty() && std::strchr("',%=;", symbol[0])) symbol.erase(0, 1);
                // A piece made only of marks is empty by now and must be skipped before its first
                // character is read.
                if (symbol.empty() || symbol[0] == '_' || symbol[0] == '|') continue;
                w.symbols.push_back(symbol);
            }
            // A group holding only pauses is no word and must not count towards the line's clause
            // end.
            if (w.symbols.empty()) continue;
            words.push_back(std::move(w));
            any = true;
        }
        // Without the check, a line of pauses would mark the previous line's word, or read the
        // back of an empty list.
        if (any) words.back().endsClause = true;
    }
    return words;
}

std::string espeak_program() {
    const char* p = std::getenv("PARLIMO_ESPEAK");
    // A variable that is set but empty counts as unset.
    return p && *p ? p : "espeak-ng";
}

FileStatus espeak_phonemes(const std::string& text, const std::string& language, std::vector<SpokenWord>* out) {
    // Cleared first, so every failure below leaves an empty list rather than an earlier text's
    // words.
    out->clear();
    if (!is_language_code(language)) return FileStatus::failure(quoted_code(language) + " is no language code");
    const std::string program = espeak_program();
    const std::string install = "the phonemes of a text in " + language + " come from the espeak-ng program " +
                                "(Debian package espeak-ng: sudo apt-get install espeak-ng)";
    // The text goes through standard input, so a line that begins with "-" is not read as an
    // option. The separator must stay the "." on which parse_espeak_phonemes splits.
    const ProgramRun run = run_child({program, "-q", "-x", "--sep=.", "-v", language, "--stdin"}, text);
    if (run.noPipes) return FileStatus::failure(std::string("cannot start espeak-ng: ") + std::strerror(run.startError));
    if (!run.started)
        return FileStatus::failure(program + " cannot be run (" + std::strerror(run.startError) + "): " + install);
    const std::string& output = run.output;
    std::string errors = run.errors;
    while (!errors.empty() && std::isspace(static_cast<unsigned char>(errors.back()))) errors.pop_back();
    // posix_spawnp reports a program it could not execute through the child's exit 127.
    if (run.status == 127 && output.empty())
        return FileStatus::failure(program + " is not installed: " + install);
    // An error text containing "Failed" counts as a refusal even when the exit status is 0. At
    // most 200 characters of it reach the message.
    if (run.status != 0 || errors.find("Failed") != std::string::npos)
        return FileStatus::failure("espeak-ng refused the language " + language +
                                   (errors.empty() ? std::string() : ": " + errors.substr(0, 200)));
    *out = parse_espeak_phonemes(output);
    return FileStatus::success();
}

// Phones and symbols grow together within a word, and words and symbol lists grow together across
// words; every skip must leave out both sides, or the symbols no longer match the aligned phones.
ForeignWords foreign_words(const std::vector<SpokenWord>& spoken, const ArticulationTable& table,
                           std::vector<std::string>* unplaced) {
    ForeignWords out;
    for (const SpokenWord& w : spoken) {
        std::vector<std::string> phones, symbols;
        std::string text;
        for (const std::string& s : w.symbols) {
            const auto* row = find_symbol(table, s);
            if (!row) {
                // The list is not cleared here, so symbols from several calls can gather in it; a
                // null pointer turns the report off.
                if (unplaced && std::find(unplaced->begin(), unplaced->end(), s) == unplaced->end()) unplaced->push_back(s);
                continue;
            }
            // A doubled sound is one phone to the recogniser, whose phones last 30 ms at
            // the least: a geminate (Italian mille) is aligned as one.
            if (!phones.empty() && phones.back() == row->second) continue;
            phones.push_back(row->second);
            // Stores the table's spelling, not espeak-ng's: "ts2:" placed by the row "ts" is kept
            // as "ts".
            symbols.push_back(row->first);
            text += row->first;
        }
        // A word with no placed symbol is dropped, and its clause end passes to the last word
        // kept, so that the grammar may still end there. A dropped first word has none to pass it
        // to.
        if (phones.empty()) {
            if (w.endsClause && !out.words.empty()) out.words.back().endsClause = true;
            continue;
        }
        // The single pronunciation is never empty here, which matters because the grammar code
        // reads a pronunciation's first phone unchecked and treats a word without any as unknown.
        out.words.push_back(TextWord{text, {phones}, w.endsClause});
        out.symbols.push_back(symbols);
    }
    return out;
}

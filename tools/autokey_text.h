// Dialogue texts: the words said in a line of dialogue, read from a plain text file, and
// the language they are in, from a first line "#language CODE" (espeak-ng's voice names:
// de, es, fr, ...). Standard library and the core's file reading only.
#pragma once

#include <string>

#include "mesh/file_status.h"

struct DialogueText {
    std::string words;      // the text without its language line
    std::string language;   // from "#language CODE"; empty: not given (English)
};

// Splits off a first line "#language CODE" (blanks around the code allowed; a code that
// is no language code is kept out and named in *problem when given).
DialogueText parse_dialogue_text(const std::string& bytes, std::string* problem = nullptr);

// Reads a dialogue text file: a missing or unreadable file, one holding NUL bytes (no
// text) and a language line with a malformed code are refused, naming the file.
FileStatus read_dialogue_text(const std::string& path, DialogueText* out);

// The text file that goes with a sound file: its name with ".txt" for its extension.
std::string dialogue_text_path_beside(const std::string& audioPath);
// That file when it is there, else empty.
std::string dialogue_text_beside(const std::string& audioPath);

// A code espeak-ng could take as a voice name: a letter, then up to 31 letters, digits
// and "-", "_", "+" (so it can never be read as an option or a path).
bool is_language_code(const std::string& code);

// A code as a message shows it: in quotes, its first 40 bytes.
std::string quoted_code(const std::string& code);

// Whether a language code is English, the recogniser's own language ("" too).
bool is_english(const std::string& code);

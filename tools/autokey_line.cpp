// Making a line of dialogue ready for recognition, and recognising it over a range.
#include "tools/autokey_line.h"

// The order matters: the language picks the tables and the map, and the loaded model supplies the
// phones they are read against. A failure returns at once and leaves in *line whatever was filled
// before it, so use *line only on success.
FileStatus prepare_dialogue_line(const DialogueLineRequest& request, DialogueLine* line) {
    *line = DialogueLine{};
    if (!request.textPath.empty()) {
        if (FileStatus s = read_dialogue_text(request.textPath, &line->text); !s) return s;
    }
    // May still be empty when neither source names a language. Empty skips the code check, counts
    // as English and is stored as "en".
    const std::string language = !request.language.empty() ? request.language : line->text.language;
    if (!language.empty() && !is_language_code(language))
        return FileStatus::failure(quoted_code(language) +
                                   " is no language code (espeak-ng's voice names: de, es, fr, ...)");
    line->foreign = !is_english(language);
    line->language = language.empty() ? "en" : language;

    if (FileStatus s = autokey_load_model(); !s) return s;
    if (line->foreign) {
        const std::string tablePath = find_default_data_file("espeak_phones.txt");
        if (tablePath.empty()) return FileStatus::failure("cannot find espeak_phones.txt beside the program");
        if (FileStatus s = read_articulation_table(tablePath, autokey_model_phones(), &line->table); !s) return s;
    }
    const char* mapName = line->foreign ? "espeak_phone_map.txt" : "phone_map.txt";
    const std::string mapPath = !request.mapPath.empty() ? request.mapPath : find_default_data_file(mapName);
    if (mapPath.empty())
        return FileStatus::failure(std::string("cannot find ") + mapName + " beside the program; name a phone map with --map");
    // The phones the map is read against: the articulation table's row names for a foreign line,
    // the model's own phones for English. The table must therefore be read before the map.
    std::vector<std::string> required;
    if (line->foreign)
        for (const auto& row : line->table.rows) required.push_back(row.first);
    else
        required = autokey_model_phones();
    if (FileStatus s = read_phone_map(mapPath, required, &line->map, line->foreign ? PhoneCase::AsWritten : PhoneCase::Upper); !s)
        return s;

    const SpeechAudioInfo audioInfo = read_speech_audio(request.audio, &line->audio, request.maxMs);
    if (!audioInfo.status) return audioInfo.status;
    if (!audioInfo.warning.empty()) line->warnings.push_back(audioInfo.warning);

    // A blank text skips espeak-ng and leaves `spoken` empty, and the line still succeeds.
    // `language` cannot be empty here, since an empty code is never foreign.
    if (line->foreign && line->text.words.find_first_not_of(" \t\r\n") != std::string::npos) {
        if (FileStatus s = espeak_phonemes(line->text.words, language, &line->spoken); !s) return s;
    }
    return FileStatus::success();
}

FileStatus recognise_dialogue_line(const DialogueLine& line, int firstFrame, int lastFrame, double rate,
                                   PhoneProposal* out, const std::function<void(int, int)>& progress) {
    const SoundSpan span = sound_of_range(firstFrame, lastFrame, rate);
    // English hands over the text as written; another language goes through the phonemes espeak-ng
    // gave, placed by the articulation table.
    if (!line.foreign) return recognise_dialogue_between(line.audio, span.from, span.to, line.text.words, out, progress);
    std::vector<std::string> unplaced;
    const ForeignWords words = foreign_words(line.spoken, line.table, &unplaced);
    const FileStatus s = recognise_foreign_dialogue(line.audio, span.from, span.to, words, line.table, out, progress);
    // Phonemes without a place do not fail the line; they are noted only when recognition
    // succeeded.
    if (s && !unplaced.empty()) {
        std::string list;
        for (const std::string& u : unplaced) list += (list.empty() ? "" : " ") + u;
        out->notes.push_back("espeak-ng phonemes the articulation table does not place, left out: " + list);
    }
    return s;
}

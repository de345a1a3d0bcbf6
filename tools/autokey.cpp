// Automatic phoneme keys: recognition piece by piece with the fallbacks from the phone
// grammar of the text to the word grammar to free phones, and the keys placed from the
// timed phones.
//
// [SECTION] model   [SECTION] recognition   [SECTION] keys
#include "tools/autokey.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "tools/autokey_espeak.h"
#include "tools/autokey_fit.h"
#include "tools/autokey_grammar.h"
#include "tools/autokey_recognizer.h"
#include "tools/autokey_state.h"

#ifndef PARLIMO_SPEECH_MODEL_DIR
// Taken only when the build defines no directory itself, and then used by autokey_load_model when
// it is called with an empty path.
#define PARLIMO_SPEECH_MODEL_DIR "/usr/share/pocketsphinx/model/en-us"
#endif

// Shared by everything below. A null recognizer means no model is loaded, and the functions here
// test for that.
AutokeyModel g_autokeyModel;

// [SECTION] model

const char* autokey_method_name(AutokeyMethod m) {
    switch (m) {
        case AutokeyMethod::PhoneGrammar: return "text aligned by phones";
        case AutokeyMethod::WordGrammar: return "text aligned by words (lower confidence)";
        case AutokeyMethod::HeardWords: return "words heard without text, aligned by phones";
        case AutokeyMethod::PhonesOnly: return "phones without text (rough draft)";
    }
    return "";
}

// Loads once: with a recognizer open, later calls succeed without looking at modelDir, so a
// different directory has no effect. A failed load leaves the recognizer null, and the next call
// tries again.
FileStatus autokey_load_model(const std::string& modelDir) {
    if (g_autokeyModel.recognizer) return FileStatus::success();
    const std::string dir = modelDir.empty() ? std::string(PARLIMO_SPEECH_MODEL_DIR) : modelDir;
    FileStatus status;
    g_autokeyModel.recognizer = recognizer_open(dir, &status);
    if (g_autokeyModel.recognizer) g_autokeyModel.modelDir = dir;
    return status;
}

std::vector<std::string> autokey_model_phones() {
    if (!g_autokeyModel.recognizer) return {};
    return recognizer_phones(g_autokeyModel.recognizer);
}

// [SECTION] recognition

namespace {

constexpr double kPieceSeconds = 30.0;
// Words a piece's grammar offers when more pieces follow: more than anyone says in it.
constexpr double kMostWordsPerSecond = 5.0;

// Judges by the first letter alone, which is enough for upper-case names such as AA or IY. "SIL"
// and an empty name count as consonants.
bool is_vowel(const std::string& phone) {
    return !phone.empty() && std::string("AEIOU").find(phone[0]) != std::string::npos;
}

// Phones of a word grammar's result: each word's pronunciation spread over its time,
// vowels twice as long as consonants.
void spread_word(const std::vector<std::string>& pron, double start, double end, std::vector<TimedPhone>* out) {
    // Example: K AE T over 0.4 s weighs 1 + 2 + 1 = 4, giving 0.1, 0.2 and 0.1 s. An empty
    // pronunciation leaves the weight at 0, but the dividing loop then never runs.
    double weight = 0.0;
    for (const std::string& p : pron) weight += is_vowel(p) ? 2.0 : 1.0;
    double t = start;
    for (const std::string& p : pron) {
        const double d = (end - start) * (is_vowel(p) ? 2.0 : 1.0) / weight;
        out->push_back({p, t, t + d});
        t += d;
    }
}

// Keeps only the names, since accepted_words checks which words a result covers and not when they
// sound.
std::vector<DecodedToken> tokens_of(const std::vector<RecognizedSegment>& segs) {
    std::vector<DecodedToken> tokens;
    for (const RecognizedSegment& s : segs) tokens.push_back({s.word, s.phone});
    return tokens;
}

void append_phones(const std::vector<RecognizedSegment>& segs, const std::vector<TextWord>& words, double offset,
                   std::vector<TimedPhone>* out) {
    // Segment times count from the start of the decoded samples; offset turns them into times in
    // the recording. A segment that carries a phone is copied, one with only a word is spread over
    // its pronunciation, and one whose word has no pronunciation is dropped.
    for (const RecognizedSegment& s : segs) {
        if (!s.phone.empty()) {
            out->push_back({s.phone, s.start + offset, s.end + offset});
        } else if (const std::vector<std::string>* pron = token_pronunciation(words, {s.word, {}})) {
            spread_word(*pron, s.start + offset, s.end + offset, out);
        }
    }
}

// Silences next to each other (a piece's end and the next one's start) become one.
void merge_silences(std::vector<TimedPhone>* phones) {
    // Expects the phones in time order. The merged silence keeps the first start and takes the
    // last end, so a small gap between the two is swallowed as well.
    std::vector<TimedPhone> out;
    for (const TimedPhone& p : *phones) {
        if (!out.empty() && p.phone == "SIL" && out.back().phone == "SIL") out.back().end = p.end;
        else out.push_back(p);
    }
    *phones = out;
}

// Pauses at least this long split a word alignment into phrases.
constexpr double kPhrasePause = 0.15;

// A word alignment (the word grammar's result for words from `first`) aligned again phrase
// by phrase with the phone grammar: a narrow grammar over a whole piece fails where the
// sound strays from the dictionary once, a phrase's grammar only there. Phrases that
// still fail keep their words' times with the phones spread inside. Returns the phrases
// that failed and the phrases in all.
std::pair<int, int> realign_phrases(Recognizer* r, const std::vector<TextWord>& words, size_t first,
                                    const std::vector<RecognizedSegment>& segs, const int16_t* samples, size_t count,
                                    double offset, std::vector<TimedPhone>* out) {
    // Word indices point into words, segment indices into segs; segEnd is one past the last
    // segment.
    struct Phrase {
        size_t firstWord = 0, wordCount = 0;
        size_t segBegin = 0, segEnd = 0;      // the phrase's segments, pauses excluded
    };
    std::vector<Phrase> phrases;
    Phrase cur{first, 0, 0, 0};
    size_t word = first;
    bool inUnknown = false;
    // A word unknown to the dictionary comes back as loose phones without a word. The whole run
    // counts as one word, added when a silence, a known word or the end of the segments closes it.
    auto close_unknown = [&] {
        if (inUnknown) ++word;
        inUnknown = false;
    };
    for (size_t i = 0; i < segs.size(); ++i) {
        const RecognizedSegment& s = segs[i];
        if (s.phone == "SIL") {
            close_unknown();
            // A shorter silence ends an unknown word but stays inside the phrase: 0.10 s does not
            // split, 0.15 s does. Without words so far, as at a leading pause, nothing is stored
            // and the phrase simply restarts after the pause.
            if (s.end - s.start >= kPhrasePause) {
                cur.wordCount = word - cur.firstWord;
                cur.segEnd = i;
                if (cur.wordCount > 0) phrases.push_back(cur);
                cur = Phrase{word, 0, i + 1, i + 1};
            }
            continue;
        }
        if (!s.word.empty()) {
            close_unknown();
            ++word;
        } else {
            inUnknown = true;
        }
    }
    close_unknown();
    cur.wordCount = word - cur.firstWord;
    cur.segEnd = segs.size();
    if (cur.wordCount > 0) phrases.push_back(cur);

    const double total = static_cast<double>(count) / kSpeechRate;
    // Each phrase reaches from the middle of the pause before it to the middle of the
    // pause after it; the outer halves of the first and last pause stay pauses.
    auto phrase_from = [&](const Phrase& ph) {
        // A phrase that does not begin at segment 0 has its splitting pause directly before
        // segBegin. With one pause from 1.0 to 1.4 s between two phrases, the first ends and the
        // second starts at 1.2 s.
        return ph.segBegin > 0 ? (segs[ph.segBegin - 1].start + segs[ph.segBegin - 1].end) / 2 : 0.0;
    };
    auto phrase_to = [&](const Phrase& ph) {
        return ph.segEnd < segs.size() ? (segs[ph.segEnd].start + segs[ph.segEnd].end) / 2 : total;
    };
    // Without any phrase the whole piece becomes one silence, so its time is still covered.
    if (phrases.empty()) out->push_back({"SIL", offset, offset + total});
    else if (phrase_from(phrases.front()) > 0.0) out->push_back({"SIL", offset, offset + phrase_from(phrases.front())});
    int failed = 0;
    std::vector<RecognizedSegment> phraseSegs;
    for (size_t k = 0; k < phrases.size(); ++k) {
        const Phrase& ph = phrases[k];
        const double from = phrase_from(ph), to = phrase_to(ph);
        // Clamped because rounding or a segment ending late could otherwise reach past the piece's
        // samples.
        const size_t b = std::min(count, static_cast<size_t>(from * kSpeechRate));
        const size_t e = std::min(count, static_cast<size_t>(to * kSpeechRate));
        // The last field forbids ending early: the phrase's grammar has to use all its words.
        const GrammarSpan span{ph.firstWord, ph.wordCount, false};
        const std::string g = build_grammar(GrammarKind::Phones, words, span, recognizer_phones(r), recognizer_phone_word);
        // Taken from the sample index b, not from the unrounded time, because the decoder's times
        // count from sample b.
        const double sliceOffset = offset + static_cast<double>(b) / kSpeechRate;
        // The decode must come first, as it fills phraseSegs for the check. Covering only some of
        // the words counts as failure, and so does an empty slice.
        if (e > b && recognizer_decode_grammar(r, g, samples + b, e - b, &phraseSegs) &&
            accepted_words(GrammarKind::Phones, words, span, tokens_of(phraseSegs)) == static_cast<int>(ph.wordCount)) {
            append_phones(phraseSegs, words, sliceOffset, out);
            continue;
        }
        ++failed;
        // Falls back to the word alignment's own segments. Their times count from the start of the
        // piece, hence offset and not sliceOffset. The silences around them fill the halves of the
        // pauses that belong to this phrase.
        const std::vector<RecognizedSegment> inner(segs.begin() + static_cast<long>(ph.segBegin),
                                                   segs.begin() + static_cast<long>(ph.segEnd));
        if (!inner.empty()) out->push_back({"SIL", offset + from, offset + inner.front().start});
        append_phones(inner, words, offset, out);
        if (!inner.empty()) out->push_back({"SIL", offset + inner.back().end, offset + to});
    }
    if (!phrases.empty() && phrase_to(phrases.back()) < total)
        out->push_back({"SIL", offset + phrase_to(phrases.back()), offset + total});
    return {failed, static_cast<int>(phrases.size())};
}

}  // namespace

std::vector<TextWord> dialogue_words(const std::string& text, size_t maxWords) {
    std::vector<TextWord> words;
    const std::vector<bool> clauseEnds = text_clause_ends(text);
    for (const std::string& w : split_text_words(text)) {
        if (words.size() >= maxWords) break;
        TextWord tw{w, {}, clauseEnds[words.size()]};
        // In the dictionary's order: a decoded "word(2)" names the second of them.
        if (g_autokeyModel.recognizer) tw.prons = recognizer_pronunciations(g_autokeyModel.recognizer, w);
        words.push_back(tw);
    }
    return words;
}

namespace {

// The words a line's text gives, capped to what its sound can hold, with the notes
// about them (each unknown word named once, the words dropped).
std::vector<TextWord> text_words(const std::string& text, double seconds, PhoneProposal* out) {
    // Room for the words the sound can hold, and no more: a text of a hundred thousand
    // words is not looked up before most of it is dropped anyway.
    const size_t mostWords = static_cast<size_t>(seconds * kMostWordsPerSecondSpoken) + 2;
    std::vector<TextWord> all = dialogue_words(text, mostWords);
    const size_t inText = split_text_words(text).size();
    size_t dropped = 0;
    std::vector<TextWord> words = cap_words_to_length(all, seconds, &dropped);
    dropped += inText - all.size();
    if (dropped > 0) {
        const std::string& firstDropped = words.size() < all.size() ? all[words.size()].text : split_text_words(text)[all.size()];
        char secs[32];
        std::snprintf(secs, sizeof secs, "%.1f", seconds);
        out->notes.push_back("the text holds more than " + std::string(secs) + " s of sound can say: " +
                             std::to_string(dropped) + " of its " + std::to_string(inText) + " words dropped, from \"" +
                             (firstDropped.size() > 40 ? firstDropped.substr(0, 40) + "..." : firstDropped) + "\" on");
    }
    std::vector<std::string> unknown;
    for (const TextWord& w : words)
        if (w.prons.empty() && std::find(unknown.begin(), unknown.end(), w.text) == unknown.end()) unknown.push_back(w.text);
    if (!unknown.empty()) {
        std::string list;
        for (const std::string& w : unknown) {
            if (!list.empty()) list += ", ";
            list += w;
        }
        out->notes.push_back("words unknown to the dictionary, matched as free phones: " + list);
    }
    return words;
}

// One piece of the audio and where it lies in the whole.
struct PieceSound {
    const int16_t* samples = nullptr;
    size_t count = 0;
    double offset = 0.0;     // seconds from the start of the recording
    double seconds = 0.0;
    std::string where;       // " in the piece from N s" when there are several pieces
};

// The phones of a piece recognised without a text, decoded once: a text's alignment is
// judged against them, and where the text does not fit they are the rough draft.
struct FreePhones {
    bool tried = false;
    bool decoded = false;
    std::vector<RecognizedSegment> segs;
};

const FreePhones& free_phones(Recognizer* r, const PieceSound& piece, FreePhones* f) {
    if (!f->tried) f->decoded = recognizer_decode_phones(r, piece.samples, piece.count, &f->segs);
    f->tried = true;
    return *f;
}

// Free phone recognition, the rough draft.
AutokeyMethod phones_of_piece(Recognizer* r, const PieceSound& piece, const std::vector<TextWord>& words,
                              std::vector<TimedPhone>* out, FreePhones* known = nullptr) {
    FreePhones own;
    const FreePhones& f = free_phones(r, piece, known ? known : &own);
    if (f.decoded) append_phones(f.segs, words, piece.offset, out);
    else out->push_back({"SIL", piece.offset, piece.offset + piece.seconds});
    return AutokeyMethod::PhonesOnly;
}

std::vector<ScoredSpan> scored_spans(const std::vector<RecognizedSegment>& segs) {
    std::vector<ScoredSpan> spans;
    for (const RecognizedSegment& s : segs) spans.push_back({s.start, s.end, s.score, s.phone == "SIL"});
    return spans;
}

// Aligns words [next, ...) of the text with a piece: phone by phone, else by words (the
// phrases then aligned by phones where they fit). Returns the method, or PhonesOnly when
// neither grammar took the piece or the text did not fit its sound (nothing is appended
// then); *covered is the words used. The first grammar that finds a path through the
// piece decides whether the text fits: the word grammar aligns the same words more
// loosely, and is tried only where the phones found none. Another language's text is
// heard too roughly to be judged so.
AutokeyMethod align_piece(Recognizer* r, const PieceSound& piece, const std::vector<TextWord>& words, size_t next,
                          bool moreFollow, AutokeyMethod best, bool byDictionary, size_t* covered, FreePhones* freePhones,
                          PhoneProposal* out) {
    GrammarSpan span{next, words.size() - next, false};
    if (moreFollow) {
        span.count = std::min(span.count, static_cast<size_t>(piece.seconds * kMostWordsPerSecond) + 4);
        span.mayEndEarly = true;
    }
    const bool byPhones = best >= AutokeyMethod::PhoneGrammar;
    std::vector<RecognizedSegment> segs;
    for (GrammarKind kind : {GrammarKind::Phones, GrammarKind::Words}) {
        if (kind == GrammarKind::Phones && !byPhones) continue;
        if (kind == GrammarKind::Words && !byDictionary) continue;
        const std::string g = build_grammar(kind, words, span, recognizer_phones(r), recognizer_phone_word);
        // Another language's sounds are heard only roughly by the English model: its text
        // needs the widest beam to stay on its path.
        const GrammarBeam beam = byDictionary ? GrammarBeam::Narrow : GrammarBeam::Widest;
        if (!recognizer_decode_grammar(r, g, piece.samples, piece.count, &segs, beam)) continue;
        const int accepted = accepted_words(kind, words, span, tokens_of(segs));
        if (accepted < 0) continue;
        if (byDictionary) {
            const FreePhones& f = free_phones(r, piece, freePhones);
            if (f.decoded && !fits_the_sound(fit_to_free_phones(scored_spans(segs), scored_spans(f.segs))))
                return AutokeyMethod::PhonesOnly;
        }
        *covered = static_cast<size_t>(accepted);
        if (kind == GrammarKind::Phones) {
            append_phones(segs, words, piece.offset, &out->phones);
            return AutokeyMethod::PhoneGrammar;
        }
        if (!byPhones) {
            append_phones(segs, words, piece.offset, &out->phones);
            return AutokeyMethod::WordGrammar;
        }
        const auto [failed, all] =
            realign_phrases(r, words, next, segs, piece.samples, piece.count, piece.offset, &out->phones);
        if (failed == 0) return AutokeyMethod::PhoneGrammar;
        out->notes.push_back("the phones of the text did not fit the sound in " + std::to_string(failed) + " of " +
                             std::to_string(all) + " phrases" + piece.where + ": aligned by words");
        return AutokeyMethod::WordGrammar;
    }
    return AutokeyMethod::PhonesOnly;
}

// Without a text: the words the language model hears, aligned by phones as a given text
// would be; where no words are heard or their phones do not fit, free phones.
AutokeyMethod heard_words_of_piece(Recognizer* r, const PieceSound& piece, PhoneProposal* out) {
    std::vector<RecognizedSegment> segs;
    std::string heard;
    if (recognizer_decode_words(r, piece.samples, piece.count, &segs))
        for (const RecognizedSegment& s : segs)
            if (!s.word.empty()) {
                if (!heard.empty()) heard += ' ';
                heard += s.word.substr(0, s.word.find('('));
            }
    if (heard.empty()) {
        const bool silent = !segs.empty();
        if (silent) out->phones.push_back({"SIL", piece.offset, piece.offset + piece.seconds});
        return silent ? AutokeyMethod::HeardWords : phones_of_piece(r, piece, {}, &out->phones);
    }
    if (!out->heardText.empty()) out->heardText += ' ';
    out->heardText += heard;
    const std::vector<TextWord> words = dialogue_words(heard);
    const GrammarSpan span{0, words.size(), false};
    const std::string g = build_grammar(GrammarKind::Phones, words, span, recognizer_phones(r), recognizer_phone_word);
    if (recognizer_decode_grammar(r, g, piece.samples, piece.count, &segs) &&
        accepted_words(GrammarKind::Phones, words, span, tokens_of(segs)) == static_cast<int>(words.size())) {
        append_phones(segs, words, piece.offset, &out->phones);
        return AutokeyMethod::HeardWords;
    }
    out->notes.push_back("the phones of the words heard did not fit the sound" + piece.where +
                         ": phones recognised without them");
    return phones_of_piece(r, piece, {}, &out->phones);
}

}  // namespace

std::string autokey_methods_summary(const PhoneProposal& p) {
    if (p.pieceMethods.size() <= 1) return autokey_method_name(p.method);
    std::string out;
    for (AutokeyMethod m : {AutokeyMethod::PhoneGrammar, AutokeyMethod::WordGrammar, AutokeyMethod::HeardWords,
                            AutokeyMethod::PhonesOnly}) {
        const auto n = std::count(p.pieceMethods.begin(), p.pieceMethods.end(), m);
        if (n == 0) continue;
        if (!out.empty()) out += ", ";
        out += std::to_string(n) + " of " + std::to_string(p.pieceMethods.size()) + " pieces " + autokey_method_name(m);
    }
    return out;
}

const char* autokey_method_short_name(AutokeyMethod m) {
    switch (m) {
        case AutokeyMethod::PhoneGrammar: return "phones";
        case AutokeyMethod::WordGrammar: return "words";
        case AutokeyMethod::HeardWords: return "heard words";
        case AutokeyMethod::PhonesOnly: return "rough draft";
    }
    return "";
}

namespace {

// What a run aligns: the words of the text (none: recognise without one) and how.
struct LineWords {
    std::vector<TextWord> words;
    bool hearWords = false;      // without words: hear them with the language model first
    bool byDictionary = true;    // the words are dictionary words (the word grammar can take them)
};

// The stretch [from, to) of the samples.
struct SoundWindow {
    std::vector<int16_t> samples;
    size_t from = 0;
    bool endsEarly = false;      // stops before the recording's end
};

SoundWindow window_of(const SpeechAudio& audio, double fromSeconds, double toSeconds) {
    const size_t total = audio.samples.size();
    SoundWindow w;
    w.from = std::min(total, static_cast<size_t>(std::max(0.0, fromSeconds) * kSpeechRate));
    const size_t to = std::max(w.from, std::min(total, static_cast<size_t>(std::max(0.0, toSeconds) * kSpeechRate)));
    w.endsEarly = to < total;
    w.samples.assign(audio.samples.begin() + static_cast<long>(w.from), audio.samples.begin() + static_cast<long>(to));
    return w;
}

// Recognises the window piece by piece; appends to out->phones, out->pieceMethods and
// out->notes (pauses next to each other are left for the caller to join). `wordsUsed`
// (may be empty) is told, right after each piece aligned with the text, the first word
// and the count the piece used and where its phones start in out->phones.
void recognise_pieces(Recognizer* r, const SoundWindow& window, const LineWords& line, AutokeyMethod best,
                      PhoneProposal* out, const std::function<void(int, int)>& progress,
                      const std::function<void(size_t first, size_t count, size_t phonesFrom)>& wordsUsed) {
    const std::vector<TextWord>& words = line.words;
    const AutokeyMethod textBest = line.byDictionary ? best : std::min(best, AutokeyMethod::PhoneGrammar);
    const std::vector<AudioPiece> pieces = cut_at_pauses(window.samples, kPieceSeconds);
    out->pieces = static_cast<int>(pieces.size());
    size_t next = 0;
    for (size_t p = 0; p < pieces.size(); ++p) {
        if (progress) progress(static_cast<int>(p), static_cast<int>(pieces.size()));
        PieceSound piece;
        piece.samples = window.samples.data() + pieces[p].begin;
        piece.count = pieces[p].end - pieces[p].begin;
        piece.offset = static_cast<double>(window.from + pieces[p].begin) / kSpeechRate;
        piece.seconds = static_cast<double>(piece.count) / kSpeechRate;
        if (pieces.size() > 1) piece.where = " in the piece from " + std::to_string(static_cast<int>(piece.offset)) + " s";
        AutokeyMethod method = AutokeyMethod::PhonesOnly;
        const size_t phonesFrom = out->phones.size();
        if (!words.empty() && next >= words.size()) {
            // The text is used up: what is left is taken as a pause.
            out->phones.push_back({"SIL", piece.offset, piece.offset + piece.seconds});
            method = out->pieceMethods.empty() ? AutokeyMethod::PhoneGrammar : out->pieceMethods.back();
        } else if (!words.empty()) {
            size_t covered = 0;
            const bool moreFollow = p + 1 < pieces.size() || window.endsEarly;
            FreePhones freePhones;
            method = align_piece(r, piece, words, next, moreFollow, textBest, line.byDictionary, &covered, &freePhones,
                                 out);
            if (method != AutokeyMethod::PhonesOnly) {
                if (wordsUsed) wordsUsed(next, covered, phonesFrom);
                next += covered;
            } else {
                out->notes.push_back("the text did not fit the sound" + piece.where + ": phones recognised without it");
                // The words this piece probably holds, in proportion to its share of what is left.
                const double left = static_cast<double>(window.samples.size() - pieces[p].begin);
                next += static_cast<size_t>(std::lround(static_cast<double>(words.size() - next) *
                                                        static_cast<double>(piece.count) / left));
                phones_of_piece(r, piece, words, &out->phones, &freePhones);
            }
        } else if (line.hearWords) {
            method = heard_words_of_piece(r, piece, out);
        } else {
            method = phones_of_piece(r, piece, words, &out->phones);
        }
        out->pieceMethods.push_back(method);
    }
    if (progress) progress(static_cast<int>(pieces.size()), static_cast<int>(pieces.size()));
    out->method = out->pieceMethods.empty() ? AutokeyMethod::PhonesOnly
                                            : *std::min_element(out->pieceMethods.begin(), out->pieceMethods.end());
}

}  // namespace

SoundSpan sound_of_range(int firstFrame, int lastFrame, double rate) {
    // A second beyond either end, so that the sounds at the range's ends are heard whole.
    constexpr double kContextSeconds = 1.0;
    return {std::max(0.0, firstFrame / rate - kContextSeconds), lastFrame / rate + kContextSeconds};
}

FileStatus recognise_dialogue(const SpeechAudio& audio, const std::string& text, PhoneProposal* out,
                              const std::function<void(int, int)>& progress, AutokeyMethod best) {
    return recognise_dialogue_between(audio, 0.0, audio.seconds, text, out, progress, best);
}

FileStatus recognise_dialogue_between(const SpeechAudio& audio, double fromSeconds, double toSeconds,
                                      const std::string& text, PhoneProposal* out,
                                      const std::function<void(int, int)>& progress, AutokeyMethod best) {
    *out = PhoneProposal{};
    if (FileStatus s = autokey_load_model(); !s) return s;
    const SoundWindow window = window_of(audio, fromSeconds, toSeconds);
    const double seconds = static_cast<double>(window.samples.size()) / kSpeechRate;
    const bool hasText = best >= AutokeyMethod::WordGrammar && text.find_first_not_of(" \t\r\n") != std::string::npos;
    LineWords line;
    if (hasText) line.words = text_words(text, seconds, out);
    line.hearWords = line.words.empty() && best >= AutokeyMethod::HeardWords;
    if (hasText && split_text_words(text).empty())
        out->notes.push_back(std::string("the text holds no words: ") +
                             (line.hearWords ? "words recognised from the sound" : "phones recognised without it"));
    recognise_pieces(g_autokeyModel.recognizer, window, line, best, out, progress, {});
    merge_silences(&out->phones);
    return FileStatus::success();
}

FileStatus recognise_foreign_dialogue(const SpeechAudio& audio, double fromSeconds, double toSeconds,
                                      const ForeignWords& text, const ArticulationTable& table, PhoneProposal* out,
                                      const std::function<void(int, int)>& progress) {
    *out = PhoneProposal{};
    if (FileStatus s = autokey_load_model(); !s) return s;
    const SoundWindow window = window_of(audio, fromSeconds, toSeconds);
    const double seconds = static_cast<double>(window.samples.size()) / kSpeechRate;
    size_t dropped = 0;
    LineWords line;
    line.words = cap_words_to_length(text.words, seconds, &dropped);
    line.byDictionary = false;
    if (dropped > 0)
        out->notes.push_back("the text holds more than the sound can say: " + std::to_string(dropped) + " of its " +
                             std::to_string(text.words.size()) + " words dropped");
    // The aligned phones of a piece are its words' phones in order, pauses between: each
    // gets its word's symbol. Phones recognised without the text get the table's first
    // symbol for them.
    std::vector<bool> spelled;
    recognise_pieces(g_autokeyModel.recognizer, window, line, AutokeyMethod::PhoneGrammar, out, progress,
                     [&](size_t first, size_t count, size_t phonesFrom) {
                         std::vector<std::string> symbols, phones;
                         for (size_t w = first; w < first + count; ++w) {
                             symbols.insert(symbols.end(), text.symbols[w].begin(), text.symbols[w].end());
                             phones.insert(phones.end(), line.words[w].prons[0].begin(), line.words[w].prons[0].end());
                         }
                         spelled.resize(out->phones.size(), false);
                         size_t k = 0;
                         for (size_t i = phonesFrom; i < out->phones.size(); ++i) {
                             TimedPhone& p = out->phones[i];
                             if (p.phone == "SIL" || k >= phones.size() || phones[k] != p.phone) continue;
                             p.phone = symbols[k++];
                             spelled[i] = true;
                         }
                     });
    spelled.resize(out->phones.size(), false);
    for (size_t i = 0; i < out->phones.size(); ++i) {
        TimedPhone& p = out->phones[i];
        if (spelled[i] || p.phone == "SIL") continue;
        const std::string s = symbol_of_phone(table, p.phone);
        p.phone = s.empty() ? "SIL" : s;
    }
    merge_silences(&out->phones);
    if (out->method == AutokeyMethod::PhonesOnly && !line.words.empty())
        out->notes.push_back("the phones of the text did not fit the sound: a rough draft from phones alone");
    return FileStatus::success();
}

// [SECTION] keys

std::vector<ProposedKey> place_keys(const std::vector<TimedPhone>& phones, const PhoneMap& map, double rate,
                                    int firstFrame, int lastFrame) {
    constexpr int kClosurePriority = 3;   // pose_priority of MM and PP/BB
    struct Candidate {
        int pose;
        double start, end;
    };
    std::map<int, std::vector<Candidate>> at;     // frame -> sounds starting there
    bool haveEarly = false;
    Candidate early{};                            // the last sound before the first frame
    for (const TimedPhone& p : phones) {
        const auto it = map.pose.find(p.phone);
        if (it == map.pose.end() || it->second == kNoPose) continue;
        if (p.phone == "SIL" && p.end - p.start < map.pauseSeconds) continue;
        const long frame = std::lround(p.start * rate);
        const Candidate c{it->second, p.start, p.end};
        if (frame < firstFrame) {
            if (!haveEarly || p.start >= early.start) early = c;
            haveEarly = true;
        } else if (frame <= lastFrame) {
            at[static_cast<int>(frame)].push_back(c);
        }
    }
    // What sounds at the first frame holds there unless a sound starts on it.
    if (haveEarly && !at.count(firstFrame)) at[firstFrame].push_back(early);

    std::vector<ProposedKey> keys;
    int lastPose = kNoPose;
    // The last sound since the last key that would open the mouth but got no key of its
    // own: between two closures of one pose it must show, or the two would merge into one.
    bool haveOpener = false;
    Candidate opener{};
    for (auto it = at.begin(); it != at.end(); ++it) {
        std::vector<Candidate>& c = it->second;
        std::stable_sort(c.begin(), c.end(), [](const Candidate& a, const Candidate& b) {
            if (pose_priority(a.pose) != pose_priority(b.pose)) return pose_priority(a.pose) > pose_priority(b.pose);
            return a.end - a.start > b.end - b.start;
        });
        const int frame = it->first;
        // A sound that lost its frame but is still heard on the next, free one is keyed there.
        const auto following = std::next(it);
        const bool nextFree = frame < lastFrame && (following == at.end() || following->first != frame + 1);
        if (c.size() > 1 && nextFree) {
            const Candidate* carried = nullptr;
            for (size_t i = 1; i < c.size(); ++i)
                if (c[i].end * rate > frame + 1.5 && (!carried || c[i].start > carried->start)) carried = &c[i];
            if (carried) at[frame + 1].push_back(*carried);
        }
        const Candidate winner = c.front();
        if (winner.pose == lastPose && pose_priority(winner.pose) == kClosurePriority && haveOpener) {
            // Two closures close together ("purple"): the sound between them opens the
            // lips on this frame and the closure comes on the next.
            keys.push_back({frame, opener.pose});
            lastPose = opener.pose;
            haveOpener = false;
            if (frame < lastFrame) at[frame + 1].push_back(winner);
            continue;
        }
        if (winner.pose != lastPose) {
            keys.push_back({frame, winner.pose});
            haveOpener = false;
        }
        lastPose = winner.pose;
        for (const Candidate& x : c)
            if (pose_priority(x.pose) < kClosurePriority && x.pose != lastPose && (!haveOpener || x.start >= opener.start)) {
                opener = x;
                haveOpener = true;
            }
    }
    return keys;
}

void write_keys_to_track(PhonemeTrack& track, const std::vector<ProposedKey>& keys, int firstFrame, int lastFrame) {
    // Frame 0 is never cleared or written, and the track must be long enough to hold
    // kLastKeyFrame.
    firstFrame = std::max(firstFrame, 1);
    lastFrame = std::min(lastFrame, kLastKeyFrame);
    // Old keys in the range go first, or they would remain between the new ones. Keys outside it
    // stay, and proposed keys outside it are ignored.
    for (int f = firstFrame; f <= lastFrame; ++f) track[static_cast<size_t>(f)] = kNoKey;
    for (const ProposedKey& k : keys)
        if (k.frame >= firstFrame && k.frame <= lastFrame) track[static_cast<size_t>(k.frame)] = k.pose;
}

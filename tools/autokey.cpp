// Automatic phoneme keys: recognition piece by piece with the fallbacks from the phone
// grammar of the text to the word grammar to free phones, and the keys placed from the
// timed phones.
//
// [SECTION] model   [SECTION] recognition   [SECTION] keys
#include "tools/autokey.h"

#include <algorithm>
#include <cmath>
#include <map>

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
    // No default case, so a compiler that warns about unhandled enum values can point here when a
    // method is added; the return after the switch covers values outside the enum.
    switch (m) {
        case AutokeyMethod::PhoneGrammar: return "text aligned by phones";
        case AutokeyMethod::WordGrammar: return "text aligned by words (lower confidence)";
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

std::vector<TextWord> dialogue_words(const std::string& text) {
    std::vector<TextWord> words;
    const std::vector<bool> clauseEnds = text_clause_ends(text);
    for (const std::string& w : split_text_words(text)) {
        // The number of words stored so far is this word's index, so the flags must match
        // split_text_words one for one. Without a recognizer prons stays empty, which later reads
        // as unknown; load the model first.
        TextWord tw{w, {}, clauseEnds[words.size()]};
        // In the dictionary's order: a decoded "word(2)" names the second of them.
        if (g_autokeyModel.recognizer) tw.prons = recognizer_pronunciations(g_autokeyModel.recognizer, w);
        words.push_back(tw);
    }
    return words;
}

FileStatus recognise_dialogue(const SpeechAudio& audio, const std::string& text, PhoneProposal* out,
                              const std::function<void(int, int)>& progress, AutokeyMethod best) {
    *out = PhoneProposal{};
    // The result is already cleared here, so a failed load leaves no proposal from an earlier run.
    if (FileStatus s = autokey_load_model(); !s) return s;
    Recognizer* r = g_autokeyModel.recognizer;
    const std::vector<std::string>& phones = recognizer_phones(r);

    const bool useText = best != AutokeyMethod::PhonesOnly;
    const std::vector<TextWord> words = useText ? dialogue_words(text) : std::vector<TextWord>{};
    std::string unknown;
    for (const TextWord& w : words)
        if (w.prons.empty()) unknown += (unknown.empty() ? "" : ", ") + w.text;
    if (!unknown.empty()) out->notes.push_back("words unknown to the dictionary, matched as free phones: " + unknown);
    if (useText && words.empty() && text.find_first_not_of(" \t\r\n") != std::string::npos)
        out->notes.push_back("the text holds no words: phones recognised without it");

    const std::vector<AudioPiece> pieces = cut_at_pauses(audio.samples, kPieceSeconds);
    out->pieces = static_cast<int>(pieces.size());
    // Relies on the enum ranking better methods higher: the min calls below can then only lower
    // the method, and the result reports the weakest one used in any piece.
    out->method = words.empty() ? AutokeyMethod::PhonesOnly : std::min(best, AutokeyMethod::PhoneGrammar);
    // The first word not yet given to a piece. It carries over from piece to piece, so a wrong
    // count here shifts the text for all that follow.
    size_t next = 0;
    std::vector<RecognizedSegment> segs;
    for (size_t p = 0; p < pieces.size(); ++p) {
        if (progress) progress(static_cast<int>(p), static_cast<int>(pieces.size()));
        const AudioPiece& piece = pieces[p];
        const int16_t* samples = audio.samples.data() + piece.begin;
        const size_t count = piece.end - piece.begin;
        const double offset = static_cast<double>(piece.begin) / kSpeechRate;
        const double seconds = static_cast<double>(count) / kSpeechRate;
        const std::string where = pieces.size() > 1 ? " in the piece from " + std::to_string(static_cast<int>(offset)) + " s" : "";
        // Once the words are used up, the remaining pieces become silence without being decoded.
        if (!words.empty() && next >= words.size()) {
            out->phones.push_back({"SIL", offset, offset + seconds});
            continue;
        }
        bool done = false;
        if (!words.empty()) {
            // The last piece must take all remaining words. Earlier ones may stop early and are
            // offered a limited number: a 12 s piece gets at most 12 * 5 + 4 = 64. The extra 4
            // keeps a very short piece from being offered none.
            GrammarSpan span{next, words.size() - next, false};
            if (p + 1 < pieces.size()) {
                span.count = std::min(span.count, static_cast<size_t>(seconds * kMostWordsPerSecond) + 4);
                span.mayEndEarly = true;
            }
            const bool byPhones = best >= AutokeyMethod::PhoneGrammar;
            for (GrammarKind kind : {GrammarKind::Phones, GrammarKind::Words}) {
                if (kind == GrammarKind::Phones && !byPhones) continue;
                const std::string g = build_grammar(kind, words, span, phones, recognizer_phone_word);
                if (!recognizer_decode_grammar(r, g, samples, count, &segs)) continue;
                const int covered = accepted_words(kind, words, span, tokens_of(segs));
                // A negative count means the result does not fit the grammar, so the next kind is
                // tried. Zero is accepted: the piece is done and its words wait for the next one.
                if (covered < 0) continue;
                // Word results are used directly only when the caller ruled out the phone grammar.
                // Otherwise that grammar has just failed on the whole piece and gets a second
                // chance phrase by phrase; if every phrase then fits, the method is not lowered.
                if (kind == GrammarKind::Phones || !byPhones) {
                    append_phones(segs, words, offset, &out->phones);
                } else {
                    const auto [failed, all] = realign_phrases(r, words, next, segs, samples, count, offset, &out->phones);
                    if (failed > 0) {
                        out->method = std::min(out->method, AutokeyMethod::WordGrammar);
                        out->notes.push_back("the phones of the text did not fit the sound in " + std::to_string(failed) +
                                             " of " + std::to_string(all) + " phrases" + where + ": aligned by words");
                    }
                }
                next += static_cast<size_t>(covered);
                done = true;
                break;
            }
            if (!done) {
                out->notes.push_back("the text did not fit the sound" + where + ": phones recognised without it");
                // The words this piece probably holds, in proportion to its share of what is left.
                const double left = static_cast<double>(audio.samples.size() - piece.begin);
                // left counts from the start of this piece: with 40 words to go, a 10 s piece out
                // of the remaining 40 s skips 10 words. Without this step the next piece would be
                // matched against words already spoken.
                next += static_cast<size_t>(std::lround(static_cast<double>(words.size() - next) * static_cast<double>(count) / left));
            }
        }
        // Reached without text as well as after both grammars failed. One such piece marks the
        // whole result as phones only; if free phones fail too, the piece becomes silence.
        if (!done) {
            out->method = AutokeyMethod::PhonesOnly;
            if (recognizer_decode_phones(r, samples, count, &segs)) append_phones(segs, words, offset, &out->phones);
            else out->phones.push_back({"SIL", offset, offset + seconds});
        }
    }
    if (progress) progress(static_cast<int>(pieces.size()), static_cast<int>(pieces.size()));
    merge_silences(&out->phones);
    // Success even when pieces fell back; the method and the notes tell how good the result is.
    return FileStatus::success();
}

// [SECTION] keys

std::vector<ProposedKey> place_keys(const std::vector<TimedPhone>& phones, const PhoneMap& map, double rate,
                                    int firstFrame, int lastFrame) {
    struct Candidate {
        int pose;
        double start, end;
    };
    std::map<int, std::vector<Candidate>> at;     // frame -> sounds starting there
    bool haveEarly = false;
    Candidate early{};                            // the last sound before the first frame
    for (const TimedPhone& p : phones) {
        const auto it = map.pose.find(p.phone);
        // Phones without a pose set no key, so the pose before them holds on. The same goes for
        // silences shorter than the map's pauseSeconds.
        if (it == map.pose.end() || it->second == kNoPose) continue;
        if (p.phone == "SIL" && p.end - p.start < map.pauseSeconds) continue;
        // Nearest frame: at a rate of 25, a start of 0.39 s gives 9.75 and so frame 10.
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
    // Candidates never have kNoPose, so the first frame with a sound is sure to get a key.
    int lastPose = kNoPose;
    // The loop may insert frame + 1 while it runs. A std::map keeps its iterators and elements
    // valid then, and the ordered walk visits the new frame next.
    for (auto it = at.begin(); it != at.end(); ++it) {
        std::vector<Candidate>& c = it->second;
        // The front wins the frame: higher pose priority first, then the longer sound. The stable
        // sort keeps the spoken order for full ties.
        std::stable_sort(c.begin(), c.end(), [](const Candidate& a, const Candidate& b) {
            if (pose_priority(a.pose) != pose_priority(b.pose)) return pose_priority(a.pose) > pose_priority(b.pose);
            return a.end - a.start > b.end - b.start;
        });
        const int frame = it->first;
        // A sound that lost its frame but is still heard on the next, free one is keyed there.
        const auto following = std::next(it);
        // Testing against lastFrame keeps a carried sound inside the range.
        const bool nextFree = frame < lastFrame && (following == at.end() || following->first != frame + 1);
        if (c.size() > 1 && nextFree) {
            // Of the losers still sounding past the middle of the next frame, the latest to start
            // is carried. For frame 10 it must end after 11.5 frames, 0.46 s at a rate of 25. It
            // stands alone on its new frame, so it is not carried again.
            const Candidate* carried = nullptr;
            for (size_t i = 1; i < c.size(); ++i)
                if (c[i].end * rate > frame + 1.5 && (!carried || c[i].start > carried->start)) carried = &c[i];
            if (carried) at[frame + 1].push_back(*carried);
        }
        // A key holds until the next one, so only a change of pose is written.
        if (c.front().pose != lastPose) keys.push_back({frame, c.front().pose});
        lastPose = c.front().pose;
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

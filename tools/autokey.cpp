// Automatic phoneme keys: recognition piece by piece with the fallbacks from the phone
// grammar of the text to the word grammar to free phones, and the keys placed from the
// timed phones.
//
// [SECTION] model   [SECTION] recognition   [SECTION] keys
#include "tools/autokey.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "tools/autokey_grammar.h"
#include "tools/autokey_recognizer.h"
#include "tools/autokey_state.h"

#ifndef PARLIMO_SPEECH_MODEL_DIR
#define PARLIMO_SPEECH_MODEL_DIR "/usr/share/pocketsphinx/model/en-us"
#endif

AutokeyModel g_autokeyModel;

// [SECTION] model

const char* autokey_method_name(AutokeyMethod m) {
    switch (m) {
        case AutokeyMethod::PhoneGrammar: return "text aligned by phones";
        case AutokeyMethod::WordGrammar: return "text aligned by words (lower confidence)";
        case AutokeyMethod::PhonesOnly: return "phones without text (rough draft)";
    }
    return "";
}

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

bool is_vowel(const std::string& phone) {
    return !phone.empty() && std::string("AEIOU").find(phone[0]) != std::string::npos;
}

// Phones of a word grammar's result: each word's pronunciation spread over its time,
// vowels twice as long as consonants.
void spread_word(const std::vector<std::string>& pron, double start, double end, std::vector<TimedPhone>* out) {
    double weight = 0.0;
    for (const std::string& p : pron) weight += is_vowel(p) ? 2.0 : 1.0;
    double t = start;
    for (const std::string& p : pron) {
        const double d = (end - start) * (is_vowel(p) ? 2.0 : 1.0) / weight;
        out->push_back({p, t, t + d});
        t += d;
    }
}

std::vector<DecodedToken> tokens_of(const std::vector<RecognizedSegment>& segs) {
    std::vector<DecodedToken> tokens;
    for (const RecognizedSegment& s : segs) tokens.push_back({s.word, s.phone});
    return tokens;
}

void append_phones(const std::vector<RecognizedSegment>& segs, const std::vector<TextWord>& words, double offset,
                   std::vector<TimedPhone>* out) {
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
    std::vector<TimedPhone> out;
    for (const TimedPhone& p : *phones) {
        if (!out.empty() && p.phone == "SIL" && out.back().phone == "SIL") out.back().end = p.end;
        else out.push_back(p);
    }
    *phones = out;
}

}  // namespace

FileStatus recognise_dialogue(const SpeechAudio& audio, const std::string& text, PhoneProposal* out,
                              const std::function<void(int, int)>& progress) {
    *out = PhoneProposal{};
    if (FileStatus s = autokey_load_model(); !s) return s;
    Recognizer* r = g_autokeyModel.recognizer;
    const std::vector<std::string>& phones = recognizer_phones(r);

    std::vector<TextWord> words;
    std::string unknown;
    for (const std::string& w : split_text_words(text)) {
        TextWord tw{w, recognizer_pronunciations(r, w)};
        std::sort(tw.prons.begin(), tw.prons.end());
        tw.prons.erase(std::unique(tw.prons.begin(), tw.prons.end()), tw.prons.end());
        if (tw.prons.empty()) unknown += (unknown.empty() ? "" : ", ") + w;
        words.push_back(tw);
    }
    if (!unknown.empty()) out->notes.push_back("words unknown to the dictionary, matched as free phones: " + unknown);

    const std::vector<AudioPiece> pieces = cut_at_pauses(audio.samples, kPieceSeconds);
    out->pieces = static_cast<int>(pieces.size());
    out->method = words.empty() ? AutokeyMethod::PhonesOnly : AutokeyMethod::PhoneGrammar;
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
        if (!words.empty() && next >= words.size()) {
            out->phones.push_back({"SIL", offset, offset + seconds});
            continue;
        }
        bool done = false;
        if (!words.empty()) {
            GrammarSpan span{next, words.size() - next, false};
            if (p + 1 < pieces.size()) {
                span.count = std::min(span.count, static_cast<size_t>(seconds * kMostWordsPerSecond) + 4);
                span.mayEndEarly = true;
            }
            for (GrammarKind kind : {GrammarKind::Phones, GrammarKind::Words}) {
                const std::string g = build_grammar(kind, words, span, phones, recognizer_phone_word);
                if (!recognizer_decode_grammar(r, g, samples, count, &segs)) continue;
                const int covered = accepted_words(kind, words, span, tokens_of(segs));
                if (covered < 0) continue;
                append_phones(segs, words, offset, &out->phones);
                next += static_cast<size_t>(covered);
                if (kind == GrammarKind::Words) {
                    out->method = std::min(out->method, AutokeyMethod::WordGrammar);
                    out->notes.push_back("the phones of the text did not fit the sound" + where +
                                         ": aligned by words");
                }
                done = true;
                break;
            }
            if (!done) {
                out->notes.push_back("the text did not fit the sound" + where + ": phones recognised without it");
                // The words this piece probably holds, in proportion to its share of what is left.
                const double left = static_cast<double>(audio.samples.size() - piece.begin);
                next += static_cast<size_t>(std::lround(static_cast<double>(words.size() - next) * static_cast<double>(count) / left));
            }
        }
        if (!done) {
            out->method = AutokeyMethod::PhonesOnly;
            if (recognizer_decode_phones(r, samples, count, &segs)) append_phones(segs, words, offset, &out->phones);
            else out->phones.push_back({"SIL", offset, offset + seconds});
        }
    }
    if (progress) progress(static_cast<int>(pieces.size()), static_cast<int>(pieces.size()));
    merge_silences(&out->phones);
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
        if (c.front().pose != lastPose) keys.push_back({frame, c.front().pose});
        lastPose = c.front().pose;
    }
    return keys;
}

void write_keys_to_track(PhonemeTrack& track, const std::vector<ProposedKey>& keys, int firstFrame, int lastFrame) {
    firstFrame = std::max(firstFrame, 1);
    lastFrame = std::min(lastFrame, kLastKeyFrame);
    for (int f = firstFrame; f <= lastFrame; ++f) track[static_cast<size_t>(f)] = kNoKey;
    for (const ProposedKey& k : keys)
        if (k.frame >= firstFrame && k.frame <= lastFrame) track[static_cast<size_t>(k.frame)] = k.pose;
}

int audio_range_end(double seconds, double rate) {
    const double ms = std::floor(seconds * 1000.0 + 1e-6);
    const int end = static_cast<int>(ms / (1000.0 / rate)) - 1;
    return std::min(end, kLastKeyFrame);
}

// PocketSphinx adapter: the only file that includes PocketSphinx or sphinxbase headers.
// Written against the API of Debian 12's 5prealpha release (cmd_ln_t configurations,
// named searches, ps_seg_* iterators).
#include "tools/autokey_recognizer.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <unistd.h>

struct Recognizer {
    ps_decoder_t* decoder = nullptr;
    cmd_ln_t* config = nullptr;
    std::vector<std::string> phones;       // CI phones of the model without SIL
    double frameSeconds = 0.01;            // one feature frame
    double windowSeconds = 0.025625;       // the stretch of sound one frame is made from
};

namespace {

// The model's CI phones in the dictionary's spelling: what the en-us dictionary uses.
const char* const kModelPhones[] = {"AA", "AE", "AH", "AO", "AW", "AY", "B",  "CH", "D",  "DH",
                                    "EH", "ER", "EY", "F",  "G",  "HH", "IH", "IY", "JH", "K",
                                    "L",  "M",  "N",  "NG", "OW", "OY", "P",  "R",  "S",  "SH",
                                    "T",  "TH", "UH", "UW", "V",  "W",  "Y",  "Z",  "ZH"};

constexpr const char* kPhoneWordPrefix = "ph_";
constexpr int kSampleRate = 16000;   // of the samples decoded

bool readable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Turns the decoder's segment words into segments: phone words and fillers become phones,
// words keep the decoder's spelling ("word(2)" for the second pronunciation).
enum class SegmentWords { Phones, GrammarWords, DictionaryWords };

void collect_segments(Recognizer* r, SegmentWords mode, std::vector<RecognizedSegment>* out) {
    out->clear();
    std::vector<int> frames;   // of each segment in out, for joining the scores of silences
    for (ps_seg_t* seg = ps_seg_iter(r->decoder); seg; seg = ps_seg_next(seg)) {
        const char* w = ps_seg_word(seg);
        int sf = 0, ef = 0;
        ps_seg_frames(seg, &sf, &ef);
        int32 ascr = 0, lscr = 0, lback = 0;
        ps_seg_prob(seg, &ascr, &lscr, &lback);
        RecognizedSegment s;
        // Frame k is made from the window starting at k frames: its sound is centred half
        // a window later, and a boundary between two frames lies midway between centres.
        const double centre = r->windowSeconds / 2;
        s.start = std::max(0.0, (sf - 0.5) * r->frameSeconds + centre);
        s.end = (ef + 0.5) * r->frameSeconds + centre;
        std::string word = w ? w : "";
        // Null transitions of the grammar show as empty segments.
        if (word == "(NULL)" || ef < sf) continue;
        const int n = ef - sf + 1;
        s.score = static_cast<double>(ascr) / n;
        const bool filler = word.empty() || word[0] == '<' || word[0] == '[' || word[0] == '+';
        if (filler) s.phone = "SIL";
        else if (mode == SegmentWords::Phones) s.phone = upper(word);
        else if (mode == SegmentWords::GrammarWords && word.rfind(kPhoneWordPrefix, 0) == 0) s.phone = upper(word.substr(3));
        else s.word = word;
        if (!out->empty() && s.phone == "SIL" && out->back().phone == "SIL") {
            RecognizedSegment& last = out->back();
            last.end = s.end;
            last.score = (last.score * frames.back() + s.score * n) / (frames.back() + n);
            frames.back() += n;
        } else {
            out->push_back(s);
            frames.push_back(n);
        }
    }
}

// Quiet sound around what is decoded: a line cut tight to its first and last sound
// would leave the models no frames to enter the first phone and finish the last, and a
// grammar's path would not reach its end. Faint noise rather than zeros, whose energy
// has no logarithm.
constexpr double kPadSeconds = 0.2;

std::vector<int16_t> padded(const int16_t* samples, size_t count, size_t pad) {
    std::vector<int16_t> out(count + 2 * pad);
    uint32_t seed = 12345;
    for (size_t i = 0; i < pad; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out[i] = out[out.size() - 1 - i] = static_cast<int16_t>(static_cast<int>(seed >> 30) - 2);
    }
    std::copy(samples, samples + count, out.begin() + static_cast<long>(pad));
    return out;
}

bool decode(Recognizer* r, const char* search, const int16_t* samples, size_t count, SegmentWords mode,
            std::vector<RecognizedSegment>* out) {
    out->clear();
    if (count == 0 || ps_set_search(r->decoder, search) < 0) return false;
    if (ps_start_utt(r->decoder) < 0) return false;
    const size_t pad = static_cast<size_t>(kPadSeconds * kSampleRate);
    const std::vector<int16_t> sound = padded(samples, count, pad);
    ps_process_raw(r->decoder, sound.data(), sound.size(), FALSE, TRUE);
    ps_end_utt(r->decoder);
    int32 score = 0;
    if (!ps_get_hyp(r->decoder, &score)) return false;
    collect_segments(r, mode, out);
    // Back to the times of the samples given; what lay in the padding only goes.
    const double length = static_cast<double>(count) / kSampleRate;
    std::vector<RecognizedSegment> inside;
    for (RecognizedSegment s : *out) {
        s.start = std::clamp(s.start - kPadSeconds, 0.0, length);
        s.end = std::clamp(s.end - kPadSeconds, 0.0, length);
        if (s.end > s.start) inside.push_back(s);
    }
    *out = inside;
    return !out->empty();
}

// A search reads its beams and language weight from the configuration when it is made:
// `make` runs with `settings` in place, and the configuration is put back after.
struct Setting {
    const char* name;
    double value;
};

template <typename Make>
bool with_settings(Recognizer* r, std::initializer_list<Setting> settings, Make make) {
    std::vector<double> saved;
    for (const Setting& s : settings) {
        saved.push_back(cmd_ln_float_r(r->config, s.name));
        cmd_ln_set_float_r(r->config, s.name, s.value);
    }
    const bool ok = make();
    size_t i = 0;
    for (const Setting& s : settings) cmd_ln_set_float_r(r->config, s.name, saved[i++]);
    return ok;
}

// The word search gets the library's default beams and language weight: the grammars'
// wide beams would make a search over the whole language model many times slower than
// the speech.
bool add_word_search(Recognizer* r, const std::string& wordLm) {
    return with_settings(r, {{"-beam", 1e-48}, {"-pbeam", 1e-48}, {"-wbeam", 7e-29}, {"-lw", 6.5}},
                         [&] { return ps_set_lm_file(r->decoder, "words", wordLm.c_str()) >= 0; });
}

}  // namespace

Recognizer* recognizer_open(const std::string& modelDir, FileStatus* status) {
    const std::string hmm = modelDir + "/en-us";
    const std::string dict = modelDir + "/cmudict-en-us.dict";
    const std::string phoneLm = modelDir + "/en-us-phone.lm.bin";
    const std::string wordLm = modelDir + "/en-us.lm.bin";
    for (const std::string& p : {hmm + "/mdef", dict, phoneLm, wordLm})
        if (!readable(p)) {
            *status = FileStatus::failure("cannot read the speech model file " + p +
                                          " (Debian package pocketsphinx-en-us)");
            return nullptr;
        }
    // The library logs every step to standard error; the tools report on their own unless
    // PARLIMO_SPEECH_LOG names a file for the library's log.
    const char* log = std::getenv("PARLIMO_SPEECH_LOG");
    if (!log || !*log) err_set_logfp(nullptr);
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-dict", dict.c_str(),
                                   "-fsgusefiller", "no", "-allphone_ci", "yes",
                                   // Dropping the frames it takes for silence would shift every
                                   // time after the first pause.
                                   "-remove_silence", "no",
                                   // Each utterance on its own: with the default running cepstral
                                   // mean and noise estimate a line's result would depend on
                                   // the lines decoded before it in the process (a batch's
                                   // workers would write other keys than one process does).
                                   "-cmn", "batch", "-remove_noise", "no",
                                   // A grammar that follows the text is one narrow path: with the
                                   // default beams it is pruned away at the first sound that is
                                   // pronounced otherwise than the dictionary says.
                                   "-beam", "1e-100", "-pbeam", "1e-100", "-wbeam", "1e-80",
                                   // The phonetic language model knows words' phone sequences
                                   // only in general: weighed low, the sound decides more
                                   // (measured: a fifth fewer wrong frames than the default 6.5).
                                   "-lw", "2.0",
                                   "-logfn", log && *log ? log : "/dev/null", nullptr);
    if (!config) {
        *status = FileStatus::failure("the speech recogniser refused its settings for " + hmm);
        return nullptr;
    }
    ps_decoder_t* decoder = ps_init(config);
    if (!decoder) {
        cmd_ln_free_r(config);
        *status = FileStatus::failure("cannot load the speech model in " + hmm);
        return nullptr;
    }
    auto* r = new Recognizer;
    r->decoder = decoder;
    r->config = config;
    const int frate = cmd_ln_int32_r(config, "-frate");
    if (frate > 0) r->frameSeconds = 1.0 / frate;
    const double wlen = cmd_ln_float32_r(config, "-wlen");
    if (wlen > 0.0) r->windowSeconds = wlen;
    bool added = true;
    for (const char* p : kModelPhones) {
        r->phones.push_back(p);
        added &= ps_add_word(decoder, recognizer_phone_word(p).c_str(), p, FALSE) >= 0;
    }
    added &= ps_add_word(decoder, recognizer_phone_word("SIL").c_str(), "SIL", TRUE) >= 0;
    if (!added || ps_set_allphone_file(decoder, "phones", phoneLm.c_str()) < 0) {
        recognizer_close(r);
        *status = FileStatus::failure("cannot set up phone recognition with " + phoneLm);
        return nullptr;
    }
    if (!add_word_search(r, wordLm)) {
        recognizer_close(r);
        *status = FileStatus::failure("cannot set up word recognition with " + wordLm);
        return nullptr;
    }
    *status = FileStatus::success();
    return r;
}

void recognizer_close(Recognizer* r) {
    if (!r) return;
    if (r->decoder) ps_free(r->decoder);
    if (r->config) cmd_ln_free_r(r->config);
    delete r;
}

const std::vector<std::string>& recognizer_phones(const Recognizer* r) { return r->phones; }

std::vector<std::vector<std::string>> recognizer_pronunciations(Recognizer* r, const std::string& word) {
    std::vector<std::vector<std::string>> prons;
    for (int alt = 1; alt < 64; ++alt) {
        const std::string key = alt == 1 ? word : word + "(" + std::to_string(alt) + ")";
        char* pron = ps_lookup_word(r->decoder, key.c_str());
        if (!pron) break;
        std::vector<std::string> phones;
        std::string cur;
        for (const char* c = pron;; ++c) {
            if (*c == ' ' || *c == '\0') {
                if (!cur.empty()) phones.push_back(cur);
                cur.clear();
                if (*c == '\0') break;
            } else {
                cur += *c;
            }
        }
        ckd_free(pron);
        if (!phones.empty()) prons.push_back(phones);
    }
    return prons;
}

std::string recognizer_phone_word(const std::string& phone) {
    std::string w = kPhoneWordPrefix;
    for (char c : phone) w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return w;
}

bool recognizer_decode_grammar(Recognizer* r, const std::string& jsgf, const int16_t* samples, size_t count,
                               std::vector<RecognizedSegment>* out, GrammarBeam beam) {
    out->clear();
    // Replacing the search that is active would leave the decoder pointing at freed
    // memory: step onto the phone search first.
    ps_set_search(r->decoder, "phones");
    ps_unset_search(r->decoder, "text");
    auto make = [&] { return ps_set_jsgf_string(r->decoder, "text", jsgf.c_str()) >= 0; };
    if (!(beam == GrammarBeam::Widest ? with_settings(r, {{"-beam", 1e-300}, {"-pbeam", 1e-300}, {"-wbeam", 1e-250}}, make)
                                      : make()))
        return false;
    return decode(r, "text", samples, count, SegmentWords::GrammarWords, out);
}

bool recognizer_decode_phones(Recognizer* r, const int16_t* samples, size_t count,
                              std::vector<RecognizedSegment>* out) {
    return decode(r, "phones", samples, count, SegmentWords::Phones, out);
}

bool recognizer_decode_words(Recognizer* r, const int16_t* samples, size_t count, std::vector<RecognizedSegment>* out) {
    return decode(r, "words", samples, count, SegmentWords::DictionaryWords, out);
}

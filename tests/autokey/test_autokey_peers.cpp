// The keys against the timings of speech synthesisers no one here wrote: Festival with its
// voices built from real speakers (festvox-us-slt-hts, festvox-kallpc16k,
// festvox-kdlpc16k; its segment timings are the truth), and the espeak-ng program in
// German, Spanish, French, Italian and English, each word spoken as a run of its own and
// the runs joined end to end (the truth: where each word lies, exactly, and its phonemes),
// with and without the text. Per frame over the range: the coarse mouth class agrees
// (closed, rounded, other open), the lip closures are found, the pauses are shut.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "anim/audio_time.h"
#include "tests/autokey/speech_truth.h"
#include "tools/autokey_line.h"

namespace {

std::string temp_path(const std::string& name) {
    return "/tmp/parlimo-peers-" + std::to_string(getpid()) + "-" + name;
}

// The pose a map gives a truth phone: the name itself, else without its trailing digits
// and marks (espeak-ng's variants, "r2", "a#"); -2 when the map has no entry.
int pose_of(const PhoneMap& map, std::string phone) {
    for (;;) {
        const auto it = map.pose.find(phone);
        if (it != map.pose.end()) return it->second;
        if (phone.size() <= 1 || !(std::isdigit(static_cast<unsigned char>(phone.back())) || std::string(":;-#/").find(phone.back()) != std::string::npos))
            return -2;
        phone.pop_back();
    }
}

bool closes(int pose) { return pose == 43 || pose == 47; }

// The coarse class of a mouth pose: closed lips, rounded lips, open.
int mouth_class(int pose) {
    if (closes(pose)) return 0;
    if (pose == 35 || pose == 36) return 1;     // OO/W, OH
    return 2;
}

// The pose each frame shows: frame f shows the last sound begun by (f + 0.5) / rate,
// pauses shorter than the map's pause and sounds that key nothing showing what was before.
std::vector<int> truth_frames(const std::vector<TimedPhone>& truth, const PhoneMap& map, double rate, int first,
                              int last) {
    std::vector<int> frames;
    int shown = 43;
    size_t next = 0;
    for (int f = first; f <= last; ++f) {
        bool closure = false;
        int pose = -1;
        for (; next < truth.size() && truth[next].start < (f + 0.5) / rate; ++next) {
            const TimedPhone& p = truth[next];
            const int q = pose_of(map, p.phone);
            if (q < 0 || (p.phone == "SIL" && p.end - p.start < map.pauseSeconds)) continue;
            // A closure begun within the frame shows even if a sound follows inside it.
            if (closure && !closes(q)) continue;
            pose = q;
            closure = closes(q) && p.phone != "SIL" && p.start >= (f - 0.5) / rate;
        }
        if (pose >= 0) shown = pose;
        frames.push_back(shown);
    }
    return frames;
}

std::vector<int> key_frames(const std::vector<ProposedKey>& keys, int first, int last) {
    std::vector<int> frames;
    int shown = keys.empty() ? 51 : keys.front().pose;
    size_t k = 0;
    for (int f = first; f <= last; ++f) {
        while (k < keys.size() && keys[k].frame <= f) shown = keys[k++].pose;
        frames.push_back(shown);
    }
    return frames;
}

struct Figures {
    double classAgreement = 0, closures = 0, pausesShut = 0;
    int closureRuns = 0, pauseFrames = 0;
};

Figures score(const std::vector<TimedPhone>& truth, const std::vector<ProposedKey>& keys, const PhoneMap& map,
              double rate, int first, int last) {
    const std::vector<int> want = truth_frames(truth, map, rate, first, last), got = key_frames(keys, first, last);
    Figures fig;
    int same = 0;
    for (size_t i = 0; i < want.size(); ++i) same += mouth_class(want[i]) == mouth_class(got[i]);
    fig.classAgreement = static_cast<double>(same) / static_cast<double>(want.size());
    // A closure (a run of closing sounds) is found when closed lips show on a frame it
    // sounds on, a frame of slack either side.
    int found = 0;
    for (size_t i = 0; i < truth.size(); ++i) {
        if (truth[i].phone == "SIL" || !closes(pose_of(map, truth[i].phone))) continue;
        size_t j = i;
        while (j + 1 < truth.size() && truth[j + 1].phone != "SIL" && closes(pose_of(map, truth[j + 1].phone))) ++j;
        const long from = std::lround(truth[i].start * rate) - 1, to = std::lround(truth[j].end * rate) + 1;
        bool hit = false;
        for (long f = std::max<long>(from, first); f <= std::min<long>(to, last) && !hit; ++f)
            hit = closes(got[static_cast<size_t>(f - first)]);
        ++fig.closureRuns;
        found += hit;
        i = j;
    }
    fig.closures = fig.closureRuns ? static_cast<double>(found) / fig.closureRuns : 1.0;
    // Frames at least 0.1 s inside a pause of at least the pause length show shut lips.
    int shut = 0;
    for (const TimedPhone& p : truth) {
        if (p.phone != "SIL" || p.end - p.start < map.pauseSeconds) continue;
        for (long f = std::lround((p.start + 0.1) * rate); f <= std::lround((p.end - 0.1) * rate); ++f) {
            if (f < first || f > last) continue;
            ++fig.pauseFrames;
            shut += closes(got[static_cast<size_t>(f - first)]);
        }
    }
    fig.pausesShut = fig.pauseFrames ? static_cast<double>(shut) / fig.pauseFrames : 1.0;
    return fig;
}

// A WAV file keyed as the phonemes command keys it, with or without its text, at 30
// frames per second over the range its audio sets.
struct KeyedLine {
    PhoneMap map;
    std::vector<ProposedKey> keys;
    double rate = 30.0;
    int first = 1, last = 0;
};

KeyedLine key_line(const std::string& label, const std::string& wav, const std::string& text,
                   const std::string& language, PhoneProposal* proposal) {
    const std::string textPath = temp_path(label + ".txt");
    if (!text.empty()) std::ofstream(textPath) << text;
    DialogueLine line;
    const FileStatus s = prepare_dialogue_line({wav, text.empty() ? "" : textPath, language, ""}, &line);
    std::remove(textPath.c_str());
    EXPECT_TRUE(s) << s.message;
    KeyedLine k;
    k.map = line.map;
    k.last = range_end_of_length(line.audio.lengthMs, static_cast<float>(k.rate));
    EXPECT_TRUE(recognise_dialogue_line(line, k.first, k.last, k.rate, proposal));
    k.keys = place_keys(proposal->phones, line.map, k.rate, k.first, k.last);
    return k;
}

// Keys a WAV file with or without its text; prints and returns the figures.
Figures key_and_score(const std::string& label, const std::string& wav, const std::string& text,
                      const std::string& language, const std::vector<TimedPhone>& truth, PhoneProposal* proposal) {
    const KeyedLine k = key_line(label, wav, text, language, proposal);
    const Figures f = score(truth, k.keys, k.map, k.rate, k.first, k.last);
    std::printf("[%s] %s: mouth class %.1f %%, lip closures %.1f %% of %d, pauses shut %.1f %% of %d frames\n",
                label.c_str(), autokey_methods_summary(*proposal).c_str(), 100 * f.classAgreement, 100 * f.closures,
                f.closureRuns, 100 * f.pausesShut, f.pauseFrames);
    return f;
}

// [SECTION] Festival

struct FestivalCase {
    const char* name;
    const char* voice;     // Festival's voice function
    const char* text;
};

const FestivalCase kFestival[] = {
    {"slt_hts", "voice_cmu_us_slt_arctic_hts", "Bring me the map before the boat leaves. Maybe the puppy wants more food."},
    {"kal_diphone", "voice_kal_diphone", "Please pass the paper from the top shelf. My brother plays the violin very well."},
    {"ked_diphone", "voice_ked_diphone", "Bob bought a bottle of milk at the market. We will meet by the bridge at nine."},
};

void PrintTo(const FestivalCase& c, std::ostream* os) { *os << c.name; }

class FestivalVoice : public ::testing::TestWithParam<FestivalCase> {};

TEST_P(FestivalVoice, KeysFollowItsSegments) {
    const FestivalCase& c = GetParam();
    SpokenLine line;
    std::string why;
    ASSERT_TRUE(festival_line({c.voice, 1.0, {c.text}, 0.0, 0.0, 0.0}, &line, &why)) << why;
    const std::vector<TimedPhone>& truth = line.truth;
    ASSERT_GT(truth.size(), 20u);
    const std::string wav = temp_path(std::string(c.name) + ".wav");
    ASSERT_TRUE(write_wav(wav, line.samples, line.rate));

    PhoneProposal withText, without;
    const Figures t = key_and_score(std::string(c.name) + " with text", wav, c.text, "", truth, &withText);
    const Figures n = key_and_score(std::string(c.name) + " without text", wav, "", "", truth, &without);
    std::printf("[%s] words heard: \"%s\"\n", c.name, without.heardText.c_str());
    std::remove(wav.c_str());
    EXPECT_EQ(withText.method, AutokeyMethod::PhoneGrammar);
    EXPECT_GE(t.classAgreement, 0.80);
    EXPECT_GE(t.closures, 0.9);
    EXPECT_GE(t.pausesShut, 0.9);
    // Without the text the words heard and aligned find the closures too.
    EXPECT_GE(n.classAgreement, 0.75);
    EXPECT_GE(n.closures, 0.85);
    EXPECT_GE(n.pausesShut, 0.8);
}

INSTANTIATE_TEST_SUITE_P(Voices, FestivalVoice, ::testing::ValuesIn(kFestival),
                         [](const auto& param) { return std::string(param.param.name); });

// [SECTION] espeak-ng, word by word

// What the truth says of a word spoken as a run of its own: where it lies and the poses
// its phonemes call for, in order (-1: a sound that keys nothing).
struct TruthWord {
    double start = 0.0, end = 0.0, soundStart = 0.0;
    std::vector<int> poses;
};

std::vector<TruthWord> truth_words(const SpokenLine& line, const PhoneMap& map, bool english,
                                   std::vector<std::string>* unmapped) {
    std::vector<TruthWord> words;
    for (const SpokenPiece& piece : line.pieces) {
        TruthWord w{piece.start, piece.end, piece.soundStart, {}};
        const std::vector<std::string> phones = english ? english_phones(piece.phonemes, unmapped) : piece.phonemes;
        for (const std::string& p : phones) {
            const int pose = pose_of(map, p);
            if (pose == -2) unmapped->push_back(p);
            w.poses.push_back(pose < 0 ? -1 : pose);
        }
        words.push_back(w);
    }
    return words;
}

struct WordFigures {
    double classAgreement = 0, poseAgreement = 0, posesShown = 0, closures = 0, pausesShut = 0;
    int wordFrames = 0, wordPoses = 0, closureRuns = 0, pauseFrames = 0;
};

// How many of `want`, in order, `have` shows in order (their longest common subsequence).
int in_order(const std::vector<int>& want, const std::vector<int>& have) {
    std::vector<std::vector<int>> n(want.size() + 1, std::vector<int>(have.size() + 1, 0));
    for (size_t i = 1; i <= want.size(); ++i)
        for (size_t j = 1; j <= have.size(); ++j)
            n[i][j] = want[i - 1] == have[j - 1] ? n[i - 1][j - 1] + 1 : std::max(n[i - 1][j], n[i][j - 1]);
    return n[want.size()][have.size()];
}

// Scored where the truth is exact. A frame whose whole span (f - 0.5) / rate to
// (f + 0.5) / rate lies inside a word shows the last sound begun by its end, a sound of
// that word: its mouth class is one of the word's. The class shown before the word may
// still show while none of the word is heard yet (espeak-ng begins a run with a few
// milliseconds of silence, longer before a stop), or throughout when the word begins with
// a sound that keys nothing ("h"). The lip closures of a word (its runs of closing sounds)
// are found by as many closed-lip spans that begin within the word, a frame of slack
// either side (or, for a word that begins closed, that are still closed inside it). Frames
// at least 0.1 s inside a pause of at least the pause length show shut lips.
WordFigures score_words(const std::vector<TruthWord>& words, const std::vector<TimedPhone>& pauses,
                        const KeyedLine& k) {
    const std::vector<int> got = key_frames(k.keys, k.first, k.last);
    const double rate = k.rate;
    auto shown = [&](long f) { return got[static_cast<size_t>(f - k.first)]; };
    // The spans of frames with closed lips, first and last frame.
    std::vector<std::pair<long, long>> closed;
    for (long f = k.first; f <= k.last; ++f) {
        if (!closes(shown(f))) continue;
        if (closed.empty() || closed.back().second != f - 1) closed.push_back({f, f});
        else closed.back().second = f;
    }
    const int pausePose = k.map.pose.count("SIL") ? k.map.pose.at("SIL") : 43;
    WordFigures fig;
    int right = 0, rightPose = 0, shownInOrder = 0, found = 0;
    int before = pausePose;  // the pose the truth shows when the word begins
    for (size_t i = 0; i < words.size(); ++i) {
        const TruthWord& w = words[i];
        if (i == 0 || w.start - words[i - 1].end >= k.map.pauseSeconds) before = pausePose;
        std::vector<int> poses, classes;  // the poses it keys in order, a pose repeated once
        for (int pose : w.poses)
            if (pose >= 0 && (poses.empty() || poses.back() != pose)) poses.push_back(pose);
        for (int pose : poses) classes.push_back(mouth_class(pose));
        const bool silentStart = !w.poses.empty() && w.poses.front() < 0;
        for (long f = std::lround(std::ceil(w.start * rate + 0.5)); (static_cast<double>(f) + 0.5) / rate <= w.end; ++f) {
            if (f < k.first || f > k.last) continue;
            const int pose = shown(f), c = mouth_class(pose);
            const bool early = silentStart || (static_cast<double>(f) + 0.5) / rate <= w.soundStart;
            ++fig.wordFrames;
            right += (early && c == mouth_class(before)) || std::find(classes.begin(), classes.end(), c) != classes.end();
            rightPose += (early && pose == before) || std::find(poses.begin(), poses.end(), pose) != poses.end();
        }
        // The word's poses shown in their order over its frames, a frame of slack either side.
        std::vector<int> seen;
        for (long f = std::lround(std::floor(w.start * rate)) - 1; f <= std::lround(std::ceil(w.end * rate)) + 1; ++f)
            if (f >= k.first && f <= k.last && (seen.empty() || seen.back() != shown(f))) seen.push_back(shown(f));
        fig.wordPoses += static_cast<int>(poses.size());
        shownInOrder += in_order(poses, seen);
        // Its runs of closing sounds; a sound that keys nothing does not end a run.
        int runs = 0;
        bool inRun = false;
        for (int pose : w.poses) {
            if (pose < 0) continue;
            if (closes(pose) && !inRun) ++runs;
            inRun = closes(pose);
        }
        if (runs > 0) {
            const long from = std::lround(std::floor(w.start * rate)) - 1, to = std::lround(std::ceil(w.end * rate)) + 1;
            const bool beginsClosed = !classes.empty() && classes.front() == 0;
            int spans = 0;
            for (const auto& [a, b] : closed) {
                if (a > to || b < from) continue;
                spans += a >= from || (beginsClosed && (static_cast<double>(b) + 0.5) / rate > w.start);
            }
            fig.closureRuns += runs;
            found += std::min(spans, runs);
        }
        if (!poses.empty()) before = poses.back();
    }
    fig.classAgreement = fig.wordFrames ? static_cast<double>(right) / fig.wordFrames : 1.0;
    fig.poseAgreement = fig.wordFrames ? static_cast<double>(rightPose) / fig.wordFrames : 1.0;
    fig.posesShown = fig.wordPoses ? static_cast<double>(shownInOrder) / fig.wordPoses : 1.0;
    fig.closures = fig.closureRuns ? static_cast<double>(found) / fig.closureRuns : 1.0;
    int shut = 0;
    for (const TimedPhone& p : pauses) {
        if (p.end - p.start < k.map.pauseSeconds) continue;
        for (long f = std::lround((p.start + 0.1) * rate); f <= std::lround((p.end - 0.1) * rate); ++f) {
            if (f < k.first || f > k.last) continue;
            ++fig.pauseFrames;
            shut += closes(shown(f));
        }
    }
    fig.pausesShut = fig.pauseFrames ? static_cast<double>(shut) / fig.pauseFrames : 1.0;
    return fig;
}

struct WordCase {
    const char* name;
    const char* voice;        // espeak-ng's voice
    const char* language;     // the language the line is keyed in
    std::vector<std::string> sentences;
};

const WordCase kWordCases[] = {
    {"de", "de", "de", {"Bitte bring mir die Butter und das Brot.", "Meine Mutter wohnt am Meer."}},
    {"es", "es", "es", {"Buenos días, me llamo Pablo.", "Mi madre compra pan por la mañana."}},
    {"fr", "fr", "fr", {"Bonjour, je mange une pomme.", "Mon père boit du café au bureau."}},
    {"it", "it", "it", {"Buongiorno, mi piace la pasta.", "Mio padre beve un bicchiere di vino."}},
    {"en_us_f3", "en-us+f3", "en", {"Please pass the paper from the top shelf.", "Maybe the puppy wants more food."}},
    {"en_us_m3", "en-us+m3", "en", {"My brother plays the violin very well.", "Bob bought a bottle of milk at the market."}},
};

void PrintTo(const WordCase& c, std::ostream* os) { *os << c.name; }

struct SpokenWords {
    SpokenLine line;
    std::string wav, text;
};

void speak_words(const WordCase& c, int wordsPerMinute, double pause, SpokenWords* out) {
    SpeakSpec spec{c.voice, wordsPerMinute, c.sentences, pause, pause, pause, true};
    std::string why;
    ASSERT_TRUE(speak_line(spec, &out->line, &why)) << why;
    out->wav = temp_path(std::string(c.name) + ".wav");
    ASSERT_TRUE(write_wav(out->wav, out->line.samples, out->line.rate));
    for (const std::string& s : c.sentences) out->text += s + "\n";
}

WordFigures key_and_score_words(const std::string& label, const SpokenWords& s, const std::string& text,
                                const WordCase& c, PhoneProposal* proposal) {
    const KeyedLine k = key_line(label, s.wav, text, c.language, proposal);
    std::vector<std::string> unmapped;
    const std::vector<TruthWord> words = truth_words(s.line, k.map, std::string(c.language) == "en", &unmapped);
    EXPECT_TRUE(unmapped.empty()) << c.name << ": phonemes of the truth without a pose: " << testing::PrintToString(unmapped);
    const WordFigures f = score_words(words, s.line.pauses, k);
    std::printf("[%s] %s: of the %d frames inside words, %.1f %% show a pose of the word (%.1f %% its mouth "
                "class); %.1f %% of the words' %d poses shown in order; lip closures %.1f %% of %d, pauses shut "
                "%.1f %% of %d frames\n",
                label.c_str(), autokey_methods_summary(*proposal).c_str(), f.wordFrames, 100 * f.poseAgreement,
                100 * f.classAgreement, 100 * f.posesShown, f.wordPoses, 100 * f.closures, f.closureRuns,
                100 * f.pausesShut, f.pauseFrames);
    return f;
}

class SpokenWordByWord : public ::testing::TestWithParam<WordCase> {};

TEST_P(SpokenWordByWord, KeysFollowTheWords) {
    const WordCase& c = GetParam();
    SpokenWords s;
    ASSERT_NO_FATAL_FAILURE(speak_words(c, 150, 1.0, &s));
    PhoneProposal withText, without;
    const WordFigures t = key_and_score_words(std::string(c.name) + " with text", s, s.text, c, &withText);
    const WordFigures n = key_and_score_words(std::string(c.name) + " without text", s, "", c, &without);
    std::remove(s.wav.c_str());
    EXPECT_EQ(withText.method, AutokeyMethod::PhoneGrammar);
    if (std::string(c.language) != "en") {
        EXPECT_EQ(without.method, AutokeyMethod::PhonesOnly) << "without a text another language is a rough draft";
    }
    // Measured with the text: 90-100 % of the frames inside words show one of the word's
    // poses (keys moved 0.1 s early or late: 74-87 %), 96-100 % of the words' poses shown
    // in order, every closure; without it (a rough draft, or the words heard in English)
    // 60-76 % and 80-95 % of the mouth classes.
    EXPECT_GE(t.poseAgreement, 0.88);
    EXPECT_GE(t.classAgreement, 0.95);
    EXPECT_GE(t.posesShown, 0.9);
    EXPECT_GE(t.closures, 0.85);
    EXPECT_GE(t.pausesShut, 0.9);
    EXPECT_GE(n.poseAgreement, 0.55);
    EXPECT_GE(n.classAgreement, 0.75);
    EXPECT_GE(n.pausesShut, 0.8);
}

INSTANTIATE_TEST_SUITE_P(Voices, SpokenWordByWord, ::testing::ValuesIn(kWordCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Lines spoken fast, the words end to end with no pause between the clauses: the English
// model hears another language's sounds only roughly, and the text is still aligned phone
// by phone.
TEST(OtherLanguageFast, ClausesWithoutPausesStillAlign) {
    const WordCase fast[] = {
        {"fr_fast", "fr", "fr", {"Le petit garçon regarde la télévision avec sa grand-mère."}},
        {"it_fast", "it", "it", {"Mi piace la pizza, grazie mille. Arrivederci!"}},
    };
    for (const WordCase& c : fast) {
        SpokenWords s;
        ASSERT_NO_FATAL_FAILURE(speak_words(c, 175, 0.3, &s));
        PhoneProposal p;
        const WordFigures f = key_and_score_words(c.name, s, c.sentences[0], c, &p);
        std::remove(s.wav.c_str());
        EXPECT_EQ(p.method, AutokeyMethod::PhoneGrammar) << c.name;
        EXPECT_GE(f.poseAgreement, 0.8) << c.name;
        EXPECT_GE(f.closures, 0.75) << c.name;
    }
}

}  // namespace

// The keys against the timings of speech synthesisers no one here wrote: Festival with its
// voices built from real speakers (festvox-us-slt-hts, festvox-kallpc16k,
// festvox-kdlpc16k; its segment timings are the truth), and espeak-ng in German, Spanish,
// French and Italian (its own phoneme events), with and without the text. Per frame over
// the range: the coarse mouth class agrees (closed, rounded, other open), the lip closures
// are found, the pauses are shut.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "anim/audio_time.h"
#include "tests/autokey/espeak_truth.h"
#include "tests/run_command.h"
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

// Keys a WAV file with or without its text; prints and returns the figures.
Figures key_and_score(const std::string& label, const std::string& wav, const std::string& text,
                      const std::string& language, const std::vector<TimedPhone>& truth, PhoneProposal* proposal) {
    const std::string textPath = temp_path(label + ".txt");
    if (!text.empty()) std::ofstream(textPath) << text;
    DialogueLine line;
    const FileStatus s = prepare_dialogue_line({wav, text.empty() ? "" : textPath, language, ""}, &line);
    std::remove(textPath.c_str());
    EXPECT_TRUE(s) << s.message;
    const double rate = 30.0;
    const int first = 1, last = range_end_of_length(line.audio.lengthMs, static_cast<float>(rate));
    EXPECT_TRUE(recognise_dialogue_line(line, first, last, rate, proposal));
    const std::vector<ProposedKey> keys = place_keys(proposal->phones, line.map, rate, first, last);
    const Figures f = score(truth, keys, line.map, rate, first, last);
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

// Festival's phones (its US phone set, lower case) as the recogniser's.
std::string festival_phone(const std::string& p) {
    static const std::map<std::string, std::string> special = {{"pau", "SIL"}, {"h#", "SIL"}, {"brth", "SIL"},
                                                               {"ax", "AH"},  {"axr", "ER"}, {"dx", "D"}};
    const auto it = special.find(p);
    if (it != special.end()) return it->second;
    std::string up;
    for (char c : p) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return up;
}

void PrintTo(const FestivalCase& c, std::ostream* os) { *os << c.name; }

class FestivalVoice : public ::testing::TestWithParam<FestivalCase> {};

TEST_P(FestivalVoice, KeysFollowItsSegments) {
    const FestivalCase& c = GetParam();
    const std::string wav = temp_path(std::string(c.name) + ".wav"), segs = temp_path(std::string(c.name) + ".segs");
    const std::string script = temp_path(std::string(c.name) + ".scm");
    std::ofstream(script) << "(" << c.voice << ")\n(set! utt (utt.synth (Utterance Text \"" << c.text << "\")))\n"
                          << "(utt.save.wave utt \"" << wav << "\" 'riff)\n(utt.save.segs utt \"" << segs << "\")\n";
    const CommandRun run = run_command("festival -b " + script);
    std::remove(script.c_str());
    ASSERT_EQ(run.status, 0) << "festival and its voices (Debian festival, festvox-us-slt-hts, festvox-kallpc16k, "
                                "festvox-kdlpc16k): " << run.output;
    // Lines "END_TIME 100 PHONE" after a "#": each segment ends where the next starts.
    std::ifstream in(segs);
    ASSERT_TRUE(in) << segs;
    std::vector<TimedPhone> truth;
    double start = 0.0;
    bool body = false;
    for (std::string line; std::getline(in, line);) {
        if (!body) {
            body = line == "#";
            continue;
        }
        std::istringstream f(line);
        double end = 0;
        int colour = 0;
        std::string phone;
        if (!(f >> end >> colour >> phone)) continue;
        truth.push_back({festival_phone(phone), start, end});
        start = end;
    }
    std::remove(segs.c_str());
    ASSERT_GT(truth.size(), 20u);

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

// [SECTION] espeak-ng in other languages

struct LanguageCase {
    const char* code;
    std::vector<std::string> sentences;
};

const LanguageCase kLanguages[] = {
    {"de", {"Bitte bring mir die Butter und das Brot.", "Meine Mutter wohnt am Meer."}},
    {"es", {"Buenos días, me llamo Pablo.", "Mi madre compra pan por la mañana."}},
    {"fr", {"Bonjour, je mange une pomme.", "Mon père boit du café au bureau."}},
    {"it", {"Buongiorno, mi piace la pasta.", "Mio padre beve un bicchiere di vino."}},
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.code; }

class OtherLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(OtherLanguage, KeysFollowEspeakNgsEvents) {
    const LanguageCase& c = GetParam();
    SpeakSpec spec{c.code, 150, c.sentences, 1.0, 1.0, 1.0, true};
    SpokenLine line;
    std::string why;
    ASSERT_TRUE(speak_line(spec, &line, &why)) << why;
    const std::string wav = temp_path(std::string(c.code) + ".wav");
    ASSERT_TRUE(write_wav(wav, line.samples, line.rate));
    std::string text;
    for (const std::string& s : c.sentences) text += s + "\n";
    PhoneProposal withText, without;
    const Figures t = key_and_score(std::string(c.code) + " with text", wav, text, c.code, line.truth, &withText);
    const Figures n = key_and_score(std::string(c.code) + " without text", wav, "", c.code, line.truth, &without);
    std::remove(wav.c_str());
    EXPECT_EQ(without.method, AutokeyMethod::PhonesOnly) << "without a text another language is a rough draft";
    EXPECT_GE(t.classAgreement, 0.70);
    EXPECT_GE(t.closures, 0.75);
    EXPECT_GE(t.pausesShut, 0.9);
    EXPECT_GE(n.classAgreement, 0.5);
    EXPECT_GE(n.pausesShut, 0.8);
}

INSTANTIATE_TEST_SUITE_P(Languages, OtherLanguage, ::testing::ValuesIn(kLanguages),
                         [](const auto& param) { return std::string(param.param.code); });

// Lines spoken fast, with no pause between their clauses: the English model hears another
// language's sounds only roughly, and the text is still aligned phone by phone.
TEST(OtherLanguageFast, ClausesWithoutPausesStillAlign) {
    const LanguageCase fast[] = {
        {"fr", {"Le petit garçon regarde la télévision avec sa grand-mère."}},
        {"it", {"Mi piace la pizza, grazie mille. Arrivederci!"}},
    };
    for (const LanguageCase& c : fast) {
        SpeakSpec spec{c.code, 175, c.sentences, 0.3, 0.0, 0.3, true};
        SpokenLine line;
        std::string why;
        ASSERT_TRUE(speak_line(spec, &line, &why)) << why;
        const std::string wav = temp_path(std::string("fast-") + c.code + ".wav");
        ASSERT_TRUE(write_wav(wav, line.samples, line.rate));
        PhoneProposal p;
        const Figures f = key_and_score(std::string(c.code) + " fast", wav, c.sentences[0], c.code, line.truth, &p);
        std::remove(wav.c_str());
        EXPECT_EQ(p.method, AutokeyMethod::PhoneGrammar) << c.code;
        EXPECT_GE(f.closures, 0.75) << c.code;
    }
}

}  // namespace

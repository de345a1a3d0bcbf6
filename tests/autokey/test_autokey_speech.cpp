// Recognition scored against ground truth: Festival lines with pauses (1.5 s lead, 1.2 s
// break, 2 s tail) across voices, speeds and frame rates, the truth Festival's own segment
// times, with and without their text, aligned by words only and given a text of other
// words; a long line that is cut into pieces; the sample's line against the espeak-ng
// phoneme events it was made with; the dictionary's numbering of alternates. Scores are
// per frame over the range, the truth mapped through the shipped phone map.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "anim/audio_time.h"
#include "tests/autokey/speech_truth.h"
#include "tools/autokey.h"
#include "tools/autokey_grammar.h"
#include "tools/autokey_line.h"
#include "tools/autokey_recognizer.h"
#include "tools/autokey_state.h"
#include "tools/phone_map.h"

namespace {

const PhoneMap& shipped_map() {
    static PhoneMap map;
    static bool loaded = false;
    if (!loaded) {
        const FileStatus model = autokey_load_model();
        if (!model) ADD_FAILURE() << model.message;
        const FileStatus s = read_phone_map(PARLIMO_SOURCE_DIR "/data/phone_map.txt", autokey_model_phones(), &map);
        if (!s) ADD_FAILURE() << s.message;
        loaded = true;
    }
    return map;
}

int held(const std::vector<ProposedKey>& keys, int frame) {
    if (keys.empty()) return 51;
    int pose = keys.front().pose;
    for (const ProposedKey& k : keys) {
        if (k.frame > frame) break;
        pose = k.pose;
    }
    return pose;
}

double agreement(const std::vector<ProposedKey>& a, const std::vector<ProposedKey>& b, int first, int last) {
    int same = 0;
    for (int f = first; f <= last; ++f) same += held(a, f) == held(b, f);
    return static_cast<double>(same) / (last - first + 1);
}

// Truth keys with a proposed key of the same pose no more than 50 ms away.
double onsets_within_50ms(const std::vector<ProposedKey>& truth, const std::vector<ProposedKey>& proposal, double rate) {
    int found = 0;
    for (const ProposedKey& t : truth)
        for (const ProposedKey& p : proposal)
            if (p.pose == t.pose && std::abs(p.frame - t.frame) / rate <= 0.05 + 1e-9) {
                ++found;
                break;
            }
    return truth.empty() ? 1.0 : static_cast<double>(found) / static_cast<double>(truth.size());
}

bool closure_pose(int pose) { return pose == 43 || pose == 47; }

// The keys the speech's own phonemes call for, frame by frame: frame f spans
// (f - 0.5) / rate to (f + 0.5) / rate and shows the last sound begun within it, a lip
// closure begun within it before any other; with no sound begun within it, the frame
// shows what the one before showed. Pauses shorter than the map's pause and sounds that
// key nothing ("-") leave the mouth as it was.
std::vector<ProposedKey> truth_keys(const std::vector<TimedPhone>& truth, const PhoneMap& map, double rate, int first,
                                    int last) {
    std::vector<ProposedKey> keys;
    int shown = -1;
    for (int f = first; f <= last; ++f) {
        const double from = f == first ? -1e9 : (f - 0.5) / rate, to = (f + 0.5) / rate;
        int pose = -1;
        bool closure = false;
        for (const TimedPhone& p : truth) {
            if (p.start < from || p.start >= to) continue;
            const auto it = map.pose.find(p.phone);
            if (it == map.pose.end() || it->second < 0) continue;
            if (p.phone == "SIL" && p.end - p.start < map.pauseSeconds) continue;
            const bool closes = p.phone != "SIL" && closure_pose(it->second);
            if (closure && !closes) continue;
            pose = it->second;
            closure = closes;
        }
        if (pose < 0 || pose == shown) continue;
        keys.push_back({f, pose});
        shown = pose;
    }
    return keys;
}

// Runs of sounds that close the lips (keyed MM or PP/BB, pauses aside), and how many
// of them the proposal shows with closed lips on some frame while they sound (a frame
// of slack on either side).
double closures_found(const std::vector<TimedPhone>& truth, const std::vector<ProposedKey>& proposal,
                      const PhoneMap& map, double rate, int* runs) {
    *runs = 0;
    int found = 0;
    for (size_t i = 0; i < truth.size();) {
        const auto pose = map.pose.find(truth[i].phone);
        if (truth[i].phone == "SIL" || pose == map.pose.end() || !closure_pose(pose->second)) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j + 1 < truth.size() && truth[j + 1].phone != "SIL" && map.pose.count(truth[j + 1].phone) &&
               closure_pose(map.pose.at(truth[j + 1].phone)))
            ++j;
        const long from = std::lround(truth[i].start * rate) - 1, to = std::lround(truth[j].end * rate) + 1;
        ++*runs;
        bool hit = false;
        for (long f = from; f <= to && !hit; ++f) hit = closure_pose(held(proposal, static_cast<int>(f)));
        found += hit;
        if (!hit) std::printf("missed closure %s at %.3f-%.3f frames %ld-%ld\n", truth[i].phone.c_str(), truth[i].start, truth[j].end, from, to);
        i = j + 1;
    }
    return *runs == 0 ? 1.0 : static_cast<double>(found) / *runs;
}

// The draft a loudness meter alone gives: open (AH) while there is sound, closed (MM) else.
std::vector<ProposedKey> loudness_keys(const std::vector<int16_t>& samples, int sampleRate, double rate, int first,
                                       int last) {
    std::vector<double> rms;
    for (int f = first; f <= last; ++f) {
        const size_t b = static_cast<size_t>((f - 0.5) / rate * sampleRate);
        const size_t e = std::min(samples.size(), static_cast<size_t>((f + 0.5) / rate * sampleRate));
        double sum = 0.0;
        for (size_t i = b; i < e; ++i) sum += static_cast<double>(samples[i]) * samples[i];
        rms.push_back(e > b ? std::sqrt(sum / static_cast<double>(e - b)) : 0.0);
    }
    const double loudest = *std::max_element(rms.begin(), rms.end());
    std::vector<ProposedKey> keys;
    for (int f = first; f <= last; ++f) {
        const int pose = rms[static_cast<size_t>(f - first)] > 0.05 * loudest ? 33 : 43;
        if (keys.empty() || keys.back().pose != pose) keys.push_back({f, pose});
    }
    return keys;
}

std::string join(const std::vector<std::string>& s) {
    std::string out;
    for (const std::string& x : s) out += (out.empty() ? "" : " ") + x;
    return out;
}

std::string temp_path(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/parlimo-autokey-" + std::to_string(getpid()) + "-" + name;
}

struct SpeechCase {
    const char* name;
    const char* voice;                 // Festival's voice function
    double durationStretch;            // times the voice's own Duration_Stretch: above 1 slower
    double rate;
    int channels;                      // of the WAV file the line is read back from
    std::vector<std::string> sentences;
};

// Festival's two diphone voices and its HTS voice; the diphone voices also slowed down and
// sped up by a fifth or more.
const SpeechCase kCases[] = {
    {"kal_30fps", "voice_kal_diphone", 1.0, 30.0, 1,
     {"Bring me the map before the boat leaves.", "Five brave men moved the heavy boxes."}},
    {"slt_24fps_stereo", "voice_cmu_us_slt_arctic_hts", 1.0, 24.0, 2,
     {"Please pass the paper from the top shelf.", "We will meet by the bridge at nine."}},
    {"ked_slow_25fps", "voice_ked_diphone", 1.25, 25.0, 1,
     {"My brother plays the violin very well.", "Maybe the puppy wants more food."}},
    {"kal_fast_30fps", "voice_kal_diphone", 0.8, 30.0, 1,
     {"Nobody knows what happened that morning.", "Bob bought a bottle of milk at the market."}},
};

void PrintTo(const SpeechCase& c, std::ostream* os) { *os << c.name; }

class SpokenLineTest : public ::testing::TestWithParam<SpeechCase> {};

// A case spoken, written as a WAV file of its channels and read back, with the keys of
// its truth over the range the audio sets.
struct SpokenCase {
    SpokenLine line;
    SpeechAudio audio;
    int first = 1, last = 0;
    std::vector<ProposedKey> truth;
};

// Every phone of the truth has a pose in the map: none is left out of the score unseen.
void expect_mapped(const std::vector<TimedPhone>& truth) {
    std::vector<std::string> unknown;
    for (const TimedPhone& p : truth)
        if (!shipped_map().pose.count(p.phone)) unknown.push_back(p.phone);
    EXPECT_TRUE(unknown.empty()) << "truth phones the phone map lacks: " << join(unknown);
}

void speak_case(const SpeechCase& c, SpokenCase* out) {
    FestivalSpec spec{c.voice, c.durationStretch, c.sentences};
    std::string why;
    ASSERT_TRUE(festival_line(spec, &out->line, &why)) << why;
    expect_mapped(out->line.truth);

    const std::string wav = temp_path(std::string(c.name) + ".wav");
    ASSERT_TRUE(write_wav(wav, out->line.samples, out->line.rate, c.channels));
    const SpeechAudioInfo info = read_speech_audio(wav, &out->audio);
    std::remove(wav.c_str());
    ASSERT_TRUE(info.status) << info.status.message;
    EXPECT_TRUE(info.warning.empty()) << "Festival speaks at 16000 Hz or more: " << info.warning;

    out->last = range_end_of_length(out->audio.lengthMs, static_cast<float>(c.rate));
    out->truth = truth_keys(out->line.truth, shipped_map(), c.rate, out->first, out->last);
}

TEST_P(SpokenLineTest, KeysAgreeWithTheSpokenPhones) {
    const SpeechCase& c = GetParam();
    const PhoneMap& map = shipped_map();
    SpokenCase s;
    ASSERT_NO_FATAL_FAILURE(speak_case(c, &s));
    const SpeechAudio& audio = s.audio;
    const SpokenLine& line = s.line;
    const int first = s.first, last = s.last;
    const std::vector<ProposedKey>& truth = s.truth;

    PhoneProposal withText;
    ASSERT_TRUE(recognise_dialogue(audio, join(c.sentences), &withText));
    const std::vector<ProposedKey> keys = place_keys(withText.phones, map, c.rate, first, last);
    int runs = 0;
    const double agree = agreement(keys, truth, first, last);
    const double onsets = onsets_within_50ms(truth, keys, c.rate);
    const double closures = closures_found(line.truth, keys, map, c.rate, &runs);
    std::printf("[%s] with text (%s): agreement %.1f %%, onsets within 50 ms %.1f %%, lip closures %.1f %% of %d\n",
                c.name, autokey_method_name(withText.method), 100 * agree, 100 * onsets, 100 * closures, runs);
    // Measured: 92-94 % of the frames, 96-100 % of the onsets, every closure.
    EXPECT_EQ(withText.method, AutokeyMethod::PhoneGrammar);
    EXPECT_GE(agree, 0.85);
    EXPECT_GE(onsets, 0.9);
    EXPECT_GE(closures, 0.95);
    EXPECT_GE(runs, 3) << "the case should hold lip closures to find";

    // Without the text the words are heard first and aligned by phones; phones alone
    // are the fallback's rough draft.
    PhoneProposal heard, draft;
    ASSERT_TRUE(recognise_dialogue(audio, "", &heard));
    ASSERT_TRUE(recognise_dialogue(audio, "", &draft, {}, AutokeyMethod::PhonesOnly));
    EXPECT_EQ(draft.method, AutokeyMethod::PhonesOnly);
    const std::vector<ProposedKey> heardKeys = place_keys(heard.phones, map, c.rate, first, last);
    int heardRuns = 0;
    const double heardAgree = agreement(heardKeys, truth, first, last);
    const double heardClosures = closures_found(line.truth, heardKeys, map, c.rate, &heardRuns);
    const double draftAgree = agreement(place_keys(draft.phones, map, c.rate, first, last), truth, first, last);
    const double loudAgree = agreement(loudness_keys(line.samples, line.rate, c.rate, first, last), truth, first, last);
    std::printf("[%s] without text, words heard (%s: \"%s\"): agreement %.1f %%, lip closures %.1f %% of %d; "
                "phones alone %.1f %% (loudness alone %.1f %%)\n",
                c.name, autokey_method_name(heard.method), heard.heardText.c_str(), 100 * heardAgree,
                100 * heardClosures, heardRuns, 100 * draftAgree, 100 * loudAgree);
    // Measured: the words heard 89-94 % of the frames and every closure; phones alone
    // 81-86 %, 19-24 points above a loudness meter's 61-66 %.
    EXPECT_FALSE(heard.heardText.empty());
    EXPECT_GE(heardAgree, 0.8);
    EXPECT_GE(heardClosures, 0.8);
    EXPECT_GE(draftAgree, 0.75);
    EXPECT_GE(draftAgree, loudAgree + 0.1);
}

// Aligned by its words alone, the fallback where the phones of the text do not fit, each
// word's phones spread inside it: the keys still follow the words, a little below the
// phone alignment (92-94 % of the frames): 88-90 % measured.
TEST_P(SpokenLineTest, AlignedByWordsTheKeysFollowTheWords) {
    const SpeechCase& c = GetParam();
    const PhoneMap& map = shipped_map();
    SpokenCase s;
    ASSERT_NO_FATAL_FAILURE(speak_case(c, &s));
    PhoneProposal byWords;
    ASSERT_TRUE(recognise_dialogue(s.audio, join(c.sentences), &byWords, {}, AutokeyMethod::WordGrammar));
    EXPECT_EQ(byWords.method, AutokeyMethod::WordGrammar);
    const std::vector<ProposedKey> keys = place_keys(byWords.phones, map, c.rate, s.first, s.last);
    int runs = 0;
    const double agree = agreement(keys, s.truth, s.first, s.last);
    const double closures = closures_found(s.line.truth, keys, map, c.rate, &runs);
    std::printf("[%s] aligned by words: agreement %.1f %%, lip closures %.1f %% of %d\n", c.name, 100 * agree,
                100 * closures, runs);
    EXPECT_GE(agree, 0.8);
    EXPECT_GE(closures, 0.85);
}

INSTANTIATE_TEST_SUITE_P(Voices, SpokenLineTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

// A text of other words needs no truth, only the sound: the four sentence sets of the
// cases above, each line given the text of the set after its own, spoken by espeak-ng's
// English voices at 135-190 words a minute (each sentence a run of the program) and by
// Festival's voices at the cases' speeds; and lines given a few words of another line,
// which fit somewhere in the sound and leave the rest of the speech as pause.
const std::vector<std::string> kSentenceSets[] = {
    {"Bring me the map before the boat leaves.", "Five brave men moved the heavy boxes."},
    {"Please pass the paper from the top shelf.", "We will meet by the bridge at nine."},
    {"My brother plays the violin very well.", "Maybe the puppy wants more food."},
    {"Nobody knows what happened that morning.", "Bob bought a bottle of milk at the market."},
};

enum class Speaker { Espeak, Festival };

struct OtherWordsLine {
    const char* name;
    Speaker speaker;
    const char* voice;           // espeak-ng's voice, or Festival's voice function
    double speed;                // espeak-ng: words a minute; Festival: times its Duration_Stretch
    size_t sentences;            // of kSentenceSets
    const char* text = nullptr;  // the text given; none: the next set's
};

const OtherWordsLine kOtherWordsLines[] = {
    {"us_male_150wpm", Speaker::Espeak, "en-us", 150, 0},
    {"us_female_175wpm", Speaker::Espeak, "en-us+f3", 175, 1},
    {"us_deep_135wpm", Speaker::Espeak, "en-us+m3", 135, 2},
    {"us_female_190wpm", Speaker::Espeak, "en-us+f2", 190, 3},
    {"festival_kal", Speaker::Festival, "voice_kal_diphone", 1.0, 0},
    {"festival_slt", Speaker::Festival, "voice_cmu_us_slt_arctic_hts", 1.0, 1},
    {"festival_ked_slow", Speaker::Festival, "voice_ked_diphone", 1.25, 2},
    {"festival_kal_fast", Speaker::Festival, "voice_kal_diphone", 0.8, 3},
    {"festival_slt_few_words", Speaker::Festival, "voice_cmu_us_slt_arctic_hts", 1.0, 1, "Five brave men."},
    {"festival_ked_slow_few_words", Speaker::Festival, "voice_ked_diphone", 1.25, 2, "Five brave men."},
};

void PrintTo(const OtherWordsLine& c, std::ostream* os) { *os << c.name; }

class OtherWordsTest : public ::testing::TestWithParam<OtherWordsLine> {};

// The text of another line, words the audio does not hold: neither grammar takes it, and
// the phones are those recognised without a text, with a note that says so. Asked for
// phones only, the line's own text is left aside the same way, without a note.
TEST_P(OtherWordsTest, ATextOfOtherWordsFallsBackToPhones) {
    const OtherWordsLine& c = GetParam();
    const std::vector<std::string>& own = kSentenceSets[c.sentences];
    const std::string other = c.text ? c.text : join(kSentenceSets[(c.sentences + 1) % std::size(kSentenceSets)]);
    SpokenLine line;
    std::string why;
    if (c.speaker == Speaker::Espeak) {
        ASSERT_TRUE(speak_line({c.voice, static_cast<int>(c.speed), own}, &line, &why)) << why;
    } else {
        ASSERT_TRUE(festival_line({c.voice, c.speed, own}, &line, &why)) << why;
    }
    const std::string wav = temp_path(std::string(c.name) + ".wav");
    ASSERT_TRUE(write_wav(wav, line.samples, line.rate));
    SpeechAudio audio;
    const SpeechAudioInfo info = read_speech_audio(wav, &audio);
    std::remove(wav.c_str());
    ASSERT_TRUE(info.status) << info.status.message;
    const double rate = 30.0;
    const int first = 1, last = range_end_of_length(audio.lengthMs, static_cast<float>(rate));
    PhoneProposal draft, wrong, phonesOnly;
    ASSERT_TRUE(recognise_dialogue(audio, "", &draft, {}, AutokeyMethod::PhonesOnly));
    ASSERT_TRUE(recognise_dialogue(audio, other, &wrong));
    ASSERT_TRUE(recognise_dialogue(audio, join(own), &phonesOnly, {}, AutokeyMethod::PhonesOnly));
    EXPECT_EQ(join(wrong.notes), "the text did not fit the sound: phones recognised without it");
    EXPECT_EQ(join(phonesOnly.notes), "");
    // The decoder keeps a little state from one utterance to the next, so a phone here
    // and there differs after another search: the keys agree on nearly every frame.
    const PhoneMap& map = shipped_map();
    const std::vector<ProposedKey> draftKeys = place_keys(draft.phones, map, rate, first, last);
    for (const PhoneProposal* p : {&wrong, &phonesOnly}) {
        EXPECT_EQ(p->method, AutokeyMethod::PhonesOnly) << join(p->notes);
        EXPECT_GE(agreement(place_keys(p->phones, map, rate, first, last), draftKeys, first, last), 0.97);
    }
}

INSTANTIATE_TEST_SUITE_P(Voices, OtherWordsTest, ::testing::ValuesIn(kOtherWordsLines),
                         [](const auto& param) { return std::string(param.param.name); });

// A line of about a minute is cut into pieces; the text is shared out between them as
// the recogniser finds its words, and the keys stay as good as those of a short line.
TEST(LongLine, PiecesShareTheTextAndKeepTheScores) {
    const PhoneMap& map = shipped_map();
    FestivalSpec spec{"voice_kal_diphone", 1.0,
                   {"The morning train was late again.", "Maria bought two tickets for the museum.",
                    "Nobody remembered where the map was kept.", "We waited by the bench near the fountain.",
                    "A small brown dog followed us home.", "Please bring the bread and the butter.",
                    "My father fixed the broken window frame.", "The movie began at half past seven.",
                    "Bright lamps hung above the market stalls.", "Everybody laughed at the silly puppet show.",
                    "The wind blew the papers off the table.", "Maybe we will visit the mountains in May.",
                    "The baker put the warm buns on the shelf.", "I need a pen and a sheet of paper.",
                    "Mister Brown opened the gate for the sheep."}};
    SpokenLine line;
    std::string why;
    ASSERT_TRUE(festival_line(spec, &line, &why)) << why;
    expect_mapped(line.truth);
    SpeechAudio audio;
    const std::string wav = temp_path("long.wav");
    ASSERT_TRUE(write_wav(wav, line.samples, line.rate));
    const SpeechAudioInfo info = read_speech_audio(wav, &audio);
    std::remove(wav.c_str());
    ASSERT_TRUE(info.status) << info.status.message;
    ASSERT_GT(audio.seconds, 50.0);

    int progressCalls = 0, lastDone = -1, total = 0;
    PhoneProposal p;
    ASSERT_TRUE(recognise_dialogue(audio, join(spec.sentences), &p, [&](int done, int all) {
        EXPECT_GT(done, lastDone);
        lastDone = done;
        total = all;
        ++progressCalls;
    }));
    EXPECT_GE(p.pieces, 2);
    EXPECT_EQ(total, p.pieces);
    EXPECT_EQ(lastDone, p.pieces);
    EXPECT_EQ(progressCalls, p.pieces + 1);
    EXPECT_EQ(p.method, AutokeyMethod::PhoneGrammar) << join(p.notes);

    const double rate = 30.0;
    const int first = 1, last = range_end_of_length(audio.lengthMs, static_cast<float>(rate));
    const std::vector<ProposedKey> truth = truth_keys(line.truth, map, rate, first, last);
    const std::vector<ProposedKey> keys = place_keys(p.phones, map, rate, first, last);
    int runs = 0;
    const double agree = agreement(keys, truth, first, last);
    const double onsets = onsets_within_50ms(truth, keys, rate);
    const double closures = closures_found(line.truth, keys, map, rate, &runs);
    std::printf("[long line, %.1f s in %d pieces] agreement %.1f %%, onsets within 50 ms %.1f %%, lip closures %.1f %% of %d\n",
                audio.seconds, p.pieces, 100 * agree, 100 * onsets, 100 * closures, runs);
    // Measured: 90 % of the frames, 94 % of the onsets, every closure.
    EXPECT_GE(agree, 0.85);
    EXPECT_GE(onsets, 0.9);
    EXPECT_GE(closures, 0.95);
    // The times of every piece are those of the whole file.
    for (size_t i = 1; i < p.phones.size(); ++i) EXPECT_LE(p.phones[i - 1].start, p.phones[i].start);
    EXPECT_NEAR(p.phones.back().end, audio.seconds, 0.05);
}

// The sample's own line (data/sample/line1.wav, its text line1.txt) against the phoneme
// events it was made with (line1.phonemes), at the 30 frames per second of its take. The
// file holds espeak-ng's own events, recorded when the sample was made; a file of
// estimated times (what parlimo-sample-speak writes now) is no truth, and is refused.
TEST(SampleLine, KeysAgreeWithItsPhonemes) {
    const PhoneMap& map = shipped_map();
    std::ifstream in(PARLIMO_SOURCE_DIR "/data/sample/line1.phonemes");
    ASSERT_TRUE(in) << "data/sample/line1.phonemes";
    std::string header;
    std::getline(in, header);
    ASSERT_EQ(header.rfind("# espeak-ng phoneme events:", 0), 0u) << "data/sample/line1.phonemes: " << header;
    std::vector<PhonemeMark> marks;
    double lengthMs = 0.0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string a, b;
        fields >> a >> b;
        if (a == "length_ms") lengthMs = std::stod(b);
        else marks.push_back({std::stod(a) / 1000.0, b});
    }
    ASSERT_GT(lengthMs, 0.0);
    std::vector<std::string> unmapped;
    const std::vector<TimedPhone> truth = truth_from_marks(marks, lengthMs / 1000.0, &unmapped);
    EXPECT_TRUE(unmapped.empty()) << join(unmapped);

    std::ifstream textFile(PARLIMO_SOURCE_DIR "/data/sample/line1.txt");
    std::stringstream text;
    text << textFile.rdbuf();
    ASSERT_FALSE(text.str().empty()) << "data/sample/line1.txt";
    SpeechAudio audio;
    ASSERT_TRUE(read_speech_audio(PARLIMO_SOURCE_DIR "/data/sample/line1.wav", &audio).status);
    PhoneProposal p;
    ASSERT_TRUE(recognise_dialogue(audio, text.str(), &p));
    EXPECT_EQ(p.method, AutokeyMethod::PhoneGrammar);
    const double rate = 30.0;
    const int last = range_end_of_length(audio.lengthMs, static_cast<float>(rate));
    EXPECT_EQ(last, 252) << "the range of the sample's take";
    const std::vector<ProposedKey> truthKeys = truth_keys(truth, map, rate, 1, last);
    const std::vector<ProposedKey> keys = place_keys(p.phones, map, rate, 1, last);
    int runs = 0;
    const double agree = agreement(keys, truthKeys, 1, last);
    const double onsets = onsets_within_50ms(truthKeys, keys, rate);
    const double closures = closures_found(truth, keys, map, rate, &runs);
    // "Parlimo" is no word of the dictionary: a free run of phones stands for it, from
    // the end of "the" (1.70 s) to "sample" (2.22 s); the rest of the line is aligned.
    const int unknownFrom = static_cast<int>(std::lround(1.70 * rate)), unknownTo = static_cast<int>(std::lround(2.22 * rate));
    const double outside = (agreement(keys, truthKeys, 1, unknownFrom - 1) * (unknownFrom - 1) +
                            agreement(keys, truthKeys, unknownTo + 1, last) * (last - unknownTo)) /
                           (last - (unknownTo - unknownFrom + 1));
    std::printf("[sample line] agreement %.1f %% (%.1f %% outside \"Parlimo\"), onsets within 50 ms %.1f %%, lip closures %.1f %% of %d\n",
                100 * agree, 100 * outside, 100 * onsets, 100 * closures, runs);
    EXPECT_NE(join(p.notes).find("parlimo"), std::string::npos);
    EXPECT_GE(outside, 0.75);
}

// A word token the word grammar decodes names its pronunciation by the dictionary's own
// numbering: "to(2)" is the second "to" line of the dictionary file, whatever their order
// sorted would be.
TEST(Grammar, DecodedAlternateIsTheDictionarysOwn) {
    ASSERT_TRUE(autokey_load_model());
    const char* const kWordsWithAlternates[] = {"to", "and", "either"};
    std::string text;
    for (const char* w : kWordsWithAlternates) text += std::string(w) + " ";
    const std::vector<TextWord> words = dialogue_words(text);
    ASSERT_EQ(words.size(), std::size(kWordsWithAlternates));
    const std::string dictPath = g_autokeyModel.modelDir + "/cmudict-en-us.dict";
    std::ifstream dict(dictPath);
    ASSERT_TRUE(dict) << dictPath;
    std::map<std::string, std::vector<std::vector<std::string>>> lines;   // word -> its lines in file order
    std::map<std::string, std::vector<std::string>> keys;                 // word -> "to", "to(2)", ...
    for (std::string line; std::getline(dict, line);) {
        std::istringstream fields(line);
        std::string key, phone;
        fields >> key;
        const std::string base = key.substr(0, key.find('('));
        if (std::find(std::begin(kWordsWithAlternates), std::end(kWordsWithAlternates), base) ==
            std::end(kWordsWithAlternates))
            continue;
        std::vector<std::string> phones;
        while (fields >> phone && phone[0] != '#') phones.push_back(phone);
        lines[base].push_back(phones);
        keys[base].push_back(key);
    }
    for (const char* w : kWordsWithAlternates) {
        ASSERT_GE(lines[w].size(), 2u) << w << " has alternates in " << dictPath;
        EXPECT_FALSE(std::is_sorted(lines[w].begin(), lines[w].end())) << w << ": sorted, the case shows nothing";
        for (size_t n = 0; n < keys[w].size(); ++n) {
            const std::vector<std::string>* pron = token_pronunciation(words, {keys[w][n], ""});
            ASSERT_NE(pron, nullptr) << keys[w][n];
            EXPECT_EQ(join(*pron), join(lines[w][n])) << keys[w][n];
        }
    }
}

// The speech model is loaded once per process: recognising again reuses it; a missing
// model is named with the package that brings it.
TEST(SpeechModel, LoadedOncePerProcess) {
    ASSERT_TRUE(autokey_load_model());
    const Recognizer* first = g_autokeyModel.recognizer;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(autokey_load_model());
    SpeechAudio audio;
    ASSERT_TRUE(read_speech_audio(PARLIMO_SOURCE_DIR "/data/sample/line1.wav", &audio).status);
    PhoneProposal p;
    ASSERT_TRUE(recognise_dialogue(audio, "", &p));
    EXPECT_EQ(g_autokeyModel.recognizer, first);

    FileStatus missing;
    EXPECT_EQ(recognizer_open("/nonexistent/model", &missing), nullptr);
    EXPECT_NE(missing.message.find("/nonexistent/model/en-us/mdef"), std::string::npos) << missing.message;
    EXPECT_NE(missing.message.find("pocketsphinx-en-us"), std::string::npos) << missing.message;
}

// A word the dictionary does not know is named once, however often the text says it.
TEST(TextNotes, AnUnknownWordIsNamedOnce) {
    SpeechAudio audio;
    audio.samples.assign(2 * kSpeechRate, 0);
    audio.seconds = 2.0;
    audio.lengthMs = 2000;
    PhoneProposal p;
    ASSERT_TRUE(recognise_dialogue(audio, "Zork the zork, and ZORK qwxv.", &p));
    ASSERT_FALSE(p.notes.empty());
    EXPECT_EQ(p.notes[0], "words unknown to the dictionary, matched as free phones: zork, qwxv");
}

// Only the sound a range of frames needs is recognised: on a minute of speech-like
// sound, frames 1-150 at 30 fps (5 s) take one piece of about 6 s, not the two or three
// pieces of the whole minute, and no phone lies past it.
TEST(RangeOnly, OnlyTheSoundOfTheRangeIsRecognised) {
    SpeakSpec spec{"en-us", 160, {"Bring me the map before the boat leaves."}, 0.5, 0.0, 0.5};
    SpokenLine line;
    std::string why;
    ASSERT_TRUE(speak_line(spec, &line, &why)) << why;
    const std::string wav = temp_path("minute.wav");
    std::vector<int16_t> minute;
    while (minute.size() < static_cast<size_t>(60 * line.rate)) minute.insert(minute.end(), line.samples.begin(), line.samples.end());
    ASSERT_TRUE(write_wav(wav, minute, line.rate));
    DialogueLine dialogue;
    ASSERT_TRUE(prepare_dialogue_line({wav, "", "", ""}, &dialogue));
    std::remove(wav.c_str());
    PhoneProposal p;
    ASSERT_TRUE(recognise_dialogue_line(dialogue, 1, 150, 30.0, &p));
    EXPECT_EQ(p.pieces, 1);
    ASSERT_FALSE(p.phones.empty());
    EXPECT_LE(p.phones.back().end, 6.0 + 1e-9) << "5 s of range and a second of context";
}

// How the pieces went, counted per method.
TEST(Methods, SummaryCountsThePieces) {
    PhoneProposal p;
    p.pieceMethods.assign(19, AutokeyMethod::PhoneGrammar);
    p.pieceMethods.push_back(AutokeyMethod::PhonesOnly);
    p.method = AutokeyMethod::PhonesOnly;
    EXPECT_EQ(autokey_methods_summary(p),
              "19 of 20 pieces text aligned by phones, 1 of 20 pieces phones without text (rough draft)");
    p.pieceMethods = {AutokeyMethod::WordGrammar};
    p.method = AutokeyMethod::WordGrammar;
    EXPECT_EQ(autokey_methods_summary(p), "text aligned by words (lower confidence)");
}

}  // namespace

// Real recorded speech no one here made: prompts of Debian's asterisk-core-sounds-en-wav
// (8 kHz recordings, so read with the low-rate warning) with their transcripts from the
// package's core-sounds-en.txt. The keys must follow the words: aligned by the text,
// about one per sound, and none but a closed mouth inside a pause of the recording.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "anim/audio_time.h"
#include "tools/autokey.h"
#include "tools/autokey_grammar.h"

namespace {

const char* const kPromptDir = "/usr/share/asterisk/sounds/en_US_f_Allison/";

struct Prompt {
    const char* file;
    const char* transcript;
};

const Prompt kPrompts[] = {
    {"agent-pass.wav", "Please enter your password followed by the pound key."},
    {"all-circuits-busy-now.wav", "All circuits are busy now."},
    {"cannot-complete-as-dialed.wav", "Your call cannot be completed as dialed."},
    {"check-number-dial-again.wav", "Please check the number and dial again."},
    {"conf-full.wav", "That conference is full."},
    {"vm-message.wav", "message"},
    {"agent-user.wav", "Agent login.  Please enter your agent number followed by the pound key."},
    {"auth-incorrect.wav", "Password incorrect.  Please enter your password followed by the pound key."},
    {"agent-alreadyon.wav", "That agent is already logged on.  Please enter your agent number followed by the pound key."},
    {"agent-incorrect.wav", "Login incorrect.  Please enter your agent number followed by the pound key."},
};

// Stretches of at least 0.3 s quieter than 3 % of the loudest 10 ms of the recording
// (the release of a final stop before a pause is quieter than 5 %).
std::vector<std::pair<double, double>> pauses(const SpeechAudio& audio) {
    const std::vector<float> loud = frame_loudness(audio.samples);
    const float top = *std::max_element(loud.begin(), loud.end());
    std::vector<std::pair<double, double>> out;
    size_t start = 0;
    for (size_t f = 0; f <= loud.size(); ++f) {
        const bool quiet = f < loud.size() && loud[f] < 0.03f * top;
        if (quiet) continue;
        if (f - start >= 30) out.push_back({static_cast<double>(start) * 0.01, static_cast<double>(f) * 0.01});
        start = f + 1;
    }
    return out;
}

TEST(RecordedPrompts, KeysFollowTheWords) {
    PhoneMap map;
    ASSERT_TRUE(autokey_load_model());
    ASSERT_TRUE(read_phone_map(PARLIMO_SOURCE_DIR "/data/phone_map.txt", autokey_model_phones(), &map));
    int aligned = 0, pauseCount = 0, innerPauses = 0;
    for (const Prompt& p : kPrompts) {
        const std::string path = std::string(kPromptDir) + p.file;
        ASSERT_EQ(access(path.c_str(), R_OK), 0) << path << " is missing: install asterisk-core-sounds-en-wav";
        SpeechAudio audio;
        const SpeechAudioInfo info = read_speech_audio(path, &audio);
        ASSERT_TRUE(info.status) << info.status.message;
        EXPECT_NE(info.warning.find("8000 Hz"), std::string::npos) << path;
        PhoneProposal proposal;
        ASSERT_TRUE(recognise_dialogue(audio, p.transcript, &proposal));
        aligned += proposal.method == AutokeyMethod::PhoneGrammar;
        const double rate = 30.0;
        const int last = range_end_of_length(audio.lengthMs, static_cast<float>(rate));
        const std::vector<ProposedKey> keys = place_keys(proposal.phones, map, rate, 1, last);
        const size_t words = split_text_words(p.transcript).size();
        EXPECT_GE(keys.size(), 2 * words) << p.file << ": about one key per sound";
        std::string shown;
        for (const ProposedKey& k : keys) shown += " " + std::to_string(k.frame) + ":" + pose_name(k.pose);
        std::printf("[%s] %s (%s):%s\n", p.file, p.transcript, autokey_method_name(proposal.method), shown.c_str());
        for (const auto& [from, to] : pauses(audio)) {
            ++pauseCount;
            for (const ProposedKey& k : keys) {
                const double t = k.frame / rate;
                // A key may open the mouth up to 60 ms before the sound after the pause.
                if (t <= from + 0.06 || t >= to - 0.06) continue;
                EXPECT_EQ(k.pose, map.pose.at("SIL"))
                    << p.file << ": key " << pose_name(k.pose) << " at " << t << " s in the pause " << from << "-" << to;
            }
            // Inside the recording a pause longer than the map's shows a closed mouth.
            if (from > 0.0 && to < audio.seconds - 0.02 && to - from >= map.pauseSeconds + 0.05) {
                const int middle = static_cast<int>(std::lround((from + to) / 2 * rate));
                int held = kNoKey;
                for (const ProposedKey& k : keys)
                    if (k.frame <= middle) held = k.pose;
                EXPECT_EQ(held, map.pose.at("SIL")) << p.file << ": the pause " << from << "-" << to;
                std::printf("  pause %.2f-%.2f s: %s\n", from, to, pose_name(held));
                ++innerPauses;
            }
        }
    }
    EXPECT_GE(aligned, 8) << "prompts aligned by their phones";
    EXPECT_GE(pauseCount, 2) << "the prompts should hold pauses to check";
    EXPECT_GE(innerPauses, 2) << "two prompts pause between their sentences";
}

}  // namespace

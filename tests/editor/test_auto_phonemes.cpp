// EDIT "auto phonemes": the sample's dialogue and the text beside it keyed onto the
// active track over the range as one change that the edit history's undo takes back; the other track is
// left alone; without audio the status line says so.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "anim/scene.h"
#include "editor/editor_state.h"
#include "editor/menus.h"
#include "editor/tools.h"
#include "editor/transport.h"
#include "render/render_state.h"
#include "tests/editor/driver.h"
#include "tests/run_command.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEditAutoPhonemes = 7;

int keys_on(int track) {
    int n = 0;
    for (int f = 1; f <= kLastKeyFrame; ++f) n += g_scene.tracks[static_cast<size_t>(track)][static_cast<size_t>(f)] >= 0;
    return n;
}

}  // namespace

TEST_F(UiTest, AutoPhonemesWithoutAudioSaysSo) {
    g_audio.loaded = 0;
    driver::choose(MenuEdit, kEditAutoPhonemes);
    EXPECT_NE(std::string(g_status.lastMessage).find("no audio loaded"), std::string::npos) << g_status.lastMessage;
    EXPECT_EQ(keys_on(0) + keys_on(1), 0);
}

TEST_F(UiTest, AutoPhonemesKeysTheActiveTrackAsOneUndoableChange) {
    const fs::path dir = fs::temp_directory_path() / ("parlimo-auto-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::copy_file(fs::path(PARLIMO_SOURCE_DIR) / "data/sample/line1.wav", dir / "line1.wav",
                  fs::copy_options::overwrite_existing);
    audio_load((dir / "line1.wav").c_str());
    ASSERT_EQ(g_audio.loaded, 1);
    ASSERT_EQ(g_scene.rangeEnd, 252);
    g_phonemes.activeTrack = 2;
    g_scene.tracks[0][100] = 40;    // a key of track 1, which must stay
    g_scene.tracks[1][100] = 41;    // a key of track 2 inside the range, replaced

    // No text beside the audio: the words are heard, and shown for the user to correct
    // into a text.
    driver::choose(MenuEdit, kEditAutoPhonemes);
    EXPECT_NE(std::string(g_status.lastMessage).find("words heard without text"), std::string::npos) << g_status.lastMessage;
    EXPECT_NE(std::string(g_status.lastMessage).find("heard: "), std::string::npos) << g_status.lastMessage;
    EXPECT_NE(std::string(g_status.lastMessage).find("language en"), std::string::npos) << g_status.lastMessage;
    const int draftKeys = keys_on(1);
    EXPECT_GE(draftKeys, 10);

    // With the text beside it the line is aligned by its words.
    fs::copy_file(fs::path(PARLIMO_SOURCE_DIR) / "data/sample/line1.txt", dir / "line1.txt",
                  fs::copy_options::overwrite_existing);
    driver::choose(MenuEdit, kEditAutoPhonemes);
    EXPECT_NE(std::string(g_status.lastMessage).find("aligned by phones"), std::string::npos) << g_status.lastMessage;
    EXPECT_NE(std::string(g_status.lastMessage).find("track 2"), std::string::npos) << g_status.lastMessage;
    // "Parlimo", unknown to the dictionary, is named once however often it is said.
    const std::string said = g_status.lastMessage;
    EXPECT_NE(said.find("parlimo"), std::string::npos) << said;
    EXPECT_EQ(said.find("parlimo", said.find("parlimo") + 1), std::string::npos) << said;
    EXPECT_GE(keys_on(1), 35);
    EXPECT_EQ(g_scene.tracks[0][100], 40);
    EXPECT_EQ(keys_on(0), 1);
    EXPECT_EQ(g_scene.tracks[1][1], 43) << "the line starts in silence: closed";

    // One undo of the edit history (ctrl+Z) takes back the second proposal, a second
    // one the first.
    undo_last_change();
    EXPECT_NE(std::string(g_status.lastMessage).find("auto phonemes"), std::string::npos) << g_status.lastMessage;
    EXPECT_EQ(keys_on(1), draftKeys);
    undo_last_change();
    EXPECT_EQ(keys_on(1), 1);
    EXPECT_EQ(g_scene.tracks[1][100], 41);
    EXPECT_EQ(g_scene.tracks[0][100], 40);
    fs::remove_all(dir);
}

// A text beside the audio whose first line names another language: its phonemes come
// from espeak-ng, and the status line names the language.
TEST_F(UiTest, AutoPhonemesTakesTheLanguageOfTheText) {
    const fs::path dir = fs::temp_directory_path() / ("parlimo-auto-lang-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path wav = dir / "hola.wav";
    const CommandRun spoken = run_program({"espeak-ng", "-v", "es", "-w", wav.string(), "--stdin"}, "Buenos días, me llamo Pablo.");
    ASSERT_EQ(spoken.status, 0) << "espeak-ng (Debian package espeak-ng) speaks the line: " << spoken.errors;
    std::ofstream(dir / "hola.txt") << "#language es\nBuenos días, me llamo Pablo.\n";
    audio_load(wav.c_str());
    ASSERT_EQ(g_audio.loaded, 1);
    driver::choose(MenuEdit, kEditAutoPhonemes);
    const std::string said = g_status.lastMessage;
    EXPECT_NE(said.find("language es"), std::string::npos) << said;
    EXPECT_NE(said.find("text aligned by phones"), std::string::npos) << said;
    EXPECT_GE(keys_on(0) + keys_on(1), 15);
    fs::remove_all(dir);
}

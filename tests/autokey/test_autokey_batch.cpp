// parlimo-cli batch and the phonemes command's other languages, from outside: a manifest
// of spoken lines in several languages keyed in parallel with its report, shards, a run
// killed and resumed, a bad manifest; other languages through espeak-ng, and the words
// heard without a text.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/autokey/speech_truth.h"
#include "tests/run_command.h"

namespace fs = std::filesystem;

namespace {

CommandRun run_cli(const std::string& args) { return run_command(std::string(PARLIMO_CLI) + " " + args); }

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class BatchCli : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("parlimo-batch-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "out");
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    void write(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }
    // Speaks a sentence into NAME.wav (a short pause before and after).
    void speak(const std::string& name, const std::string& voice, const std::string& sentence) const {
        SpeakSpec spec{voice, 150, {sentence}, 0.4, 0.0, 0.5};
        SpokenLine line;
        std::string why;
        ASSERT_TRUE(speak_line(spec, &line, &why)) << why;
        ASSERT_TRUE(write_wav(path(name + ".wav"), line.samples, line.rate));
    }
};

std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f(1);
        bool q = false;
        for (char c : line) {
            if (c == '"') q = !q;
            else if (c == ',' && !q) f.emplace_back();
            else f.back() += c;
        }
        rows.push_back(f);
    }
    return rows;
}

}  // namespace

// Lines in English with and without text and in German with text, one whose audio is
// missing and an avatar line: every good line is keyed though one fails, the report says
// how each went, the exit is 1; a shard takes every second line from the second.
TEST_F(BatchCli, ManifestKeyedInParallelWithItsReport) {
    ASSERT_NO_FATAL_FAILURE(speak("en", "en-us", "Bring me the map before the boat leaves."));
    ASSERT_NO_FATAL_FAILURE(speak("de", "de", "Bitte bring mir die Butter."));
    write("en.txt", "Bring me the map before the boat leaves.\n");
    write("de.txt", "Bitte bring mir die Butter.\n");
    fs::copy_file(fs::path(PARLIMO_SOURCE_DIR) / "data/sample/head.glb", dir / "head.glb");
    write("lines.csv",
          "audio,text,language,out,model,fps\n"
          "en.wav,en.txt,,out/en.scene,,\n"
          "en.wav,,en,out/en-heard.scene,,24\n"
          "de.wav,de.txt,de,\"out/de, text.scene\",,\n"
          "missing.wav,,,out/missing.scene,,\n"
          "en.wav,,,out/avatar.glb,head.glb,\n");
    const CommandRun r = run_cli("batch --manifest " + path("lines.csv") + " --jobs 3 --report " + path("report.csv"));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("5 of 5 lines done, 1 failed"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("languages: de 1, en 3"), std::string::npos) << r.output;
    const auto rows = csv_rows(slurp(dir / "report.csv"));
    ASSERT_EQ(rows.size(), 6u) << slurp(dir / "report.csv");
    EXPECT_EQ(rows[0][0], "line");
    struct Expected {
        const char *row, *status, *method, *language, *error;
    };
    const Expected expected[] = {
        {"2", "done", "phones", "en", ""},
        {"3", "done", "heard words", "en", ""},
        {"4", "done", "phones", "de", ""},
        {"5", "failed", "", "", "missing.wav"},
        {"6", "done", "heard words", "en", ""},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto& row = rows[i + 1];
        ASSERT_EQ(row.size(), 9u);
        EXPECT_EQ(row[0], expected[i].row);
        EXPECT_EQ(row[3], expected[i].status) << row[0];
        EXPECT_EQ(row[4], expected[i].method) << row[0];
        EXPECT_EQ(row[5], expected[i].language) << row[0];
        EXPECT_NE(row[8].find(expected[i].error), std::string::npos) << row[8];
        if (std::string(expected[i].status) == "done") {
            EXPECT_GE(std::stoi(row[6]), 10) << row[0] << ": keys";
        }
    }
    EXPECT_NE(slurp(dir / "out/en-heard.scene").find("\nspeed film\n"), std::string::npos) << "the fps column";
    EXPECT_TRUE(fs::exists(dir / "out/de, text.scene"));
    EXPECT_EQ(slurp(dir / "out/avatar.glb").substr(0, 4), "glTF") << "the avatar line writes the avatar back";

    const CommandRun shard = run_cli("batch --manifest " + path("lines.csv") + " --shard 1/2 --resume --report " +
                                     path("shard.csv"));
    const auto shardRows = csv_rows(slurp(dir / "shard.csv"));
    ASSERT_EQ(shardRows.size(), 3u) << shard.output;
    EXPECT_EQ(shardRows[1][0], "3");
    EXPECT_EQ(shardRows[1][3], "up to date");
    EXPECT_EQ(shardRows[2][0], "5");
    EXPECT_EQ(shard.status, 1) << "the missing audio fails again";
}

// A run killed while it writes, resumed, leaves the same files byte for byte as a run
// that went through; the temporary file a killed write left is removed, and a line
// already written is not keyed again.
TEST_F(BatchCli, KilledRunResumedGivesTheSameFiles) {
    const char* const sentences[] = {"We will meet by the bridge at nine.", "Maybe the puppy wants more food.",
                                     "Please pass the paper.", "Bob bought a bottle of milk."};
    std::string manifest = "audio,text,language,out\n", whole = "audio,text,language,out\n";
    for (size_t i = 0; i < std::size(sentences); ++i) {
        const std::string n = "line" + std::to_string(i);
        ASSERT_NO_FATAL_FAILURE(speak(n, "en-us+f3", sentences[i]));
        write(n + ".txt", sentences[i]);
        manifest += n + ".wav," + n + ".txt,,out/" + n + ".scene\n";
        whole += n + ".wav," + n + ".txt,,whole/" + n + ".scene\n";
    }
    write("lines.csv", manifest);
    write("whole.csv", whole);
    fs::create_directories(dir / "whole");
    ASSERT_EQ(run_cli("batch --manifest " + path("whole.csv") + " --jobs 1").status, 0);

    // Started in a process group of its own, killed with its workers once the first line
    // is written.
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        const std::string m = path("lines.csv");
        execl(PARLIMO_CLI, PARLIMO_CLI, "batch", "--manifest", m.c_str(), "--jobs", "1", static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(child, child);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::exists(dir / "out/line0.scene") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(-child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(fs::exists(dir / "out/line0.scene"));
    write("out/line3.scene.partial-x1Y2z3", "half a scene");
    const auto firstWritten = fs::last_write_time(dir / "out/line0.scene");

    const CommandRun resumed = run_cli("batch --manifest " + path("lines.csv") + " --jobs 2 --resume");
    ASSERT_EQ(resumed.status, 0) << resumed.output;
    EXPECT_NE(resumed.output.find("temporary files removed"), std::string::npos) << resumed.output;
    EXPECT_EQ(resumed.output.find("4 of 4 lines up to date"), std::string::npos) << "the kill came too late to show anything";
    EXPECT_FALSE(fs::exists(dir / "out/line3.scene.partial-x1Y2z3"));
    EXPECT_EQ(fs::last_write_time(dir / "out/line0.scene"), firstWritten) << "keyed again";
    for (size_t i = 0; i < std::size(sentences); ++i) {
        const std::string n = "line" + std::to_string(i) + ".scene";
        EXPECT_EQ(slurp(dir / "out" / n), slurp(dir / "whole" / n)) << n;
    }
    for (const auto& e : fs::directory_iterator(dir / "out"))
        EXPECT_EQ(e.path().string().find(".partial-"), std::string::npos) << e.path();
}

TEST_F(BatchCli, BadManifestsAndOptions) {
    write("noheader.csv", "a.wav,,,out/a.scene\n");
    write("nofps.csv", "audio,text,language,out,fps\na.wav,,,out/a.scene,29.97\n");
    write("nolang.csv", "audio,text,language,out\na.wav,,--help,out/a.scene\n");
    write("ok.csv", "audio,text,language,out\n");
    struct Case {
        std::string args;
        int status;
        std::string named;
    };
    const Case cases[] = {
        {"--manifest " + path("none.csv"), 2, path("none.csv")},
        {"--manifest " + path("noheader.csv"), 2, "line 1: the header names no \"audio\" column"},
        {"--manifest " + path("nofps.csv"), 2, "nofps.csv line 2: fps is 24, 25 or 30"},
        {"--manifest " + path("nolang.csv"), 2, "\"--help\" is no language code"},
        {"--manifest " + path("ok.csv") + " --shard 2/2", 64, "--shard wants I/N"},
        {"--manifest " + path("ok.csv") + " --jobs 0", 64, "--jobs wants"},
        {"--manifest " + path("ok.csv"), 0, "0 lines: 0 keyed"},
    };
    for (const Case& c : cases) {
        const CommandRun r = run_cli("batch " + c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.named), std::string::npos) << c.args << "\n" << r.output;
    }
}

// Another language's text through espeak-ng: the language from the text's first line or
// from --language, named on the last line; a language code is never an option of
// espeak-ng; without espeak-ng the message says how to install it.
TEST_F(BatchCli, OtherLanguagesThroughEspeak) {
    ASSERT_NO_FATAL_FAILURE(speak("es", "es", "Buenos días, me llamo Pablo."));
    write("es.txt", "#language es\nBuenos días, me llamo Pablo.\n");
    write("plain.txt", "Buenos días, me llamo Pablo.\n");
    const std::string audio = "phonemes --audio " + path("es.wav") + " --out " + path("es.scene");
    const CommandRun fromText = run_cli(audio + " --text " + path("es.txt"));
    ASSERT_EQ(fromText.status, 0) << fromText.output;
    EXPECT_NE(fromText.output.find("text aligned by phones; language es"), std::string::npos) << fromText.output;
    // "Pablo": the closure of its p and b are keyed.
    const std::string scene = slurp(dir / "es.scene");
    EXPECT_NE(scene.find("PP/BB"), std::string::npos) << scene;
    EXPECT_NE(scene.find("MM"), std::string::npos) << scene;
    const CommandRun byOption = run_cli(audio + " --text " + path("plain.txt") + " --language es");
    EXPECT_NE(byOption.output.find("language es"), std::string::npos) << byOption.output;
    const CommandRun draft = run_cli(audio + " --language es");
    EXPECT_NE(draft.output.find("phones without text (rough draft); language es"), std::string::npos) << draft.output;

    EXPECT_EQ(run_cli(audio + " --text " + path("plain.txt") + " --language -w/tmp/x").status, 64);
    const CommandRun unknown = run_cli(audio + " --text " + path("plain.txt") + " --language zz");
    EXPECT_EQ(unknown.status, 2) << unknown.output;
    EXPECT_NE(unknown.output.find("espeak-ng refused the language zz"), std::string::npos) << unknown.output;
    const CommandRun missing =
        run_command("PARLIMO_ESPEAK=/nonexistent/espeak-ng " + std::string(PARLIMO_CLI) + " " + audio + " --text " + path("es.txt"));
    EXPECT_EQ(missing.status, 2) << missing.output;
    EXPECT_NE(missing.output.find("apt-get install espeak-ng"), std::string::npos) << missing.output;
    write("bad.txt", "#language ../../x\nhola\n");
    const CommandRun badLine = run_cli(audio + " --text " + path("bad.txt"));
    EXPECT_EQ(badLine.status, 2);
    EXPECT_NE(badLine.output.find(path("bad.txt") + " line 1"), std::string::npos) << badLine.output;
}

// Without a text the words are heard and printed, for the user to correct into a text.
TEST_F(BatchCli, WithoutATextTheWordsHeardArePrinted) {
    ASSERT_NO_FATAL_FAILURE(speak("en", "en-us+f2", "Nobody knows what happened that morning."));
    const CommandRun r = run_command(std::string(PARLIMO_CLI) + " phonemes --print-text --audio " + path("en.wav") +
                                         " --out " + path("en.scene"),
                                     true);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("nobody knows"), std::string::npos) << r.output;
}

// A text far longer than its sound can say is cut to what fits, the dropped words named.
TEST_F(BatchCli, TextsLongerThanTheSoundAreCut) {
    ASSERT_TRUE(write_wav(path("short.wav"), std::vector<int16_t>(16000, 0), 16000));
    write("word.txt", std::string(200000, 'a'));
    std::string many;
    for (int i = 0; i < 100000; ++i) many += "hello ";
    write("many.txt", many);
    const CommandRun word = run_cli("phonemes --audio " + path("short.wav") + " --text " + path("word.txt") + " --out " +
                                    path("w.scene"));
    EXPECT_EQ(word.status, 0) << word.output.substr(0, 400);
    EXPECT_NE(word.output.find("1 of its 1 words dropped, from \"aaaa"), std::string::npos) << word.output.substr(0, 400);
    const CommandRun words = run_cli("phonemes --audio " + path("short.wav") + " --text " + path("many.txt") + " --out " +
                                     path("m.scene"));
    EXPECT_EQ(words.status, 0) << words.output.substr(0, 400);
    // "hello" is four phones at the shortest: eight of them (32 phones of 30 ms) fit in a second.
    EXPECT_NE(words.output.find("99992 of its 100000 words dropped, from \"hello\""), std::string::npos)
        << words.output.substr(0, 400);
}

// Files made to hurt the editor, chosen in its GET dialogs (scripted) with SDL's disk
// driver as the sound card: FIFOs and devices are refused at once, a cut Ogg file opens
// with the range `parlimo-cli info --audio` prints for it, samples that are no numbers
// and pad positions that are no numbers are refused by name.
#include <unistd.h>

#include <sys/stat.h>

#include <string>

#include "anim/scene.h"
#include "editor/editor_state.h"
#include "editor/transport.h"
#include "mesh/mesh.h"
#include "render/draw.h"
#include "tests/editor/driver.h"
#include "tests/run_command.h"

#ifndef PARLIMO_CLI
#error "PARLIMO_CLI must name the batch tool"
#endif

namespace {

void sox(const std::string& args) {
    const CommandRun r = run_command("sox " + args);
    ASSERT_EQ(r.status, 0) << "sox " << args << "\n" << r.output;
}

class HostileFilesUi : public UiTest {
protected:
    std::string folder;
    void SetUp() override {
        UiTest::SetUp();
        folder = temp_folder("hostile-ui");
    }
};

}  // namespace

// A FIFO chosen in a dialog blocked the editor forever; every GET refuses it at once and
// keeps what was loaded.
TEST_F(HostileFilesUi, FifosAndDevicesAreRefusedAtOnce) {
    Fixture f = make_fixture("hostile-fifo");
    get_model(f.model);
    ASSERT_EQ(g_mesh.vertexCount, 16);
    sox("-n -r 48000 -c 1 -b 16 " + folder + "/line.wav synth 2 sine 300");
    get_audio(folder + "/line.wav");
    ASSERT_EQ(g_audio.loaded, 1);
    const std::string fifo = folder + "/pipe.obj";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A dialog adds its default extension to a name without one: /dev/zero by a link.
    const std::string zero = folder + "/zero.obj";
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    alarm(60);   // a read that blocks ends the test program instead of hanging the suite
    for (const std::string& file : {fifo, zero}) {
        SCOPED_TRACE(file);
        const std::string kind = file == fifo ? "a FIFO" : "a character device";
        const std::string said = file + " is not a regular file (" + kind + ")";
        get_model(file);
        EXPECT_EQ(g_status.lastMessage, said);
        EXPECT_EQ(g_mesh.vertexCount, 16) << "the model stays";
        get_poses(file);
        EXPECT_NE(g_status.lastMessage.find(said), std::string::npos) << g_status.lastMessage;
        get_scene(file);
        EXPECT_EQ(g_status.lastMessage, said);
        get_audio(file);
        EXPECT_EQ(g_status.lastMessage, said);
        EXPECT_EQ(g_audio.loaded, 1) << "the sound loaded before stays";
        EXPECT_EQ(g_audio.path, folder + "/line.wav");
    }
    alarm(0);
}

// A cut Ogg file claims 2^63 - 1 frames: the editor aborted at GET "Audio file". It
// opens with the range the batch tool's info prints for it.
TEST_F(HostileFilesUi, ACutOggFileOpensWithTheRangeInfoPrints) {
    const std::string whole = folder + "/whole.ogg", cut = folder + "/cut.ogg";
    sox("-n -r 44100 -c 2 " + whole + " synth 6 pinknoise vol 0.5");
    const CommandRun cutting = run_command("head -c $(( $(stat -c %s " + whole + ") * 7 / 10 )) " + whole + " > " + cut);
    ASSERT_EQ(cutting.status, 0) << cutting.output;
    const CommandRun info = run_command(std::string(PARLIMO_CLI) + " info --audio " + cut, true);
    ASSERT_EQ(info.status, 0) << info.output;
    const size_t at = info.output.find("range 1 ");
    ASSERT_NE(at, std::string::npos) << info.output;
    const int range = std::stoi(info.output.substr(at + 8));
    EXPECT_GT(range, 60) << "70 % of 6 s is more than two seconds";
    get_audio(cut);
    EXPECT_EQ(g_audio.loaded, 1) << g_status.lastMessage;
    EXPECT_EQ(g_scene.rangeEnd, range);
}

// Samples that are no numbers, and pad positions that are none, are refused by name.
TEST_F(HostileFilesUi, NumbersThatAreNoNumbersAreRefused) {
    std::string wav = "RIFF";
    auto u32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    u32(36 + 16000);
    wav += "WAVEfmt ";
    u32(16), u16(3), u16(1), u32(16000), u32(64000), u16(4), u16(32);
    wav += "data";
    u32(16000);
    for (int i = 0; i < 4000; ++i) u32(0x7fc00000u);   // quiet NaNs
    const std::string nan = folder + "/nan.wav";
    write_text(nan, wav);
    get_audio(nan);
    EXPECT_EQ(g_audio.loaded, 0);
    EXPECT_EQ(g_status.lastMessage, nan + " holds samples that are not finite numbers (from 0.000 s on)");

    const std::string scene = folder + "/pads.scene";
    write_text(scene, "p 1 33\nchan 0 5 1e39 0.5 1 2 3 4\nrange 1 10\n");
    g_scene.rangeEnd = 77;
    dialog_script_type(scene);
    dialog_script_answer(true);   // the changed range is unsaved work: open anyway
    driver::choose(MenuGet, 3);
    EXPECT_EQ(g_status.lastMessage, scene + " line 2: the pad position \"1e39\" is no finite number");
    EXPECT_EQ(g_scene.rangeEnd, 77) << "the scene is not taken";
}

// The dialogue on the editing screen, in process with scripted dialogs and SDL's disk
// driver as the sound card: GET "Audio file" and its dialog, what a file that is no
// sound does, a cancelled dialog, the sound heard while playing, scrubbing and
// recording, the waveform's pixels, and the preview's capture, pictures and playback.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "anim/audio_time.h"
#include "anim/scene.h"
#include "editor/commands.h"
#include "editor/editor_state.h"
#include "editor/phonemes.h"
#include "editor/preview_capture.h"
#include "editor/screen.h"
#include "editor/transport.h"
#include "platform/keys.h"
#include "platform/test_backend.h"
#include "platform/wave_player.h"
#include "render/draw.h"
#include "render/preview.h"
#include "tests/platform/disk_device.h"
#include "tests/platform/wave_waits.h"
#include "tests/editor/driver.h"
#include "tests/run_command.h"
#include "editor/command_line.h"
#include "mesh/mesh.h"
#include <filesystem>

namespace {

// Every frame presented while playing forward: the frame drawn and the frame of the
// position heard at that moment.
struct Presented {
    int shown;
    int heard;
};
bool g_logPresented = false;
std::vector<Presented> g_presented;

const Rgb kWave{200, 200, 214};
const Rgb kWaveStrong{140, 140, 168};

void sox(const std::string& args) {
    const CommandRun r = run_command("sox " + args);
    ASSERT_EQ(r.status, 0) << "sox " << args << "\n" << r.output;
}

// Peak of what the device played from sample index `from` on.
float peak_since(size_t from) {
    std::vector<float> s = disk_device_samples();
    float peak = 0.0f;
    for (size_t i = from; i < s.size(); ++i) peak = std::max(peak, std::fabs(s[i]));
    return peak;
}

// The editor's messages pumped while a test waits on the sound, as its loop would.
void pump_a_while() {
    driver::pump_for(5);
}

// Until the sound has played to its end and the device has written two buffers more, so
// that its file holds all it was handed.
void wait_heard() {
    ASSERT_TRUE(wave_stops_by_itself(pump_a_while));
    ASSERT_TRUE(disk_device_writes_on(2, pump_a_while));
}

// Until the sound's own position has moved `ms` on from where it is now.
void play_on(int ms) {
    ASSERT_TRUE(wave_position_reaches(wave_position_ms() + ms, pump_a_while));
}

int wave_pixels(int x0, int y0, int x1, int y1) {
    return driver::count_colour(BufferBack, x0, y0, x1, y1, kWave) + driver::count_colour(BufferBack, x0, y0, x1, y1, kWaveStrong);
}

// Waveform pixels in strip slot c (0-14), a slot being centred on its key mark.
int slot_pixels(int c) {
    const int mid = strip_slot_x(c);
    return wave_pixels(std::max(mid - 34, kStripLeft + 1), kStripBottom + 2, mid + 34, kStripTop - 2);
}

class SoundUi : public UiTest {
protected:
    std::string folder;
    void SetUp() override {
        UiTest::SetUp();
        folder = temp_folder("sound-ui");
    }
    std::string tone(const std::string& name, const std::string& spec) {
        const std::string file = folder + "/" + name;
        sox("-n -r 48000 -c 1 -b 16 " + file + " " + spec);
        return file;
    }
};

}  // namespace

// Every swap of the window's buffers passes through here (the test links with --wrap).
extern "C" void __real__Z20swap_current_buffersv();
extern "C" void __wrap__Z20swap_current_buffersv() {
    __real__Z20swap_current_buffersv();
    if (g_logPresented && g_app.state == AppState::Playing)
        g_presented.push_back({g_scene.currentFrame, frame_of_ms(wave_position_ms(), g_scene.frameRate)});
}

TEST_F(SoundUi, GetAudioFileOpensTheLineAndSetsTheRange) {
    g_scene.currentFrame = 40;
    get_audio(tone("line.wav", "synth 10.25 sine 300 vol 0.5"));
    ASSERT_EQ(dialog_script_log().size(), 1u);
    const DialogShown& d = dialog_script_log()[0];
    EXPECT_EQ(d.title, "Open Audio File");
    EXPECT_EQ(d.filterText, "Wave WAV files *.wav");
    EXPECT_EQ(d.pattern, "*.[wW][aA][vV]");
    EXPECT_EQ(d.defaultExtension, "wav");
    EXPECT_TRUE(d.mustExist);
    EXPECT_FALSE(d.save);
    EXPECT_EQ(d.extraFilterText, "Audio files");
    EXPECT_NE(std::find(d.extraPatterns.begin(), d.extraPatterns.end(), "*.flac"), d.extraPatterns.end());
    EXPECT_EQ(g_audio.loaded, 1);
    EXPECT_EQ(g_scene.rangeStart, 1);
    EXPECT_EQ(g_scene.rangeEnd, 306);
    EXPECT_EQ(g_scene.currentFrame, 1);
    EXPECT_EQ(g_command_flags.getAudio, 0);
    EXPECT_EQ(g_status.lastMessage, "audio: 10.2 s, range 1\u2013306") << "a device that plays needs no word of it";
    // The next dialog opens in the sound's folder.
    dialog_script_cancel();
    driver::choose(MenuGet, 2);
    EXPECT_EQ(dialog_script_log().back().folder, folder);
}

// The file is refused on the status line with its reason, and the dialogue loaded
// before stays: its range, its waveform, its sound.
TEST_F(SoundUi, AFileThatIsNoSoundSaysSoAndKeepsTheSound) {
    const std::string notes = folder + "/notes.wav";
    write_text(notes, "words, not sound\n");
    const std::string good = tone("good.wav", "synth 2 sine 300 vol 0.5");
    get_audio(good);
    ASSERT_EQ(g_audio.loaded, 1);
    g_scene.rangeEnd = 50;
    g_scene.currentFrame = 9;
    const int wave = slot_pixels(7);
    ASSERT_GT(wave, 0);
    get_audio(notes);
    EXPECT_EQ(g_audio.loaded, 1);
    EXPECT_EQ(g_audio.path, good);
    EXPECT_NE(g_status.lastMessage.find(notes), std::string::npos) << g_status.lastMessage;
    EXPECT_EQ(g_scene.rangeEnd, 50);
    EXPECT_EQ(g_scene.currentFrame, 9);
    EXPECT_EQ(slot_pixels(7), wave) << "the waveform stays";
    // The sound loaded before is heard.
    const size_t before = disk_device_samples().size();
    driver::tap(kScanD);
    play_on(300);
    driver::tap(kScanS);
    EXPECT_GT(g_scene.currentFrame, 9);
    EXPECT_GT(peak_since(before), 0.4f);
}

TEST_F(SoundUi, PlayingIsHeardAfterACancelledDialogToo) {
    get_audio(tone("line.wav", "synth 4 sine 300 vol 0.5"));
    size_t before = disk_device_samples().size();
    driver::tap(kScanD);
    play_on(400);
    driver::tap(kScanS);
    EXPECT_GT(peak_since(before), 0.4f) << "D played nothing";
    EXPECT_GT(g_scene.currentFrame, 4);

    dialog_script_cancel();
    driver::choose(MenuGet, 2);
    EXPECT_EQ(g_audio.loaded, 1);
    driver::pump_for(60);
    g_scene.currentFrame = 1;
    before = disk_device_samples().size();
    driver::tap(kScanD);
    play_on(400);
    driver::tap(kScanS);
    ASSERT_TRUE(disk_device_writes_on(2, pump_a_while));
    EXPECT_GT(peak_since(before), 0.4f) << "the next playback after a cancelled dialog is heard";
}

// Playback shows the frame being heard: each frame presented is one the sound passed
// through while it was drawn, from the frame heard when the frame before it was shown to
// the frame heard as it is shown (one either way for the rounding of a position to a
// frame), each only once, in order (the line is longer than the play, so the range does
// not loop meanwhile). A frame that takes long to draw under load is still the right one.
TEST_F(SoundUi, PlaybackShowsTheFrameBeingHeard) {
    ASSERT_EQ(open_model_file(sample_folder() + "/head.obj"), "");
    get_audio(tone("line.wav", "synth 4 sine 300 vol 0.5"));
    ASSERT_GT(g_scene.rangeEnd, 100);
    g_presented.clear();
    g_logPresented = true;
    driver::tap(kScanD);
    play_on(900);
    g_logPresented = false;
    driver::tap(kScanS);
    ASSERT_GE(g_presented.size(), 5u) << "playback showed next to nothing";
    for (size_t i = 0; i < g_presented.size(); ++i) {
        const Presented& p = g_presented[i];
        EXPECT_LE(p.shown, p.heard + 1) << "frame " << p.shown << " shown while " << p.heard << " was heard";
        if (i > 0) {
            const Presented& before = g_presented[i - 1];
            EXPECT_GE(p.shown, before.heard - 1)
                << "frame " << p.shown << " shown after frame " << before.heard << " had been heard";
            EXPECT_GT(p.shown, before.shown) << "frame " << p.shown << " shown after " << before.shown;
        }
    }
    EXPECT_LE(g_presented.front().shown, 3);
}

TEST_F(SoundUi, SteppingScrubbingAndRecordingAreHeard) {
    get_audio(tone("line.wav", "synth 4 sine 300 vol 0.5"));
    size_t before = disk_device_samples().size();
    driver::tap(kScanRight);
    wait_heard();
    EXPECT_GT(peak_since(before), 0.4f) << "a step forward was silent";

    before = disk_device_samples().size();
    driver::tap(kScanLeft);
    // Eight device buffers: a step that played would have been heard by then.
    ASSERT_TRUE(disk_device_writes_on(8, pump_a_while));
    EXPECT_EQ(peak_since(before), 0.0f) << "a step back is silent";

    before = disk_device_samples().size();
    driver::move_to(300, 20);
    driver::left(true);
    for (int x = 310; x < 400; x += 10) {
        driver::move_to(x, 20);
        driver::pump_for(20);
    }
    driver::left(false);
    wait_heard();
    EXPECT_GT(peak_since(before), 0.4f) << "scrubbing was silent";

    before = disk_device_samples().size();
    driver::move_to(450, 600);
    driver::tap(kScanX);
    play_on(300);
    driver::tap(kScanEscape);
    wait_heard();
    EXPECT_GT(peak_since(before), 0.4f) << "recording was silent";
}

// A tone from 1.0 s to 1.5 s: frames 30 to 44 at 30 fps hold it (frame 45 starts at 1.5 s).
TEST_F(SoundUi, WaveformUnderTheSlotsOfItsFrames) {
    get_audio(tone("burst.wav", "synth 0.5 sine 440 vol 0.8 pad 1 1.5"));
    ASSERT_EQ(g_scene.rangeEnd, 89);
    struct Case {
        float rate;
        int current;
        int firstLoud, lastLoud;   // the burst's frames at this rate
    };
    const Case cases[] = {{30, 37, 30, 44}, {30, 25, 30, 44}, {30, 52, 30, 44}, {24, 30, 24, 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " fps at frame " + std::to_string(c.current));
        g_scene.frameRate = c.rate;
        g_scene.currentFrame = c.current;
        select_back_buffer();
        draw_phoneme_strip();
        for (int slot = 0; slot < kStripSlots; ++slot) {
            const int frame = c.current - kStripSlots / 2 + slot;
            const int n = slot_pixels(slot);
            if (frame >= c.firstLoud && frame <= c.lastLoud) {
                // The first slot is half outside the strip, behind the track tabs.
                EXPECT_GT(n, slot == 0 ? 20 : 200) << "frame " << frame;
            } else if (frame != c.lastLoud + 1) {
                EXPECT_EQ(n, 0) << "frame " << frame;
            }
        }
        // The current frame's slot in the stronger shade, only when it is loud.
        const int mid = strip_slot_x(kStripSlots / 2);
        const int strong = driver::count_colour(BufferBack, mid - 34, 125, mid + 34, 241, kWaveStrong);
        if (c.current >= c.firstLoud && c.current <= c.lastLoud) {
            EXPECT_GT(strong, 200);
        } else {
            EXPECT_EQ(strong, 0);
        }
    }
}

TEST_F(SoundUi, WaveformAlongTheTimeline) {
    get_audio(tone("burst.wav", "synth 0.5 sine 440 vol 0.8 pad 1 1.5"));
    g_scene.currentFrame = 1;
    select_back_buffer();
    redraw_screen_full();
    // Range 1 ... 89: frame f stands under the cursor's middle at 35 + 1207 (f - 1) / 88.
    auto x_of = [](int f) { return 35 + 1207 * (f - 1) / 88; };
    EXPECT_GT(wave_pixels(x_of(30), 13, x_of(44), 36), 300);
    EXPECT_EQ(wave_pixels(12, 13, x_of(29) - 1, 36), 0);
    EXPECT_EQ(wave_pixels(x_of(46) + 1, 13, 1268, 36), 0);
}

// Range 1 ... 100 captures frames 1 to 99: the memory line after frame 99 counts 98
// pictures of the box less 5 pixels each way (256 x 285 at this window size).
TEST_F(SoundUi, PreviewCapturesTheRangeButItsEnd) {
    Fixture fx = make_fixture("preview");
    get_model(fx.model);
    get_poses(fx.poseFirst);
    g_scene.rangeStart = 1;
    g_scene.rangeEnd = 100;
    // The command itself, so that the memory line is still the last status text (the
    // menu's closing redraw shows the preview's own line over it).
    preview_command();
    EXPECT_EQ(g_app.state, AppState::PreviewPaused);
    EXPECT_EQ(g_app.returnState, AppState::PreviewPaused);
    for (int f : {0, 100, 101}) EXPECT_TRUE(g_preview.slots[f].pixels.empty()) << f;
    int pictures = 0;
    for (int f = 1; f <= 99; ++f) pictures += g_preview.slots[f].width == 256 && g_preview.slots[f].height == 285;
    EXPECT_EQ(pictures, 99);
    char line[96];
    std::snprintf(line, sizeof line, "memusage=%f MB   <esc> to stop", 256.0 * 285 * 98 / 1024 / 1024);
    EXPECT_STREQ(line, "memusage=6.818848 MB   <esc> to stop");
    EXPECT_EQ(g_status.lastMessage, line);
    // The frame number is in the picture: pictures of different frames differ.
    EXPECT_NE(g_preview.slots[10].pixels, g_preview.slots[11].pixels);

    // Esc leaves preview and frees every picture.
    driver::tap(kScanEscape);
    EXPECT_EQ(g_app.state, AppState::Idle);
    int left = 0;
    for (int f = 0; f < kPreviewSlots; ++f) left += !g_preview.slots[f].pixels.empty();
    EXPECT_EQ(left, 0);
}

TEST_F(SoundUi, EscDuringCaptureReturnsToIdleWithTheStatusCleared) {
    g_scene.rangeStart = 1;
    g_scene.rangeEnd = 60;
    show_status("something said before");
    test_set_key_state(kScanEscape, true);
    driver::choose(MenuView, 4);
    test_set_key_state(kScanEscape, false);
    EXPECT_EQ(g_app.state, AppState::Idle);
    EXPECT_EQ(g_app.returnState, AppState::Idle);
    EXPECT_EQ(g_status.lastMessage, "");
    // Only the frame captured before Esc was seen.
    EXPECT_FALSE(g_preview.slots[1].pixels.empty());
    EXPECT_TRUE(g_preview.slots[2].pixels.empty());
    // The status box is empty in both buffers: no memory line is left on it.
    for (GlBuffer b : {BufferBack, BufferFront})
        EXPECT_EQ(driver::count_colour(b, g_status.left + 2, g_status.bottom + 2, 1270, g_status.bottom + g_status.height - 2,
                                   Rgb{255, 255, 255}) +
                      driver::count_colour(b, g_status.left + 2, g_status.bottom + 2, 1270,
                                       g_status.bottom + g_status.height - 2, Rgb{255, 255, 0}),
                  0);
}

// Only the blue of the grab is kept, shown as grey: pure red shows black.
TEST_F(SoundUi, PreviewPicturesAreTheBlueAsGrey) {
    struct Case {
        Rgb fill, shown;
    };
    const Case cases[] = {{{255, 0, 0}, {0, 0, 0}}, {{30, 60, 200}, {200, 200, 200}}, {{0, 0, 77}, {77, 77, 77}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(to_string(c.fill));
        select_back_buffer();
        reset_2d();
        set_color(c.fill.r, c.fill.g, c.fill.b);
        fill_rect(220, 440, 480, 730);
        grab_preview_frame(7, 220, 440, 480, 730);
        set_color(255, 255, 255);
        fill_rect(0, 0, 1296, 1020);
        show_preview_picture(7);
        EXPECT_EQ(driver::virtual_pixel(BufferBack, 240, 460), c.shown);
        EXPECT_EQ(driver::virtual_pixel(BufferBack, 470, 720), c.shown);
    }
    free_preview_frames();
}

TEST_F(SoundUi, PreviewPlaysWithTheSound) {
    get_audio(tone("line.wav", "synth 3 sine 300 vol 0.5"));
    g_scene.rangeEnd = 40;
    driver::choose(MenuView, 4);
    ASSERT_EQ(g_app.state, AppState::PreviewPaused);
    const size_t before = disk_device_samples().size();
    driver::tap(kScanD);
    EXPECT_EQ(g_app.state, AppState::PreviewPlaying);
    play_on(400);
    const int shown = g_scene.currentFrame;
    driver::tap(kScanS);
    EXPECT_EQ(g_app.state, AppState::PreviewPaused);
    EXPECT_GT(shown, 6);
    wait_heard();
    EXPECT_GT(peak_since(before), 0.4f);
    driver::tap(kScanEscape);
}

// A resize after the capture keeps each picture at its captured pixel size, drawn from
// the box's lower-left corner at the new window size.
TEST_F(SoundUi, PicturesKeepTheirSizeAfterAResize) {
    select_back_buffer();
    reset_2d();
    set_color(0, 0, 120);
    fill_rect(220, 440, 480, 730);
    grab_preview_frame(3, 220, 440, 480, 730);
    ASSERT_EQ(g_preview.slots[3].width, 256);    // trunc(260 x 1304 / 1296) - 5
    ASSERT_EQ(g_preview.slots[3].height, 285);   // 290 - 5
    test_post_resize(800, 600);
    driver::pump();
    ASSERT_EQ(g_screen.width, 800);
    select_back_buffer();
    reset_2d();
    set_color(0, 0, 0);
    fill_rect(0, 0, 1296, 1020);
    show_preview_picture(3);
    auto at = [](int x, int y) {
        unsigned char p[3] = {};
        read_buffer_pixels(BufferBack, x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
        return Rgb{p[0], p[1], p[2]};
    };
    // The box's corner at 800 x 600 is pixel (trunc(220 x 800 / 1296), trunc(440 x 600 / 1020)).
    const int x0 = 135, y0 = 258;
    const Rgb grey{120, 120, 120};
    EXPECT_EQ(at(x0, y0), grey);
    EXPECT_EQ(at(x0 + 255, y0 + 284), grey);
    EXPECT_NE(at(x0 + 256, y0 + 100), grey) << "the picture is not stretched to the smaller box";
    EXPECT_NE(at(x0 + 100, y0 + 285), grey);
    EXPECT_NE(at(x0 - 1, y0 + 100), grey);
    free_preview_frames();
}

// The sound's last frame follows the rate: 10.25 s is frame 245 at 24 fps and 306 at 30,
// so a range rescaled from 24 to 30 fps reaches 306 again.
TEST_F(SoundUi, ARateChangeKeepsTheRangeOnTheSound) {
    driver::choose(MenuSpeed, 0);   // Film: 24 fps
    ASSERT_EQ(g_scene.frameRate, 24.0f);
    get_audio(tone("line.wav", "synth 10.25 sine 300"));
    ASSERT_EQ(g_scene.rangeEnd, 245);
    driver::choose(MenuSpeed, 1);   // NTSC Video: 30 fps
    ASSERT_EQ(g_scene.frameRate, 30.0f);
    EXPECT_EQ(g_scene.rangeEnd, 306);   // 245 x 30 / 24
    EXPECT_EQ(g_audio.lengthFrames, 306);
}

// The range on the whole sound stays on it through every rate: 10.25 s ends at frame
// trunc(10.25 x rate) - 1. A range ending before the sound's end is rescaled.
TEST_F(SoundUi, RateChangesKeepTheRangeOnTheWholeSound) {
    get_audio(tone("line.wav", "synth 10.25 sine 300"));
    ASSERT_EQ(g_scene.rangeEnd, 306);
    struct Step {
        int item, end;
    };
    for (const Step& s : {Step{0, 245}, Step{2, 255}, Step{1, 306}, Step{2, 255}, Step{0, 245}, Step{1, 306}}) {
        driver::choose(MenuSpeed, s.item);
        EXPECT_EQ(g_scene.rangeEnd, s.end) << "SPEED item " << s.item;
    }
    g_scene.rangeEnd = 100;
    driver::choose(MenuSpeed, 0);
    EXPECT_EQ(g_scene.rangeEnd, 80);    // 100 x 24 / 30
    driver::choose(MenuSpeed, 2);
    EXPECT_EQ(g_scene.rangeEnd, 83);    // trunc(80 x 25 / 24)
}

// With sound loaded a scene's range is cut to the sound, and a save writes every frame
// up to the range end even after an earlier save without sound.
TEST_F(SoundUi, ScenesWithSoundLoaded) {
    const std::string scene = folder + "/take.scene";
    write_text(scene, "p 20 35\nrange 1 500\nspeed video\n");
    g_scene.rangeEnd = 30;
    dialog_script_type(folder + "/short.scene");
    driver::choose(MenuPut, 2);
    ASSERT_EQ(g_scene.sceneLength, 30);
    get_audio(tone("line.wav", "synth 10.25 sine 300"));
    testing::internal::CaptureStdout();
    get_scene(scene);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_scene.rangeEnd, 306);
    g_scene.tracks[0][200] = 36;
    dialog_script_type(folder + "/long.scene");
    driver::choose(MenuPut, 2);
    const std::string text = read_bytes(folder + "/long.scene");
    EXPECT_NE(text.find("\np 200 36\t\t "), std::string::npos);
    EXPECT_NE(text.find("\nrange 1 306\n"), std::string::npos);
}

TEST_F(SoundUi, APreviewAfterATryOutHoldsNothingOfThePadGuide) {
    Fixture fx = make_fixture("preview-pad");
    get_model(fx.model);
    get_poses(fx.poseFirst);
    g_scene.rangeStart = 1;
    g_scene.rangeEnd = 4;
    auto capture = [] {
        preview_command();
        EXPECT_EQ(g_app.state, AppState::PreviewPaused);
        std::vector<std::vector<uint8_t>> pictures;
        for (int f = 1; f <= 3; ++f) pictures.push_back(g_preview.slots[f].pixels);
        driver::tap(kScanEscape);
        EXPECT_EQ(g_app.state, AppState::Idle);
        return pictures;
    };
    const auto before = capture();
    // A try-out with the cross in the middle of the preview's box.
    driver::move_to(350, 585);
    test_post_key(kScanT, true);
    driver::pump();
    driver::move_to(351, 585);
    ASSERT_EQ(g_app.state, AppState::Testing);
    ASSERT_GT(driver::count_colour(BufferFront, 100, 250, 750, 950, kPadGuide), 100);
    test_post_key(kScanT, false);
    driver::pump();
    ASSERT_EQ(g_app.state, AppState::Idle);
    EXPECT_TRUE(capture() == before);
}

// Esc in a playing preview ends its sound there, not at the range end; the pictures are
// drawn undithered.
TEST_F(SoundUi, EscInAPlayingPreviewStopsTheSound) {
    get_audio(tone("line.wav", "synth 6 sine 300 vol 0.5"));
    g_scene.rangeEnd = 150;
    driver::choose(MenuView, 4);
    ASSERT_EQ(g_app.state, AppState::PreviewPaused);
    EXPECT_FALSE(glIsEnabled(GL_DITHER)) << "the last picture was drawn dithered";
    driver::tap(kScanD);
    ASSERT_EQ(g_app.state, AppState::PreviewPlaying);
    play_on(300);
    ASSERT_TRUE(wave_is_playing());
    driver::tap(kScanEscape);
    EXPECT_EQ(g_app.state, AppState::Idle);
    EXPECT_FALSE(wave_is_playing());
    ASSERT_TRUE(disk_device_writes_on(2, pump_a_while));   // what the device still held
    const size_t after = disk_device_samples().size();
    // Nearly 400 ms of the device's time, the editor running meanwhile.
    ASSERT_TRUE(disk_device_writes_on(36, pump_a_while));
    EXPECT_EQ(peak_since(after), 0.0f) << "the sound ran on after Esc";
}

// scripts/run-editor's first run: in the sample's folder, the take and its line named as
// the script names them. The head, its poses, the take's keys and the sound are in, and
// D plays the head speaking.
TEST_F(SoundUi, TheFirstCommandOpensTheSampleTakeWithItsDialogue) {
    const std::string script = read_bytes(std::string(PARLIMO_SOURCE_DIR) + "/scripts/run-editor");
    ASSERT_NE(script.find("set -- --audio line1.wav take1.scene"), std::string::npos) << "the script's arguments";
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(sample_folder());
    testing::internal::CaptureStdout();
    const std::string problem = open_start_files(StartFiles{"", "", "take1.scene", "line1.wav"});
    testing::internal::GetCapturedStdout();
    std::filesystem::current_path(before);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(g_mesh.vertexCount, 8741);
    EXPECT_NE(std::memcmp(g_poses.slot(43), g_mesh.neutral.data(), sizeof(Vec3) * 8741), 0) << "pose 43 (MM) is loaded";
    EXPECT_EQ(g_audio.loaded, 1);
    EXPECT_EQ(g_scene.rangeStart, 1);
    EXPECT_EQ(g_scene.rangeEnd, 252);
    EXPECT_EQ(g_scene.tracks[0][1], 43) << "the take's first key, MM";
    const std::vector<Vec3> start(g_poses.working(), g_poses.working() + g_mesh.vertexCount);
    const size_t heard = disk_device_samples().size();
    driver::tap(kScanD);
    play_on(700);
    driver::tap(kScanS);
    EXPECT_GT(g_scene.currentFrame, 10);
    EXPECT_GT(peak_since(heard), 0.05f) << "the line is heard";
    double moved = 0;
    for (int v = 0; v < g_mesh.vertexCount; ++v)
        moved = std::max(moved, static_cast<double>(std::fabs(g_poses.working()[v].y - start[static_cast<size_t>(v)].y)));
    EXPECT_GT(moved, 0.01) << "the face moves with the line";
}

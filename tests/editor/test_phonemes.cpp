// The phoneme strip and the key edits: marks and names of both tracks around the current
// frame, the track tabs, keying through the pose buttons and removal with Backspace.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "anim/scene.h"
#include "editor/editor_state.h"
#include "editor/screen.h"
#include "mesh/mesh.h"
#include "platform/keys.h"
#include "platform/test_backend.h"
#include "render/draw.h"
#include "tests/editor/driver.h"

namespace {


int mark_pixels(GlBuffer b, int slot, int track) {
    const int x = strip_slot_x(slot), y = kTrackLineY[track];
    return driver::count_colour(b, x - 4, y - 4, x + 4, y + 4, kKeyBox);
}

// Where a key's name is drawn, clear of its mark.
std::vector<unsigned char> name_pixels(GlBuffer b, int slot, int track) {
    const int x = strip_slot_x(slot), y = kTrackLineY[track];
    return driver::read_box(b, x - 7, y + 6, x + 55, y + 24);
}


void expect_near_shape(const std::vector<Vec3>& a, const std::vector<Vec3>& b, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t v = 0; v < a.size(); ++v) {
        EXPECT_NEAR(a[v].x, b[v].x, 1e-4) << what << " vertex " << v;
        EXPECT_NEAR(a[v].y, b[v].y, 1e-4) << what << " vertex " << v;
        EXPECT_NEAR(a[v].z, b[v].z, 1e-4) << what << " vertex " << v;
    }
}

// The lower (key) part of pose k's button.
void click_key_zone(int k) {
    const PoseButton& b = g_pose_panel.poses[static_cast<size_t>(k)];
    driver::click(static_cast<int>(b.x0) + 30, static_cast<int>(b.y0) + 30);
}

using Phonemes = PanelTest;

struct StripCase {
    int currentFrame;
    int track;          // 0 or 1
    int keyFrame;       // -1: no key is set, only the cleared tracks' 51s are there
    int expectedSlot;   // -1: no mark anywhere on the track
};

TEST_F(Phonemes, StripMarksKeysOfEitherTrackInTheirFrameSlots) {
    const StripCase cases[] = {
        {3, 0, 1, 5},        {3, 0, 10, 14},     {3, 0, 11, -1},    {12, 1, 6, 1},
        {12, 1, 19, 14},     {12, 0, 12, 7},     {12, 1, 4, -1},    {9999, 0, 9999, 7},
        // Index 0 and 10000 hold 51 after a clear; frames outside 1-9999 never show a key.
        {3, 0, -1, -1},      {9995, 0, -1, -1},  {9999, 1, -1, -1},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE("currentFrame " + std::to_string(c.currentFrame) + " track " + std::to_string(c.track + 1) +
                     " key at " + std::to_string(c.keyFrame));
        clear_phoneme_tracks();
        if (c.keyFrame >= 0) g_scene.tracks[static_cast<size_t>(c.track)][static_cast<size_t>(c.keyFrame)] = 37;
        g_scene.currentFrame = c.currentFrame;
        redraw_screen_partial();
        for (GlBuffer b : {BufferBack, BufferFront})
            for (int slot = 1; slot < kStripSlots; ++slot) {
                EXPECT_EQ(mark_pixels(b, slot, c.track) > 0, slot == c.expectedSlot) << "slot " << slot << " buffer " << b;
                EXPECT_EQ(mark_pixels(b, slot, 1 - c.track), 0) << "other track, slot " << slot;
            }
    }
}

// Before its first key a track holds that key's pose and after its last key the last
// one's; the strip draws a band along the track line over those frames, and the held
// pose's name in grey where its key is out of sight.
struct HoldCase {
    int currentFrame;
    std::vector<int> keyFrames;   // pose 37 at each, on track 2
    std::vector<int> bandSlots;   // slots (other than a key's) with the band
    int greyNameSlot;             // -1: none
};

int band_pixels(GlBuffer b, int slot, int track) {
    const int x = strip_slot_x(slot), y = kTrackLineY[track];
    return driver::count_colour(b, std::max(x - 20, 0), y - 3, x + 20, y + 3, kHeldBand);
}

TEST_F(Phonemes, StripShowsWhereATrackHoldsItsFirstOrLastKey) {
    // Slot c shows frame currentFrame - 7 + c.
    const HoldCase cases[] = {
        // frame 1 in slot 5, the key in slot 9: held before it from slot 5 on, and after it.
        {3, {5}, {5, 6, 7, 8, 10, 11, 12, 13, 14}, -1},
        // The key (frame 30) is past slot 14: held from frame 1 (slot 7) to the end, named.
        {1, {30}, {7, 8, 9, 10, 11, 12, 13, 14}, 14},
        // The key (frame 20) is behind slot 0: held over every slot, named in slot 1 (the
        // track tabs cover slot 0).
        {50, {20}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 1},
        // Keys at the first and the last frame: nothing is held, the spline runs between.
        {5000, {1, 9999}, {}, -1},
        // Between two keys nothing is held either.
        {12, {4, 20}, {}, -1},
        {12, {}, {}, -1},
    };
    for (const HoldCase& c : cases) {
        SCOPED_TRACE("currentFrame " + std::to_string(c.currentFrame));
        clear_phoneme_tracks();
        for (int f : c.keyFrames) g_scene.tracks[1][static_cast<size_t>(f)] = 37;
        g_scene.currentFrame = c.currentFrame;
        redraw_screen_partial();
        for (int slot = 0; slot < kStripSlots; ++slot) {
            const int f = c.currentFrame - 7 + slot;
            if (std::find(c.keyFrames.begin(), c.keyFrames.end(), f) != c.keyFrames.end()) continue;
            const bool band = std::find(c.bandSlots.begin(), c.bandSlots.end(), slot) != c.bandSlots.end();
            EXPECT_EQ(band_pixels(BufferBack, slot, 1) > 0, band) << "slot " << slot;
            EXPECT_EQ(band_pixels(BufferBack, slot, 0), 0) << "track 1, slot " << slot;
            const int x = strip_slot_x(slot), y = kTrackLineY[1];
            EXPECT_EQ(driver::count_colour(BufferBack, std::max(x - 7, 0), y + 6, x + 55, y + 24, kHeldName) > 0, slot == c.greyNameSlot)
                << "grey name, slot " << slot;
        }
    }
}

TEST_F(Phonemes, KeyNameIsTheNameOfItsPoseInThePoseTable) {
    const struct {
        int pose;
        const char* name;
    } cases[] = {{35, "OO/W"}, {33, "AH"}, {45, "BIG AH"}, {50, "Spare"}, {7, "0007"}, {32, "0032"}};
    const int slot = 5, track = 1;
    g_scene.currentFrame = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_phoneme_tracks();
        select_back_buffer();
        draw_phoneme_strip();
        const std::vector<unsigned char> empty = name_pixels(BufferBack, slot, track);
        set_color(0, 0, 0);
        set_text_pos(strip_slot_x(slot) - 7, kTrackLineY[track] + 10);
        draw_text(c.name);
        const std::vector<unsigned char> expected = name_pixels(BufferBack, slot, track);
        ASSERT_NE(expected, empty) << "the reference name drew nothing";

        g_scene.tracks[1][18] = c.pose;
        redraw_screen_partial();
        EXPECT_EQ(name_pixels(BufferBack, slot, track), expected);
        EXPECT_EQ(name_pixels(BufferFront, slot, track), expected);
    }
}

TEST_F(Phonemes, TrackTabClickChoosesTheTrackAndConsumesThePress) {
    const struct {
        int startTrack, mx, my, expected;
    } cases[] = {
        {2, 20, 150, 1}, {1, 20, 200, 2},  {1, 20, 240, 2}, {2, 20, 183, 1},  // the border y = 183 is track 1
        {1, 20, 184, 2}, {2, 4, 124, 1},   {1, 39, 242, 2},
        {2, 40, 150, 2}, {1, 3, 200, 1},   {1, 20, 243, 1}, {2, 20, 123, 2},  // edges miss
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("from track " + std::to_string(c.startTrack) + " at (" + std::to_string(c.mx) + ", " +
                     std::to_string(c.my) + ")");
        g_phonemes.activeTrack = c.startTrack;
        redraw_screen_partial();
        driver::move_to(c.mx, c.my);
        driver::left(true);
        EXPECT_EQ(g_phonemes.activeTrack, c.expected);
        const bool onTab = c.mx > 3 && c.mx < 40 && c.my > 123 && c.my < 243;
        if (onTab) {
            EXPECT_EQ(g_input.left, Up) << "the press was not consumed";
            EXPECT_EQ(g_app.state, AppState::Idle);
        }
        driver::left(false);
        EXPECT_EQ(g_app.state, AppState::Idle);
        for (GlBuffer b : {BufferBack, BufferFront}) {
            EXPECT_EQ(driver::virtual_pixel(b, 23, 160), c.expected == 1 ? kSunkenFill : kRaisedFill) << "tab 1, buffer " << b;
            EXPECT_EQ(driver::virtual_pixel(b, 23, 220), c.expected == 2 ? kSunkenFill : kRaisedFill) << "tab 2, buffer " << b;
        }
    }
}

TEST_F(Phonemes, PoseButtonKeysThePoseOnTheActiveTrackAndReplacesAKeyThere) {
    load_width_fixture("phonemes_keying");
    g_scene.currentFrame = 12;
    click_key_zone(35);
    EXPECT_EQ(g_scene.tracks[0][12], 35);
    ASSERT_EQ(g_scene.keyLists[0].length, 3) << "the key lists were not rebuilt";
    EXPECT_EQ(g_scene.keyLists[0].entries[1].frame, 12);
    EXPECT_EQ(g_scene.keyLists[0].entries[1].pose, 35);
    expect_near_shape(working_shape(), pose_slot(35), "face after keying 35");
    for (GlBuffer b : {BufferBack, BufferFront}) EXPECT_GT(mark_pixels(b, 7, 0), 0) << "buffer " << b;

    click_key_zone(40);
    int keys = 0;
    for (int f = 1; f <= kLastKeyFrame; ++f) keys += g_scene.tracks[0][static_cast<size_t>(f)] >= 0;
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(g_scene.tracks[0][12], 40);
    expect_near_shape(working_shape(), pose_slot(40), "face after keying 40 over 35");

    driver::click(20, 220);   // track 2
    click_key_zone(33);
    EXPECT_EQ(g_scene.tracks[1][12], 33);
    EXPECT_EQ(g_scene.tracks[0][12], 40);
    for (GlBuffer b : {BufferBack, BufferFront}) {
        EXPECT_GT(mark_pixels(b, 7, 0), 0) << "buffer " << b;
        EXPECT_GT(mark_pixels(b, 7, 1), 0) << "buffer " << b;
    }
}

TEST_F(Phonemes, BackspaceRemovesTheActiveTracksKeyAndEvaluatesTheFace) {
    load_width_fixture("phonemes_backspace");
    const std::vector<Vec3> neutral = working_shape();
    g_scene.currentFrame = 30;
    click_key_zone(20);
    driver::click(20, 220);
    click_key_zone(45);
    ASSERT_EQ(g_scene.tracks[0][30], 20);
    ASSERT_EQ(g_scene.tracks[1][30], 45);

    driver::tap(kScanBackspace);   // track 2 is active
    EXPECT_EQ(g_scene.tracks[1][30], kNoKey);
    EXPECT_EQ(g_scene.tracks[0][30], 20);
    expect_near_shape(working_shape(), pose_slot(20), "face with track 1's key only");
    for (GlBuffer b : {BufferBack, BufferFront}) {
        EXPECT_EQ(mark_pixels(b, 7, 1), 0) << "buffer " << b;
        EXPECT_GT(mark_pixels(b, 7, 0), 0) << "buffer " << b;
    }

    driver::click(20, 150);
    driver::tap(kScanBackspace);
    EXPECT_EQ(g_scene.tracks[0][30], kNoKey);
    expect_near_shape(working_shape(), neutral, "face with no keys");

    // Nothing to remove: the tracks stay as they are, the face is evaluated all the same.
    g_scene.tracks[0][31] = 12;
    rebuild_key_lists();
    fetch_pose(3);
    driver::tap(kScanBackspace);
    EXPECT_EQ(g_scene.tracks[0][31], 12);
    EXPECT_EQ(g_scene.tracks[0][30], kNoKey);
    expect_near_shape(working_shape(), pose_slot(12), "face evaluated at frame 30 next to the key at 31");
}

// Backspace on the key at the range's first frame: the face there holds the next key's
// pose, as the evaluation does before a track's first key, and the strip shows the hold.
TEST_F(Phonemes, BackspaceOnTheFirstKeyShowsTheHoldOfTheNext) {
    load_width_fixture("phonemes_first_key");
    g_scene.currentFrame = 1;
    click_key_zone(20);
    g_scene.currentFrame = 5;
    click_key_zone(37);
    g_scene.currentFrame = 1;
    rebuild_key_lists();
    redraw_screen_partial();
    expect_near_shape(working_shape(), pose_slot(20), "face at the first key");
    for (GlBuffer b : {BufferBack, BufferFront}) EXPECT_EQ(band_pixels(b, 7, 0), 0) << "buffer " << b;

    driver::tap(kScanBackspace);
    ASSERT_EQ(g_scene.tracks[0][1], kNoKey);
    expect_near_shape(working_shape(), pose_slot(37), "frame 1 holds the key at frame 5");
    for (GlBuffer b : {BufferBack, BufferFront}) {
        EXPECT_EQ(mark_pixels(b, 7, 0), 0) << "buffer " << b;
        for (int slot : {7, 8, 9, 10}) EXPECT_GT(band_pixels(b, slot, 0), 0) << "slot " << slot << " buffer " << b;
        EXPECT_EQ(band_pixels(b, 6, 0), 0) << "frame 0 is no frame of the take, buffer " << b;
        EXPECT_GT(mark_pixels(b, 11, 0), 0) << "buffer " << b;
    }
}

TEST_F(Phonemes, KeyEditsStayInsideTheTwoTracks) {
    // A stray active track counts as track 1; a frame past the tracks' last index is
    // left alone instead of being written past the end.
    const struct {
        int activeTrack, frame, track;   // track -1: nothing may change
    } cases[] = {{1, 12, 0}, {2, 12, 1}, {0, 12, 0}, {3, 12, 0}, {-7, 9999, 0}, {1, 10001, -1}, {2, 20000, -1}, {1, -3, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("active track " + std::to_string(c.activeTrack) + ", frame " + std::to_string(c.frame));
        clear_phoneme_tracks();
        const auto before = g_scene.tracks;
        g_phonemes.activeTrack = c.activeTrack;
        g_scene.currentFrame = c.frame;
        set_phoneme_key(44);
        if (c.track < 0) {
            EXPECT_EQ(g_scene.tracks, before);
            continue;
        }
        EXPECT_EQ(g_scene.tracks[static_cast<size_t>(c.track)][static_cast<size_t>(c.frame)], 44);
        EXPECT_EQ(g_scene.tracks[static_cast<size_t>(1 - c.track)], before[static_cast<size_t>(1 - c.track)]);
        clear_phoneme_key();
        EXPECT_EQ(g_scene.tracks, before);
    }
}

}  // namespace

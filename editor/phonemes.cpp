// The phoneme strip and the key edits of the two phoneme tracks (editor/phonemes.h).
// Keys are stored in the scene's tracks; the key lists of the evaluation are rebuilt
// after every change here, because the spline reads only those.
#include "editor/phonemes.h"

#include <algorithm>

#include "anim/scene.h"
#include "editor/editor_state.h"
#include "editor/pose_panel.h"
#include "editor/screen.h"
#include "editor/tools.h"
#include "editor/transport.h"
#include "render/draw.h"
#include "render/waveform.h"
#include "render/widgets.h"
#include "tools/history.h"


namespace {

// The scene's track behind activeTrack; anything but 2 counts as track 1, so that a
// stray value can never index past the two tracks.
int active_track_index() {
    return g_phonemes.activeTrack == 2 ? 1 : 0;
}

PhonemeTrack& active_track() {
    return g_scene.tracks[active_track_index()];
}

bool frame_in_track(int f) {
    return f >= 1 && f <= kLastKeyFrame;
}

void draw_key_mark(int x, int y, int pose) {
    set_color(kTrackLine);
    move_to(x, y - 2);
    line_to(x, y + 2);
    set_color(kKeyBox);
    move_to(x - 3, y - 3);
    line_to(x + 3, y - 3);
    line_to(x + 3, y + 3);
    line_to(x - 3, y + 3);
    line_to(x - 3, y - 3);
    set_color(kBlack);
    set_text_pos(x - 7, y + 10);
    draw_text(pose_table_name(pose));
}

// The frame's x on the strip, kept within the slots' reach.
int strip_x_of_frame(int f) {
    const int lo = strip_slot_x(0), hi = strip_slot_x(kStripSlots - 1) + kStripSlotStep / 2;
    const long x = static_cast<long>(kStripSlotStep) * (f - g_scene.currentFrame + kStripSlots / 2) + kStripLeft;
    return static_cast<int>(std::clamp<long>(x, lo, hi));
}

void draw_band(int x0, int x1, int y) {
    if (x1 <= x0) return;
    set_color(kHeldBand);
    for (int dy : {-1, 1}) {
        move_to(x0, y + dy);
        line_to(x1, y + dy);
    }
}

// Before its first key a track holds that key's pose, and after its last key the last
// one's: a band along the track line shows the frames where the face holds a pose that
// no mark of theirs names, with the pose's name in grey where its key is out of sight.
void draw_holds(const PhonemeTrack& track, int y) {
    int first = -1, last = -1;
    for (int f = 1; f <= kLastKeyFrame; ++f)
        if (track[static_cast<size_t>(f)] >= 0) {
            if (first < 0) first = f;
            last = f;
        }
    if (first < 0) return;
    const int lowest = g_scene.currentFrame - kStripSlots / 2, highest = g_scene.currentFrame + kStripSlots / 2;
    if (first > 1 && lowest < first) {
        draw_band(strip_x_of_frame(1), first > highest ? strip_x_of_frame(highest + 1) : strip_x_of_frame(first) - 4, y);
        if (first > highest) {
            set_color(kHeldName);
            set_text_pos(strip_slot_x(kStripSlots - 1) - 7, y + 10);
            draw_text(pose_table_name(track[static_cast<size_t>(first)]));
        }
    }
    if (last < kLastKeyFrame && highest > last) {
        draw_band(last < lowest ? strip_x_of_frame(lowest) : strip_x_of_frame(last) + 4, strip_x_of_frame(kLastKeyFrame), y);
        if (last < lowest) {
            set_color(kHeldName);
            set_text_pos(strip_slot_x(1) - 7, y + 10);   // slot 0 lies under the track tabs
            draw_text(pose_table_name(track[static_cast<size_t>(last)]));
        }
    }
}

void draw_track_tab(int track, int y0, int y1, int labelY) {
    Point3 p0 = make_point(3, y0, 0), p1 = make_point(43, y1, 0);
    if (g_phonemes.activeTrack == track) draw_box_sunken(p0, p1);
    else draw_box_raised(p0, p1);
    set_color(kTrackTabLabel);
    set_text_pos(18, labelY);
    draw_text(track == 1 ? "1" : "2");
}

void draw_strip_both_buffers() {
    draw_phoneme_strip();
    swap_frame();
    draw_phoneme_strip();
}

}  // namespace

void set_phoneme_key(int k) {
    const int f = g_scene.currentFrame;
    // The editor keeps currentFrame inside the range, but a track has no room past its
    // last index, so a frame outside it is left alone rather than written past the end.
    if (f < 0 || f >= kTrackFrames) return;
    // The key and the face: rebuilding the key lists evaluates the frame again.
    const bool opened = begin_feature_change("phoneme key");
    history_capture_track(active_track_index());
    history_capture_slot(kWorkingSlot);
    active_track()[static_cast<size_t>(f)] = k;
    rebuild_key_lists();
    end_feature_change(opened);
    draw_strip_both_buffers();
}

void clear_phoneme_key() {
    const int f = g_scene.currentFrame;
    if (f < 0 || f >= kTrackFrames) return;
    active_track()[static_cast<size_t>(f)] = kNoKey;
}

void select_track() {
    if (!hit_test(3, 123, 40, 243)) return;
    g_phonemes.activeTrack = 1;
    draw_strip_both_buffers();
    if (hit_test(3, 183, 40, 243)) {
        g_phonemes.activeTrack = 2;
        draw_strip_both_buffers();
    }
    g_input.left = Up;
}

void draw_phoneme_strip() {
    set_color(kLitFill);
    fill_rect(kStripLeft, kStripBottom, kStripRight, kStripTop);
    // The sound of each slot's frame behind its keys, the slot centred on its mark.
    if (const Envelope* e = audio_envelope(g_scene.frameRate))
        draw_envelope_slots(*e, g_scene.currentFrame - kStripSlots / 2, kStripSlots,
                            kStripLeft - kStripSlotStep / 2, kStripSlotStep, kStripSlots / 2, kWaveMiddleY,
                            kWaveHalfHeight);
    set_color(kItemText);
    for (int x : {485, 486, 559, 560}) {
        move_to(x, kStripBottom);
        line_to(x, kStripTop);
    }
    set_color(kTrackLine);
    for (int y : kTrackLineY) {
        move_to(0, y);
        line_to(kStripRight, y);
    }
    for (int t = 0; t < 2; ++t) {
        const PhonemeTrack& track = g_scene.tracks[static_cast<size_t>(t)];
        draw_holds(track, kTrackLineY[t]);
        for (int c = 0; c < kStripSlots; ++c) {
            const int f = g_scene.currentFrame - 7 + c;
            if (!frame_in_track(f)) continue;
            const int pose = track[static_cast<size_t>(f)];
            if (pose >= 0) draw_key_mark(strip_slot_x(c), kTrackLineY[t], pose);
        }
    }
    draw_track_tab(1, 123, 183, 138);
    draw_track_tab(2, 184, 243, 199);
}

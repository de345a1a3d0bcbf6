// The phoneme strip and the key edits of the two phoneme tracks (editor/phonemes.h).
// Keys are stored in the scene's tracks; the key lists of the evaluation are rebuilt
// after every change here, because the spline reads only those.
#include "editor/phonemes.h"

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

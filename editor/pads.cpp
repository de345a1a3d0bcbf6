// Pad try-out and recording. The live face of both shows the performed group at the
// scene's gain of 1.3 over the neutral; recording adds the phoneme tracks and limits
// itself to the vertices the viewport drew, so that it keeps pace with the frame timer.
#include "editor/pads.h"

#include <algorithm>
#include <string>

#include "anim/scene.h"
#include "editor/editor_state.h"
#include "editor/phonemes.h"
#include "editor/pose_panel.h"
#include "editor/screen.h"
#include "editor/shell.h"
#include "editor/timeline.h"
#include "editor/tools.h"
#include "editor/transport.h"
#include "mesh/mesh.h"
#include "render/draw.h"
#include "render/viewport.h"
#include "tools/history.h"


namespace {

constexpr double kPadGain = 1.3;

// The working shape for the pad weights of the current links, over every vertex or only
// the drawn ones, with or without the phoneme tracks.
void show_pad_blend(const PadWeights& w, bool drawnOnly, bool withPhonemes) {
    const Mesh& m = g_mesh;
    Vec3* working = g_poses.working();
    const Vec3* pose[4];
    for (int k = 0; k < 4; ++k) {
        const int slot = g_performance.currentLinks[k];
        pose[k] = g_poses.slot(slot >= 0 && slot < kPoseSlots ? slot : kRestSlot);
    }
    for (int v = 0; v < m.vertexCount; ++v) {
        if (drawnOnly && !m.drawn[v]) continue;
        const Vec3 n = m.neutral[v];
        double d[3] = {0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            d[0] += w.weights[k] * (static_cast<double>(pose[k][v].x) - n.x);
            d[1] += w.weights[k] * (static_cast<double>(pose[k][v].y) - n.y);
            d[2] += w.weights[k] * (static_cast<double>(pose[k][v].z) - n.z);
        }
        Vec3 out{static_cast<float>(n.x + kPadGain * d[0]), static_cast<float>(n.y + kPadGain * d[1]),
                 static_cast<float>(n.z + kPadGain * d[2])};
        if (withPhonemes) {
            const Vec3 p = phoneme_offset(v);
            out = {out.x + p.x, out.y + p.y, out.z + p.z};
        }
        working[v] = out;
    }
}

void redraw_view() {
    set_main_view();
    draw_main_view(view_mode());
}

// The view in both buffers, so that no later swap brings back a frame drawn with the
// pad guide over it.
void redraw_view_both_buffers() {
    redraw_view();
    redraw_view();
}

void timeline_both_buffers() {
    draw_timeline();
    swap_frame();
    draw_timeline();
}

}  // namespace

void mouse_to_pad(float& x, float& y) {
    const float mx = static_cast<float>(g_input.mouseX);
    const float my = static_cast<float>(g_input.mouseY);
    const float rx = std::clamp(((mx - 100.0f) / 700.0f - 0.5f) * 20.0f, -10.0f, 10.0f);
    const float ry = std::clamp(((my - 250.0f) / 700.0f - 0.5f) * 20.0f, -10.0f, 10.0f);
    x = rx * 0.1f;
    y = ry * 0.1f;
}

int group_of_pose() {
    PerformanceState& p = g_performance;
    int g = 1;
    if (p.selectedPose >= 1 && p.selectedPose <= 32) g = (p.selectedPose - 1) / 4 + 1;
    else p.selectedPose = 2;
    for (int k = 0; k < 4; ++k) p.currentLinks[k] = 4 * g - 3 + k;
    return g;
}

void begin_performance() {
    rebuild_key_lists();
    const int g = group_of_pose();
    if (g_app.state != AppState::Testing) g_scene.groups[g - 1].enabled = true;
    draw_group_labels();
    swap_frame();
    draw_group_labels();
    g_scene.currentFrame = g_scene.rangeStart;
    redraw_view();
    // A recording blends the chosen group's four default poses, so the group's links
    // become those: playback and the saved scene then show the face that was performed.
    // A try-out changes nothing that is saved, links included.
    if (g_app.state != AppState::Testing) {
        PerformanceGroup& group = g_scene.groups[static_cast<size_t>(g_performance.currentGroup)];
        for (int k = 0; k < 4; ++k) group.links[static_cast<size_t>(k)] = g_performance.currentLinks[k];
    }
}

void start_try_out() {
    set_transport(0, 0, 0);
    g_input.test = TestOn;
    g_input.record = RecordOff;
    g_view.preferSolid = g_view.solid;
    refresh_timeline();
    g_app.state = AppState::Testing;
    begin_performance();
    dispatch_input();
}

void start_recording() {
    // One change from the start to the end of the take: the pads of the group recorded
    // into, the enabled flag of the group the pose panel chose, the live face.
    history_begin("recording");
    history_capture_group(g_performance.currentGroup);
    history_capture_slot(kWorkingSlot);
    if (g_performance.selectedPose >= 1 && g_performance.selectedPose <= 32)
        history_capture_group((g_performance.selectedPose - 1) / 4);
    else
        history_capture_group(0);
    set_transport(0, 0, 0);
    g_input.test = TestOff;
    g_input.record = RecordOff;
    start_frame_timer();
    g_input.record = RecordOn;
    refresh_timeline();
    g_app.state = AppState::Recording;
    begin_performance();
}

void test_pad_tick() {
    PerformanceState& p = g_performance;
    const int flag = g_input.test;
    if (flag == TestOn) mouse_to_pad(p.padX, p.padY);
    if (flag != TestOn && flag != TestEndAsked) return;
    show_pad_blend(pad_to_weights(p.padX, p.padY), false, false);
    if (flag == TestOn) {
        redraw_view();
        return;
    }
    g_input.right = Up;
    g_input.left = Up;
    g_input.test = TestOff;
    g_input.transport.play = 0;
    g_input.transport.reverse = 0;
    g_input.transport.stop = 1;
    g_input.record = RecordOff;
    g_app.state = AppState::Idle;
    g_view.solid = g_view.preferSolid;
    g_scene.visibleOnly = true;
    redraw_view_both_buffers();
    for (int pass = 0; pass < 2; ++pass) {
        show_status("      ");
        layout_timeline();
        draw_timeline();
        if (pass == 0) swap_frame();
    }
}

void record_tick() {
    Scene& s = g_scene;
    PerformanceState& p = g_performance;
    if (s.currentFrame < s.rangeEnd && g_input.record == RecordOn) {
        const int frame = std::clamp(s.currentFrame, 0, kPadFrames - 1);
        mouse_to_pad(p.padX, p.padY);
        PerformanceGroup& group = s.groups[p.currentGroup];
        group.padX[frame] = p.padX;
        group.padY[frame] = p.padY;
        const PadWeights w = pad_to_weights(p.padX, p.padY);
        locate_segments(s.currentFrame);
        show_pad_blend(w, true, true);
        draw_timeline();
        audio_scrub(s.currentFrame);
        draw_phoneme_strip();
        s.visibleOnly = true;
        redraw_view();
        ++s.currentFrame;
        if (s.currentFrame == s.rangeEnd) {
            // A recording that runs to the end holds its last position on the range end,
            // which the scene file and the model sequence write too: otherwise their last
            // frame would snap the group back to whatever the track held there.
            const int end = std::clamp(s.rangeEnd, 0, kPadFrames - 1);
            group.padX[end] = p.padX;
            group.padY[end] = p.padY;
        }
    }
    if (s.currentFrame >= s.rangeEnd || g_input.record == RecordStopAsked) {
        stop_frame_timer();
        g_app.state = AppState::Idle;
        s.visibleOnly = false;
        // The full evaluation of the range start: the timeline shows that frame, so the
        // face must be that frame too (frame 1 would differ from it for a range after 1).
        s.currentFrame = s.rangeStart;
        evaluate_frame(s.rangeStart);
        redraw_view_both_buffers();
        g_input.record = RecordOff;
        stop_frame_timer();
        layout_timeline();
        timeline_both_buffers();
        draw_phoneme_strip();
        swap_frame();
        draw_phoneme_strip();
        history_commit();
    }
    if (g_input.record == RecordAbortAsked) {
        g_input.record = RecordOff;
        g_app.state = AppState::Idle;
        layout_timeline();
        stop_frame_timer();
        // As when a recording stops: the cursor goes back to the range start, so the face
        // shown must be that frame's full evaluation, not the last recorded one.
        s.visibleOnly = false;
        s.currentFrame = s.rangeStart;
        evaluate_frame(s.rangeStart);
        // The frames recorded before the abort stay, as a take that ended there.
        history_commit();
        redraw_screen_partial();
        timeline_both_buffers();
    }
}

void clear_performance() {
    PerformanceGroup& group = g_scene.groups[g_performance.currentGroup];
    // Nothing is asked first: the status line says what went and how to get it back.
    const std::string text = group.enabled ? "cleared the performance of " + group.name + ": ctrl+Z brings it back"
                                           : group.name + " has no performance to clear";
    const bool opened = begin_feature_change("clear performances");
    history_capture_group(g_performance.currentGroup);
    group.enabled = false;
    end_feature_change(opened);
    draw_group_labels();
    swap_frame();
    draw_group_labels();
    show_status(text.c_str());
}

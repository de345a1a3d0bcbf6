// Performance pads: the mouse over the pad square blends a group's four linked poses.
// Try-out (Testing) shows the blend live without recording; recording (Recording)
// stores the pad position of every frame into the group's pad tracks.
// Depends on the scene and evaluation, the viewport and the input record.
#pragma once

#include "editor/editor_state.h"

// The mouse position as a pad position, each coordinate clamped to [-1, 1].
void mouse_to_pad(float& x, float& y);
// 1-based group of selectedPose, and currentLinks; a pose outside 1-32 gives group 1
// and selectedPose 2.
int group_of_pose();

void begin_performance();
// The T key in Idle and the TEST button: transport cleared, Testing, the try-out begun.
void start_try_out();
// The X key and button in Idle: transport cleared, frame timer on, Recording begun.
void start_recording();
void test_pad_tick();
void record_tick();
// Disables the current performance group and redraws the group labels in both buffers.
void clear_performance();

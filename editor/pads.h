// Performance pads: try-out (Testing) and recording (Recording). The state machine calls
// these when the modes start, on every pass in them and when they are asked to end;
// they land with the pads.
#pragma once

void begin_performance();
void test_pad_tick();
void record_tick();
// Disables the current performance group and redraws the group labels in both buffers.
void clear_performance();

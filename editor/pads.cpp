// Call sites of the performance pads (editor/pads.h): filled when the pads land. Until
// then a try-out ends only by releasing T, and a recording (X) has nothing to end it.
#include "editor/pads.h"

void begin_performance() {}

void test_pad_tick() {}

void record_tick() {}

void clear_performance() {}

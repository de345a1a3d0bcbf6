// The timeline panel and transport row along the bottom of the screen. start_up sets the
// screen area it is laid out in; the state machine calls the operations below. Drawing,
// layout and the buttons land with the timeline; scrubbing already moves the frame.
#pragma once

// Screen area of the timeline layout, set once at start-up (virtual units).
struct TimelineArea {
    int x = 0, y = 0, width = 1280;
};
extern TimelineArea g_timeline_area;

void place_timeline();
void layout_timeline();
void draw_timeline();
// The panel laid out and drawn into both buffers.
void refresh_timeline();
// One step of scrubbing (Scrubbing): the frame follows the mouse; Idle again once the
// left button is no longer Pressed.
void scrub_step();
void range_fields_click();
void transport_buttons_click();

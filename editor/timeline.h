// The timeline panel and transport row along the bottom of the screen: the track with
// the frame cursor, scrubbing, the range start and end fields with their modal typing,
// and the A, S, D, X and TEST buttons. The panel's records are in editor/editor_state.h;
// key polling comes from platform/keys.h.
#pragma once

#include "editor/screen.h"

void place_timeline();
void layout_timeline();
// Clamps currentFrame into the range and places the cursor; with rangeEnd equal to
// rangeStart the cursor stands at the track's left end.
void update_cursor();
void draw_timeline();
// The panel laid out and drawn into both buffers.
void refresh_timeline();
// One step of scrubbing (Scrubbing): the frame follows the mouse; Idle again once the
// left button is no longer Pressed.
void scrub_step();
void range_fields_click();
void transport_buttons_click();

// Modal typing into a range field: polls the keys until Enter or Esc; handles no
// messages meanwhile. The field's label holds the result (Esc: the old text).
void edit_number_field(Widget& field);

// One poll of the field typing, for the modal loop and for tests that step it.
struct FieldEdit {
    Widget* field = nullptr;
    char saved[kWidgetLabelSize] = {};
    char working[kWidgetLabelSize] = {};
    bool waitingForRelease = false;   // a digit was taken; no digit is read until all are up
    bool done = false;
};
void begin_field_edit(FieldEdit& edit, Widget& field);
// Reads the key state once and acts on it; sets `done` on Enter or Esc.
void field_edit_step(FieldEdit& edit);

// The field's text as a decimal integer: its leading digits, 0 when there are none.
int field_value(const Widget& field);

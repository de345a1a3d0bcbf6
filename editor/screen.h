// Screen composition and the group display buttons. The state machine calls these; the
// compositions land with the screen layout, and until then they draw nothing.
#pragma once

void redraw_screen_full();
void redraw_screen_partial();
// A left press on the group display buttons (Idle); the press is not consumed.
void group_buttons_click();

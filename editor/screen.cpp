// Call sites of the screen layout (editor/screen.h): filled when the layout lands.
#include "editor/screen.h"

void redraw_screen_full() {}

void redraw_screen_partial() {}

void group_buttons_click() {}

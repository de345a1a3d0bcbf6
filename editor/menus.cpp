// Call sites of the menus (editor/menus.h): filled when the menus land. Until then no
// title is hit, so MenuOpen is never entered.
#include "editor/menus.h"

void build_menus() {}

void menu_click() {}

// The menu column and its popups: seven menus whose titles stand at the left of the
// screen; a menu opens while the left button is held on its title, follows the mouse
// over its items and runs the item under the mouse on release. The popup is drawn into
// the front buffer. The commands behind the items are in editor/commands.h.
#pragma once

#include "editor/editor_state.h"

// Menu numbers in the column, lowest first.
enum MenuIndex : int { MenuExit = 0, MenuView, MenuPut, MenuGet, MenuTool, MenuEdit, MenuSpeed };

void build_menus();
Menu new_menu(const char* title);
void add_menu(MenuColumn& column, const Menu& menu);
// Appends an item (label, state variable, command) to a menu being built.
void add_item(Menu& menu, const char* label, int32_t* stateVariable, MenuCommand command);

// Bottom y of menu k's title: 250 + its offset.
int menu_title_bottom(const Menu& menu);
void draw_menu_column();
// One title into the current buffer, or (both) into the back buffer, swapped, and again.
void draw_menu_title(const Menu& menu, bool both);

// The title test in Idle and the tracking and closing in MenuOpen (from dispatch_input).
void menu_click();
void open_menu(Menu& menu);
void track_menu(Menu& menu);
void close_menu(Menu& menu);

void draw_popup(const Menu& menu);
void highlight_item(const Menu& menu, int item);
void unhighlight_item(const Menu& menu, int item);
// Index of the last item whose box strictly contains the mouse, -1 outside the popup.
int item_at_mouse(const Menu& menu);

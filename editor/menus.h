// The menu column and its popups: seven menus whose titles stand at the left of the
// screen; a menu opens while the left button is held on its title, follows the mouse
// over its items and runs the item under the mouse on release. The popup is drawn into
// the front buffer. The commands behind the items are in editor/commands.h.
#pragma once

#include <array>
#include <cstdint>

constexpr int kMenuTextSize = 256;
constexpr int kMenuItemSlots = 60;
constexpr int kChoosableItems = 40;     // items beyond these could not be chosen
constexpr int kMenuSlots = 35;

struct Menu;
using MenuCommand = void (*)(Menu& menu);

struct MenuItem {
    char label[kMenuTextSize] = {};
    int32_t look = 0;                   // 0 raised, 1 sunken, -1 raised with grey text
    int32_t* stateVariable = nullptr;   // flipped when the item is chosen; copied into look on opening
    MenuCommand command = nullptr;
};

struct Menu {
    int32_t x = 0;                      // the column's x when added
    int32_t y = 0;                      // offset from the column's y
    int32_t pressed = 0;                // 1 while open
    int32_t width = 80;
    int32_t height = 26;
    char title[kMenuTextSize] = {};
    std::array<MenuItem, kMenuItemSlots> items;
    int32_t itemCount = 0;
    int32_t selected = -1;              // item under the mouse while tracking, -1 none
};

struct MenuColumn {
    int32_t x = 5, y = 250, width = 80;
    int32_t cursor = 0;                 // y offset of the next menu added
    int32_t count = 0;
    std::array<Menu, kMenuSlots> menus;
};

// Built once at start-up; only looks, pressed and selected change afterwards.
struct MenuUi {
    MenuColumn column;
    int openMenu = -1;                  // menu being shown, -1 none
    int lastHover = -1;                 // item highlighted by the last tracking step; kept across menus
};
extern MenuUi g_menus;

// Menu numbers in the column, lowest first.
enum MenuIndex : int { MenuExit = 0, MenuView, MenuPut, MenuGet, MenuTool, MenuEdit, MenuSpeed, MenuCountBuilt };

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

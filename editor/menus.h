// The menu column and its popups. start_up builds them and dispatch_input hands them the
// title test (Idle) and the tracking (MenuOpen); they land with the menus and commands.
#pragma once

void build_menus();
void menu_click();

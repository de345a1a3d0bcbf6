// The menu column, its popups and their tracking (editor/menus.h). Popups are drawn into
// the front buffer so that they appear at once over the screen and vanish with the next
// redraw; the items' commands and flags come from editor/commands.h.
#include <cassert>
#include <cstdio>
#include <cstring>

#include "editor/editor_state.h"
#include "editor/commands.h"
#include "editor/menus.h"
#include "editor/movie_command.h"
#include "editor/screen.h"
#include "render/draw.h"
#include "render/widgets.h"


namespace {

void copy_text(char* out, const char* text) {
    // Text longer than kMenuTextSize - 1 characters is cut and still ends in a zero; a null text
    // becomes an empty one.
    std::snprintf(out, kMenuTextSize, "%s", text ? text : "");
}

Point3 corner(int x, int y) {
    return make_point(x, y, 0);
}

struct ItemBox {
    int x0, y0, x1, y1;
};

// Items hang downward from the title, 20 units apart. With the title bottom at 250, item 0 covers
// y 255 to 274 and item 1 covers 235 to 254, so neighbours never overlap. Drawing and mouse test
// both use this box and must go on sharing it.
ItemBox item_box(const Menu& menu, int i) {
    int t = menu_title_bottom(menu);
    return ItemBox{107, t + 5 - 20 * i, 390, t + 24 - 20 * i};
}

ItemBox outer_box(const Menu& menu) {
    int t = menu_title_bottom(menu);
    // The bottom edge follows the item count: with the title bottom at 250, one item gives y 240
    // to 280 and eight items give 100 to 280.
    return ItemBox{100, t + 10 - 20 * menu.itemCount, 400, t + 30};
}

void draw_item(const Menu& menu, int i) {
    const MenuItem& item = menu.items[static_cast<size_t>(i)];
    ItemBox b = item_box(menu, i);
    if (item.look == 1) draw_box_sunken(corner(b.x0, b.y0), corner(b.x1, b.y1));
    else draw_box_raised(corner(b.x0, b.y0), corner(b.x1, b.y1));
    // A look of 1 is a sunken box, and -1 is a raised box with its label in the edge colour; other
    // values give a plain raised item.
    set_color(item.look == -1 ? kMidEdge : kItemText);
    set_text_pos(120, menu_title_bottom(menu) + 10 - 20 * i);
    draw_text(item.label);
}

// The item under the mouse: a triangle takes the place where the label normally starts, and the
// label moves from x 120 to 150. The box is painted again as well, so draw_item can later cover
// both and restore the plain look.
void draw_item_lit(const Menu& menu, int i) {
    const MenuItem& item = menu.items[static_cast<size_t>(i)];
    ItemBox b = item_box(menu, i);
    int t = menu_title_bottom(menu);
    if (item.look == 1) draw_box_sunken_lit(corner(b.x0, b.y0), corner(b.x1, b.y1));
    else draw_box_raised_lit(corner(b.x0, b.y0), corner(b.x1, b.y1));
    set_color(item.look == 1 ? kItemMarkerSunken : kItemMarker);
    begin_polygon();
    vertex2(Point2i{120, t + 10 - 20 * i});
    vertex2(Point2i{120, t + 20 - 20 * i});
    vertex2(Point2i{130, t + 15 - 20 * i});
    end_polygon();
    set_color(kItemText);
    set_text_pos(150, t + 10 - 20 * i);
    draw_text(item.label);
}

}  // namespace

// [SECTION] building

Menu new_menu(const char* title) {
    Menu m;
    copy_text(m.title, title);
    m.itemCount = 0;
    m.selected = -1;
    return m;
}

// The item keeps the pointer, not the value, so the state variable must outlive the menu. The look
// starts at 0 and is refreshed from the variable each time the menu opens.
void add_item(Menu& menu, const char* label, int32_t* stateVariable, MenuCommand command) {
    // Only the first 40 items can be chosen; a longer menu would show items that do
    // nothing, so none is ever built.
    assert(menu.itemCount < kChoosableItems && "a menu holds at most 40 choosable items");
    MenuItem& item = menu.items[static_cast<size_t>(menu.itemCount++)];
    copy_text(item.label, label);
    item.look = 0;
    item.stateVariable = stateVariable;
    item.command = command;
}

void add_menu(MenuColumn& column, const Menu& menu) {
    assert(column.count < kMenuSlots && "the menu column is full");
    Menu& slot = column.menus[static_cast<size_t>(column.count++)];
    // The column holds a copy, so items must be added before this call; adding to the caller's
    // menu afterwards changes nothing on screen. The position is set after the copy, which would
    // otherwise overwrite it.
    slot = menu;
    slot.x = column.x;
    slot.y = column.cursor;
    column.cursor += menu.height + 2;
}

void build_menus() {
    MenuColumn& col = g_menus.column;
    // Starting again from an empty column lets this be called more than once. The order of the
    // add_menu calls below must match MenuIndex, because redraw_after_popup finds EDIT by its
    // number.
    col.count = 0;
    col.x = 5;
    col.y = 250;
    col.width = 80;
    col.cursor = 0;
    g_menus.openMenu = -1;
    reset_command_flags();
    CommandFlags& f = g_command_flags;

    Menu m = new_menu("EXIT");
    add_item(m, "Really", &f.plain, cmd_exit_really);
    add_menu(col, m);

    m = new_menu("VIEW");
    // Commands that are not switches share f.plain. Choosing one turns it to 1 before the command
    // runs, and cmd_put_preview_movie, for one, sets it back to 0. Left at 1, it would show every
    // item that shares it as sunken at the next opening.
    add_item(m, "refresh poses", &f.plain, cmd_refresh_poses);
    add_item(m, "toggle solid", &f.plain, cmd_toggle_solid);
    add_item(m, "zoom select", &f.plain, cmd_zoom_select);
    add_item(m, "zoom extents", &f.plain, cmd_zoom_extents);
    add_item(m, "create preview", &f.plain, cmd_create_preview);
    add_menu(col, m);

    m = new_menu("PUT");
    add_item(m, "Model sequence", &f.putModelSequence, cmd_put_model_sequence);
    add_item(m, "Poses", &f.putPoses, cmd_put_poses);
    add_item(m, "Scene", &f.plain, cmd_put_scene);
    add_item(m, "Single Model", &f.plain, cmd_put_single_model);
    add_item(m, "glTF scene", &f.plain, cmd_put_gltf_scene);
    add_item(m, "Preview movie", &f.plain, cmd_put_preview_movie);
    add_menu(col, m);

    m = new_menu("GET");
    add_item(m, "Model", &f.getModel, cmd_get_model);
    add_item(m, "Poses", &f.getPoses, cmd_get_poses);
    add_item(m, "Audio file", &f.getAudio, cmd_get_audio);
    add_item(m, "Scene", &f.plain, cmd_get_scene);
    add_menu(col, m);

    m = new_menu("TOOL");
    add_item(m, "Translate", &f.tool[SculptTranslate], cmd_tool_translate);
    add_item(m, "Inflate", &f.tool[SculptInflate], cmd_tool_inflate);
    add_item(m, "To Neutral", &f.tool[SculptToNeutral], cmd_tool_to_neutral);
    add_item(m, "sharpen/smooth", &f.tool[SculptSharpenSmooth], cmd_tool_sharpen_smooth);
    add_menu(col, m);

    m = new_menu("EDIT");
    add_item(m, "Edit Neutral", &f.editNeutral, cmd_edit_neutral);
    add_item(m, "Replace Neutral", &f.replaceNeutral, cmd_replace_neutral);
    add_item(m, "Deform Poses", &f.deformPoses, cmd_deform_poses);
    add_item(m, "clear phonemes", &f.plain, cmd_clear_phonemes);
    add_item(m, "clear performances", &f.plain, cmd_clear_performances);
    add_item(m, "stabilize poses", &f.plain, cmd_stabilize_poses);
    add_item(m, "undo", &f.plain, cmd_undo);
    add_item(m, "auto phonemes", &f.plain, cmd_auto_phonemes);
    add_menu(col, m);

    m = new_menu("SPEED");
    add_item(m, "Film", &f.film, cmd_rate_film);
    add_item(m, "NTSC Video", &f.video, cmd_rate_video);
    add_item(m, "PAL Video", &f.pal, cmd_rate_pal);
    add_menu(col, m);
}

// [SECTION] the column and its titles

int menu_title_bottom(const Menu& menu) {
    return g_menus.column.y + menu.y;
}

void draw_menu_title(const Menu& menu, bool both) {
    for (int pass = 0; pass < (both ? 2 : 1); ++pass) {
        if (pass == 1) swap_frame();
        int t = menu_title_bottom(menu);
        if (menu.pressed) draw_box_sunken(corner(menu.x, t), corner(menu.x + 80, t + 26));
        else draw_box_raised(corner(menu.x, t), corner(menu.x + 80, t + 26));
        set_color(kLabelText);
        set_text_pos(menu.x + 5, t + 5);
        draw_text(menu.title);
    }
}

void draw_menu_column() {
    const MenuColumn& col = g_menus.column;
    // These numbers repeat the column's x, y and width from build_menus, so a change there has to
    // be made here too. Only the top follows the menus, through the cursor.
    draw_panel(corner(5, 250), corner(85, 250 + col.cursor));
    for (int k = 0; k < col.count; ++k) draw_menu_title(col.menus[static_cast<size_t>(k)], false);
}

// [SECTION] popup drawing

void draw_popup(const Menu& menu) {
    select_front_buffer();
    ItemBox o = outer_box(menu);
    int t = menu_title_bottom(menu);
    draw_box_raised(corner(o.x0, o.y0), corner(o.x1, o.y1));
    // The inner frame surrounds the item boxes: for one item and a title bottom of 250 it spans y
    // 250 to 277, around an item at 255 to 274.
    draw_box_sunken(corner(105, t + 20 - 20 * menu.itemCount), corner(395, t + 27));
    for (int i = 0; i < menu.itemCount; ++i) draw_item(menu, i);
    select_back_buffer();
}

void highlight_item(const Menu& menu, int item) {
    select_front_buffer();
    draw_item_lit(menu, item);
    select_back_buffer();
}

void unhighlight_item(const Menu& menu, int item) {
    select_front_buffer();
    draw_item(menu, item);
    select_back_buffer();
}

// [SECTION] tracking

int item_at_mouse(const Menu& menu) {
    ItemBox o = outer_box(menu);
    if (!hit_test(o.x0, o.y0, o.x1, o.y1)) return -1;
    int found = -1;
    for (int i = 0; i < menu.itemCount; ++i) {
        ItemBox b = item_box(menu, i);
        if (hit_test(b.x0, b.y0, b.x1, b.y1)) found = i;
    }
    return found;
}

void open_menu(Menu& menu) {
    // The default for after the menu: a command that leads to another state sets returnState
    // itself, and close_menu then takes it over.
    g_app.returnState = AppState::Idle;
    // Must come before the loop, which copies the flags into the looks; SPEED would otherwise show
    // the rate flags as they last stood.
    sync_rate_flags();
    for (int i = 0; i < menu.itemCount; ++i) {
        MenuItem& item = menu.items[static_cast<size_t>(i)];
        if (item.stateVariable) item.look = *item.stateVariable;
    }
    draw_popup(menu);
}

void track_menu(Menu& menu) {
    menu.selected = item_at_mouse(menu);
    // Nothing is drawn while the mouse stays on the same item, so the popup is touched only when
    // the hover changes.
    if (menu.selected == g_menus.lastHover) return;
    if (menu.selected != -1) highlight_item(menu, menu.selected);
    // lastHover may come from a menu opened earlier: 7 from EDIT is no item of the one-item EXIT
    // menu, so it is checked against this menu's count before it is used as an index.
    if (g_menus.lastHover != -1 && g_menus.lastHover < menu.itemCount) unhighlight_item(menu, g_menus.lastHover);
    g_menus.lastHover = menu.selected;
}

// EDIT's popup of eight items reaches below the column, over panel fill that only a full
// redraw paints again. VIEW's popup, lower still, keeps the partial redraw: a full one
// sets the view shaded, which would undo its own "solid/wire" item.
static void redraw_after_popup(const Menu& menu) {
    // Compares addresses, so it works only on the menu in the column itself; a copy of EDIT would
    // not be recognised.
    const bool edit = &menu == &g_menus.column.menus[MenuEdit];
    if (edit && outer_box(menu).y0 < g_menus.column.y) redraw_screen_full();
    else redraw_screen_partial();
}

// Relies on menu.selected from the track_menu call just before it. A release outside the items
// leaves -1 there, so no command runs and the popup is only painted away.
void close_menu(Menu& menu) {
    draw_popup(menu);
    swap_frame();
    bool ran = false;
    if (menu.selected >= 0 && menu.selected < kChoosableItems && menu.selected < menu.itemCount) {
        MenuItem& item = menu.items[static_cast<size_t>(menu.selected)];
        if (item.stateVariable) {
            int32_t& v = *item.stateVariable;
            // The flag flips before the command runs, so the command sees the new value. Other
            // values, such as -1, stay as they are, but the command is still called and has to
            // decide for itself.
            if (v == 1) v = 0;
            else if (v == 0) v = 1;
            item.look = v;
        }
        if (item.command) {
            // The popup goes to the front buffer, the swap brings the other one forward, and the
            // second drawing covers that too. Both then show the item's new look while the command
            // runs.
            draw_popup(menu);
            swap_frame();
            draw_popup(menu);
            item.command(menu);
            ran = true;
            g_app.state = g_app.returnState;
            redraw_after_popup(menu);
        }
    }
    if (!ran) redraw_after_popup(menu);
}

void menu_click() {
    MenuColumn& col = g_menus.column;
    if (g_app.state == AppState::Idle && g_input.left == Pressed) {
        for (int k = 0; k < col.count; ++k) {
            Menu& m = col.menus[static_cast<size_t>(k)];
            int t = menu_title_bottom(m);
            if (!hit_test(m.x, t, m.x + 80, t + 26)) continue;
            g_menus.openMenu = k;
            g_app.state = AppState::MenuOpen;
            m.pressed = 1;
            draw_menu_title(m, true);
            open_menu(m);
        }
    }
    // Not an else: the press that opens a menu also goes through the tracking below in the same
    // call, as the state is MenuOpen by now.
    if (g_app.state != AppState::MenuOpen || g_menus.openMenu < 0) return;
    Menu& open = col.menus[static_cast<size_t>(g_menus.openMenu)];
    if (open.itemCount > 0) track_menu(open);
    if (g_input.left == Released) {
        // Cleared before the title is drawn, so that it comes up raised again in both buffers
        // before the command starts.
        open.pressed = 0;
        draw_menu_title(open, true);
        close_menu(open);
        g_menus.openMenu = -1;
        // Marks the release as used, so code that looks at the button later does not take it for a
        // new one.
        g_input.left = Up;
        // Needed when no item was chosen: close_menu sets the state only after a command, and
        // without this the menu would stay open.
        g_app.state = g_app.returnState;
    }
}

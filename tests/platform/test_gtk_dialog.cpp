// The GTK file dialog itself, in the editor's process under Xvfb: a callback inside the
// dialog's own loop looks at the real file chooser (title, filter, folder, modality,
// its owner window) and answers it as a person would. Needs an X display.
// GoogleTest before the X11 headers: X11 defines None and Bool as macros.
#include <gtest/gtest.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <langinfo.h>
#include <locale.h>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/shell.h"
#include "platform/file_dialog.h"
#include "tests/editor/driver.h"

namespace {

struct Seen {
    std::string title, filterName, folder;
    std::vector<std::string> places;   // the folders the dialog was given for its places
    bool modal = false;
    bool save = false;
    bool ownedByEditor = false;
    GtkFileFilter* filter = nullptr;
};

// What the callback does with the dialog, `since` ticks of 50 ms after it came up:
// answer it (return true), or keep going. A person takes a moment between typing a name
// and pressing Save, and the chooser needs it: it checks a new name in the background.
using Answer = std::function<bool(GtkWidget* dialog, Seen& seen, int since)>;

struct Watch {
    Answer answer;
    Seen seen;
    bool found = false;
    int ticks = 0;
    int since = 0;
    bool removed = false;
    bool gaveUp = false;   // the answer never came through: the dialog was closed
};

// Presses the dialog's accept button, as a click on it does (the chooser then checks
// the name in its own way before it answers).
void press_accept(GtkWidget* dialog) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    if (button) gtk_button_clicked(GTK_BUTTON(button));
}

Window editor_xid() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    if (!w || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

GtkWidget* shown_chooser() {
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data))) found = GTK_WIDGET(l->data);
    g_list_free(all);
    return found;
}

gboolean look_and_answer(gpointer data) {
    auto* w = static_cast<Watch*>(data);
    GtkWidget* dialog = shown_chooser();
    if (++w->ticks > 2400 || w->gaveUp) {
        // Two minutes without an answer taken (a loaded machine starts GTK slowly, but
        // not that slowly): close the dialog, so that the test fails instead of hanging.
        w->gaveUp = true;
        if (dialog) gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
        return G_SOURCE_CONTINUE;
    }
    if (!dialog) return G_SOURCE_CONTINUE;
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (!w->found) {
        w->found = true;
        Seen& s = w->seen;
        s.title = gtk_window_get_title(GTK_WINDOW(dialog));
        s.modal = gtk_window_get_modal(GTK_WINDOW(dialog));
        s.save = gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE;
        s.filter = gtk_file_chooser_get_filter(chooser);
        s.filterName = s.filter ? gtk_file_filter_get_name(s.filter) : "";
        Window parent = 0;
        Display* x = GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(dialog));
        XGetTransientForHint(x, GDK_WINDOW_XID(gtk_widget_get_window(dialog)), &parent);
        s.ownedByEditor = parent != 0 && parent == editor_xid();
        GSList* places = gtk_file_chooser_list_shortcut_folders(chooser);
        for (GSList* p = places; p; p = p->next) s.places.push_back(static_cast<const char*>(p->data));
        g_slist_free_full(places, g_free);
    }
    if (w->seen.folder.empty()) {
        // Known once the chooser has taken its folder in.
        gchar* folder = gtk_file_chooser_get_current_folder(chooser);
        w->seen.folder = folder ? folder : "";
        g_free(folder);
    }
    if (!w->answer(dialog, w->seen, w->since++)) return G_SOURCE_CONTINUE;
    w->removed = true;
    return G_SOURCE_REMOVE;
}

DialogOutcome run_watched(const FileDialogRequest& request, const Answer& answer, Seen* seen, std::string* chosen) {
    Watch watch;
    watch.answer = answer;
    guint source = g_timeout_add(50, look_and_answer, &watch);
    DialogOutcome outcome = run_file_dialog(g_shell.window, request, chosen);
    if (!watch.removed) g_source_remove(source);
    EXPECT_TRUE(watch.found) << "no file chooser appeared";
    EXPECT_FALSE(watch.gaveUp) << "the dialog did not take its answer and was closed after two minutes";
    *seen = watch.seen;
    return outcome;
}

bool filter_takes(GtkFileFilter* filter, const char* name) {
    GtkFileFilterInfo info{};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = name;
    return gtk_file_filter_filter(filter, &info);
}

// On GTK's recent-files list, in this process and in the list's file (which the test
// run keeps in a folder of its own through XDG_DATA_HOME).
void expect_on_recent_list(const std::string& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    ASSERT_NE(uri, nullptr);
    EXPECT_TRUE(gtk_recent_manager_has_item(gtk_recent_manager_get_default(), uri)) << uri;
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(data, nullptr) << "the test run sets XDG_DATA_HOME";
    EXPECT_NE(read_bytes(std::string(data) + "/recently-used.xbel").find(uri), std::string::npos)
        << uri << " is not in the list's file: other programs would not see it";
    g_free(uri);
}

std::string cwd() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? buf : "";
}

FileDialogRequest scene_save() {
    FileDialogRequest r;
    r.title = "Save Scene Files";
    r.filterText = "Parlimo Scene Files *.scene";
    r.pattern = "*.scene";
    r.defaultExtension = "scene";
    r.save = true;
    return r;
}

FileDialogRequest model_open() {
    FileDialogRequest r;
    r.title = "Open Model File";
    r.filterText = "Wavefront OBJ files *.obj";
    r.pattern = "*.obj";
    r.defaultExtension = "obj";
    r.mustExist = true;
    return r;
}

class GtkDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(driver::start(false)) << "the editor window could not be made: this test needs an X display (scripts/with-xvfb)";
        old = cwd();
        here = temp_folder("gtk");
        ASSERT_EQ(chdir(here.c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(old.c_str()), 0); }
    std::string old, here;
};

}  // namespace

TEST_F(GtkDialogTest, SaveDialogIsModalOwnedAndOpensInTheCurrentFolder) {
    Seen seen;
    std::string chosen;
    FileDialogRequest request = scene_save();
    const std::string place = temp_folder("gtk-place");
    request.placeFolder = place.c_str();
    DialogOutcome outcome = run_watched(request, [](GtkWidget* d, Seen&, int since) {
        if (since == 2) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(d), "take");
        // Pressed again now and then, in case the chooser was still busy the first time.
        if (since >= 12 && since % 10 == 2) press_accept(d);
        return false;
    }, &seen, &chosen);
    EXPECT_EQ(outcome, DialogChosen);
    EXPECT_EQ(chosen, here + "/take.scene") << "the default extension is added to a typed name";
    EXPECT_EQ(seen.title, "Save Scene Files");
    EXPECT_EQ(seen.filterName, "Parlimo Scene Files *.scene");
    EXPECT_EQ(seen.folder, here);
    EXPECT_TRUE(seen.modal);
    EXPECT_TRUE(seen.save);
    EXPECT_TRUE(seen.ownedByEditor) << "the dialog is transient for the editor window";
    EXPECT_NE(std::find(seen.places.begin(), seen.places.end(), place), seen.places.end())
        << "the folder asked for is among the places";
    expect_on_recent_list(chosen);
}

TEST_F(GtkDialogTest, OpenDialogFilterMatchesEitherCaseAndReturnsTheChosenFile) {
    driver::pump();
    write_text(here + "/HEAD.OBJ", "v 0 0 0\n");
    Seen seen;
    std::string chosen;
    bool upper = false, lower = false, other = true;
    DialogOutcome outcome = run_watched(model_open(), [&](GtkWidget* d, Seen& s, int since) {
        upper = filter_takes(s.filter, "HEAD.OBJ");
        lower = filter_takes(s.filter, "head.obj");
        other = filter_takes(s.filter, "head.objx");
        GtkFileChooser* c = GTK_FILE_CHOOSER(d);
        gchar* now = gtk_file_chooser_get_filename(c);
        bool ready = now != nullptr;
        g_free(now);
        if (!ready) {
            // The folder is read in the background; select once it is there.
            gtk_file_chooser_set_filename(c, (here + "/HEAD.OBJ").c_str());
            return false;
        }
        if (since >= 12 && since % 10 == 2) press_accept(d);
        return false;
    }, &seen, &chosen);
    EXPECT_EQ(outcome, DialogChosen);
    EXPECT_EQ(chosen, here + "/HEAD.OBJ");
    EXPECT_EQ(seen.title, "Open Model File");
    EXPECT_EQ(seen.filterName, "Wavefront OBJ files *.obj");
    EXPECT_FALSE(seen.save);
    EXPECT_TRUE(upper);
    EXPECT_TRUE(lower);
    EXPECT_FALSE(other);
    expect_on_recent_list(chosen);
}

TEST_F(GtkDialogTest, EscapeAndTheCloseBoxCancel) {
    for (int how = 0; how < 2; ++how) {
        Seen seen;
        std::string chosen = "left over";
        DialogOutcome outcome = run_watched(scene_save(), [how](GtkWidget* d, Seen&, int since) {
            if (since == 2) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(d), "never");
            if (since < 12) return false;
            // Esc makes the dialog close itself: the delete-event response, as the close box.
            if (how == 0) g_signal_emit_by_name(d, "close");
            else gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_DELETE_EVENT);
            return true;
        }, &seen, &chosen);
        EXPECT_EQ(outcome, DialogCancelled) << how;
        EXPECT_TRUE(chosen.empty()) << how;
        EXPECT_FALSE(std::filesystem::exists(here + "/never.scene"));
        gchar* uri = g_filename_to_uri((here + "/never.scene").c_str(), nullptr, nullptr);
        EXPECT_FALSE(gtk_recent_manager_has_item(gtk_recent_manager_get_default(), uri)) << "a cancelled name is no recent file";
        g_free(uri);
    }
}

TEST_F(GtkDialogTest, NumbersStillReadWithAPointAfterGtkStarted) {
    // The test runs with LC_ALL set to a locale whose decimal separator is a comma.
    locale_t german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", nullptr);
    ASSERT_NE(german, locale_t(nullptr)) << "the de_DE.UTF-8 locale is needed for this test";
    ASSERT_STREQ(nl_langinfo_l(RADIXCHAR, german), ",");
    freelocale(german);
    Seen seen;
    std::string chosen;
    run_watched(scene_save(), [](GtkWidget* d, Seen&, int) {
        gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
        return true;
    }, &seen, &chosen);
    EXPECT_DOUBLE_EQ(std::strtod("1.5", nullptr), 1.5);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

TEST_F(GtkDialogTest, TheEditorWindowHasTheFocusAgainAfterwards) {
    Seen seen;
    std::string chosen;
    run_watched(scene_save(), [](GtkWidget* d, Seen&, int) {
        gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
        return true;
    }, &seen, &chosen);
    driver::pump_for(200);
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x, &focus, &revert);
    XCloseDisplay(x);
    EXPECT_EQ(focus, editor_xid());
}

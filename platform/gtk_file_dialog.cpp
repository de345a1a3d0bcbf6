// GTK 3 backend of file_dialog.h: the file chooser in the editor's own process, modal and
// transient for the SDL window; what it opens or saves goes on GTK's recent-files list.
// GTK starts at the first dialog with the C locale kept, so numbers still read with ".".
// Depends on GTK 3, GDK's X11 part and the SDL window backend (sdl_internal.h).
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <cstring>
#include <string>

#include "platform/file_dialog.h"
#include "platform/question.h"
#include "platform/sdl_internal.h"

struct GtkDialogState {
    bool tried = false;
    bool ready = false;
    std::string failure;   // why no dialog can be shown
};
GtkDialogState g_gtk;

namespace {

bool sdl_window_is_x11(PlatformWindow* owner, Window* xid) {
    if (!owner || !owner->sdl) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(owner->sdl, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *xid = info.info.x11.window;
    return true;
}

bool ensure_gtk(PlatformWindow* owner) {
    if (g_gtk.tried) return g_gtk.ready;
    g_gtk.tried = true;
    // GTK would otherwise switch the process to the user's locale, and every number
    // read afterwards with strtod would stop at a "." in a German or French locale.
    gtk_disable_setlocale();
    Window xid = 0;
    // The dialog must live on the same display server as the editor window to be owned
    // by it; with SDL on X11 GDK must not pick Wayland.
    if (sdl_window_is_x11(owner, &xid)) gdk_set_allowed_backends("x11");
    g_gtk.ready = gtk_init_check(nullptr, nullptr);
    if (!g_gtk.ready) g_gtk.failure = "no file dialog: GTK cannot open the display";
    return g_gtk.ready;
}

void run_pending_gtk_events() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// Makes the realised dialog a transient of the editor window, so the window manager keeps
// it above the editor and treats the pair as one application window.
GdkWindow* own_by(GtkWidget* dialog, PlatformWindow* owner) {
    Window xid = 0;
    GdkDisplay* display = gdk_display_get_default();
    if (!sdl_window_is_x11(owner, &xid) || !display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
    gtk_widget_realize(dialog);
    GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(display, xid);
    if (foreign) gdk_window_set_transient_for(gtk_widget_get_window(dialog), foreign);
    return foreign;
}

void tell_not_found(GtkWidget* dialog, const std::string& path) {
    GtkWidget* m = gtk_message_dialog_new(GTK_WINDOW(dialog), GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_OK,
                                          "%s\nFile not found.", path.c_str());
    gtk_dialog_run(GTK_DIALOG(m));
    gtk_widget_destroy(m);
}

// A question with Cancel and `goAhead`, modal over `parent` (or the editor window it is
// then made a transient of). Esc and the close box are a cancel, and Cancel is the
// default, so Return alone loses nothing.
GtkWidget* make_question(GtkWindow* parent, const char* title, const std::string& text, const char* goAhead) {
    GtkWidget* m = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                          text.c_str());
    gtk_window_set_title(GTK_WINDOW(m), title);
    gtk_dialog_add_buttons(GTK_DIALOG(m), "_Cancel", GTK_RESPONSE_CANCEL, goAhead, GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(m), GTK_RESPONSE_CANCEL);
    gtk_window_set_keep_above(GTK_WINDOW(m), TRUE);
    return m;
}

bool run_question(GtkWidget* m) {
    const bool yes = gtk_dialog_run(GTK_DIALOG(m)) == GTK_RESPONSE_ACCEPT;
    gtk_widget_destroy(m);
    return yes;
}

void note_written(GtkRecentManager*, gpointer written) {
    *static_cast<bool*>(written) = true;
}

// GTK's recent-files list, which other programs and the dialogs' "Recent" place read
// from its file. The manager writes that file a quarter second after a change: wait for
// the write (a second at most), so that a file chosen just before the editor ends is on
// the list too.
void add_to_recent_files(const std::string& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) return;
    gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, nullptr);
    gchar* mime = type ? g_content_type_get_mime_type(type) : nullptr;
    char fallbackType[] = "application/octet-stream", appName[] = "Parlimo", appExec[] = "parlimo %f";
    GtkRecentData data{};
    data.mime_type = mime ? mime : fallbackType;
    data.app_name = appName;
    data.app_exec = appExec;
    GtkRecentManager* manager = gtk_recent_manager_get_default();
    bool written = false;
    gulong handler = g_signal_connect(manager, "changed", G_CALLBACK(note_written), &written);
    if (gtk_recent_manager_add_full(manager, uri, &data)) {
        const gint64 until = g_get_monotonic_time() + G_USEC_PER_SEC;
        while (!written && g_get_monotonic_time() < until)
            if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(5000);
    }
    g_signal_handler_disconnect(manager, handler);
    g_free(mime);
    g_free(type);
    g_free(uri);
}

void give_focus_back(PlatformWindow* owner) {
    if (!owner || !owner->sdl) return;
    // SDL's X11 driver drops a click that arrives within 10 ms of the window getting the
    // focus. A click made while a load was still running after the dialog reaches the
    // queue together with the focus change and would be lost: let it through, as
    // Windows does.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_RaiseWindow(owner->sdl);
    SDL_SetWindowInputFocus(owner->sdl);
}

}  // namespace

const char* file_dialog_failure() {
    return g_gtk.ready ? "" : g_gtk.failure.c_str();
}

DialogOutcome run_file_dialog(WindowHandle owner, const FileDialogRequest& request, std::string* chosen) {
    chosen->clear();
    if (!ensure_gtk(owner)) return DialogUnavailable;

    GtkFileChooserAction action = request.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(request.title, nullptr, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                                    request.save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);

    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filterText);
    gtk_file_filter_add_pattern(filter, case_blind_pattern(request.pattern).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
    gtk_file_chooser_set_filter(chooser, filter);
    if (request.extraFilterText && request.extraPatterns) {
        // Offered after the first filter, which stays the one chosen at the start.
        GtkFileFilter* extra = gtk_file_filter_new();
        gtk_file_filter_set_name(extra, request.extraFilterText);
        for (const char* const* p = request.extraPatterns; *p; ++p)
            gtk_file_filter_add_pattern(extra, case_blind_pattern(*p).c_str());
        gtk_file_chooser_add_filter(chooser, extra);
    }

    // With no folder given the dialog opens where the editor was started, not in GTK's
    // "Recent" list.
    gchar* cwd = g_get_current_dir();
    gtk_file_chooser_set_current_folder(chooser, request.initialFolder ? request.initialFolder : cwd);
    g_free(cwd);
    if (request.placeFolder) gtk_file_chooser_add_shortcut_folder(chooser, request.placeFolder, nullptr);

    GdkWindow* ownerWindow = own_by(dialog, owner);
    DialogOutcome outcome = DialogCancelled;
    for (;;) {
        // Esc gives GTK_RESPONSE_DELETE_EVENT, the close box too: every answer but the
        // accept button is a cancel.
        if (gtk_dialog_run(GTK_DIALOG(dialog)) != GTK_RESPONSE_ACCEPT) break;
        gchar* name = gtk_file_chooser_get_filename(chooser);
        std::string path = name ? name : "";
        g_free(name);
        if (path.empty()) continue;
        path = with_default_extension(path, request.defaultExtension);
        if (request.mustExist && !is_existing_file(path)) {
            tell_not_found(dialog, path);
            continue;
        }
        // GTK's own overwrite confirmation knows only the chosen name; a pose set or a
        // model sequence replaces the numbered files made from it.
        const std::string question = replace_question(request, path);
        if (!question.empty() && !run_question(make_question(GTK_WINDOW(dialog), kReplaceTitle, question, "_Replace"))) continue;
        *chosen = path;
        outcome = DialogChosen;
        break;
    }
    gtk_widget_destroy(dialog);
    if (ownerWindow) g_object_unref(ownerWindow);
    if (outcome == DialogChosen) add_to_recent_files(*chosen);
    run_pending_gtk_events();
    give_focus_back(owner);
    return outcome;
}

QuestionAnswer ask_question(WindowHandle owner, const char* title, const std::string& text, const char* goAhead) {
    if (!ensure_gtk(owner)) return AnswerUnavailable;
    GtkWidget* m = make_question(nullptr, title, text, goAhead);
    GdkWindow* ownerWindow = own_by(m, owner);
    const bool yes = run_question(m);
    if (ownerWindow) g_object_unref(ownerWindow);
    run_pending_gtk_events();
    give_focus_back(owner);
    return yes ? AnswerGoAhead : AnswerCancel;
}

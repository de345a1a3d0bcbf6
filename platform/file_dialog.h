// The open/save file dialog of the load and save commands: modal, owned by the editor
// window, one filter, a default extension and "must exist" for loads. Backends, chosen at
// link time: gtk_file_dialog.cpp (the program), script_file_dialog.cpp (in-process tests,
// answered from platform/dialog_script.h); file_dialog_rules.cpp holds their shared rules.
#pragma once

#include <string>

#include "platform/window.h"

struct FileDialogRequest {
    const char* title = "";
    const char* filterText = "";       // the filter's display text, e.g. "Wavefront OBJ files *.obj"
    const char* pattern = "";          // e.g. "*.obj"; matched without regard to case
    const char* defaultExtension = ""; // appended (with a ".") to a chosen name that has none
    bool mustExist = false;            // loads: only an existing file can be chosen
    bool save = false;                 // a save dialog (a new name can be typed)
    const char* initialFolder = nullptr;  // null: the current working folder
    const char* placeFolder = nullptr;    // offered among the dialog's places, when given
    // An optional second filter offered after the first: its text and a null-ended
    // list of patterns.
    const char* extraFilterText = nullptr;
    const char* const* extraPatterns = nullptr;
    // Saves: the question to ask before the chosen name is taken, when saving there
    // would replace files ("" when it would not); without one, a chosen file that
    // exists is asked about. Answered "no", the dialog stays open for another name.
    std::string (*replaceQuestion)(const std::string& chosen) = nullptr;
};

enum DialogOutcome : int {
    DialogChosen = 0,      // `chosen` holds the path, default extension applied
    DialogCancelled = 1,   // Esc, the Cancel button or the window's close box
    DialogUnavailable = 2, // no dialog could be shown; file_dialog_failure() says why
};

// Runs the dialog until the user chooses or cancels; `chosen` is empty unless chosen.
DialogOutcome run_file_dialog(WindowHandle owner, const FileDialogRequest& request, std::string* chosen);

// Why the last run_file_dialog showed no dialog ("" when it did).
const char* file_dialog_failure();

// [SECTION] rules shared by the backends (file_dialog_rules.cpp)

// "*.obj" -> "*.[oO][bB][jJ]": glob patterns are case-sensitive, file names of models
// made on other systems often are not lower case.
std::string case_blind_pattern(const char* pattern);
// `path` with "." + extension appended when its file name has no extension.
std::string with_default_extension(const std::string& path, const char* extension);
// True when `path` names an existing file that is not a folder.
bool is_existing_file(const std::string& path);
// The title of the question a save dialog asks before replacing files.
inline constexpr const char* kReplaceTitle = "Replace Files";
// What a save dialog asks before taking `chosen` (see FileDialogRequest), "" for nothing.
std::string replace_question(const FileDialogRequest& request, const std::string& chosen);

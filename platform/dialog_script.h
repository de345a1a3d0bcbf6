// Scripted answers for the file dialog in in-process tests (backend script_file_dialog.cpp,
// library parlimo_dialog_script). Each dialog takes the next answer, as a person would
// type a name and press Return, or press Esc; every dialog shown is logged.
#pragma once

#include <string>
#include <vector>

// The next dialog gets this typed: a relative name is taken in the folder the dialog
// opened in, as the file chooser does with a name typed into its location field.
void dialog_script_type(const std::string& typed);
// The next dialog is cancelled.
void dialog_script_cancel();
// The next dialog cannot be shown at all (no display), with this reason.
void dialog_script_unavailable(const std::string& reason);
// Forgets the answers not yet used and the log.
void dialog_script_reset();
int dialog_script_answers_left();

struct DialogShown {
    std::string title, filterText, pattern, defaultExtension, folder;
    std::string extraFilterText;          // the second filter offered, "" for none
    std::vector<std::string> extraPatterns;
    bool mustExist = false;
    bool save = false;
    bool ownedByWindow = false;          // an owner window was given
    std::vector<std::string> refused;    // typed names refused (must exist, not found)
    std::string chosen;                  // "" when cancelled
    bool unanswered = false;             // no answer was left: taken as a cancel
};
const std::vector<DialogShown>& dialog_script_log();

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
// The next question (platform/question.h, or a save dialog's before it replaces files)
// is answered: `goAhead` presses the button that goes ahead, otherwise Cancel.
void dialog_script_answer(bool goAhead);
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
    std::vector<std::string> asked;      // questions asked before replacing files
};
const std::vector<DialogShown>& dialog_script_log();

struct QuestionShown {
    std::string title, text, goAhead;
    bool ownedByWindow = false;
    bool wentAhead = false;
    bool unanswered = false;             // no answer was left: taken as a cancel
};
// Every question asked on its own (not those of the save dialogs), in order.
const std::vector<QuestionShown>& dialog_script_questions();

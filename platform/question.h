// A question the editor asks before it does something that cannot be taken back (work
// that was not saved would be lost): modal, owned by the editor window, with a Cancel
// button and one that goes ahead. Backends as for the file dialog (platform/file_dialog.h):
// gtk_file_dialog.cpp for the program, script_file_dialog.cpp answered from
// platform/dialog_script.h in in-process tests.
#pragma once

#include <string>

#include "platform/window.h"

enum QuestionAnswer : int {
    AnswerGoAhead = 0,       // the button labelled `goAhead`
    AnswerCancel = 1,        // Cancel, Esc or the window's close box
    AnswerUnavailable = 2,   // no question could be shown; file_dialog_failure() says why
};

// `title` is the question window's title; `goAhead` the label of the button that goes
// ahead ("_" before its mnemonic letter).
QuestionAnswer ask_question(WindowHandle owner, const char* title, const std::string& text, const char* goAhead);

// Scripted backend of file_dialog.h for in-process tests: answers come from
// dialog_script.h instead of a person, and go through the same rules as the GTK dialog's
// (default extension, must exist, the current folder when none is given).
#include <unistd.h>

#include <deque>

#include "platform/dialog_script.h"
#include "platform/file_dialog.h"
#include "platform/platform_state.h"
#include "platform/question.h"

struct ScriptedAnswer {
    DialogOutcome outcome = DialogCancelled;
    std::string text;   // the typed name, or the reason of an unavailable dialog
    bool question = false;   // an answer to a question: outcome DialogChosen goes ahead
};

struct DialogScriptState {
    std::deque<ScriptedAnswer> answers;
    std::vector<DialogShown> log;
    std::vector<QuestionShown> questions;
    std::string failure;
};
DialogScriptState g_script;

namespace {

std::string current_folder() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

// The next answer when it answers a question: true to go ahead. A missing answer, or
// one meant for a dialog, is a cancel, and only a question's answer is used up.
bool take_question_answer(bool* unanswered) {
    *unanswered = g_script.answers.empty() || !g_script.answers.front().question;
    if (*unanswered) return false;
    const bool yes = g_script.answers.front().outcome == DialogChosen;
    g_script.answers.pop_front();
    return yes;
}

}  // namespace

void dialog_script_type(const std::string& typed) {
    g_script.answers.push_back({DialogChosen, typed});
}

void dialog_script_cancel() {
    g_script.answers.push_back({DialogCancelled, ""});
}

void dialog_script_answer(bool goAhead) {
    g_script.answers.push_back({goAhead ? DialogChosen : DialogCancelled, "", true});
}

void dialog_script_unavailable(const std::string& reason) {
    g_script.answers.push_back({DialogUnavailable, reason});
}

void dialog_script_reset() {
    g_script = DialogScriptState{};
}

int dialog_script_answers_left() {
    return static_cast<int>(g_script.answers.size());
}

const std::vector<DialogShown>& dialog_script_log() {
    return g_script.log;
}

const std::vector<QuestionShown>& dialog_script_questions() {
    return g_script.questions;
}

const char* file_dialog_failure() {
    return g_script.failure.c_str();
}

DialogOutcome run_file_dialog(WindowHandle owner, const FileDialogRequest& request, std::string* chosen) {
    chosen->clear();
    g_script.failure.clear();
    if (!g_script.answers.empty() && g_script.answers.front().outcome == DialogUnavailable) {
        g_script.failure = g_script.answers.front().text;
        g_script.answers.pop_front();
        return DialogUnavailable;
    }
    DialogShown shown;
    shown.title = request.title;
    shown.filterText = request.filterText;
    if (request.extraFilterText) shown.extraFilterText = request.extraFilterText;
    for (const char* const* p = request.extraPatterns; p && *p; ++p) shown.extraPatterns.push_back(*p);
    shown.pattern = case_blind_pattern(request.pattern);
    shown.defaultExtension = request.defaultExtension;
    shown.folder = request.initialFolder ? request.initialFolder : current_folder();
    shown.mustExist = request.mustExist;
    shown.save = request.save;
    shown.ownedByWindow = owner != nullptr;

    DialogOutcome outcome = DialogCancelled;
    for (;;) {
        if (g_script.answers.empty() || g_script.answers.front().outcome == DialogUnavailable) {
            shown.unanswered = true;
            break;
        }
        ScriptedAnswer a = g_script.answers.front();
        g_script.answers.pop_front();
        if (a.question) {
            // Meant for a question this dialog does not ask: a test's mistake, shown as such.
            shown.unanswered = true;
            break;
        }
        if (a.outcome != DialogChosen) break;
        std::string path = a.text;
        if (!path.empty() && path[0] != '/') path = shown.folder + "/" + path;
        path = with_default_extension(path, request.defaultExtension);
        if (request.mustExist && !is_existing_file(path)) {
            // The real dialog says "File not found" and stays open for another try.
            shown.refused.push_back(path);
            continue;
        }
        const std::string question = replace_question(request, path);
        if (!question.empty()) {
            shown.asked.push_back(question);
            bool unanswered = false;
            if (!take_question_answer(&unanswered)) {
                // Cancel goes back to the dialog, which takes the next answer; with none
                // left the dialog is cancelled as well.
                if (unanswered) {
                    shown.unanswered = true;
                    break;
                }
                continue;
            }
        }
        *chosen = path;
        outcome = DialogChosen;
        break;
    }
    shown.chosen = *chosen;
    g_script.log.push_back(shown);
    return outcome;
}

QuestionAnswer ask_question(WindowHandle owner, const char* title, const std::string& text, const char* goAhead) {
    g_script.failure.clear();
    if (!g_script.answers.empty() && g_script.answers.front().outcome == DialogUnavailable) {
        g_script.failure = g_script.answers.front().text;
        g_script.answers.pop_front();
        return AnswerUnavailable;
    }
    QuestionShown shown;
    shown.title = title;
    shown.text = text;
    shown.goAhead = goAhead;
    shown.ownedByWindow = owner != nullptr;
    shown.wentAhead = take_question_answer(&shown.unanswered);
    g_script.questions.push_back(shown);
    return shown.wentAhead ? AnswerGoAhead : AnswerCancel;
}

// Unsaved work per kind of file (editor/unsaved.h): the edit history's changes since the
// last load or save, told apart by their serials, the scene's range and rate beside them,
// the window title and the question before work is thrown away.
#include "editor/unsaved.h"

#include <algorithm>
#include <set>
#include <string>

#include "anim/scene.h"
#include "editor/shell.h"
#include "platform/file_dialog.h"
#include "platform/question.h"
#include "render/draw.h"
#include "tools/history.h"
#include "tools/tools_state.h"

namespace {

unsigned touches_of(UnsavedKind kind) {
    switch (kind) {
    case UnsavedModel: return TouchNeutral;
    case UnsavedPoses: return TouchPoses;
    default: return TouchTracks | TouchGroups;
    }
}

std::vector<uint64_t> steps_now(UnsavedKind kind) {
    std::vector<uint64_t> out;
    for (const HistoryEntry& e : g_history.done)
        if (e.touched & touches_of(kind)) out.push_back(e.serial);
    return out;
}

// Changes the history dropped past its limit cannot be counted back: each kind they
// touched keeps one unsaved change until it is saved.
void take_forgotten() {
    if (!g_history.forgotten) return;
    for (int k = 0; k < UnsavedKindCount; ++k)
        if (g_history.forgotten & touches_of(static_cast<UnsavedKind>(k)))
            g_unsaved.lost[static_cast<size_t>(k)] = std::max(g_unsaved.lost[static_cast<size_t>(k)], 1);
    g_history.forgotten = 0;
}

// The history's changes between the saved state and now: those undone since the save
// and those made since, by serial.
std::vector<uint64_t> history_changes(UnsavedKind kind) {
    const std::vector<uint64_t> now = steps_now(kind);
    const std::vector<uint64_t>& saved = g_unsaved.savedSteps[static_cast<size_t>(kind)];
    const auto split = std::mismatch(now.begin(), now.end(), saved.begin(), saved.end());
    std::vector<uint64_t> out(split.first, now.end());
    out.insert(out.end(), split.second, saved.end());
    return out;
}

// The range or the rate differs from the scene's file.
bool scene_timing_changed() {
    return g_scene.rangeStart != g_unsaved.savedRangeStart || g_scene.rangeEnd != g_unsaved.savedRangeEnd ||
           g_scene.rateMode != g_unsaved.savedRateMode;
}

// Unsaved changes of the kinds in `kinds`, a change of several kinds counted once.
int changes_of(unsigned kinds) {
    take_forgotten();
    std::set<uint64_t> steps;
    int n = 0;
    for (int k = 0; k < UnsavedKindCount; ++k) {
        const UnsavedKind kind = static_cast<UnsavedKind>(k);
        if (!(kinds & unsaved_bit(kind))) continue;
        for (uint64_t serial : history_changes(kind)) steps.insert(serial);
        n += g_unsaved.lost[static_cast<size_t>(k)];
        if (kind == UnsavedScene && scene_timing_changed()) ++n;
    }
    return n + static_cast<int>(steps.size());
}

}  // namespace

void reset_unsaved() {
    g_unsaved = UnsavedRecord{};
    g_history.forgotten = 0;
    for (int k = 0; k < UnsavedKindCount; ++k) mark_saved(static_cast<UnsavedKind>(k));
}

void mark_saved(UnsavedKind kind) {
    take_forgotten();
    const size_t k = static_cast<size_t>(kind);
    g_unsaved.savedSteps[k] = steps_now(kind);
    g_unsaved.lost[k] = 0;
    if (kind == UnsavedScene) {
        g_unsaved.savedRangeStart = g_scene.rangeStart;
        g_unsaved.savedRangeEnd = g_scene.rangeEnd;
        g_unsaved.savedRateMode = g_scene.rateMode;
    }
}

int unsaved_changes(UnsavedKind kind) {
    return changes_of(unsaved_bit(kind));
}

void unsaved_history_cleared() {
    take_forgotten();
    for (int k = 0; k < UnsavedKindCount; ++k) {
        const size_t i = static_cast<size_t>(k);
        g_unsaved.lost[i] += static_cast<int>(history_changes(static_cast<UnsavedKind>(k)).size());
        g_unsaved.savedSteps[i].clear();
    }
}

void refresh_window_title() {
    if (!g_shell.window) return;
    static const char* const kNames[UnsavedKindCount] = {" *model", " *poses", " *scene"};
    std::string title = kWindowTitle;
    for (int k = 0; k < UnsavedKindCount; ++k)
        if (unsaved_changes(static_cast<UnsavedKind>(k)) > 0) title += kNames[k];
    if (title == g_unsaved.title) return;
    g_unsaved.title = title;
    set_window_title(g_shell.window, title.c_str());
}

bool go_ahead_losing(unsigned kinds, const char* lead, const char* action, const char* goAhead) {
    const int n = changes_of(kinds);
    if (n == 0) return true;
    const std::string text = std::string(lead) + (*lead ? " " : "") + std::to_string(n) +
                             (n == 1 ? " unsaved change" : " unsaved changes") + (*lead ? " lost. " : " will be lost. ") +
                             action + " anyway?";
    const QuestionAnswer answer = ask_question(g_shell.window, "Unsaved Changes", text, goAhead);
    if (answer == AnswerUnavailable) {
        show_status((std::string(file_dialog_failure()) + ": " + std::to_string(n) + " unsaved changes kept").c_str());
        return false;
    }
    return answer == AnswerGoAhead;
}

// What the files on disk do not hold yet, per kind of file (the model, the poses, the
// scene): counted in changes of the edit history since the last load or save, shown in
// the window title, and asked about before a command would throw it away.
#pragma once

#include "editor/editor_state.h"

// The start-up state: nothing unsaved.
void reset_unsaved();
// The kind now is as its file holds it (loaded, saved, or reset with a new model).
void mark_saved(UnsavedKind kind);
// Changes of the kind since it was last loaded or saved; a changed range or frame rate
// counts as one change of the scene.
int unsaved_changes(UnsavedKind kind);
// The edit history is about to be emptied (a new model): its changes that were not
// saved stay counted.
void unsaved_history_cleared();
// The title: "PARLIMO 1.206", followed by " *model", " *poses", " *scene" for the kinds
// with unsaved changes. Cheap when nothing changed; the shell calls it after every message.
void refresh_window_title();

// Bits of UnsavedKind: 1 << kind.
constexpr unsigned unsaved_bit(UnsavedKind kind) { return 1u << kind; }
// Asks "`lead` N unsaved changes lost. `action` anyway?" when the kinds in `kinds` hold N
// unsaved changes, with the button `goAhead`; true when there are none or the answer
// goes ahead. A question that cannot be shown says why on the status line: false.
bool go_ahead_losing(unsigned kinds, const char* lead, const char* action, const char* goAhead);

// Parlimod: the modifier's panel (file buttons, shown names, status text) beside the
// frame-offset spinner that the host's parameter map manages.
#pragma once

#include <string>

#include "hostsdk/core/params.h"

// The parameter description of the offset spinner.
ParamUIDesc* offset_ui_desc();

// What the panel shows of a path: the part after its last '/', at most 31 characters;
// a path without one (the empty path of a cancelled dialog too) is shown whole.
std::string shown_name(const char* path);

// The panel's procedure: the initial status text, the three file buttons. Answers 0.
int panel_dialog_procedure(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);

// Writes the status text when the open panel shows `block`.
void show_evaluation_status(IParamBlock* block, int vertexCount, float hostFrame, int offset);

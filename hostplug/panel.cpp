// Parlimod: the panel of the modifier: begin and end of editing, the dialog procedure
// with its three file buttons, the shown names and the status text. Depends on the
// host SDK's parameter maps and window services.
#include "hostplug/panel.h"

#include <cstdio>
#include <cstring>

#include "hostplug/modifier.h"
#include "hostplug/plugin_state.h"
#include "hostplug/resources.h"

namespace {

// Connects the modifier's panel to the shared plug-in state. BeginEditParams creates the parameter
// map and records it in g_panel; from then on button commands pass through PanelProc to the dialog
// procedure, which lets the user choose a file straight into a g_plug path buffer and notifies the
// modifier's dependents. Evaluations report back through show_evaluation_status, which depends on
// g_panel being current. EndEditParams destroys the map and clears that state.
ParamUIDesc g_offsetUI(0, EDITTYPE_INT, kOffsetEdit, kOffsetSpinner, -10000.0f, 10000.0f, 1.0f, defaultDim);

// Hands the map's messages to the panel's procedure.
class PanelProc final : public ParamMapUserDlgProc {
public:
    int DlgProc(TimeValue, IParamMap*, HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) override {
        return panel_dialog_procedure(window, message, wParam, lParam);
    }
    // The object deletes itself, so it must come from new, as in BeginEditParams.
    void DeleteThis() override { delete this; }
};

struct FileButton {
    int button;
    const char* filter;  // description and pattern, each NUL-ended, then the closing NUL
    const char* title;
    const char* defExt;
    char* path;
    int shownStatic;
};

// The table holds pointers into g_plug, so a chosen path lands where Save and the loader read it,
// with no copy step. Null means the id is not a file button.
const FileButton* find_button(int id) {
    static const FileButton kButtons[] = {
        {kSceneButton, "Parlimo Scene File *.scene\0*.scene\0", "Load A Scene File", "scene", g_plug.scenePath,
         kSceneStatic},
        {kModelButton, "Parlimo Object File *.obj\0*.obj\0", "Load A Neutral Object", "obj", g_plug.modelPath,
         kModelStatic},
        {kPoseButton, "Parlimo Position File *.obj\0*.obj\0", "Load A Pose File", "pos", g_plug.posePath, kPoseStatic},
    };
    for (const FileButton& b : kButtons)
        if (b.button == id) return &b;
    return nullptr;
}

void choose_file(HWND window, const FileButton& b) {
    b.path[0] = '\0';  // a cancelled dialog leaves the path empty
    OpenFileName request;
    request.filter = b.filter;
    request.filterIndex = 1;
    request.title = b.title;
    request.defExt = b.defExt;
    request.flags = OFN_FILEMUSTEXIST;
    request.file = b.path;
    request.maxFile = kPathBytes;
    // Cleared again because the dialog was given the buffer itself and may have left something in
    // it before failing.
    if (!GetOpenFileName(&request)) b.path[0] = '\0';
    b.path[kPathBytes - 1] = '\0';
    SetDlgItemText(window, b.shownStatic, shown_name(b.path).c_str());
    if (g_panel.modifier) g_panel.modifier->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

}  // namespace

ParamUIDesc* offset_ui_desc() { return &g_offsetUI; }

std::string shown_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const std::string name = slash ? slash + 1 : path;
    // The cut applies to the name alone: 40 characters after the last slash show as the first 31,
    // and a shorter name is kept whole.
    return slash ? name.substr(0, 31) : name;
}

int panel_dialog_procedure(HWND window, unsigned message, uintptr_t wParam, intptr_t) {
    if (message == WM_INITDIALOG) {
        SetDlgItemText(window, kStatusStatic, "Basetest");
    } else if (message == WM_COMMAND) {
        // The low word of wParam is the control's id; commands from other controls find no button
        // and are ignored.
        if (const FileButton* b = find_button(LOWORD(wParam))) choose_file(window, *b);
    }
    return 0;
}

void show_evaluation_status(IParamBlock* block, int vertexCount, float hostFrame, int offset) {
    // Every modifier's evaluation calls this, so comparing blocks keeps one instance from
    // overwriting the status of another whose panel is open.
    if (!g_panel.map || !block || g_panel.map->GetParamBlock() != block) return;
    char text[160];
    std::snprintf(text, sizeof text, "%s\n%d vertices\nFrame: %.1f\nOffset: %d",
                  g_plug.loaded ? "Read is OK" : "File not found", vertexCount, static_cast<double>(hostFrame), offset);
    SetDlgItemText(g_panel.map->GetHWnd(), kStatusStatic, text);
}

void ParlimodModifier::BeginEditParams(Interface* ip, unsigned, Animatable*) {
    // g_panel is filled before the notification below, so an evaluation it sets off can already
    // write its status.
    g_panel.map = CreateCPParamMap(offset_ui_desc(), 1, pblock, ip, plugin_module(), kPanelDialog, load_string(4), 0);
    g_panel.ip = ip;
    g_panel.modifier = this;
    if (g_panel.map) g_panel.map->SetUserDlgProc(new PanelProc);
    const TimeValue now = ip ? ip->GetTime() : 0;
    NotifyDependents(Interval(now, now), PART_ALL, REFMSG_CHANGE);
}

void ParlimodModifier::EndEditParams(Interface* ip, unsigned, Animatable*) {
    DestroyCPParamMap(g_panel.map);
    // Cleared before dependents are notified; otherwise NotifyRefChanged or the status text could
    // reach the destroyed map.
    g_panel = PanelState{};
    const TimeValue now = ip ? ip->GetTime() : 0;
    NotifyDependents(Interval(now, now), PART_ALL, REFMSG_CHANGE);
}

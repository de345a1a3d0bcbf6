// Parlimod: the string table, the panel's dialog and the library's entry procedure,
// which registers the host's controls once. Depends on the host SDK only.
#include "hostplug/resources.h"

#include "hostplug/plugin_state.h"

namespace {

// Keeps the library's texts and panel layout in constant tables, joined in kResources, whose
// address serves as the module handle. library_entry stores that handle in g_plug at load time;
// plugin_module hands it to the panel and to load_string.
const StringResource kStrings[] = {
    {3, "Parlimod"},
    {4, "Parameters"},
};

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
// Rows with id -1 are frames that the code never addresses. The other ids must match the constants
// in resources.h, by which the panel finds its buttons and texts.
const DialogControl kPanelControls[] = {
    {-1, "GROUPBOX", "Scene File", 7, 7, 76, 24, kChild},
    {kSceneStatic, "STATIC", "", 12, 16, 67, 10, kChild | SS_CENTER | WS_GROUP},
    {kSceneButton, "BUTTON", "...", 87, 13, 16, 15, kChild | WS_TABSTOP},
    {-1, "GROUPBOX", "Object File", 7, 39, 76, 24, kChild},
    {kModelStatic, "STATIC", "", 12, 48, 67, 10, kChild | SS_CENTER | WS_GROUP},
    {kModelButton, "BUTTON", "...", 88, 45, 16, 15, kChild | WS_TABSTOP},
    {-1, "GROUPBOX", "Pose File", 7, 74, 76, 24, kChild},
    {kPoseStatic, "STATIC", "", 13, 83, 67, 10, kChild | SS_CENTER | WS_GROUP},
    {kPoseButton, "BUTTON", "...", 87, 80, 16, 15, kChild | WS_TABSTOP},
    {-1, "GROUPBOX", "Frame Offset", 7, 107, 96, 30, kChild},
    {kOffsetEdit, "CustEdit", "", 23, 120, 35, 10, kChild},
    {kOffsetSpinner, "SpinnerControl", "", 63, 120, 7, 10, kChild},
    {-1, "GROUPBOX", "Sequence Status", 7, 146, 96, 49, kChild},
    {kStatusStatic, "STATIC", "", 14, 157, 84, 32, kChild | SS_CENTER | WS_GROUP},
};

const DialogResource kDialogs[] = {
    {kPanelDialog, 110, 204, "MS Sans Serif", 8, kPanelControls,
     static_cast<int>(sizeof kPanelControls / sizeof kPanelControls[0])},
};

const ModuleResources kResources = {kStrings, static_cast<int>(sizeof kStrings / sizeof kStrings[0]), kDialogs, 1};

// Runs when the host loads the library; only the first load registers the controls.
__attribute__((constructor)) void library_entry() {
    static bool controlsReady = false;
    g_plug.module = &kResources;
    if (controlsReady) return;
    controlsReady = true;
    InitCustomControls(g_plug.module);
    InitCommonControls();
}

}  // namespace

// Falls back to the table itself, so a call made before library_entry has run still gets a valid
// handle.
HINSTANCE plugin_module() { return g_plug.module ? g_plug.module : &kResources; }

const char* load_string(int id) {
    static char buffers[8][256];
    // The id is also the buffer's index, so a string numbered 8 or higher needs more buffers and a
    // higher limit here. Texts are cut to 255 characters and the closing NUL.
    if (id < 0 || id >= 8) return nullptr;
    return LoadStringA(plugin_module(), static_cast<unsigned>(id), buffers[id], 256) > 0 ? buffers[id] : nullptr;
}

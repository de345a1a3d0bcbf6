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

// The panel's dialog: its group boxes, file names and buttons, offset field and
// spinner, and the status text.
const DialogControl kPanelControls[] = {
    {-1, "Scene File"},  {kSceneStatic, ""},  {kSceneButton, "..."},   {-1, "Object File"}, {kModelStatic, ""},
    {kModelButton, "..."}, {-1, "Pose File"},  {kPoseStatic, ""},      {kPoseButton, "..."}, {-1, "Frame Offset"},
    {kOffsetEdit, ""},   {kOffsetSpinner, ""}, {-1, "Sequence Status"}, {kStatusStatic, ""},
};

const DialogResource kDialogs[] = {
    {kPanelDialog, kPanelControls, static_cast<int>(sizeof kPanelControls / sizeof kPanelControls[0])},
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

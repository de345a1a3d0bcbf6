// Parlimod: what the library carries besides its code (string table, the panel's
// dialog) and the module handle the host knows it by.
#pragma once

#include "hostsdk/core/window.h"

constexpr int kPanelDialog = 101;
// Controls of the panel that the code names.
constexpr int kSceneStatic = 1001, kStatusStatic = 1002, kModelStatic = 1005, kPoseStatic = 1006;
constexpr int kSceneButton = 1305, kModelButton = 1308, kPoseButton = 1309;
constexpr int kOffsetEdit = 1490, kOffsetSpinner = 1496;

HINSTANCE plugin_module();
// String resource `id`, or null when the library holds none under it. Each id has a
// buffer of its own, so one answer is not overwritten by asking for another.
const char* load_string(int id);

// Parlimod: every piece of the library's process-wide state. The animation data itself
// (model, poses, scene) is the linked core's own (mesh/mesh.h, anim/scene.h).
#pragma once

#include "hostsdk/core/params.h"
#include "hostsdk/core/window.h"

constexpr int kPathBytes = 500;  // size of a path buffer, in memory and in the host's file

class ParlimodModifier;

struct PlugState {
    // Lives as long as the library: the three chosen files, each NUL-terminated.
    char scenePath[kPathBytes] = {};
    char modelPath[kPathBytes] = {};
    char posePath[kPathBytes] = {};
    int loaded = 0;              // lives as long as the library: 1 once a set was loaded
    float sceneRate = 30.0f;     // lives as long as the library: frame rate of the last loaded scene
    int frameOffset = 0;         // lives as long as the library: offset at the last evaluation
    HINSTANCE module = nullptr;  // lives as long as the library: set by its entry procedure
};

struct PanelState {
    // Live from begin to end of panel editing (all null while no panel is open).
    IParamMap* map = nullptr;
    Interface* ip = nullptr;
    ParlimodModifier* modifier = nullptr;
};

extern PlugState g_plug;
extern PanelState g_panel;

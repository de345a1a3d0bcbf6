// Process-wide state of the pose editing tools: the current tool, the selection's
// anchor and the drag in progress, and the edit history. The per-vertex data the tools
// work on (weights, scratch shapes, backup) lives in the mesh (mesh/mesh.h).
#pragma once

#include "tools/history.h"

// Values of the current tool; exactly one is active.
enum SculptTool : int { SculptTranslate = 0, SculptInflate = 1, SculptToNeutral = 2, SculptSharpenSmooth = 3 };
constexpr int kToolCount = 4;

// Process lifetime; the anchor until the next circle selection or model load.
struct SculptState {
    int tool = SculptTranslate;        // the TOOL menu's choice
    int anchor = -1;                 // vertex picked by the last selection; -1: none
    int dragStartX = 0;              // mouse position when the drag began, virtual units
    int dragStartY = 0;
    int lastDx = 0;                  // mouse offset of the latest drag step
    int lastDy = 0;
};
extern SculptState g_sculpt;

// The loaded model's lifetime: cleared by every model load.
extern EditHistory g_history;

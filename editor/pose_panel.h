// The pose panel on the right of the editing screen: fifty pose buttons with their
// pictures, numbers and phoneme names, the eight group boxes of the performance groups,
// and the clicks that key, fetch and store poses or choose a group. Owns the pose table.
// Depends on the scene, the mesh's pose set, the viewport and the thumbnail cache.
#pragma once

#include <array>

#include "mesh/mesh.h"

constexpr int kPoseNameSize = 260;
constexpr int kGroupLabelSize = 256;
constexpr int kPoseButtonSide = 75;

// One pose slot's button; rectangles in virtual units.
struct PoseButton {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    char name[kPoseNameSize] = {};    // shown on the button and in the phoneme strip
    bool fetchPressed = false;        // the left arrow is drawn pressed while set
    bool storePressed = false;        // the right arrow is drawn pressed while set
};

// A performance group's label box above its four poses.
struct GroupBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    char label[kGroupLabelSize] = {};
    bool highlighted = false;         // the group chosen for performing
};

// Process lifetime; rectangles and names are set again at every panel draw.
struct PosePanelRecord {
    std::array<PoseButton, kPoseCount + 1> poses;   // slots 0-50; the panel shows 1-50
    std::array<GroupBox, 8> groups;
};
extern PosePanelRecord g_pose_panel;

// The pose table's name of slot k; a number the panel has no name for (a hand-edited
// scene may put one on a track) is shown as its number.
const char* pose_table_name(int k);

void layout_pose_panel();
void draw_group_labels();
void draw_pose_button(int k);
void draw_pose_panel();
// A left press in Idle that reaches the pose panel: handles its buttons and always
// leaves AppState = ClickHeld, so the click is consumed until the button is released.
void pose_panel_click();
// A left press on a group box's label while Idle chooses that group for performing.
void group_box_click();

// Each pose edit wrapped in a change of the edit history that captures exactly the parts
// it writes (tools/history.h), so that an undo restores them byte for byte.
#include "tools/edits.h"

#include "mesh/mesh.h"
#include "tools/deform.h"
#include "tools/history.h"

namespace {

// Has to run between history_begin and the edit: a capture with no change open is ignored, and a
// later one would snapshot shapes already moved.
void capture_poses() {
    for (int p = 1; p <= kPoseCount; ++p) history_capture_slot(p);
}

void capture_neutral_and_rest() {
    history_capture_neutral();
    history_capture_slot(kRestSlot);
}

}  // namespace

// The label is fixed at the press, so switching tools during the drag does not rename the entry.
void begin_recorded_drag(int mouseX, int mouseY) {
    history_begin(tool_name(g_sculpt.tool));
    history_capture_slot(kWorkingSlot);
    begin_tool_drag(mouseX, mouseY);
}

// The commit comes last, so whatever the release still writes to the working shape belongs to the
// same entry.
void end_recorded_drag(const SculptView& view) {
    end_tool_drag(view);
    history_commit();
}

void undo_tool_command() {
    history_begin("undo");
    history_capture_slot(kWorkingSlot);
    undo_tool();
    history_commit();
}

void edit_neutral_command() {
    history_begin("Edit Neutral");
    history_capture_slot(kWorkingSlot);
    edit_neutral();
    history_commit();
}

void replace_neutral_command() {
    history_begin("Replace Neutral");
    capture_neutral_and_rest();
    replace_neutral();
    history_commit();
}

// The working shape is only read, so it is not captured. Repeated at once, the offsets are zero
// and no entry is added.
void deform_poses_command() {
    history_begin("Deform Poses");
    capture_poses();
    capture_neutral_and_rest();
    deform_poses();
    history_commit();
}

// With a refused anchor the commit finds no difference, adds no entry and keeps the redo list.
bool stabilize_poses_command(int anchor) {
    history_begin("stabilize poses");
    capture_poses();
    const bool done = stabilize_poses(anchor);
    history_commit();
    return done;
}

void store_pose_command(int k) {
    history_begin("Store Pose");
    history_capture_slot(k);
    store_pose(k);
    history_commit();
}

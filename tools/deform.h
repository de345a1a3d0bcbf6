// The whole-set edits of the pose set: the neutral moved into and out of the working
// shape, an edit of the neutral carried into all fifty poses, and the poses aligned on
// the selection's anchor vertex. Plain functions over mesh/mesh.h; the caller redraws.
#pragma once

// Working shape = neutral, so that the neutral can be sculpted.
void edit_neutral();
// Neutral = rest shape = working shape.
void replace_neutral();
// Every pose 1-50 moves by (working - neutral) per vertex, then as replace_neutral: the
// poses keep their differences from the neutral on the new base. The caller renders the
// pose pictures again.
void deform_poses();
// Every pose 1-50 shifted rigidly so that its `anchor` vertex sits where the working
// shape has it. Returns false, changing nothing, when the anchor is vertex 0 or names
// no vertex (-1 before the first selection).
bool stabilize_poses(int anchor);

// The picture caches of the state machine: the pose pictures and the per-frame preview
// pictures. No preview picture is ever captured in this build, so freeing and showing
// them does nothing; clearing empties the pose pictures.
#pragma once

void clear_picture_caches();
void free_preview_frames();
void show_preview_picture(int frame);

// Call sites of the captured real-time preview (pictures of every frame of the range and
// the pose thumbnails). Filled when the preview lands; until then nothing is captured,
// so there is nothing to clear, free or show.
#pragma once

void clear_picture_caches();
void free_preview_frames();
void show_preview_picture(int frame);

// Preview call sites (render/preview.h); the picture caches land with the preview.
#include "render/preview.h"

void clear_picture_caches() {}

void free_preview_frames() {}

void show_preview_picture(int /*frame*/) {}

// Preview call sites (render/preview.h); the picture caches land with the preview.
#include "render/preview.h"

#include "render/thumbnails.h"

void clear_picture_caches() {
    clear_thumbnail_cache();
}

void free_preview_frames() {}

void show_preview_picture(int /*frame*/) {}

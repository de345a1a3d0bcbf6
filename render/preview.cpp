// The picture caches (render/preview.h): the pose pictures live in render/thumbnails.h.
#include "render/preview.h"

#include "render/thumbnails.h"

void clear_picture_caches() {
    clear_thumbnail_cache();
}

void free_preview_frames() {}

void show_preview_picture(int /*frame*/) {}

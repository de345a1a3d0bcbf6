// PUT "Preview movie": the loaded take written as an MP4 file with its dialogue, seen
// as the window's 3D view sees it (movie/movie.h), drawn in the window's own context;
// progress on the status line, Esc stops it and leaves no file.
#pragma once

#include "editor/editor_state.h"

void cmd_put_preview_movie(Menu& menu);

// The animation as Wavefront OBJ files: one model per frame of the scene's range, each
// the face evaluate_frame gives for that frame. Built on the mesh module's writers.
#pragma once

#include "mesh/obj_write.h"

// "<base>.%04d.obj" for every frame of the range; base cut at the file name's first ".".
SaveInfo save_model_sequence(const char* path);

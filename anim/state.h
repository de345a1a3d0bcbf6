// Every process-wide record of the animation module, each with how long it lives. The
// types are declared in anim/scene.h, which includes this header.
#pragma once

struct Scene;

// The scene being animated: tracks, groups, range, rate and what evaluation derives
// from them. Lives for the process; reset_scene gives its start-up state and a scene
// read replaces it only when its file was good.
extern Scene g_scene;

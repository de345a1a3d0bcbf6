// Forward playback's tick, run by the dispatcher (editor/shell.h) in Playing. Draws
// through the phoneme strip, the timeline and the 3D view; follows the sound through
// render/audio.h.
#pragma once

// Shows the frame the sound will be in when the draw is shown (its position heard and the
// draws' own time; without sound, the next frame) with the strip and the timeline, when
// it is not the frame shown already. The frame timer is left running: restarting it
// after every draw would make each frame last the draw time and a whole period more,
// and the sound decides the frame anyway.
void playback_forward_tick();

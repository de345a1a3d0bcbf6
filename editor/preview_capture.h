// VIEW "create preview": every frame of the range rendered once into the preview box
// and kept as a grey picture, then preview mode. Drives the 3D view and the picture
// cache of render/ (render/viewport.h, render/preview.h) from the state machine.
#pragma once

// Rebuilds the key lists, captures, and enters preview mode unless Esc stopped it.
void preview_command();
// Renders and grabs frames rangeStart ... rangeEnd - 1, polling Esc after each; returns
// 1 when Esc stopped it (the state is Idle then), else 0.
int capture_preview();

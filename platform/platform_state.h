// Every process-wide record of the platform layer, each with how long it lives. The
// records belong to their backends, so their layouts stay there (named beside each);
// only the backend that defines a record reads or writes it. Nothing here is seen by
// the editor, which goes through the interfaces of platform/*.h.
#pragma once

// The process: the video system, the one window, the queue rules, the window timers and
// the keys as the key messages and the tests left them (sdl_internal.h, sdl_window.cpp).
struct SdlPlatform;
extern SdlPlatform g_sdl;

// The process: the pixel format chosen for the window and the context now current
// (sdl_internal.h, sdl_gl_frame.cpp). Each context's own buffers live with the context.
struct GlFrameState;
extern GlFrameState g_gl_frame;

// The process, from the first file dialog on: whether GTK started, and why not
// (gtk_file_dialog.cpp; the program only).
struct GtkDialogState;
extern GtkDialogState g_gtk;

// A test process: the scripted dialog answers still to give and the log of the dialogs
// shown (script_file_dialog.cpp; in-process tests only).
struct DialogScriptState;
extern DialogScriptState g_script;


// The process: the sound device, opened at the first wave_open; the sound and its
// transport from one wave_open to the next or to wave_close (sdl_wave_player.cpp).
struct SdlWavePlayer;
extern SdlWavePlayer g_sdl_wave;

// From one wave_open to the next or to wave_close: the sound to nowhere and its clock
// (null_wave_player.cpp; builds and tests without a sound device).
struct NullWavePlayer;
extern NullWavePlayer g_null_wave;

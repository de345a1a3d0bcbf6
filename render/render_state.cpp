// The render module's process-wide records (declared in render/render_state.h).
#include "render/render_state.h"

ScreenSize g_screen;
DrawState g_draw;
FontBlock g_font;
StatusLine g_status;
ViewState g_view;
ViewScratch g_view_scratch;
AudioEnvelopeCache g_audio_envelope;
ThumbnailCache g_thumbnails;
PictureMesh g_picture_mesh;
PreviewCache g_preview;

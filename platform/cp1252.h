// Windows-1252, the code page of the editor's font: byte codes to Unicode and back.
// Pure tables, no font or window; the font backend and the screen text share them.
#pragma once

#include <cstdint>

// Unicode of code 0-255, or 0 for the controls and the codes the page leaves undefined.
uint32_t unicode_of_cp1252(int code);

// The code that draws Unicode `u`, or -1 when the page has no glyph for it.
int cp1252_of_unicode(uint32_t u);

// The font layer's part of the engine's set-up: a closing document frees its fonts and font lists,
// and a change of its resource pages drops the lists, through the hooks of the document's records
// (document/zprecordhooks.h); the display list measures text by its glyph outlines through the
// font layer's (content/zpdisplaylist.h).
#pragma once

// Installs the hooks for the whole process (document/zprecordhooks.h); calling it again changes
// nothing.
void zpFontsInstallHooks();

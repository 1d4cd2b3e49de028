// Clip-text runs: characters of modes 4 to 7 that the renderer turns into one clip; the glyph
// record that maps-only renders fill.
#pragma once

struct RipCharGlyph;
struct ZPVisual;

// The last visual of the clip-text run that starts at first: the characters that follow it in
// modes 4 to 7 of its clip group (and control-font characters among them). first itself when it
// starts no longer run; NULL for NULL.
ZPVisual* ripClipTextRunEnd(ZPVisual* first);

// The glyph record this thread's maps-only renders (RendGlyphState::mapsOnly) fill: the text
// callbacks keep the map of each glyph they make in it (the last one stays) instead of plotting it,
// and draw no blank markers or frames. NULL: maps-only renders keep nothing. The record set before.
RipCharGlyph* ripSetCharGlyphRecord(RipCharGlyph* record);

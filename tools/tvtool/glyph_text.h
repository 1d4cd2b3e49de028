// What tvtool text and tvtool trace share about the glyphs of a text visual: which entries are
// glyphs, their Unicode text in UTF-8 and their origins.
#pragma once
#include <string>

#include "content/zptextvisual.h"
#include "export/zpdoctext.h"

// A break marker (inserted where letters stand further apart than a space is wide) has no glyph:
// it only tells readers that a word ends there.
inline bool tvGlyphIsBreak(const ZPChar& c) { return c.code == ZPTEXT_BREAK_MARKER; }

// The Unicode text of one code of the font in UTF-8 (the engine's document text reads it the same
// way). ligatureLetters: ligatures as their letters, as text output gives them.
inline std::string tvGlyphText(ZPFont* font, const ZPChar& c, bool ligatureLetters = false) {
  return zpTextCodeText(font, c, ligatureLetters);
}

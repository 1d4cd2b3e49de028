// What tvtool text and tvtool trace share about the glyphs of a text visual: which entries are
// glyphs, their Unicode text in UTF-8 and their origins.
#pragma once
#include <cstdlib>
#include <string>

#include "edit/zptext.h"
#include "fonts/zpunicode.h"
#include "runtime/ichar.h"

// A break marker (inserted where letters stand further apart than a space is wide) has no glyph:
// it only tells readers that a word ends there.
inline bool tvGlyphIsBreak(const ZPChar& c) { return c.code == ZPTEXT_BREAK_MARKER; }

// The Unicode text of one code of the font in UTF-8; the blank marker reads as a space. Empty
// when the font maps the code to nothing. ligatureLetters: ligatures as their letters, as text
// output gives them.
inline std::string tvGlyphText(ZPFont* font, const ZPChar& c, bool ligatureLetters = false) {
  if (c.code == ZPTEXT_BLANK) return " ";
  ichar* text = font ? zpFontCodeToUnicodeStr(font, c.code) : nullptr;
  if (text && ligatureLetters) {
    ichar* letters = istrExpandLigatureLetters(text);
    free(text);
    text = letters;
  }
  std::string out;
  if (text) {
    char* utf8 = istrtoUTF8Alloc(text);
    if (utf8) out = utf8;
    free(utf8);
    free(text);
  }
  // A blank glyph's value inside a longer text reads as a space too.
  static const char kBlank[] = "\xee\x80\x81";  // U+E001 in UTF-8
  for (size_t at; (at = out.find(kBlank)) != std::string::npos;) out.replace(at, 3, " ");
  return out;
}

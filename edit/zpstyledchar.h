// The styled character record that typing and pasting hand to the text engine: one character with
// the attributes it is to take. Arrays of them end with a record whose character is 0.
#pragma once
#include <cstdint>

#include "content/zpcolour.h"
#include "runtime/dvktypes.h"

struct ZPFont;

// Bits of ZPStyledChar::flags for a character.
enum : uint16_t {
  ZP_STYLED_BOLD = 1,
  ZP_STYLED_ITALIC = 2,
  ZP_STYLED_STRIKE = 4,
  ZP_STYLED_SUBSCRIPT = 8,
  ZP_STYLED_SUPERSCRIPT = 16,
  ZP_STYLED_UNDERLINE = 32,
  ZP_STYLED_ROMAN = 64,
  // The bits above are the character's whole style: a bit that is off turns that style off, where
  // otherwise the text at the insertion point gives it (typing with switches the user set).
  ZP_STYLED_EXACT = 128,
};

// Alignment codes that ZPStyledChar::flags carries on a paragraph end taken from rich text.
enum : uint16_t {
  ZP_STYLED_ALIGN_LEFT = 1,
  ZP_STYLED_ALIGN_CENTRE = 2,
  ZP_STYLED_ALIGN_RIGHT = 4,
  ZP_STYLED_ALIGN_JUSTIFY = 8,
};

struct ZPStyledChar {
  ichar character;  // 10 paragraph end, 13 line break, 9 tab; 0 ends an array
  uint16_t flags;
  ZPFont* font;     // null: the font at the insertion point
  float size;       // points; 0: the size at the insertion point
  float rise;       // baseline offset in points
  ZPColour fill;    // kind 0: not given
  ZPColour stroke;  // kind 0: not given
  // Paragraph indents in points, on paragraph ends taken from rich text only.
  float startIndent;
  float firstLineOffset;
  float endIndent;
};

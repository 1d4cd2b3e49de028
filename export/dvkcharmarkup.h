// The character-format markup of the output: which formatting a piece of text needs (bold, italic,
// the face's kind, super- and subscript, its font band, its colour, an entity or a link), and the
// markup that closes what the text before it left open and opens what it wants, ordered by the
// markup entries' nesting levels. The state of what is open lives in the style (export/dvkstyle.h),
// where the font and colour macros read it; the style bits and colours of fonts and text pieces
// are the analysis' (analysis/dvkcharformat.h).
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct DVKDoc;
struct DVKStyle;
struct DVKWord;

// What a piece of text wants open.
struct DVKCharFormat {
  uint32_t bits;        // DVK_STYLE_* and 0x20 superscript, 0x40 subscript
  int32_t fontIndex;    // font-statistics index; -1 none
  uint32_t colour;      // 0xRRGGBB; 0 none (black)
  float size;           // font size; 0 closes the band
  const void* link;     // hyperlink target; NULL none
  int32_t entity;       // 255 none
  int32_t footnote;     // 0 none
};

enum : uint32_t { DVK_FORMAT_SUPERSCRIPT = 0x20, DVK_FORMAT_SUBSCRIPT = 0x40 };

// The nesting level down to which open markup must close before want can be opened (100: none).
int32_t charFormatCloseLevel(const DVKStyle* style, const DVKCharFormat* want, int32_t classId, int classMode);
// Closes what is open and want does not keep (and all above the close level), writing the end
// texts from the highest nesting down through the output (while markup mode is on). 0 or the error.
int charFormatClose(DVKDoc* doc, DVKStyle* style, const DVKCharFormat* want);
// Opens what want asks for and is not open, writing the start texts from the lowest nesting up.
// The state (bits, band, font index, colour, entity, link) follows want even with markup mode
// off. 0 or the error.
int charFormatOpen(DVKDoc* doc, DVKStyle* style, const DVKCharFormat* want);
// Closes every open markup (as a text kind with its reset bit does) and resets the state.
int charFormatCloseAll(DVKDoc* doc, DVKStyle* style);
// The formatting state as nothing open: no bits, band 0, font index -1, colour 0, entity 255, no
// footnote, class span or link.
void dvkStyleResetFormatting(DVKStyle* style);
// The font band of a size, 1 (largest) .. the style's band count, from the document's body,
// largest and smallest sizes; the normal band for a size within half a point of the body size.
// 0 for a style without bands.
int32_t fontBandForSize(DVKDoc* doc, const DVKStyle* style, float size);
// What a word of a line wants: its font's style bits, the run flags (superscript, subscript), italic
// for a skewed piece, its size, font index and colour ("Crop white" darkens near-white).
void charFormatOfWord(DVKDoc* doc, const DVKStyle* style, const DVKWord* word, uint8_t runFlags, DVKCharFormat* out);
// The markup to write before the word: what closes and opens between the state and what the word
// wants, collected from the output as a new text (free()); an empty text when nothing changes.
// The style's state follows. NULL on an error (recorded).
ichar* charFormatMarkupForRun(DVKDoc* doc, DVKStyle* style, const DVKWord* word, uint8_t runFlags);

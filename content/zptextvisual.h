// The text visual: one shown string (a run), or one character once the text code has split runs.
// It holds the string's codes with every glyph's start and end point already in page space, and
// the text state it was shown with. Records live in the page's pool like every visual; a text
// visual made outside a page (zpTextCreate) lives on the heap.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include "content/zpcolour.h"
#include "content/zpvisual.h"
#include "pdf/zpstring.h"
#include "runtime/zpmatrix.h"

struct DVKChain;
struct ZPDict;
struct ZPFont;
struct ZPTLine;

// Flags of a text visual (16 bits). The pending text-marker bits of the parse context
// (ZP_TEXT_LINE_BREAK ... ZP_TEXT_RTL, pdf/zpparsecontext.h) are OR-ed in beside these.
enum : uint16_t {
  ZPTEXT_CLIPPED = 0x1,   // the character is clipped away
  ZPTEXT_UNICODE = 0x2,   // the codes are Unicode values, not codes of the font
  ZPTEXT_INSIDE_BLANK = 0x4, // a blank the page draws inside the character before it; never copied
  ZPTEXT_CHANGED = 0x100, // the text must be laid out and written again
  ZPTEXT_SETTLED_START = 0x200, // began a line when the paragraph was last laid out for more than typing
  ZPTEXT_LIST_LABEL = 0x800,   // part of an automatic list label; never copied to inserted text
  ZPTEXT_EXPORT_MARK = 0x1000, // set and read by content export
};

// Render modes: the low four bits are the PDF mode 0 to 7; bit 4 is kept apart by the editor.
enum : uint8_t {
  ZPTEXT_RENDER_MODE_MASK = 0x0f,
  ZPTEXT_RENDER_CLIP = 7,
  ZPTEXT_RENDER_INVISIBLE = 3,
};

// Whether text of the mode adds its glyphs to the clip (4 to 7; 7 clips only).
inline int zpTextModeClips(int mode) {
  mode &= ZPTEXT_RENDER_MODE_MASK;
  return mode >= 4 && mode <= ZPTEXT_RENDER_CLIP ? 1 : 0;
}

// The character value of a glyph that draws nothing; it reads as U+0020 everywhere.
enum : uint16_t { ZPTEXT_BLANK = 0xE001, ZPTEXT_BREAK_MARKER = 0xFFFC };

struct ZPText {
  ZPVisual header;            // type ZPVISUAL_TEXT; header.ocMembership is the layer, header.tag
                              // the marked-content tag, header.quad and header.bbox the run's
  ZPFont* font;               // in the document's pool
  uint8_t renderMode;         // ZPTEXT_RENDER_MODE_MASK: the PDF mode
  uint16_t ci;                // DravikCID value pending when the text was shown
  uint8_t tagLocked;          // a DravikLock tag was open
  uint8_t tagRedacted;        // a Redact tag was open
  uint8_t clipText;           // low byte of the page's clip-text counter
  ZPColour fillColour;
  ZPColour strokeColour;
  float lineWidth;
  uint8_t lineJoin;
  uint8_t lineCap;
  float charSpacing;          // Tc
  float rise;                 // Ts
  ZPMatrix matrix;            // glyph matrix: the text rendering matrix at the start of the run
  uint32_t place;             // where the contents placed the string (content/text/zptextplace.h,
                              // 1-based in the page's places), 0 when none
  float wordSpacing;          // Tw as applied (0 when the codes were not single bytes)
  uint16_t galleyId;
  ZPDict* paraStyle;
  uint16_t flags;             // ZPTEXT_* and ZP_TEXT_* bits
  uint16_t undoStamp;
  float fontSizeOverride;     // DravikFontSize; 0 when none
  float tabWidth;             // the pending tab count as a float; the width of a leading tab
  uint8_t lineBreakCount;
  ZPDict* textAttribs;        // a copy of the pending text-attributes dictionary
  ZPDict* privateDict;
  void* decorations;          // underline and strike-through record of the layout engine
  ZPCharArray* chars;         // per code: code, start point, end point (ZPChar, below)
  ZPQuad layoutQuad;          // spare quad of the layout
  float effectiveFontSize;    // font size in page space
  float fontSize;             // Tf
  float horizontalScale;      // Tz, percent
  ZPTLine* line;              // text line of the layout engine, NULL until it builds lines
  void* cluster;              // shaped cluster, NULL until shaping exists
  uint8_t fakeBold;           // 1: drawn emboldened because the family has no bold face
  uint8_t direction;          // 0 left to right, 1 right to left (the bidirectional pass)
  uint8_t hasMcid;            // mcid holds the marked-content id (0 is a valid id)
  uint16_t mcid;
  ZPDict* markedDict;         // marked-content property dictionary, NULL when none
  ZPVisual* drawnAt;          // where the page drew the character once it is in a galley: the
                              // galley or one of its parts (content/zpgroup.h); NULL: not known

  // ---- Sizes kept by character sizing and auto-fit (text/zptlchars.h) ----
  float contentSize;          // nominal size the character had in the page content, before any
                              // font-size fitting; 0 when none is recorded

  // ---- Line layout: the character's own spacing ----
  // charSpacing and wordSpacing above hold the spacing the line layout applies: glyph layout places
  // the character with them, and the line measure derives them from where the characters stand.
  // These keep the character's own text-state spacing (Tc, Tw) that justification starts from.
  float ownCharSpacing;
  float ownWordSpacing;

  // ---- Pieces: a run divided among the zones of a page (page layout analysis) ----
  // The head keeps all its codes and the quad of the whole run; each piece of the chain holds a copy
  // of its own characters and its own quad. The start is a full index: runs of more than 255 codes
  // are common (one Tj of a justified line), and a narrower start would wrap.
  ZPText* nextPiece;          // next piece of the chain; NULL for none
  uint32_t pieceStart;        // index of the piece's first character within the whole run
  ZPQuad firstPieceQuad;      // quad of the head's own piece while it heads a chain
};

// ---- Glyph positions of a character entry -------------------------------------------------------
// A ZPChar's 24 data bytes are a 32-bit value, the start point, the end point and a 32-bit value.
inline ZPPoint zpCharGetStart(const ZPChar* c) {
  ZPPoint p;
  memcpy(&p, c->data + 4, sizeof p);
  return p;
}
inline ZPPoint zpCharGetEnd(const ZPChar* c) {
  ZPPoint p;
  memcpy(&p, c->data + 12, sizeof p);
  return p;
}
inline void zpCharSetStart(ZPChar* c, ZPPoint p) { memcpy(c->data + 4, &p, sizeof p); }
inline void zpCharSetEnd(ZPChar* c, ZPPoint p) { memcpy(c->data + 12, &p, sizeof p); }
// The position-unset marker (start 99, 98; end 97, 96): an entry never laid out, such as a break
// marker. Layout skips such entries.
inline bool zpCharIsUnset(const ZPChar* c) {
  // Compared as bytes: each of these values has one bit pattern, and the test runs for every glyph
  // a writer or the layout looks at.
  static constexpr float kUnset[4] = {99, 98, 97, 96};
  // A placed glyph nearly never starts at x = 99 exactly: its first word alone tells it apart.
  uint32_t x;
  memcpy(&x, c->data + 4, sizeof x);
  if (x != std::bit_cast<uint32_t>(kUnset[0])) return false;
  return memcmp(c->data + 4, kUnset, sizeof kUnset) == 0;
}
inline void zpCharSetUnset(ZPChar* c) {
  zpCharSetStart(c, ZPPoint{99, 98});
  zpCharSetEnd(c, ZPPoint{97, 96});
}

// ---- Records ------------------------------------------------------------------------------------
inline ZPText* zpVisualAsText(ZPVisual* v) {
  return v && v->type == ZPVISUAL_TEXT ? reinterpret_cast<ZPText*>(v) : nullptr;
}
inline const ZPText* zpVisualAsText(const ZPVisual* v) {
  return v && v->type == ZPVISUAL_TEXT ? reinterpret_cast<const ZPText*>(v) : nullptr;
}

// A zeroed text visual on the heap: font, effective size and font size = size, glyph matrix
// [size 0 0 ±size 0 0] (-size with flip), black DeviceRGB fill, the box, and the character array
// (taken over: freed with the visual). NULL (DVK_ERR_INVALID_ARG) on a missing argument, or
// DVK_ERR_NO_MEMORY.
ZPText* zpTextCreate(ZPFont* font, float size, int flip, const ZPRect* box, ZPCharArray* chars);
// Frees a visual made by zpTextCreate with its character array. Visuals of a page's pool are never
// freed one by one: never pass one here.
void zpTextFree(ZPText* text);
// A copy of a text visual (its character array too) from the pool, or the heap without one;
// unlinked. NULL with the allocator's error.
ZPText* zpTextCopy(DVKChain* pool, const ZPText* text);
// Gives a copied record its own copy of the character array from the pool (heap without one).
// 0 or DVK_ERR_NO_MEMORY.
int zpTextCopyChars(ZPText* text, DVKChain* pool);

// ---- The record's own fields (NULL or another visual: -1 or 0) ---------------------------------
// The first code; -1 when the visual has none.
int32_t zpTextGetCode(const ZPVisual* text);
// Whether the first code is the blank marker 0xE001.
int zpTextIsBlankMarker(const ZPVisual* text);
// The PDF render mode (the low four bits of the render byte).
int zpTextGetRenderMode(const ZPVisual* text);
// Sets the PDF mode (low four bits), keeping bit 4.
void zpTextSetRenderMode(ZPVisual* text, int mode);
// Whether the character belongs to a text field: fields are built by the layout engine, so a run
// of the content stream belongs to none.
int zpTextHasField(const ZPVisual* text);

// ---- Paint ----------------------------------------------------------------------------------------
// Whether the mode fills (0, 2, 4, 6) or strokes (1, 2, 5, 6).
int zpTextModeFills(int mode);
int zpTextModeStrokes(int mode);
// Whether the text fills (any text does while outlines are shown, so that it can be seen and picked),
// strokes (modes 1, 2, 6), or lies outside its box (the clipped-away flag).
int zpTextIsFilled(const ZPVisual* text);
int zpTextIsStroked(const ZPVisual* text);
int zpTextIsClipped(const ZPVisual* text);
// Copies of both colours, each marked -3 when the character paints with it and -1 otherwise. While
// outlines are shown both read as no-colour gray unless force is set.
void zpTextGetColours(const ZPVisual* text, ZPColour* fill, ZPColour* stroke, int force = 1);
// The line width when the character strokes, else 0.
float zpTextGetStrokeWidth(const ZPVisual* text);
// Path paint code of a render mode: 15 for 1 and 5, 1 for 2 and 6, 18 for 7, else 5.
int zpTextRenderModeToPaint(int renderMode);

// The translation macros: what the markup texts of a translation configuration ("autotransXML.cfg")
// expand to while a translation export writes a paragraph (its field id, page, position, galleys,
// alignment, the document's name, its sentence segments), the two expansion functions, and the
// cutting of a paragraph into sentence segments.
//
// The translation context is the export's (export/zptransxml.h); it keeps here what the macros
// read, so that the macro engine needs nothing above its own layer.
#pragma once
#include <cstdint>
#include <unordered_map>

#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct DVKMarkupEntry;
struct DVKOutputMap;
struct Srep;
struct ZPDoc;
struct ZPTextGalley;
struct ZPTLine;
struct ZPTLSelect;
struct ZPTransCharStyle;
struct ZPVisual;

// What the macros read while a paragraph is written.
struct ZPTransMacroState {
  ZPDoc* doc = nullptr;
  char fileName[512] = "";       // the document's file name without its folder (FNAME)
  ZPTLine* line = nullptr;       // the paragraph's first line; NULL between paragraphs
  ZPTLSelect* paragraph = nullptr;
  ZPTextGalley* galley = nullptr;
  ZPRect box = {};               // the paragraph's box, page space
  int32_t fid = 0;
  int32_t align = 0;             // the paragraph's TextAlign code
  DVKOutputMap* map = nullptr;   // the configuration's CHAR MAP
  DVKMarkupEntry* markup = nullptr;  // the 32 markup sections
  Srep* engine = nullptr;
  // The segment SEGMENTS is writing: HASH and HAS_ALPHA read it.
  const ichar* segment = nullptr;
  int32_t segmentAlpha = 0;
  // The character being written (its font, size, colour ... are what the character macros write);
  // NULL between characters.
  ZPVisual* text = nullptr;
  ZPTLine* textLine = nullptr;
  int32_t textIndex = 0;
  // The character-style number of the text being written, or the index of the style that
  // CHARSTYLE_DEFS is writing; that style while it writes (else NULL).
  int32_t styleNumber = 0;
  const ZPTransCharStyle* charStyle = nullptr;
  // The style numbers the last CHARSTYLE_DEFS gave the paragraph's characters.
  std::unordered_map<const ZPVisual*, int32_t> styleNumbers;
  // What FONTID and FONTNAME write without a text: the font an import chose (id -1: none).
  int32_t importFontId = -1;
  char importFontName[256] = "";
};

// One sentence segment: its text (owned) and whether a letter was seen in it.
struct ZPTransSegment {
  ichar* text;
  int32_t hasAlpha;
};

// Registers the translation macros on the engine over the state (which must outlive the engine):
// POSX POSY POSYR WIDTH HEIGHT PAGEPOSX PAGEPOSY PAGEWIDTH PAGEHEIGHT, PAGE, PAGEUID, FID, LISTLEVEL,
// GALLEY_ID, GALLEY_IDS, GALLEY_NEXT, GALLEY_PREV, GALLEY_ORDER, GALLEY_DEFS, Align, FNAME, PAGECOUNT,
// SEGMENTS, HAS_ALPHA and HASH, and the character macros FONTID FONTNAME WEIGHT FONTSTYLE FONTSIZE
// TEXTSCALE TEXTRISE UNDERLINE COLOR COLOUR COLOUR_ID IS_RAW_CHAR HREF STYLENUM STYLENAME and
// CHARSTYLE_DEFS (CA_OFFSET answers "not available in this version"). 0 or the engine's error.
int zpTransMacrosRegister(Srep* engine, ZPTransMacroState* state);
// The template with every macro expanded through the state's engine and output map: a new text
// (free()), or NULL with the error recorded. The output area doubles until the text fits.
ichar* parseMacros2UTF8(ZPTransMacroState* state, const ichar* text);
// The same as a new UTF-8 text.
char* parseMacrosAsUTF8(ZPTransMacroState* state, const ichar* text);

// The sentences of a text: a ".", "!" or "?" followed by white space ends one, except a "." after
// a one-letter word (an initial); a text of 10 units or less is one segment. The array (free with
// zpTransSegmentsFree) and its count; an empty text gives count 0. NULL when memory runs out.
ZPTransSegment* createSegmentArray(const ichar* text, int32_t* count);
void zpTransSegmentsFree(ZPTransSegment* segments, int32_t count);
// White space for the segment test: tab, line ends, space, U+0080..U+00A0, U+2000..U+200D, U+E001
// and what Unicode calls white space.
bool zpTransIsSpace(ichar c);

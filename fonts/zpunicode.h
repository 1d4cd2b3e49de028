// Code-to-Unicode and character lookup: which Unicode text a font's code (or run of codes) stands
// for, which code of the font shows a Unicode character, and whether the font can show it at all.
//
// Character arrays: on input the first 16-bit value of a character is its code (the second holds
// the code too); on output the first value is the Unicode value and the second the code. The four
// floats after the 32-bit value are the character's box (x0, y0, x1, y1).
#pragma once
#include <cstdint>
#include "runtime/dvktypes.h"

struct ZPFont;
struct ZPCMap;
struct ZPCharArray;
struct ZPDoc;
struct ZPDict;
struct ZPString;

// The value of a glyph that draws nothing; it reads as U+0020 everywhere.
enum : uint32_t { ZP_BLANK_MARKER = 0xE001 };
// The value a CMap gives an empty ligature text.
enum : uint32_t { ZP_EMPTY_LIGATURE = 0xE002 };
// Status of a found code whose glyph has zero width (outside the message table).
enum : int { ZP_STATUS_ZERO_WIDTH = 78 };
// Candidates of a Unicode-to-code search: up to 20 codes and a -1 after them.
enum : int { ZP_UNICODE_CANDIDATES = 21 };

// ---- Code to Unicode -------------------------------------------------------------------------
// The Unicode value of a code: the code itself for a NULL font or the control font, 32 for the
// blank marker and for codes that map to a control character, 0 when nothing maps it.
ichar zpFontCodeToUnicode(ZPFont* font, uint32_t code);
// A new text (heap; caller frees) of what the code stands for (several units for ligatures), or
// NULL when nothing maps it.
ichar* zpFontCodeToUnicodeStr(ZPFont* font, uint32_t code);
// A new array (heap; caller frees) of the Unicode values of a run of codes, or NULL. The Raw form
// leaves out the repair of ToUnicode maps that send upper- and lower-case codes to one letter.
ZPCharArray* zpFontCharsToUnicode(ZPFont* font, const ZPCharArray* chars);
ZPCharArray* zpFontCharsToUnicodeRaw(ZPFont* font, const ZPCharArray* chars);
// 1 when the code stands for a space, else 0.
int zpFontIsSpaceCode(ZPFont* font, uint32_t code);
// The code length (1 or 2 bytes) a reader of the font gives a code starting with its first byte,
// as the text operators split strings: the CID font's CMap decides; a CID font without one reads
// two bytes when its program is a CID font, else one. 2 for a code above 255.
int zpFontCodeLength(ZPFont* font, uint32_t code);
// 1 when the font's ToUnicode map was changed since it was read (the writer then gives the text
// its own ActualText).
int zpFontToUnicodeChanged(const ZPFont* font);
// Turns the values of characters whose glyphs draw nothing into the blank marker, in place.
void zpFontMarkBlankCodes(ZPFont* font, ZPCharArray* chars);

// ---- Caches ----------------------------------------------------------------------------------
// Clears the Unicode cache of codes below 256 and frees the Unicode-to-code table.
void zpFontResetUnicodeCache(ZPFont* font);
// Clears the cached Unicode value of one code below 256.
void zpFontClearUnicodeEntry(ZPFont* font, uint32_t code);
// Caches a single-character result (chars->count == 1) for codes 33 to 255.
void zpFontCacheUnicode(ZPFont* font, uint32_t code, const ZPCharArray* chars);

// ---- ToUnicode and the mapping stages --------------------------------------------------------
// Reads the ToUnicode CMap of a font dictionary into *cmapOut (NULL when it has none or it cannot
// be read; a bad stream is traced, never an error). Always 0.
int zpFontReadToUnicode(ZPDoc* doc, ZPDict* fontDict, ZPCMap** cmapOut);
// The text of one code (heap; caller frees) when the thread's output map for the font has none;
// font is the ZPFont. The callback of dvkOutputMapMapChars.
ichar* zpFontCodeToUnicodeCallback(uint32_t code, void* font);
// The characters through the thread's output map for the font's name (new array), or NULL.
ZPCharArray* zpFontMapThroughOutputMap(ZPFont* font, const ZPCharArray* chars);
// Each code through the CMap (new array, or NULL): one value makes one character; several values
// make one ligature character when the ligature table knows their text, else one character per
// value sharing the box in equal parts.
ZPCharArray* zpCMapMapChars(ZPCMap* cmap, ZPFont* font, const ZPCharArray* chars);
// Each code below 256 through its glyph name (new array, or NULL).
ZPCharArray* zpFontCharsByGlyphName(ZPFont* font, const ZPCharArray* chars);
// Each code through the (code, Unicode) table of a CID TrueType program (new array), or NULL when
// the font has no such program loaded or some code has no entry.
ZPCharArray* zpFontCharsByCidTable(ZPFont* font, const ZPCharArray* chars);
// The single Unicode value a Windows-1252 text of a ligature stands for, or -1.
int32_t zpLigatureNameToUnicode(const char* text);
// Binary search of count (key, value) pairs sorted by key: the value of key, or 0.
ichar zpUnicodePairLookup(ichar key, const ichar* pairs, int32_t count);

// ---- Unicode to code -------------------------------------------------------------------------
// The code of the font that shows the character, -1 when the font has none, or the blank marker
// for a space whose glyph draws nothing. noCheck 1 takes the first candidate without asking the
// font program. Answers (failures too) are cached.
int32_t zpFontUnicodeToCode(ZPFont* font, ichar unicode, int noCheck);
// Fills candidates (ZP_UNICODE_CANDIDATES codes, the unused ones -1) from the first stage that
// finds any; the number found.
int zpFontUnicodeToCodeRaw(ZPFont* font, ichar unicode, int noCheck, int32_t* candidates);
// The code that the CMap maps to the character, or -1; a failed check of a TrueType program is
// stored in *errorOut (when given).
int32_t zpFontCMapReverseLookup(ZPFont* font, ZPCMap* cmap, ichar unicode, int* errorOut, int noCheck);
// The first code of a CID TrueType program's (code, Unicode) table with this value, or -1.
int32_t zpFontCodeFromCidTable(ZPFont* font, ichar unicode);
// The Unicode-to-code table: 0 not cached, -1 no code, else the code.
int32_t zpMappedUnicodeLutGet(ZPFont* font, ichar unicode);
// 0, or DVK_ERR_NO_MEMORY when the table cannot grow (DVK_ERR_INVALID_ARG for a NULL font).
int zpMappedUnicodeLutSet(ZPFont* font, ichar unicode, int32_t code);
uint32_t zpMappedUnicodeLutSize(ZPFont* font);

// ---- Checks ----------------------------------------------------------------------------------
// 0 when the font can show the character, else 26 (recorded). *hasWidthOut (when given) is 1, or 0
// when the character's glyph has zero width or draws nothing. codes, when given, asks the check to
// try the character's own code rather than search.
int zpFontCheckChar(ZPFont* font, ichar unicode, const int32_t* codes, int* hasWidthOut, int noCheck);
// Whether the font shows the character with a visible glyph; a failed check counts as no and
// leaves no error recorded.
bool zpFontShowsChar(ZPFont* font, ichar unicode);
// The first usable code among the -1-terminated candidates, or -1 (DVK_ERR_NOT_AVAILABLE recorded).
int32_t zpFontLookupChar(ZPFont* font, const int32_t* candidates, ichar unicode);

// ---- New mappings ----------------------------------------------------------------------------
// Marks the font as holding new glyph-to-Unicode mappings, so that the next save rebuilds its
// CIDToGIDMap and ToUnicode map. Nothing for NULL.
void zpFontMarkNewMappings(ZPFont* font);
// The code under which a CID-keyed font shows glyph gid and reads back as text (length units, the
// characters the glyph stands for; a ligature stands for several): cid when it does both already,
// a code recorded earlier for the glyph and text, else a new code whose CIDToGIDMap, ToUnicode and
// width (advance, thousandths of an em) entries the next save writes. *widthOut (may be NULL)
// receives the width a reader gives the code. -1 when the font is not CID-keyed or has no code
// left (nothing changed).
int32_t zpFontCodeForGlyph(ZPFont* font, int32_t cid, uint32_t gid, const ichar* text, int32_t length,
                           int advance, int* widthOut);
// The width a reader gives the code of a CID-keyed font: its W entry, else an entry added for the
// next save (new: the fallback; else the font's width, or the fallback when it has none), since
// without one a reader would take the default width.
int zpFontReaderWidth(ZPFont* font, int32_t cid, int fallback, bool fresh);

// ---- Strings and writing mode ----------------------------------------------------------------
// A new array (heap; caller frees) of the codes of a shown string, or NULL for an empty string or
// no font.
ZPCharArray* zpFontCodesFromCMap(ZPFont* font, const ZPString* string);
// 1 for a vertical CID font, else 0.
int zpFontGetWMode(ZPFont* font);

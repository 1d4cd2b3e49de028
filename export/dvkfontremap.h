// Remapping a font's glyphs: the character that a code of a document font reads as (when text is
// copied, found or exported) is changed without touching what the code draws. Changes are held in
// the thread's character input map first, so that every reader sees them at once, and written into
// the document as the font's ToUnicode map when they are kept.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct DVKInputMap;
struct ZPDoc;
struct ZPFont;

// Makes code read as the character ch. The first change of a font gives it an entry in the input
// map holding what each of its codes reads as now, so that only the code changed reads otherwise.
// Without an installed input map one is made and installed: the caller takes it back with
// zpSetInputMap(NULL) and frees it. The font's character cache is reset. 0, or DVK_ERR_INVALID_ARG
// (no font, a code beyond 16 bits, ch 0), DVK_ERR_DOES_NOT_EXIST (a font without a name) or
// DVK_ERR_NO_MEMORY.
int dvkFontRemapCode(ZPFont* font, uint32_t code, ichar ch);
// Whether the font has changes in the input map that are not yet written.
int dvkFontIsRemapped(const ZPFont* font);
// Writes the font's changes into the document as its ToUnicode map (for every kind of font: a
// Differences array would also change the glyphs that a font without a program of its own draws),
// then drops its input-map entry. 0, DVK_ERR_CANCEL when the font has no changes, or the error of
// writing, which keeps the entry (the changes still apply through the map).
int dvkFontRemapCommit(ZPDoc* doc, ZPFont* font);
// Throws the font's changes away (its entry leaves the input map) and resets its character cache.
void dvkFontRemapReset(ZPFont* font);

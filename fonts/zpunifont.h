// The UniFont: the installation's last-resort outline font, one small content stream of path
// operators per Unicode character of the Basic Multilingual Plane, found through a cross-reference
// table at the end of the file (tools/gen_unifont.py writes it). Each document opens it at most
// once; a glyph runs through the content interpreter into a path visual.
#pragma once
#include <cstddef>
#include <cstdint>
#include "runtime/zpmatrix.h"

struct ZPDict;
struct ZPDoc;
struct ZPFont;
struct ZPFontPath;
struct ZPRawFont;
struct ZPString;
struct ZPVisual;

// One entry of the cross-reference table: a character and the file offset of its glyph line.
struct ZPUniXRef {
  uint32_t code;
  int64_t offset;
};

// The UniFont of a document (heap, tag "UniFont"; zpDocFreeUniFont frees it with what it owns).
// No file stays open between glyphs: each read opens the file by its path.
struct ZPUniFont {
  ZPDoc* doc;
  ZPRawFont* rawFont;        // kind 32, uniFontFlag set, owned; programDict: the file's dictionary
  ZPUniXRef* xrefs;          // heap ("UniXRefs"), sorted by code
  int32_t xrefCount;
  ZPMatrix fontMatrix;       // FontMatrix of the file's dictionary
  ZPString* filledGlyph;     // document pool; drawn for characters missing from the table
  ZPString* outlineGlyph;    // document pool; the same shape as a path without paint
  char* path;                // heap; the file read
  int64_t fileSize;
  int64_t xrefTableOffset;   // where the table's first line starts
};

// Lines of the file are read with at most this many characters.
constexpr int ZPUNIFONT_LINE_MAX = 98;
// Bytes of PostScript text read for the font dictionary.
constexpr int ZPUNIFONT_DICT_BYTES = 256;

// The document's UniFont record (NULL until opened) and its setter.
ZPUniFont* zpDocGetUniFont(ZPDoc* doc);
void zpDocSetUniFont(ZPDoc* doc, ZPUniFont* uniFont);
// Frees the document's UniFont record, its raw program and its table, and clears the document's
// field. Nothing when it has none.
void zpDocFreeUniFont(ZPDoc* doc);

// The UniFont file to read: zpGetUniFontPath when it is set, else the data folder's
// fonts/unifont.uft, else the one the build makes beside the program's folder
// (PROGRAM/../data/fonts/unifont.uft). path receives it; 0, or DVK_ERR_DOES_NOT_EXIST when none
// exists.
int zpUniFontFindPath(char* path, size_t size);

// The document's UniFont raw program, opened on first use; NULL (error cleared, a trace made) when
// the file cannot be opened, NULL with the error recorded when it is malformed. font (may be
// NULL) gives the program dictionary until the file's replaces it.
ZPRawFont* zpUniFontOpen(ZPDoc* doc, ZPFont* font);
// Checks the first line and reads the table and the font dictionary of uniFont->path. 0, or
// DVK_ERR_UNEXPECTED_FORMAT (bad format), DVK_ERR_READ_FAILED (table cut short),
// DVK_ERR_MISSING_KEY/DVK_ERR_TYPE_CHECK (bad dictionary), DVK_ERR_NO_MEMORY.
int zpFontLoadUniFont(ZPUniFont* uniFont);
// Reads the cross-reference table at offset; 0, DVK_ERR_UNEXPECTED_FORMAT "Offsets in UniFont",
// DVK_ERR_READ_FAILED "EOF reading UniXref", DVK_ERR_UNEXPECTED_FORMAT "Bad XREF entry '%s'".
int zpUniFontReadXRefs(ZPUniFont* uniFont, int64_t offset);
// Runs the 256 bytes after the table through the interpreter; the dictionary left, with its
// FontMatrix copied into the record, or NULL (35 no dictionary, 34 no FontMatrix).
ZPDict* zpUniFontReadDict(ZPUniFont* uniFont);
// The path visual of character ch, built in the request's pool from the request's document (a
// missing request pool: the document's). NULL without error for the space and for blank glyphs
// (listed with no content); a character missing
// from the table gives the filled default shape. NULL with DVK_ERR_DOES_NOT_EXIST "Unifont not
// loaded" when the document has no UniFont, DVK_ERR_UNEXPECTED_FORMAT for bad glyph data or a first
// visual that is no path.
ZPVisual* zpUniFontGetGlyphPath(ZPDoc* doc, ZPFontPath* request, uint32_t ch);

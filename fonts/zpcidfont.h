// Type 0 (composite) fonts and their descendant CID fonts: loading, the UCS2 CMap that reads CIDs
// as Unicode, CID widths (W, DW, DW2), the zero width of mark characters, the CIDToGIDMap of CID
// TrueType fonts and the writers of W arrays and CIDToGIDMap streams.
#pragma once
#include <cstdint>

struct DVKBuffer;
struct ZPArray;
struct ZPCMap;
struct ZPDict;
struct ZPDoc;
struct ZPFont;
struct ZPRawFont;

enum {
  ZP_CID_MAX_WIDTH_GROUPS = 65536,  // W groups read from one font; the rest is ignored
  ZP_CID_MAX = 65535,               // highest CID
  ZP_CID_EXTENDED_MAP = 63744,      // CIDToGIDMap entries once characters are added by editing
  ZP_CID_FIRST_ADDED = 57347,       // first CID handed out for an added glyph
};

// One group of a W array: a range (count 1: one width for first..last) or a list (count widths
// from first). In the document's pool.
struct ZPCidWidths {
  uint16_t first;
  uint16_t last;
  int32_t count;
  int16_t widths[1];  // count entries
};

// ---- Loading ---------------------------------------------------------------------------------
// The font object of a Type 0 dictionary (called for Subtype Type0); toUnicode is its ToUnicode
// CMap or NULL (the font takes that reference), rawFont a program to use or NULL.
ZPFont* zpType0FontLoad(ZPDoc* doc, ZPDict* type0Dict, ZPCMap* toUnicode, ZPRawFont* rawFont);
// The first DescendantFonts item as a dictionary (reference resolved), or NULL.
ZPDict* zpFontDictGetDescendant(ZPDict* fontDict);
ZPDict* zpType0GetDescendant(ZPDoc* doc, ZPFont* font);
// The "Registry-Ordering-UCS2" CMap named by the CIDSystemInfo of a dictionary, or NULL.
ZPCMap* zpCMapLoadUcs2ForDict(ZPDict* dict);
// Sets the font's UCS2 CMap when one is found; always 0.
int zpFontLoadUcs2CMap(ZPFont* font);

// ---- Widths ------------------------------------------------------------------------------------
int zpCidFontLoadWidths(ZPDoc* doc, ZPFont* font);
int zpCidFontGetWidth(ZPFont* font, uint32_t code, int* notFoundOut, int* zeroOut);
int zpCidWidthFind(ZPFont* font, uint32_t cid, int* zeroOut);
int zpFontGetAddedWidth(ZPFont* font, uint32_t cid);
ZPCidWidths* zpCidWidthListCreate(ZPDoc* doc, uint32_t firstCid, ZPArray* array);
// Number of groups of a W array (an integer and an array, or three numbers), at most
// ZP_CID_MAX_WIDTH_GROUPS.
int zpWidthArrayCountGroups(ZPArray* array);
// Vertical metrics of a CID in glyph units: the vertical advance w1y and the position (vx, vy) of
// the vertical origin, from the descendant's W2 (a CID and an array of triples, or first, last and
// one triple), else from DW2 with vx half the horizontal width. 1 when W2 gave them, else 0.
int zpCidFontGetVerticalMetrics(ZPFont* font, uint32_t cid, float* w1y, float* vx, float* vy);
int zpFontAddCidWidth(ZPFont* font, uint32_t code, int width);
int zpFontFlushAddedWidths(ZPFont* font);
int zpUnicodeIsMark(uint32_t unicode);

// ---- CIDs and glyphs -------------------------------------------------------------------------
int32_t zpFontGidToCid(ZPFont* font, int32_t gid, int32_t hint);
int32_t zpFontGidToCidChecked(ZPFont* font, int32_t gid, uint32_t unicode);
int loadCidToGidMap(ZPFont* font, ZPRawFont* rawFont, ZPDict* cidDict);
int zpFontSaveCidToGid(ZPFont* font);
void zpFontDropSavedCidToGid(ZPFont* font);
int zpFontRestoreCidToGid(ZPFont* font);
int zpFontExtendCidToGid(ZPFont* font);
int32_t zpFontSetCidToGid(ZPFont* font, int32_t cid, uint16_t gid);
int zpFontRebuildCIDToGIDMap(ZPFont* font);
int zpFontAddCidToGIDMap(ZPDoc* doc, ZPDict* cidDict, ZPRawFont* rawFont);

// ---- Encoding tests ----------------------------------------------------------------------------
int zpFontIsIdentityEncoded(ZPFont* font);
int zpFontEncodingIsIdentity(ZPFont* font);
// The CID a code of a CID font selects: the code itself under an identity encoding (or without
// an encoding CMap), else the CMap's CID; -1 when the CMap maps the code to none.
int32_t zpFontCodeToCID(ZPFont* font, int32_t code);

// ---- Raw programs ------------------------------------------------------------------------------
ZPRawFont* zpType0RawFont(ZPDoc* doc, ZPFont* font, const char* name);
ZPRawFont* zpCffCidRawFont(ZPDoc* doc, ZPFont* font, ZPDict* cidDict);
int zpRawFontCopyOrdering(ZPFont* font, ZPRawFont* rawFont, ZPDict* cidDict);
int zpRawFontCidIndex(ZPRawFont* rawFont, uint32_t cid);

// ---- Writers -----------------------------------------------------------------------------------
int zpCIDType2FontAddWidthsArray(ZPDoc* doc, ZPDict* cidDict, ZPFont* font);
// Writes W and DW into dict from one width per CID (count widths, CIDs 0 ...).
int zpCidWidthsWrite(ZPDoc* doc, ZPDict* dict, const int32_t* widths, int32_t count, int32_t defaultWidth);

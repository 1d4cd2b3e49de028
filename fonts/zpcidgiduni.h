// cid:gid:uni maps: per font, the (CID, glyph id, Unicode) triples of glyphs that the font's CMaps
// never named (ligatures, contextual forms, characters added by editing), so that a save gives
// each a CID, a CIDToGIDMap entry and a ToUnicode entry; the pending map texts a document carries
// for its fonts; and the rebuild of changed maps before a save.
#pragma once
#include <cstddef>
#include <cstdint>

struct ZPDoc;
struct ZPFont;

// One record of a font's uniMapData.
struct ZPCidGidUni {
  uint16_t cid;
  uint16_t unicode;
  uint16_t gid;
  uint16_t used;  // 1 once the record's width entry was added
};

enum { ZP_PENDING_TEXT_SIZE = 128, ZP_PENDING_KEY_SIZE = 352, ZP_PENDING_UID_MAX = 350 };

// A map text the document carries for the font dict whose unique id is key. Items separated by
// single spaces, each "cid:gid:uni" in hexadecimal with an optional ":c" marking character.
struct ZPPendingGlyphMap {
  char text[ZP_PENDING_TEXT_SIZE];  // the producer's own text, not read here
  char key[ZP_PENDING_KEY_SIZE];
  char* mapText;                    // heap
  int32_t count;
  ZPFont* font;                     // the font it was applied to
  ZPPendingGlyphMap* next;          // heap
};

// Creates uniMapData when absent, then applies the document's pending map for the font. 0 or the
// error code.
int zpFontEnsureGlyphMap(ZPFont* font);
// Records the (gid, uni) pair under cid (the ToUnicode CMap made to map cid to uni); -1 when the
// record buffer cannot be made, else 0.
int zpFontCheckGlyphMapping(ZPFont* font, int32_t cid, int32_t gid, int32_t uni);
// The CID recorded for the pair; -1 when none.
int32_t zpFontFindGlyphMapping(ZPFont* font, int32_t gid, int32_t uni);
ZPCidGidUni* zpFontGlyphMapFindCID(ZPFont* font, int32_t cid);
ZPCidGidUni* zpFontGlyphMapFindPair(ZPFont* font, int32_t gid, int32_t uni);
int zpFontGlyphMapIsUsed(ZPFont* font, int32_t cid);
void zpFontGlyphMapMarkUsed(ZPFont* font, int32_t cid);
// The records and their count (NULL and 0 without any).
ZPCidGidUni* zpFontGlyphMapGet(ZPFont* font, int32_t* count);
// The previous value.
int zpFontSetGlyphMapChanged(ZPFont* font, int value);
int zpFontGetGlyphMapChanged(const ZPFont* font);
void zpFontMarkToUnicodeChanged(ZPFont* font);
// Applies the pending map whose key is the font dict's unique id (nothing when none). 0 or the
// error code (14 for a malformed item; the items before it stay applied).
int zpFontApplyPendingGlyphMap(ZPFont* font);
ZPPendingGlyphMap* zpDocFindPendingGlyphMap(ZPDoc* doc, const char* key);
// Applies one pending map to the font (exposed for the document's producers of maps).
int pendingToMapping(ZPFont* font, ZPPendingGlyphMap* pending);
// For every font of the document: the CIDToGIDMap rebuild, then the ToUnicode rebuild (each does
// nothing for an unchanged font). 0 or the first error.
int zpDocRebuildChangedFontMaps(ZPDoc* doc);
void zpDocFreePendingGlyphMaps(ZPDoc* doc);

// A deflated stream of big-endian glyph ids, one per CID, as a new object of the document (its
// reference in *outRef). 0 or the error code.
int zpFontWriteCidToGidStream(ZPDoc* doc, const uint16_t* map, int32_t count, uint32_t* outRef);

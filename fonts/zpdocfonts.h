// The font layer's part of a document: its font objects and the caches and font lists built from
// them. The document holds it by its handle (ZPDoc::fontPart) and knows nothing of its fields; it
// is made with the document record (the layer's docMade hook), emptied by the layer's close hook
// and freed with the document.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct DVKBuffer;
struct ZPBuiltinFonts;
struct ZPDict;
struct ZPDoc;
struct ZPFont;
struct ZPCachedFontNames;
struct ZPFontListEntry;
struct ZPPendingGlyphMap;
struct ZPRawFontStore;
struct ZPStoredFonts;
struct ZPUniFont;

struct ZPDocFonts {
  ZPFont* fonts;                    // owned chain of the document's font objects
  ZPBuiltinFonts* discFonts;        // disc-font table; owned
  ZPPendingGlyphMap* uniGidMaps;    // first pending CID/GID/Unicode map; owned
  ZPFont* controlFont;              // control-character font; owned (in the font chain)
  ZPRawFontStore* rawFontStore;     // owned: the raw font programs made for the document and the
                                    // context their Type 1 programs run in; NULL until the first
  ZPDict* cmapCache;                // CMaps already loaded, by name; in the document's pool
  ZPStoredFonts* fontLookup;        // font lookup cache (stored fonts); owned
  ZPFontListEntry* fontList;        // owned; document font list, built on first use
  int32_t fontListCount;
  ZPFontListEntry* fontList2;       // installed font list; owned when fontList2Owned
  int32_t fontList2Count;
  uint8_t fontList2Owned;
  ZPCachedFontNames* cachedNames;   // owned; the installed fonts' names from the cache, NULL until asked
  ZPFontListEntry* pdfaFontList;    // owned; installed OpenType fonts for PDF/A, built on first use
  int32_t pdfaFontListCount;
  ZPUniFont* uniFont;               // owned; NULL until the UniFont is first opened
  DVKBuffer* addedFontNames;        // owned
  int32_t addedFontNameCount;
  DVKBuffer* fontNameChanges;       // owned
  int32_t fontNameChangeCount;
};

// The document's font part: never NULL for a document (NULL for none). A record made without
// the layer's hooks (by a test) gets it here.
ZPDocFonts* zpDocFonts(ZPDoc* doc);
// Frees what the part owns (the font layer's close hook); the document frees the part itself.
void zpDocFontsClear(ZPDoc* doc);

ZPFontListEntry* zpDocGetFontList2(ZPDoc* doc, int32_t* count);
void zpDocSetFontLookup(ZPDoc* doc, ZPStoredFonts* cache);
ZPStoredFonts* zpDocGetFontLookup(ZPDoc* doc);
// A recently added font name: the 16-bit name and when it was added (seconds since 1970).
struct ZPAddedFontName {
  ichar* name;
  int64_t time;
};
// Adds the name (or finds it), stamps it with the current time and sorts the list newest first.
// 0 or an error code.
int zpDocAddRecentlyAddedFontName(ZPDoc* doc, const ichar* name);
ZPAddedFontName* zpDocGetRecentlyAddedFontNames(ZPDoc* doc, int32_t* count);
void zpDocFreeRecentlyAddedFontNames(ZPDoc* doc);

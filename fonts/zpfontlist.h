// Font lists: the one record through which the engine knows which fonts exist. The document font
// list holds the fonts a document already uses; the installed font list holds the fonts of the
// machine (built from fontconfig and cached, see zpsysfonts.h). Both are plain arrays of
// ZPFontListEntry with a separate count. Look-ups by name, family and style, file path or font
// run over them; a look-up that finds an installed entry turns it into a font of the document
// (zpLoadFontFileFont, zpfontfile.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include "runtime/dvktypes.h"

struct DVKBuffer;
struct ZPDict;
struct ZPDoc;
struct ZPFont;
struct ZPRawFont;
struct ZPRect;
struct ZPStream;
struct ZPVisual;

enum {
  ZPFONTLIST_NAME_SIZE = 128,
  ZPFONTLIST_TEMP_PATH_SIZE = 512,
  ZPFONTLIST_MAX_COLLECTED = 250,  // the document list stops growing after the page that passes it
};

struct ZPFontListEntry {
  char name[ZPFONTLIST_NAME_SIZE];  // BaseFont of a document font; the file's name of an installed one
  ZPDict* fontDict;                 // the loaded font's dictionary (installed: once loaded)
  ZPFont* font;                     // document fonts: always; installed fonts: once loaded
  ZPStream* fontFile;               // embedded program stream of a document font
  ZPRawFont* rawFont;               // program made for this installed entry by a best guess
  DVKBuffer* chars;                 // ZPFontMappedChar records of the text using the font
  int32_t charCount;
  char* filePath;                   // installed entries; heap text
  char* family;                     // family from the name table; heap text
  char* style;                      // sub-family from the name table; heap text
  char* internalFamily;             // tidied family; NULL until computed
  uint32_t familyDue;               // internalFamily is still to be made from name (zpFontListEntryFamily)
  uint32_t symbolic;                // the cmap has a Windows Symbol subtable
  char tidiedName[ZPFONTLIST_NAME_SIZE];  // tidied, markers dropped; empty until first use
  char tempPath[ZPFONTLIST_TEMP_PATH_SIZE];  // temporary font file made for the entry; deleted with the list
  uint32_t glyphCount;              // 0: not yet known
  uint32_t faceIndex;               // face of a collection
  uint32_t resourcePageFont;        // came from a hidden resource page
  // Cached texts of the family and style queries (128 bytes each, heap), NULL until asked.
  char* familyCache;
  char* styleCache;
};

// One record of a character array: a value the fonts can show and the font that shows it.
struct ZPFontMappedChar {
  ichar value;
  ZPFont* font;
};

// ---- List records ---------------------------------------------------------------------------
// Freeing an entry frees its texts and buffers and deletes its temporary file; its font stays
// with the document that loaded it.
ZPFontListEntry* zpFontListCreate(int32_t n);
void zpFontListFreeEntries(ZPFontListEntry* list, int32_t n);
void zpFontListFree(ZPFontListEntry* list, int32_t n);
ZPFontListEntry* zpFontListEntryAt(ZPFontListEntry* list, int32_t n);
ZPFontListEntry* zpFontListGetEntryAt(ZPFontListEntry* list, int32_t n);
ZPFont* zpFontListGetFontAt(ZPFontListEntry* list, int32_t n);
// Copies count entries from from into to (shallow: the texts and buffers move with them).
void zpFontListCopyEntries(ZPFontListEntry* to, const ZPFontListEntry* from, int32_t count);
void zpFontListSort(ZPFontListEntry* list, int32_t n);
int zpFontListEntryCompare(const ZPFontListEntry* a, const ZPFontListEntry* b);
int zpFontListSetEntry(ZPFontListEntry* list, int32_t n, const char* name, const char* filePath,
                       const char* family, const char* style, uint32_t faceIndex, uint32_t symbolic);
// The tidied family of an entry's name, made on first use for an entry zpFontListSetEntry filled
// (most entries of an installed list are never asked); NULL when it has none.
const char* zpFontListEntryFamily(ZPFontListEntry* entry);
// A copy of entry n's character records (caller frees); NULL with *count 0 when it has none.
ZPFontMappedChar* zpFontListLoadICharArray(ZPFontListEntry* list, int32_t n, int32_t* count);
// The first entry of the n-th (from 0) run of equal names of a sorted list; NULL past the last.
ZPFontListEntry* zpFontListGetDistinctEntry(ZPFontListEntry* list, int32_t count, int32_t n);
int32_t zpFontListIndexOfFont(ZPFontListEntry* list, int32_t count, ZPFont* font);
char* zpFontListNameToUTF8(const ichar* name16);

// ---- Document font list ---------------------------------------------------------------------
ZPFontListEntry* zpDocGetFontList(ZPDoc* doc, int32_t* count);
ZPFontListEntry* zpDocBuildFontList(ZPDoc* doc, int32_t* count);
ZPFontListEntry* zpDocGetFontListX(ZPDoc* doc, ZPVisual* displayList, int32_t* count);
int zpDocRelinkTextFonts(ZPDoc* doc, ZPVisual* visuals);
int zpFontListEntryAddChars(ZPFontListEntry* entry, ZPVisual* textVisual);

// ---- Fonts of the resource pages ------------------------------------------------------------
// 1 when the document has no resource pages loaded, the font's dictionary has OffDisc, or the
// document's font list holds this very font as one of a resource page; else 0.
int zpDocIsResourcePageFont(ZPDoc* doc, ZPFont* font);
// The first font of a resource page whose name equals the font's (names cleaned,
// zpFontNameCompare), *found (may be NULL) 1; the font itself, *found 0, when the document has no
// resource pages loaded, the font has OffDisc, its name cannot be read or no such font is there.
ZPFont* zpDocFindResourcePageFont(ZPFont* font, ZPDoc* doc, int* found);
ZPFont* zpFontFindResourcePageFont(ZPFont* font, ZPDoc* doc, int* found);

// ---- Look-ups in the document list ----------------------------------------------------------
ZPFont* zpDocFindFontExact(ZPDoc* doc, const char* name, int editorOnly);
ZPFont* zpDocFindEditorFontExact(ZPDoc* doc, const char* name);
ZPFont* zpDocFindFontByListName(ZPDoc* doc, const char* name);
ZPFont* zpDocFindEditorFont(ZPDoc* doc, const char* family, int32_t style, int editorOnly);
ZPFont* zpDocFindUsedFont(ZPDoc* doc, const char* name);
ZPFont* zpDocFindUsedFontX(ZPDoc* doc, const char* name, ZPFontListEntry** list, int32_t* count);
ZPFont* zpDocFindNextSameFont(ZPDoc* doc, ZPFont* font);

// ---- Look-ups in the installed list ---------------------------------------------------------
ZPFont* zpFontListLoadFontX(ZPFontListEntry* list, int32_t count, ZPDoc* doc, const char* name, int tidy,
                            int keepSimple);
ZPFont* zpFontListLoadFont(ZPFontListEntry* list, int32_t count, ZPDoc* doc, const char* name, int tidy);
ZPFont* zpSystemFontLoadByPath(ZPDoc* doc, const char* path);
ZPFont* zpSystemFontLoadByFamilyStyle(ZPFontListEntry* list, int32_t count, ZPDoc* doc, const char* name,
                                      int32_t style);
ZPFont* zpSystemFindFont(ZPDoc* doc, const char* name);
ZPFont* zpSystemFindFontX(ZPDoc* doc, const char* name, ZPFontListEntry** list, int32_t* count);
ZPFont* zpDocFindFontX(ZPDoc* doc, const char* name, int preferDocument);
ZPFont* zpDocFindFont(ZPDoc* doc, const char* name);
ZPFont* zpFontListFindByTidiedNameX(ZPDoc* doc, ZPFontListEntry* list, int32_t count, const char* name,
                                    int keepMarkers);
ZPFont* zpFontListFindByTidiedName(ZPDoc* doc, ZPFontListEntry* list, int32_t count, const char* name,
                                   int keepMarkers);
ZPFont* zpFontListFindByLooseName(ZPDoc* doc, ZPFontListEntry* list, int32_t count, const char* name);
ZPFont** zpSystemFontGetMatchingFontsArray(ZPDoc* doc, int32_t* n, const char* name, int exact, int bold,
                                           int italic, ZPFontListEntry* list, int32_t count);
ZPFont** zpDocGetMatchingFontsArray(ZPDoc* doc, int32_t* n, const char* name, int exact, int bold, int italic);
int zpFontListEntryMatches(ZPFontListEntry* entry, const char* name, int exact, int bold, int italic);
ZPDict* zpFontListLoadEntryDict(ZPFontListEntry* list, int32_t n, ZPDoc* doc);
// The entry's name tidied with the PS/MT markers dropped (with its own family), kept in the entry
// after the first use; "" for no entry.
const char* zpFontListEntryTidiedName(ZPFontListEntry* entry);
// Entry n as a font of the document: the font it already holds there, else loaded from its file
// (keepSimple: as a simple font where it can). NULL with the error recorded.
ZPFont* zpFontListLoadEntry(ZPDoc* doc, ZPFontListEntry* list, int32_t n, int keepSimple);

// ---- Character arrays -----------------------------------------------------------------------
ichar* zpFontGetMappableChars(ZPFont* font, int32_t* n);
ZPFontMappedChar* zpFontArrayGetMappedCharArray(ZPFont** fonts, int32_t count, int32_t* n);
ichar* zpFontEditGetTrueTypeMappableChars(ZPFont* font, ZPRawFont* program, int32_t* n);
// (glyph id, code) pairs sorted by glyph id: two uint16 per pair.
uint16_t* zpTrueTypeGetCmapPairs(ZPRawFont* program, int32_t* n);
const char* zpFontGetCodeGlyphName(ZPFont* font, int32_t code);

// ---- Display and names ----------------------------------------------------------------------
int zpDocHighlightFont(ZPDoc* doc, const char* family, ZPVisual* visuals, const ZPRect* rect);
char* zpFontNameStripNumericPrefix(char* name);

// ---- The document's lists -----------------------------------------------------------------
// Drops the document's font list and colour catalogue so that they are built again.
void zpDocDropFontLists(ZPDoc* doc);

// Gives the document its installed font list; an owned list it held before is freed (unless it is
// the same list), and an owned list is freed when the document closes.
void zpDocSetFontList2(ZPDoc* doc, ZPFontListEntry* list, int32_t count, int owned);

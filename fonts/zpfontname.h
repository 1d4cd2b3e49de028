// Font names: tidying (subset prefixes, punctuation, PS and MT markers), the split of a name into
// family and style, and the queries of the document's font list that work on names.
// Names compare in three strengths: byte for byte; tidied with PS/MT kept; tidied with them dropped.
#pragma once
#include <cstddef>
#include <cstdint>
#include "runtime/dvktypes.h"

struct ZPDoc;
struct ZPFont;
struct ZPFontListEntry;

enum {
  ZPFONTNAME_SIZE = 512,      // out and familyOut buffers of the tidying calls
  ZPFONTNAME_FAMILY_SIZE = 128,  // family and style texts of the font-list queries
  ZPFONTNAME_TIDY_INPUT = 99,    // zpFontGetTidyName reads at most this much of the font's name
};

// out (ZPFONTNAME_SIZE bytes) = the tidied name; familyOut (optional, ZPFONTNAME_SIZE bytes) = the
// family. stripPsMt drops the PS and MT markers. family (may be NULL or empty) is a known family.
void zpFontNameTidyX(ZPFont* font, char* out, const char* name, char* familyOut, int stripPsMt,
                     const char* family);
void zpFontNameTidy(ZPFont* font, char* out, const char* name, char* familyOut, int stripPsMt);
// familyOut (ZPFONTNAME_SIZE bytes) = the family zpFontNameTidyX gives without a known family,
// without tidying the name itself (a font list takes the family of each of its entries).
void zpFontNameFamily(ZPFont* font, const char* name, char* familyOut);
// buffer (size bytes) = the family name of name (style words and markers removed); cached in the
// font when it is given. 0.
int zpFontNameSplitStyle(ZPFont* font, char* buffer, size_t size, const char* name);
// Removes the first word of list (NULL-terminated) that stands as a word in name16; 1 when one
// was removed.
int zpFontNameStripStyleWords(ichar* name16, ichar* const* list);
// Removes "identityh" (any case) from name in place.
void zpFontNameDropIdentityH(char* name);
// out (ZPFONTNAME_SIZE bytes) = the font's name tidied with the PS/MT markers dropped.
void zpFontGetTidyName(ZPFont* font, char* out);
// New 128-byte text (caller frees): the style of displayName after its family, "Regular" when
// nothing follows it or the family is not in it. NULL without memory.
char* zpFontComputeFamilyName(const char* displayName, const char* family);

// ---- Queries of a font list ------------------------------------------------------------------
// A NULL list or a negative index gives the stated default (NULL, 0, "" or "Error occured").
// The document font list, with the built-in Unicode font given to fonts that can only be read
// through their Unicode maps; NULL without a document or fonts.
ZPFontListEntry* zpDocFontListGet(ZPDoc* doc);
int32_t zpDocFontListCount(ZPDoc* doc);
ZPFontListEntry* zpFontListGetEntry(ZPFontListEntry* entries, int32_t n);
ZPFont* zpFontListGetFont(ZPFontListEntry* entries, int32_t n);
const char* zpFontListGetDisplayName(ZPFontListEntry* entries, int32_t n);
int32_t zpFontListFindFont(ZPFontListEntry* entries, int32_t count, ZPFont* font);
const char* zpFontListFindFontName(ZPFontListEntry* entries, int32_t count, ZPFont* font);
const char* zpFontListGetFilePath(ZPFontListEntry* entry);
// Static text naming the entry's font type ("Type 1", "Truetype (CID)", ...).
const char* zpFontListGetTypeStr(ZPFontListEntry* entries, int32_t n);
// The program's FontName (static or document text).
const char* zpFontListGetFontName(ZPFontListEntry* entries, int32_t n);
// New 128-byte text (caller frees): the family; cached in the entry.
char* zpFontListGetFamilyName(ZPFontListEntry* entries, int32_t n);
// The entry's cached style text (owned by the entry).
const char* zpFontListGetSubFamilyName(ZPFontListEntry* entries, int32_t n, const char* family);
int zpFontListIsEmbedded(ZPFontListEntry* entries, int32_t n);
int zpFontListHasToUnicode(ZPFontListEntry* entries, int32_t n);
int32_t zpFontListGetGlyphCount(ZPFontListEntry* entries, int32_t n);
int32_t zpFontCountMappableChars(ZPFont* font);
// text, or "" for NULL.
const char* zpStrOrEmpty(const char* text);

// The font layer's part of a document.
#include "fonts/zpdocfonts.h"

#include <algorithm>
#include <ctime>

#include "document/zpdoc.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpsysfonts.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

// The part is made on the first call and kept in doc->fontPart, so later calls share one instance.
// A null document gives null.
ZPDocFonts* zpDocFonts(ZPDoc* doc) {
  if (!doc) return nullptr;
  if (!doc->fontPart) doc->fontPart = static_cast<ZPDocFonts*>(zpDocMakePart(sizeof(ZPDocFonts), "document fonts"));
  return doc->fontPart;
}

ZPFont* zpDocFirstFont(ZPDoc* doc) { return doc ? zpDocFonts(doc)->fonts : nullptr; }

// Tests doc->fontPart directly, because going through zpDocFonts would create a part just to clear
// it. The part itself stays attached, so the pointers and counts freed here are reset for later
// use. fontLookup is neither freed nor reset.
void zpDocFontsClear(ZPDoc* doc) {
  if (!doc || !doc->fontPart) return;
  ZPDocFonts* part = doc->fontPart;
  zpDocFreeFonts(doc, part->fonts);
  part->fonts = nullptr;
  // The font lists only name the fonts; their texts, buffers and temporary files are their own.
  zpDocDropFontLists(doc);
  // A list that is not owned is only forgotten here, not freed.
  if (part->fontList2Owned) zpFontListFree(part->fontList2, part->fontList2Count);
  part->fontList2 = nullptr;
  part->fontList2Count = 0;
  zpSystemFontCachedNamesFree(part->cachedNames);
  part->cachedNames = nullptr;
  zpFontListFree(part->pdfaFontList, part->pdfaFontListCount);
  part->pdfaFontList = nullptr;
  zpDocFreeRecentlyAddedFontNames(doc);
  dvkBufferFree(part->fontNameChanges);
  part->fontNameChanges = nullptr;
  part->fontNameChangeCount = 0;
}

ZPFontListEntry* zpDocGetFontList2(ZPDoc* doc, int32_t* count) {
  if (count) *count = doc ? zpDocFonts(doc)->fontList2Count : 0;
  return doc ? zpDocFonts(doc)->fontList2 : nullptr;
}

void zpDocSetFontLookup(ZPDoc* doc, ZPStoredFonts* cache) {
  if (doc) zpDocFonts(doc)->fontLookup = cache;
}
ZPStoredFonts* zpDocGetFontLookup(ZPDoc* doc) { return doc ? zpDocFonts(doc)->fontLookup : nullptr; }

// A name already listed just gets a new time, so the list holds no duplicates. A null document or
// name is ignored and returns 0.
int zpDocAddRecentlyAddedFontName(ZPDoc* doc, const ichar* name) {
  if (!doc || !name) return 0;
  ZPDocFonts* part = zpDocFonts(doc);
  if (!part->addedFontNames && !(part->addedFontNames = dvkBufferCreateX())) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int64_t now = static_cast<int64_t>(time(nullptr));
  int32_t n = part->addedFontNameCount;
  auto* names = reinterpret_cast<ZPAddedFontName*>(dvkBufferGetData(part->addedFontNames));
  ZPAddedFontName* entry = nullptr;
  for (int32_t i = 0; i < n && !entry; i++)
    if (istrcmp(names[i].name, name) == 0) entry = &names[i];
  if (entry) {
    entry->time = now;
  } else {
    // Names live in the document's pool, so they go with the document however it ends.
    size_t bytes = (istrlen(name) + 1) * sizeof(ichar);
    auto* copy = static_cast<ichar*>(dvkChainMemdup(doc->file.pool, name, bytes));
    if (!copy) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    ZPAddedFontName record{copy, now};
    if (dvkBufferAppend(part->addedFontNames, &record, sizeof(record)) != 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    // Counted only once the append has succeeded, so the count never covers a record that was not
    // stored.
    part->addedFontNameCount = ++n;
    // The append may have moved the buffer's data, so the pointer is fetched again before sorting.
    names = reinterpret_cast<ZPAddedFontName*>(dvkBufferGetData(part->addedFontNames));
  }
  // Newest first, with ties in whole seconds keeping their order: A and B at 100, then C at 105,
  // gives C, A, B. Adding B again at 105 gives C, B, A.
  std::stable_sort(names, names + n, [](const ZPAddedFontName& a, const ZPAddedFontName& b) { return a.time > b.time; });
  return 0;
}

// Returns the live array, not a copy: a later add may reorder or move it, and freeing the names
// ends it. An empty list gives null and a count of 0.
ZPAddedFontName* zpDocGetRecentlyAddedFontNames(ZPDoc* doc, int32_t* count) {
  ZPDocFonts* part = zpDocFonts(doc);
  int32_t n = part && part->addedFontNames ? part->addedFontNameCount : 0;
  if (count) *count = n;
  return n ? reinterpret_cast<ZPAddedFontName*>(dvkBufferGetData(part->addedFontNames)) : nullptr;
}

// Frees only the records; the name texts stay in the document's pool. The next add starts a new
// buffer.
void zpDocFreeRecentlyAddedFontNames(ZPDoc* doc) {
  if (!doc || !doc->fontPart) return;
  dvkBufferFree(doc->fontPart->addedFontNames);
  doc->fontPart->addedFontNames = nullptr;
  doc->fontPart->addedFontNameCount = 0;
}

// What the raw-font modules share: the per-document store of raw programs.
#pragma once
#include <utility>
#include <vector>
#include "fonts/zprawfont.h"

struct ZPRawFontStore {
  // Runs embedded Type 1 programs. Its bottom dictionary keeps each defined font under the key
  // "N G R" of its FontFile, so a second font of the same program finds it. A context of its own:
  // a font first used in the middle of a page's interpretation must not disturb that run's stacks.
  ZPParseContext* context = nullptr;
  std::vector<ZPRawFont*> fonts;                          // every record made; freed once at close
  std::vector<std::pair<ZPDict*, ZPRawFont*>> defined;    // program dictionaries and their records
};

// The document's store, made on first use; NULL with DVK_ERR_NO_MEMORY.
ZPRawFontStore* zpRawFontStoreGet(ZPDoc* doc);
// The Type 1 context of the store (with its bottom dictionary), made on first use; NULL with error.
ZPParseContext* zpRawFontStoreContext(ZPDoc* doc);
// Records a raw font made for the document, so that the document frees it once.
void zpRawFontStoreAdd(ZPDoc* doc, ZPRawFont* rawFont);

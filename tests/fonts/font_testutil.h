// What the font tests share.
#pragma once
#include <cstring>

#include "document/zpdoc.h"
#include "fonts/zpfont.h"
#include "runtime/dvkchainbuff.h"

// A zero-filled font record in the document's pool over a font dictionary (or none), as the
// loader starts one.
inline ZPFont* zeroFontRecord(ZPDoc* doc, ZPDict* dict) {
  auto* font = static_cast<ZPFont*>(dvkChainAlloc(doc->file.pool, sizeof(ZPFont)));
  memset(font, 0, sizeof *font);
  font->dict = dict;
  return font;
}

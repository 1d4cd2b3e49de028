// Freeing what the fonts of a document own when it closes. The records themselves are in the
// document's pool and go with it.
#include <cstdlib>
#include <cstring>
#include "document/zpdoc.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpcmap.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontsubst.h"
#include "fonts/zprawfont.h"
#include "fonts/zpstoredfont.h"
#include "fonts/zpunifont.h"
#include "runtime/dvkbuffer.h"
#include "runtime/file.h"
#include "fonts/zpdocfonts.h"

#if __has_include(<ft2build.h>)
#include <ft2build.h>
#include FT_FREETYPE_H
#define ZP_HAVE_FREETYPE 1
#else
#define ZP_HAVE_FREETYPE 0
#endif

namespace {

// 1 when path is one of the temporary files registered with the document.
bool isRegisteredTempFile(ZPDoc* doc, const char* path) {
  if (!doc->tempFiles || !path) return false;
  int64_t n = dvkBufferGetLength(doc->tempFiles) / static_cast<int64_t>(sizeof(char*));
  char** files = reinterpret_cast<char**>(doc->tempFiles->data);
  for (int64_t i = 0; i < n; i++)
    if (files[i] && strcmp(files[i], path) == 0) return true;
  return false;
}

void releaseCMap(ZPCMap* cmap) { zpCMapFree(cmap); }

}  // namespace

void zpDocFreeFonts(ZPDoc* doc, ZPFont* firstFont) {
  if (!doc) return;
  // The rasteriser's glyph cache names fonts, so it goes before them.
  zpDocFreeStoredFonts(doc);
  // A font chain is a list the engine made, but a damaged record must not loop the close.
  const int64_t limit = 1 << 24;
  int64_t walked = 0;
  for (ZPFont* font = firstFont; font && walked < limit; font = font->next, walked++) {
    // Each font holds one reference on each distinct CMap it points to (a CMap shared between
    // fonts was counted up for each), so each font gives back its own.
    ZPCMap* held[4] = {font->toUnicode, font->encodingCMap, font->ucs2CMap, font->saved.toUnicode};
    for (int i = 0; i < 4; i++) {
      bool repeated = false;
      for (int k = 0; k < i; k++) repeated = repeated || held[k] == held[i];
      if (held[i] && !repeated) releaseCMap(held[i]);
    }
    font->toUnicode = font->encodingCMap = font->ucs2CMap = font->saved.toUnicode = nullptr;
    zpFontDropSavedCidToGid(font);
    free(font->cidToGid);
    font->cidToGid = nullptr;
    font->cidToGidCount = 0;
    dvkBufferFree(font->uniMapData);
    font->uniMapData = nullptr;
    dvkBufferFree(font->addedWidths);
    font->addedWidths = nullptr;
    free(font->glyphTable);
    font->glyphTable = nullptr;
    font->glyphTableCount = 0;
    font->ftLookupValue = 0;
    free(font->mappedUnicode);
    font->mappedUnicode = nullptr;
    font->mappedUnicodeSize = 0;
  }

  // Each raw program made for the document is freed once and forgotten by every font sharing it.
  zpDocFreeRawFonts(doc);
  walked = 0;
  for (ZPFont* font = firstFont; font && walked < limit; font = font->next, walked++) {
    // Programs the document did not make (installed-font caches) are only forgotten.
    if (font->rawFont) {
      int64_t inner = 0;
      for (ZPFont* other = firstFont; other && inner < limit; other = other->next, inner++)
        if (other != font && other->rawFont == font->rawFont) other->rawFont = nullptr;
      font->rawFont = nullptr;
    }
#if ZP_HAVE_FREETYPE
    if (font->ftFace) FT_Done_Face(font->ftFace);
#endif
    font->ftFace = nullptr;
    if (font->fontFilePath) {
      // Only a copy the engine made and registered is deleted: a path in a record may name any
      // file on the machine (an installed font, or whatever a damaged record says).
      if (!font->fontFileKept && isRegisteredTempFile(doc, font->fontFilePath) && dvkFileExists(font->fontFilePath))
        dvkUnlink(font->fontFilePath);
      free(font->fontFilePath);
      font->fontFilePath = nullptr;
    }
  }
  // The UniFont owns its own program record, and the disc fonts' streams back the programs freed
  // above.
  zpDocFreeUniFont(doc);
  zpDocFreeBuiltinFonts(doc);
  // The named CMaps the fonts were given from the document's table: the table's own references.
  zpDocFreeCMaps(doc);
}

void zpDocClearFontMarks(ZPDoc* doc) {
  if (!doc) return;
  for (ZPFont* font = zpDocFonts(doc)->fonts; font; font = font->next) {
    font->translationMark = 0;
    font->translationData = 0;
  }
}

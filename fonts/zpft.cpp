#include "fonts/zpft.h"
#include <cstdlib>
#include "pdf/zpd.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

// FreeType comes in through the fonts library's link; a build without it has no library object,
// and the font code that needs one reports that it is missing.
#if __has_include(<ft2build.h>)
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_LCD_FILTER_H
#define ZP_HAVE_FREETYPE 1
#else
#define ZP_HAVE_FREETYPE 0
#endif

int zpFtAvailable() { return ZP_HAVE_FREETYPE; }

#if ZP_HAVE_FREETYPE

FT_LibraryRec_* zpFtInit() {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0 || !library) {
    DVKERR(DVK_ERR_NO_MEMORY, "FT_Init_FreeType");
    return nullptr;
  }
  FT_Int major = 0, minor = 0, patch = 0;
  FT_Library_Version(library, &major, &minor, &patch);
  if (major < 2 || (major == 2 && minor < 8)) {
    FT_Done_FreeType(library);
    DVKERR(DVK_ERR_CREATE_FAILED, "Freetype library not 2.8 or greater");
    return nullptr;
  }
  // Builds without subpixel rendering refuse the filter; grey rendering still works.
  (void)FT_Library_SetLcdFilter(library, FT_LCD_FILTER_DEFAULT);
  return library;
}

void zpFtDone(FT_LibraryRec_* library) {
  if (library) FT_Done_FreeType(library);
}

void zpFtGlyphDataFree(ZPFtGlyphData* data) {
  if (!data) return;
  if (data->glyph) FT_Done_Glyph(data->glyph);
  free(data);
}

#else

FT_LibraryRec_* zpFtInit() { return nullptr; }
void zpFtDone(FT_LibraryRec_*) {}
void zpFtGlyphDataFree(ZPFtGlyphData* data) { free(data); }

#endif

ZPFtGlyphData* zpFtGlyphDataCreate() {
  ZPGlobal* g = zpGetGlobal();
  if (!g) return nullptr;
  if (!g->ftGlyphData)
    g->ftGlyphData = static_cast<ZPFtGlyphData*>(dvkCalloc(sizeof(ZPFtGlyphData), "zpFtGlyphDataCreate"));
  return g->ftGlyphData;
}

// The set-up and input of the fuzz targets that open their input as a PDF document.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/zpdoc.h"
#include "document/zpdoc_internal.h"
#include "document/zpdoc_state.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpsysfonts.h"
#include "pdf/zpd.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpflate.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/global.h"
#include "runtime/utils.h"
#include "pdf/setup/zpsetup.h"
#include "seekable_feed_testutil.h"

// The machine's installed font list, made once at start. A document builds its own on first use
// (a font without Widths borrows an installed font's), asking fontconfig and reading the naming
// table of every font file: many times the cost of the rest of an input.
struct FuzzInstalledFonts {
  ZPFontListEntry* list = nullptr;
  int32_t count = 0;
};
inline FuzzInstalledFonts& fuzzInstalledFonts() {
  static FuzzInstalledFonts fonts;
  return fonts;
}

// The document gets a copy of the installed list as the engine would have built it: the same
// names, files and faces, with nothing of another document (no font, program, characters or
// temporary file) and texts of its own, which the document frees when it closes.
inline void fuzzGiveInstalledFonts(ZPDoc* doc) {
  const FuzzInstalledFonts& fonts = fuzzInstalledFonts();
  if (!doc || !fonts.list) return;
  ZPFontListEntry* copy = zpFontListCreate(fonts.count);
  if (!copy) abort();
  for (int32_t i = 0; i < fonts.count; i++) {
    const ZPFontListEntry& from = fonts.list[i];
    ZPFontListEntry& to = copy[i];
    memcpy(to.name, from.name, sizeof to.name);
    memcpy(to.tidiedName, from.tidiedName, sizeof to.tidiedName);
    to.symbolic = from.symbolic;
    to.faceIndex = from.faceIndex;
    to.glyphCount = from.glyphCount;
    to.familyDue = from.familyDue;
    char** texts[] = {&to.filePath, &to.family, &to.style, &to.internalFamily};
    const char* sources[] = {from.filePath, from.family, from.style, from.internalFamily};
    for (size_t t = 0; t < 4; t++)
      if (sources[t] && !(*texts[t] = dvkStrdup(sources[t]))) abort();
  }
  zpDocSetFontList2(doc, copy, fonts.count, 1);
}

// The global and core contexts of the fuzzing thread. A small decoder output limit keeps a
// decompression bomb from costing seconds per input. A target that reads its documents' fonts
// asks for installedFonts: the list is made here and every document gets a copy. The others
// leave it out, since the copy costs more than their whole input (a document that asks for the
// list after all still builds it).
inline int fuzzEngineInit(int64_t decoderOutputLimit, bool installedFonts = false) {
  dvkGlobalInitKeys();
  dvkGlobalCreate();
  zpDecoderSetOutputLimit(decoderOutputLimit);
  int status = zpdInit();
  if (status != 0 || !installedFonts) return status;
  FuzzInstalledFonts& fonts = fuzzInstalledFonts();
  fonts.list = zpSystemFontListGet(nullptr, &fonts.count, zpGetFontListFilter());
  dvkErrorClear();
  return 0;
}

// The input opened as a document, through a seekable feed over a copy of the bytes (the
// engine's memory feed cannot seek, so no document would ever open); NULL (error cleared) when it
// does not open.
inline ZPDoc* fuzzOpenDocument(const uint8_t* data, size_t size) {
  ZPFeed* feed = seekableFeed(std::string(reinterpret_cast<const char*>(data), size));
  ZPDoc* doc = zpDocOpenStream(feed, "fuzz.pdf");
  if (!doc) dvkErrorClear();
  fuzzGiveInstalledFonts(doc);
  return doc;
}

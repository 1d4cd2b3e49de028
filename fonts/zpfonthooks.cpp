#include "fonts/zpfonthooks.h"

#include "document/zpdoc.h"
#include "document/zprecordhooks.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"

namespace {

void docClosed(ZPDoc* doc) {
  zpDocFreeFonts(doc, doc->fonts);
  doc->fonts = nullptr;
  // The font lists only name the fonts; their texts, buffers and temporary files are their own.
  zpDocDropFontLists(doc);
  if (doc->fontList2Owned) zpFontListFree(doc->fontList2, doc->fontList2Count);
  doc->fontList2 = nullptr;
  doc->fontList2Count = 0;
  zpFontListFree(doc->pdfaFontList, doc->pdfaFontListCount);
  doc->pdfaFontList = nullptr;
}

constexpr ZPRecordHooks kHooks = {.docClosed = docClosed, .resourcesChanged = zpDocDropFontLists};

}  // namespace

void zpFontsInstallHooks() { zpDocInstallRecordHooks(ZPHOOKS_FONTS, &kHooks); }

// Placing a block of text: see dvktextblock.h.
#include "edit/dvktextblock.h"

#include <cstdlib>

#include "analysis/dvkpage.h"
#include "text/zptlgalley_geometry.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "text/zptlchars.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontsubst.h"
#include "runtime/diag.h"
#include "runtime/quad.h"
#include "text/zpstyle.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptlreflow.h"
#include "edit/zpcharedit_type.h"
#include "fonts/zpunicode.h"
#include "text/zptlautofit.h"

namespace {

// A requested name is looked up among the document's fonts first, then as a guessed substitute
// file. fontFile counts only when no name is given: a name that finds nothing returns NULL even if
// fontFile is set.
ZPFont* fontOf(ZPDoc* doc, const DVKTextBlock* request) {
  if (request->fontName && *request->fontName) {
    if (ZPFont* font = zpDocFindFont(doc, request->fontName)) return font;
    ZPFontSubstFile file{};
    if (zpFontSubstFindFile(request->fontName, ZPFONTSUBST_GUESS, 0, 0, &file) != 0) return nullptr;
    return zpSystemFontLoadByPath(doc, file.path);
  }
  return request->fontFile[0] ? zpSystemFontLoadByPath(doc, request->fontFile) : nullptr;
}

}  // namespace

// Returns either no characters or exactly six. When fewer than six qualify, the first one found
// fills the remaining places.
std::u16string dvkFontGlyphSamples(ZPFont* font) {
  std::u16string out;
  int32_t count = 0;
  ichar* chars = font ? zpFontGetMappableChars(font, &count) : nullptr;
  dvkErrorClear();
  if (!chars) return out;
  // Sampling starts at the largest power of two that is at most 64 and at most half the count, to
  // get past the start of the list: with 100 characters n goes 64, 32 and stops. Entries 32 to 99
  // are tried first, then 0 to 31 if six are not yet found. With one character n ends at 1, so
  // only the second pass finds it.
  int32_t n = 64;
  while (n > 1 && n > count / 2) n /= 2;
  auto take = [&](int32_t from, int32_t to) {
    for (int32_t i = from; i < to && out.size() < 6; i++) {
      const ichar u = chars[i];
      if (u > 32 && (u < 0x2000 || u > 0x2010) && zpFontShowsChar(font, u)) out.push_back(u);
    }
  };
  take(n < count ? n : count, count);
  take(0, n < count ? n : count);
  free(chars);
  dvkErrorClear();
  if (!out.empty()) out.resize(6, out[0]);
  return out;
}

// Spaces, tabs and line breaks need no glyph, so a NULL or blank text passes with any font, but a
// NULL font fails. Any pending error is cleared on the way out.
bool dvkFontShowsText(ZPFont* font, const ichar* text) {
  if (!font) return false;
  bool all = true;
  for (const ichar* c = text; c && *c && all; c++)
    if (*c != u' ' && *c != u'\n' && *c != u'\r' && *c != u'\t') all = zpFontShowsChar(font, *c);
  dvkErrorClear();
  return all;
}

int dvkGalleyFitToBox(ZPTLine* line) {
  ZPTextGalley* box = line ? line->galley : nullptr;
  if (!box) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkGalleyFitToBox: no box");
    return DVK_ERR_INVALID_ARG;
  }
  // The box's present settings are read first, so the fields not set here keep their values.
  ZPAutofitSettings fit;
  zpGalleyGetAutofit(&fit, box);
  fit.doShrink = 1;
  fit.shrinkFonts = 1;
  fit.doStretch = 1;
  fit.stretchFonts = 1;
  fit.onlyFitIfOverSet = 1;
  return zpGalleySetAutofit(&fit, box);
}

int dvkPageAddTextBlock(DVKDoc* doc, DVKTextBlock* request) {
  if (!doc || !request || !request->text) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkPageAddTextBlock: missing argument");
    return DVK_ERR_INVALID_ARG;
  }
  // Cleared up front and set once the text is in, before the reflow: a later error can leave it
  // set, so callers go by the return code.
  request->result = nullptr;
  ZPDoc* core = dvkDocGetZPDoc(doc);
  DVKPage* page = dvkDocGetPage(doc, request->page);
  if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  // From here each step runs only while rc is 0, so every path reaches the release of the page at
  // the end.
  int rc = 0;
  ZPFont* font = fontOf(core, request);
  if (!font) {
    const char* wanted = request->fontName && *request->fontName ? request->fontName : request->fontFile;
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_NOT_AVAILABLE, "Font %s not available", wanted);
    rc = DVK_ERR_NOT_AVAILABLE;
  }
  ZPTLine* first = rc ? nullptr : zpPageAddTextGalleyAt(page, &request->box, font, static_cast<float>(request->size));
  if (!rc && !first) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc && request->alignment != 'L') rc = zpTLSetParaAlign(first, request->alignment);
  // A text the font cannot show gives way to the font's own samples.
  std::u16string samples;
  if (!rc && request->glyphSamples && !dvkFontShowsText(font, request->text)) samples = dvkFontGlyphSamples(font);
  // May point into samples, which therefore has to live until the insertion is done.
  const ichar* text = samples.empty() ? request->text : samples.c_str();
  // An empty text inserts nothing, but the box is still made and reflowed.
  if (!rc && *text &&
      zpTLInsertString(first, 0, text, font, static_cast<float>(request->size), request->colour, request->colour2) < 0)
    rc = dvkErrorCodeOr(DVK_ERR_INVALID_DATA);
  if (!rc && request->autofit && !request->keep) rc = dvkGalleyFitToBox(first);
  if (!rc) {
    request->result = first->galley ? &first->galley->group.header : nullptr;
    rc = zpTLReflow(first, 0, nullptr);
  }
  // Shift: the box moves up or down so that its first baseline lies at the box's top edge.
  if (!rc && request->shift && !request->autofit && !request->keep && first->galley) {
    // The first baseline is known only after the reflow above. With the box top at 100 and the
    // baseline at 112, by is -12: the top moves to 88 and the baseline lands on 100. Top and
    // bottom move together, so the height stays, and a second reflow sets the lines in the moved
    // box.
    float x = first->start.x, y = first->start.y;
    dvkPageTransformPoint(page, &x, &y);
    ZPRect bounds = first->galley->group.header.bbox;
    const float by = bounds.top - y;
    bounds.top += by;
    bounds.bottom += by;
    rc = zpGalleySetBounds(first->galley, &bounds);
    if (!rc) rc = zpTLReflow(first, 0, nullptr);
  }
  dvkPageFree(page);
  return rc;
}

ZPTLine* zpPageAddTextGalleyAt(DVKPage* page, const ZPRect* viewRect, ZPFont* font, float size) {
  if (!page || !viewRect) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpPageAddTextGalleyAt");
    return nullptr;
  }
  // Rotated as a copy, so the caller's rectangle stays in view coordinates.
  ZPRect rect = *viewRect;
  dvkQuadSpaceRotateRect(dvkPageGetQuadSpace(page), &rect);
  return zpPageAddTextGalley(page->corePage, &rect, font, size, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(page)));
}

// Placing a block of text: see dvktextblock.h.
#include "edit/dvktextblock.h"

#include "analysis/dvkpage.h"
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

namespace {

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

int dvkPageAddTextBlock(DVKDoc* doc, DVKTextBlock* request) {
  if (!doc || !request || !request->text) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkPageAddTextBlock: missing argument");
    return DVK_ERR_INVALID_ARG;
  }
  request->result = nullptr;
  if (request->glyphSamples || ((request->autofit || request->shift) && !request->keep))
    return dvkErrorNotInVersion("dvkPageAddTextBlock: glyph samples, auto-fit and shift");
  ZPDoc* core = dvkDocGetZPDoc(doc);
  DVKPage* page = dvkDocGetPage(doc, request->page);
  if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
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
  if (!rc && *request->text &&
      zpTLInsertString(first, 0, request->text, font, static_cast<float>(request->size), request->colour,
                       request->colour2) < 0)
    rc = dvkErrorCodeOr(DVK_ERR_INVALID_DATA);
  if (!rc) {
    request->result = first->galley ? &first->galley->group.header : nullptr;
    rc = zpTLReflow(first, 0, nullptr);
  }
  dvkPageFree(page);
  return rc;
}

ZPTLine* zpPageAddTextGalleyAt(DVKPage* page, const ZPRect* viewRect, ZPFont* font, float size) {
  if (!page || !viewRect) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpPageAddTextGalleyAt");
    return nullptr;
  }
  ZPRect rect = *viewRect;
  dvkQuadSpaceRotateRect(dvkPageGetQuadSpace(page), &rect);
  return zpPageAddTextGalley(page->corePage, &rect, font, size, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(page)));
}

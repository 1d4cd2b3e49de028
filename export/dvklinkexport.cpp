/*
 * Renders one box of a page into a picture file by building a temporary style around the caller's
 * settings and handing it to the page renderer. Arguments are checked before the page is fetched;
 * from then on there is a single way out, which frees the style and releases the page whatever the
 * result.
 */
#include "export/dvklinkexport.h"

#include <algorithm>
#include <cmath>

#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "export/dvkpagerender.h"
#include "export/dvkstyle.h"
#include "render/render.h"
#include "runtime/diag.h"

namespace {

constexpr int32_t kMaxDpi = 2400;

// Lets a box dragged in either direction serve: top 10, left 200, bottom 50, right 100 becomes top
// 50, left 100, bottom 10, right 200.
ZPRect ordered(const ZPRect& box) {
  return ZPRect{std::max(box.top, box.bottom), std::min(box.left, box.right), std::min(box.top, box.bottom),
                std::max(box.left, box.right)};
}

}  // namespace

int dvkLinkExportImage(ZPDoc* doc, int32_t pageIndex, const ZPRect& box, const DVKBoxImageSettings& settings,
                       const char* path) {
  if (!doc || !path || !*path || pageIndex < 0 || pageIndex >= zpDocPageMapCount(doc)) {
    DVKERR(DVK_ERR_INVALID_ARG, "Box picture: no document, file or page");
    return DVK_ERR_INVALID_ARG;
  }
  if (settings.dpi < 1 || settings.dpi > kMaxDpi) {
    DVKERR(DVK_ERR_INVALID_ARG, "Box picture: resolution %d dpi outside 1 to %d", (int)settings.dpi, (int)kMaxDpi);
    return DVK_ERR_INVALID_ARG;
  }
  // The renderer paints every picture on white.
  if (settings.transparent) return dvkErrorNotInVersion("dvkLinkExportImage (transparent pictures)");
  ZPPage* page = zpDocGetPage(doc, pageIndex);
  if (!page) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  ZPMatrix turn;
  zpPageGetRotationMatrix(page, &turn);
  // The corners are put in order first, then the box is turned with the page.
  const ZPRect zone = ripShownBox(ordered(box), turn);
  DVKStyle* style = dvkStyleCreate();
  DVKPicStyle* pic = style ? dvkPicStyleCreate() : nullptr;
  int rc = pic ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc) {
    dvkStyleSetPicStyle(style, pic, 1);
    dvkPicStyleSetFlags(pic, settings.format);
    dvkPicStyleSetColourFormat(pic, settings.colour);
    dvkPicStyleSetResolution(pic, (float)settings.dpi, (float)settings.dpi, DVK_PICRES_DPI);
    // The record points at locals, so it must not outlive this call.
    const DVKRenderRecord record{doc, page, &zone, style, path, nullptr, 0, 1, 0};
    rc = dvkPageRenderZone(&record);
  }
  dvkStyleFree(style);
  zpPageRelease(page);
  return rc;
}

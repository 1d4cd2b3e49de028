// A picture file put on a page from the view: dropped pictures, and an image edited outside the
// program that can no longer take its new pixels in place. The picture goes into the part of the
// page the window shows (the crop box when the page is not the one shown), or into the frame of
// the image it replaces; it is then the object tool's selection.
#include <cstdlib>
#include <string>

#include <wx/utils.h>

#include "content/zpimage.h"
#include "content/pictures/zpinsertimage.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "gui/controls/messagebox.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_private.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/unekselectobj.h"
#include "gui/view/viewhost.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"

namespace {

constexpr unsigned kStringImageFailed = 2366;  // "Unable to insert image into document."

}  // namespace

int COrvaloUnekView::InsertImage(const char16_t* imagePath, ZPVisual* replace, bool keepSize, int32_t page,
                                 ZPVisual** result) {
  if (result) *result = nullptr;
  ZPDoc* pdf = Pdf();
  if (!pdf || !imagePath || page < 0 || page >= zpDocGetPageCount(pdf)) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "There is no page to put the picture on");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  CViewPresetBracket preset(this);
  wxBusyCursor wait;
  const bool current = page == GetCurPageNum();

  // Where the picture goes: what the window shows of the page, in the page's own orientation.
  ZPRect place{0, 0, 0, 0};
  bool shown = false;
  if (current && m_bDrawn && m_pCanvas) {
    const wxSize size = m_pCanvas->GetClientSize();
    const ViewRect client{0, 0, size.GetWidth(), size.GetHeight()};
    shown = m_pLayout->ScreenToPageRectOn(page, m_pLayout->ClientRectToView(client), &place) == 0;
    if (shown) {
      DVKQuadSpace space{};
      if (LayoutPageSource* pages = m_pLayout->GetPageSource())
        if (pages->GetViewRotation(page, &space) != 0) space = DVKQuadSpace{};
      dvkQuadSpaceRotateRect(&space, &place);
    }
  }
  ZPPage* record = zpDocGetPage(pdf, page);
  if (!record) {
    ShowMessageId(kStringImageFailed, false, true);
    return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  }
  ZPRect crop{0, 0, 0, 0};
  zpPageGetCropBox(record, &crop);
  dvkRectNormalise(&crop);
  const int quarter = zpPageGetRotationQuarter(record);
  zpPageRelease(record);
  if (!shown) place = crop;
  dvkRectNormalise(&place);
  // Only the page's own area takes the picture.
  ZPRect within{0, 0, 0, 0};
  if (dvkRectIntersect(&within, &place, &crop) && within.right > within.left && within.top > within.bottom)
    place = within;
  else
    place = crop;

  char* utf8 = istrtoUTF8Alloc(imagePath);
  const std::string path = utf8 ? utf8 : "";
  free(utf8);
  ZPRect changed{0, 0, 0, 0};
  ZPImageInsert request{};
  request.doc = pdf;
  request.pageIndex = uint32_t(page);
  request.path = path.c_str();
  request.visual = replace;
  request.placementRect = &place;
  request.changedArea = &changed;
  request.inRect = replace ? 0 : 1;
  if (ViewHost* host = ViewHost::Get()) request.graphicsState = host->GetViewDrawingAttributes();
  // A replaced image passes on how it sat in its frame; a new one covers the area it is given.
  request.scaleMode = uint8_t(keepSize ? 0 : replace ? zpImageGetScale(replace) : ZP_IMAGE_SCALE_DEFAULT);
  if (replace && request.scaleMode == 2) {
    request.alignV = uint8_t(zpImageGetAlignV(replace));
    request.alignH = uint8_t(zpImageGetAlignH(replace));
  }

  // The tool's selection may hold the image that goes.
  UnekSelectObj* tool = current ? FindSelectObj() : nullptr;
  if (tool) tool->ClearSelection();
  if (zpImageInsert(&request) != 0) {
    ShowMessageId(kStringImageFailed, false, true);
    return dvkErrorCodeOr(DVK_ERR_UNEXPECTED_FORMAT);
  }
  if (COrvaloUnekDoc* doc = GetDocument()) doc->SetModifiedFlag(true);
  if (current) {
    tool = request.result ? GetSelectObj() : nullptr;
    if (tool) {
      SelectObjectMode();
      tool->SelectVisual(request.result);
      // On a turned page the picture is turned with it, so that it shows upright.
      if (quarter != 0 && !keepSize && RotateSelection(90.0 * quarter) != 0) dvkErrorClear();
    }
    dvkRectNormalise(&changed);
    changed.left -= 2, changed.bottom -= 2, changed.right += 2, changed.top += 2;
    RedrawEditedArea(page, changed);
  }
  if (result) *result = request.result;
  return 0;
}

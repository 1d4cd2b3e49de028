#include "edit/zpselect_acrosspages.h"

#include <cstdlib>
#include <vector>

#include "document/zpdocapi.h"
#include "annots/zpheaderfooter_stamp.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_arrange.h"
#include "edit/zpselect_clipboard.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/quad.h"

namespace {

constexpr char16_t kDeleteLabel[] = u"Delete before duplication";

// The places of the source's selected objects.
std::vector<ZPRect> sourcePlaces(ZPSelect* select, int32_t source) {
  int32_t count = 0;
  ZPRect* rects = zpSelectAcrossPlaces(select, source, &count);
  std::vector<ZPRect> places(rects, rects + count);
  free(rects);
  return places;
}

// Deletes what lies inside the places on page. 0 or the error code.
int deleteInPlaces(ZPSelect* select, int32_t page, const std::vector<ZPRect>& places) {
  zpSelectClear(select);
  if (places.empty()) return 0;
  if (int rc = zpSelectInRects(select, page, places.data(), static_cast<int32_t>(places.size()))) return rc;
  if (zpSelectCount(select) == 0) return 0;
  ZPRect redraw{0, 0, 0, 0};
  const int rc = zpSelectDeleteIChar(select, page, kDeleteLabel, &redraw);
  zpSelectClear(select);
  return rc < 0 || rc > 1 ? rc : 0;
}

}  // namespace

ZPRect* zpSelectAcrossPlaces(ZPSelect* select, int32_t source, int32_t* count) {
  *count = 0;
  ZPRect* rects = zpSelectGetRefreshRectArray(select, source, count);
  if (!rects) {
    *count = 0;
    return nullptr;
  }
  *count = dvkRectListSimplify(rects, *count);
  for (int32_t i = 0; i < *count; i++) {
    ZPRect& r = rects[i];
    dvkRectNormalise(&r);
    r.left -= 0.5f;
    r.bottom -= 0.5f;
    r.right += 0.5f;
    r.top += 0.5f;
  }
  return rects;
}

bool zpAcrossPagesPasses(int32_t n, int restriction) {
  if (restriction == 1) return n % 2 == 1;
  if (restriction == 2) return n % 2 == 0;
  return true;
}

int32_t zpAcrossPagesCount(int32_t first, int32_t last, int restriction) {
  if (last < first) return 0;
  const int32_t length = last - first + 1;
  if (restriction != 1 && restriction != 2) return length;
  const bool bothOdd = first % 2 == 1 && last % 2 == 1;
  const bool bothEven = first % 2 == 0 && last % 2 == 0;
  return length / 2 + ((restriction == 1 && bothOdd) || (restriction == 2 && bothEven) ? 1 : 0);
}

int zpSelectAcrossPages(ZPDoc* doc, ZPSelect* select, int32_t source, const int32_t* pages, int32_t count, int mode,
                        int deleteFirst, const char16_t* label, DVKProgress* progress, int32_t* done,
                        const ZPAcrossBatch* batch) {
  if (done) *done = 0;
  if (!doc || !select || (count > 0 && !pages) || count < 0 || (mode != ZPACROSS_CLONE && mode != ZPACROSS_DELETE) ||
      (batch && ((batch->placeCount > 0 && !batch->places) || batch->placeCount < 0 ||
                 (mode == ZPACROSS_CLONE && !batch->clipboardFile)))) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "Invalid arguments to function zpSelectAcrossPages");
    return DVK_ERR_INVALID_ARG;
  }
  std::vector<ZPRect> places;
  if (batch) {
    places.assign(batch->places, batch->places + batch->placeCount);
  } else {
    if (zpSelectCount(select) == 0 || zpSelectGetPageNum(select) != source) {
      // Nothing selected on the source page: nothing to copy and no place to delete from.
      zpSelectClear(select);
      return 0;
    }
    places = sourcePlaces(select, source);
    // The copy every paste takes, made before any page changes.
    if (mode == ZPACROSS_CLONE)
      if (int rc = zpSelectCopy(select, source, nullptr, 0)) return rc;
  }
  if (!batch) zpSelectUndoBeginMarkIChar(select, label ? label : u"Clone across Pages", 0);
  // A batch's copy comes from the clipboard file until its first paste has put it on a page.
  bool fromFile = batch && mode == ZPACROSS_CLONE;
  int rc = 0;
  for (int32_t i = 0; i < count && rc == 0; i++) {
    const int32_t page = pages[i];
    dvkProgressMessage(progress, 0, mode == ZPACROSS_CLONE ? "Cloning to page %d" : "Deleting from page %d",
                       static_cast<int>(page + 1));
    const bool stop = dvkProgressCancelled(progress) != 0;
    ZPPage* record = zpDocGetPage(doc, page);
    if (!record) {
      rc = dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
      break;
    }
    int status = 0;
    zpPageGetVisList(record, &status);
    if (mode == ZPACROSS_DELETE || deleteFirst) rc = deleteInPlaces(select, page, places);
    if (rc == 0 && mode == ZPACROSS_CLONE) {
      ZPRect target = record->cropBox;
      ZPRect out{0, 0, 0, 0};
      int keep = 2;  // where it stood relative to the crop box
      zpSelectClear(select);
      if (fromFile) {
        ZPRect placed{0, 0, 0, 0};
        rc = zpSelectPaste(select, page, batch->clipboardFile, &target, &out, 0, nullptr, &placed);
        // What the file put on this page is the copy the rest of the batch takes.
        if (rc == 0) rc = zpSelectCopy(select, page, nullptr, 0);
        fromFile = false;
      } else {
        rc = zpSelectPaste(select, page, nullptr, &target, &out, 0, &keep, nullptr);
      }
    }
    if (rc == 0) zpPageSetEdited(record);
    // A copied header, footer or Bates stamp reads this page's numbers, not the source page's.
    if (rc == 0 && mode == ZPACROSS_CLONE)
      rc = zpHeaderFooterUpdateDoc(doc, nullptr, 0, nullptr, nullptr, page, page, nullptr);
    zpPageRelease(record);
    if (rc == 0 && done) ++*done;
    if (stop && rc == 0) rc = DVK_ERR_CANCEL;
  }
  if (!batch) zpSelectUndoEndMark(select);
  zpSelectClear(select);
  return rc;
}

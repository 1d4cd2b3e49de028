// Page resizing from the view and the measurement units of page sizes.
#include <algorithm>
#include <string>
#include <vector>

#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pageunits.h"
#include "gui/view/viewhost.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/file.h"

namespace {

constexpr PageUnit kUnits[] = {
    {"Inches", "%.2f x %.2f in", "in", 72.0f},
    {"Centimeters", "%.2f x %.2f cm", "cm", 72.0f / 2.54f},
    {"Millimeters", "%.1f x %.1f mm", "mm", 72.0f / 25.4f},
    {"Points", "%.0f x %.0f pts", "pts", 1.0f},
    {"Picas", "%.1f x %.1f picas", "picas", 12.0f},
};

// The CropBox's width and height as the page is shown (swapped for a quarter turn either way).
bool shownCropSize(ZPPage* page, float* width, float* height) {
  if (!page) return false;
  ZPRect crop{};
  zpPageGetCropBox(page, &crop);
  *width = crop.right - crop.left;
  *height = crop.top - crop.bottom;
  if (zpPageGetRotationQuarter(page) & 1) std::swap(*width, *height);
  return true;
}

enum : unsigned {
  IDS_RESIZE_UNDO_LABEL = 416,
  IDS_RESIZE_ERROR = 426,
  IDS_SAVING_SO_FAR = 509,
  IDS_RESIZE_FAILED = 2447,
  IDS_DOCUMENT_RENAMED = 2479,
  IDS_BATCH_NO_UNDO = 2480,
};

void showStatus(const wxString& text) {
  if (ViewHost* frame = ViewHost::Get()) frame->ShowStatusText(text);
}

// The resize stops on a failure: the engine's error is shown, the pages done so far stay resized.
int resizeFailed() {
  int code = dvkErrorCodeOr(DVK_ERR_INTERNAL);
  ShowMessageId(IDS_RESIZE_FAILED, false, true);
  return code;
}

// Writes the document under a batch's numbered name. The engine writes a new file beside the
// target and renames it only when complete, so each numbered file is whole before the next batch
// starts; the open document then carries that name. (The document's own save-as takes this over
// once documents save: doc->OnSaveDocument(path), which may reopen the document from the file.)
int saveResizeBatch(COrvaloUnekDoc* doc, ZPDoc* pdf, const std::string& path) {
  if (doc) return doc->OnSaveDocument(wxString::FromUTF8(path)) ? 0 : dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
  return zpSerialise(path.c_str(), pdf, 0, 0, 1, 0, 0, nullptr, 0);
}

}  // namespace

const PageUnit* GetPageUnit(int unit) {
  return unit >= UNIT_INCHES && unit <= UNIT_PICAS ? &kUnits[unit - UNIT_INCHES] : nullptr;
}

void UnitToPoints(ZPPage* page, int unit, float* horizontal, float* vertical) {
  float width = 0, height = 0;
  if (unit == UNIT_PERCENT) {
    if (!shownCropSize(page, &width, &height)) return;
    *horizontal = *horizontal / 100 * width;
    *vertical = *vertical / 100 * height;
  } else if (const PageUnit* u = GetPageUnit(unit); u && unit != UNIT_POINTS) {
    *horizontal *= u->pointsPerUnit;
    *vertical *= u->pointsPerUnit;
  }
}

void PointsToUnit(ZPPage* page, int unit, float* horizontal, float* vertical) {
  float width = 0, height = 0;
  if (unit == UNIT_PERCENT) {
    // An empty CropBox has no percentages: the values stay.
    if (!shownCropSize(page, &width, &height)) return;
    if (width != 0) *horizontal = *horizontal / width * 100;
    if (height != 0) *vertical = *vertical / height * 100;
  } else if (const PageUnit* u = GetPageUnit(unit); u && unit != UNIT_POINTS) {
    *horizontal /= u->pointsPerUnit;
    *vertical /= u->pointsPerUnit;
  }
}

void SizeToScaleFactors(ZPPage* page, int unit, float horizontal, float vertical, double* scaleH, double* scaleV) {
  if (unit != UNIT_PERCENT) {
    UnitToPoints(page, unit, &horizontal, &vertical);
    PointsToUnit(page, UNIT_PERCENT, &horizontal, &vertical);
  }
  *scaleH = horizontal / 100.0;
  *scaleV = vertical / 100.0;
  if (page && (zpPageGetRotationQuarter(page) & 1)) std::swap(*scaleH, *scaleV);
}

int COrvaloUnekView::ResizePages(ZPDoc* pdf, int unit, float width, float height, int32_t firstPage, int32_t count,
                                 bool undoable, bool scaleContent) {
  CViewPresetBracket preset(this);
  if (!pdf || count <= 0 || firstPage < 1 || firstPage - 1 > zpDocPageMapCount(pdf) - count) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "Pages %d to %d are not in the document", firstPage, firstPage + count - 1);
    return DVK_ERR_OUT_OF_RANGE;
  }
  // A batch size the preference file got wrong (0 or below) counts as the default.
  AppPrefs* prefs = GetAppPrefs();
  const int32_t batch = prefs && prefs->batchPages > 0 ? prefs->batchPages : 150;
  const bool batchMode = count > batch;
  COrvaloUnekDoc* doc = GetDocument();
  ZPSelect* select = zpDocGetSelect(pdf);

  std::string partName;
  if (batchMode) {
    std::string path = doc ? doc->GetPathName() : std::string();
    if (path.empty() && zpDocGetPath(pdf)) path = zpDocGetPath(pdf);
    char name[4096];
    if (dvkNextPartFileName(name, sizeof name, path.c_str()) <= 0) return resizeFailed();
    partName = name;
    if (AfxMessageBox(IDS_BATCH_NO_UNDO, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return DVK_ERR_CANCEL;
  }
  const bool recordUndo = undoable && !batchMode;
  // A failure once the undo group is open: shown, the group closed over what was done so far.
  auto stop = [&] {
    int rc = resizeFailed();
    if (recordUndo) zpSelectUndoEndMark(select);
    return rc;
  };
  if (recordUndo) {
    if (!select) {
      DVKERR(DVK_ERR_NOT_AVAILABLE, "%s", "The document keeps no undo records");
      return resizeFailed();
    }
    if (zpSelectUndoBegin(select, LoadString(IDS_RESIZE_UNDO_LABEL).utf8_str()) != 0)
      return resizeFailed();
    std::vector<int32_t> numbers(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; i++) numbers[static_cast<size_t>(i)] = firstPage + i;
    // Scaling wraps the page's streams; edits not yet written into them are written first, so that
    // the contents the undo record keeps hold them.
    for (int32_t i = 0; scaleContent && i < count; i++) {
      ZPPage* page = zpDocGetPage(pdf, firstPage - 1 + i);
      const int rc = page && page->parsed && page->editCount != 0 ? zpSerialiseRewritePage(page, 1) : 0;
      zpPageRelease(page);
      if (!page || rc != 0) return stop();
    }
    if (zpSelectUndoSaveResizePage(select, numbers.data(), count) != 0) return stop();
  }

  int saveError = 0;
  bool saved = false;
  for (int32_t start = 0; start < count && !saveError; start += batch) {
    const int32_t end = std::min(count, start + batch);
    for (int32_t i = start; i < end; i++) {
      const int32_t number = firstPage + i;
      showStatus(wxString::Format("resizing page %d", number));
      ZPPage* page = zpDocGetPage(pdf, number - 1);
      if (!page) return stop();
      if (select) zpSelectClear(select);
      double h = 1, v = 1;
      SizeToScaleFactors(page, unit, width, height, &h, &v);
      if (std::abs(h - 1.0) >= 0.0005 || std::abs(v - 1.0) >= 0.0005) {
        DVKQuadSpace space{};
        zpPageGetQuadSpace(page, &space);
        // The resize record keeps the boxes and the contents: no selection to scale with the page.
        if (zpPageResize(page, nullptr, static_cast<float>(h), static_cast<float>(v), scaleContent ? 0 : 1, &space,
                         recordUndo ? 1 : 0) != 0) {
          zpPageRelease(page);
          return stop();
        }
      }
      zpPageRelease(page);
    }
    if (batchMode && end < count) {
      showStatus(LoadString(IDS_SAVING_SO_FAR));
      uint8_t retain = zpSetSaveRetainObjects(1);
      int rc = saveResizeBatch(doc, pdf, partName);
      zpSetSaveRetainObjects(retain);
      if (rc) {
        saveError = dvkErrorCodeOr(rc);
        ShowMessageId(IDS_RESIZE_FAILED, false, true);
        break;
      }
      saved = true;
      // A document saved under a new name may go on from the written file.
      if (doc && doc->GetPdfDoc()) pdf = doc->GetPdfDoc();
      select = zpDocGetSelect(pdf);
      char name[4096];
      if (dvkNextPartFileName(name, sizeof name, partName.c_str()) > 0) partName = name;
    }
  }

  if (recordUndo) zpSelectUndoEndMark(select);
  showStatus(wxString());
  // The pages' pictures were made at the old sizes.
  ForgetPagePictures();
  FreePageLayout();
  CalcPageLayout();
  GoToPageNum(firstPage);
  RedrawAll();
  if (doc) doc->SetModifiedFlag();
  if (saved && !saveError) AfxMessageBox(IDS_DOCUMENT_RENAMED, MB_OK | MB_ICONINFORMATION);
  return saveError;
}

// Resampling the document's images from the page view: the images selected with the object tool or
// those of a list of pages are resampled, recompressed and put back by the engine
// (export/dvkresample.h) inside a progress window, as one undo step.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <wx/utils.h>

#include "analysis/dvkpage.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "edit/zpselect.h"
#include "export/dvkresample.h"
#include "analysis/runway.h"
#include "gui/controls/messagebox.h"
#include "gui/view/docprogress.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/resampleoptions.h"
#include "gui/view/unekselectobj.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/quad.h"

namespace {

constexpr unsigned kStringResampleFailed = 538;  // "Unable to resample images\n"
constexpr unsigned kStringResampled = 539;       // "Resampled %d images"
constexpr unsigned kStringResampleReport = 742;  // the five-line report with the ignored images
constexpr unsigned kStringResampling = 4724;     // "Resampling Images"

// The engine's compression code of a "Format as:" index; anything else leaves the choice to the
// engine.
int32_t engineCompression(int32_t index, bool mono) {
  if (mono) {
    switch (index) {
      case RESAMPLE_CCITT_G3: return DVK_RESAMPLE_MONO_G3;
      case RESAMPLE_CCITT_G4: return DVK_RESAMPLE_MONO_G4;
      default: return DVK_RESAMPLE_AUTO;
    }
  }
  switch (index) {
    case RESAMPLE_JPEG: return DVK_RESAMPLE_JPEG;
    case RESAMPLE_ZIP: return DVK_RESAMPLE_PNG;
    default: return DVK_RESAMPLE_AUTO;
  }
}

void kindOptions(int32_t resolution, int32_t compression, bool mono, int32_t* threshold, int32_t* target,
                 int32_t* outCompression) {
  *target = std::max(resolution, 0);
  // Without a limit the threshold decides: 0 takes every image (to recompress it), the largest
  // value none.
  *threshold = resolution > 0 ? resolution : compression != RESAMPLE_UNCHANGED ? 0 : INT32_MAX;
  *outCompression = engineCompression(compression, mono);
}

int32_t qualityOf(int32_t quality) { return quality >= 1 && quality <= 100 ? quality : 75; }

void showStatus(const wxString& text) {
  if (ViewHost* frame = ViewHost::Get()) frame->ShowStatusText(text);
}

// What a run did, for the report.
struct ResampleTally {
  int32_t resampled = 0;
  DVKImageOptimiseStats ignored{};
};

void showReport(const ResampleTally& t) {
  wxString text;
  if (t.ignored.skipped == 0) {
    text.Printf(LoadString(kStringResampled), t.resampled);
  } else {
    text.Printf(LoadString(kStringResampleReport), t.resampled, t.ignored.skipped, t.ignored.stencil,
                t.ignored.indexed, t.ignored.cmykOneBit);
  }
  AfxMessageBox(text, MB_OK);
}

}  // namespace

DVKImageOptimise ResampleEngineOptions(const ResampleOptions& o) {
  DVKImageOptimise e{};
  kindOptions(o.colourResX, o.colourCompression, false, &e.colourThreshold, &e.colourTarget, &e.colourCompression);
  kindOptions(o.greyResX, o.greyCompression, false, &e.greyThreshold, &e.greyTarget, &e.greyCompression);
  kindOptions(o.monoResX, o.monoCompression, true, &e.monoThreshold, &e.monoTarget, &e.monoCompression);
  e.toGrey = o.colourToGrey != 0;
  e.crop = o.removeHidden != 0;
  e.inlineImages = o.inlineImages != 0;
  e.colourQuality = qualityOf(o.colourQuality);
  e.greyQuality = qualityOf(o.greyQuality);
  return e;
}

int COrvaloUnekView::ResampleImages(const ResampleOptions* settings) {
  CViewPresetBracket preset(this);
  COrvaloUnekDoc* doc = GetDocument();
  DVKDoc* editor = doc ? doc->GetEditorDoc() : nullptr;
  ZPDoc* pdf = Pdf();
  if (!settings || !editor || !pdf) return 0;
  wxBusyCursor wait;
  const DVKImageOptimise options = ResampleEngineOptions(*settings);

  // The images to work on are taken before the run: replacing an image ends its selection.
  UnekSelectObj* tool = FindSelectObj();
  ZPSelect* select = tool && tool->GetPdf() == pdf ? tool->GetSelection() : nullptr;
  int32_t selectedPage = -1, selectedCount = 0;
  ZPVisual** selected = nullptr;
  if (settings->selectedImages) {
    if (select) {
      selectedPage = tool->GetSelectionPage();
      selected = zpSelectGetLeafArray(select, &selectedCount);
    }
    if (!selected || selectedPage < 0) {
      free(selected);
      showReport(ResampleTally{});
      return 0;
    }
  }
  if (tool) tool->ClearSelection();

  ResampleTally tally;
  std::vector<std::pair<int32_t, ZPRect>> changed;  // page, area in the page's own orientation
  int rc = 0;
  {
    DocProgressScope progress(GetCanvas(), GetDocRunway(), LoadString(kStringResampling));
    rc = progress.Error();
    // Each item (a selected object or a page) counts 100.
    const int32_t items = settings->selectedImages ? selectedCount : settings->pageCount;
    if (DVKProgress* p = runwayGetProgress(GetDocRunway()); p && !rc)
      dvkProgressSetTotal(p, 100.0f * float(std::max(items, 1)));
    ZPSelect* undo = zpDocGetSelect(pdf);
    const std::u16string label = LoadString16(kStringResampling);
    const bool grouped = !rc && undo && zpSelectUndoBeginMarkIChar(undo, label.c_str(), m_nMouseMode) == 0;
    auto resamplePage = [&](int32_t index, ZPVisual** visuals, int32_t count) {
      DVKPage* page = dvkDocGetPage(editor, index);
      if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
      int status = 0;
      zpPageGetVisList(page->corePage, &status);
      int32_t replaced = 0;
      ZPRect area{0, 0, 0, 0};
      const int result = visuals ? zpImagesResample(page, visuals, count, &options, &replaced, &area, &tally.ignored)
                                 : zpPageResampleImages(page, &options, &replaced, &area, &tally.ignored);
      dvkPageFree(page);
      tally.resampled += replaced;
      if (replaced > 0) changed.emplace_back(index, area);
      return result;
    };
    if (!rc && settings->selectedImages) {
      rc = resamplePage(selectedPage, selected, selectedCount);
    } else if (!rc) {
      for (int32_t i = 0; i < settings->pageCount && settings->pages; i++) {
        showStatus(LoadString(kStringResampling) + wxString::Format(" %d", settings->pages[i] + 1));
        rc = resamplePage(settings->pages[i], nullptr, 0);
        // A Stop ends the page the engine was on in order; the pages after it are left.
        if (rc || progress.Cancelled()) break;
      }
    }
    if (grouped) zpSelectUndoEndMark(undo);
  }
  free(selected);
  if (rc && rc != DVK_ERR_CANCEL) {
    ShowMessageUtf8(LoadString(kStringResampleFailed).utf8_str(), false, true);
  }
  dvkErrorClear();
  showReport(tally);
  showStatus(wxString());
  if (tally.resampled > 0) doc->SetModifiedFlag(true);
  // Only the changed areas are drawn again: the view keeps the page records it holds, which the
  // undo step of the replaced images works on.
  for (auto& [index, area] : changed) {
    DVKQuadSpace space{};
    if (LayoutPageSource* pages = GetLayout().GetPageSource(); !pages || pages->GetViewRotation(index, &space) != 0)
      space = DVKQuadSpace{};
    dvkQuadSpaceMapRect(&space, &area);
    dvkRectNormalise(&area);
    dvkRectGrow(&area, 2, 2);
    RedrawEditedArea(index, area);
  }
  return 0;
}

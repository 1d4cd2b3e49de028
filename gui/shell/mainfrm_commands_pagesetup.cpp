// Page set-up commands: margins and exact crop, labels, attributes, grid and guides, splitting.
#include <wx/utils.h>

#include <memory>

#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "document/zpresourcepages.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/dialogs/dictattributesdlg.h"
#include "gui/dialogs/gridspacingdialog.h"
#include "gui/dialogs/pagedialogs.h"
#include "gui/dialogs/pagelabelsdialog.h"
#include "gui/dialogs/splitdocdialog.h"
#include "gui/features/ui/thumbnailpane.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/dialog.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"

namespace {

// The PDF document of the frame's active document; null without one.
ZPDoc* FramePdf(CMainFrame* frame) {
  COrvaloUnekDoc* doc = GetFrameDoc(frame);
  return doc ? doc->GetPdfDoc() : nullptr;
}

// The active view of a loaded document; null without one.
COrvaloUnekView* LoadedView(CMainFrame* frame) { return FramePdf(frame) ? GetFrameView(frame) : nullptr; }

// Mode 0 sets the margins of a page range, mode 1 crops it; after OK the guides show the result.
void RunMarginsDialog(CMainFrame* frame, int mode) {
  COrvaloUnekView* view = LoadedView(frame);
  if (!view) return;
  Margin dialog(frame, view, mode);
  if (RunModalOverView(dialog) != IDOK) return;
  view->RedrawAll();
  zpDocSetShowGuides(FramePdf(frame), 1);
}

// Stores the negation of a grid flag of the active document; the flags that show something repaint.
void ToggleGridFlag(CMainFrame* frame, int (*get)(ZPDoc*), void (*set)(ZPDoc*, int), bool repaint) {
  ZPDoc* pdf = FramePdf(frame);
  if (!pdf) return;
  set(pdf, !get(pdf));
  if (!repaint) return;
  if (COrvaloUnekView* view = GetFrameView(frame)) view->RedrawAll();
}

}  // namespace

void CMainFrame::OnPageAttributes() {
  COrvaloUnekView* view = LoadedView(this);
  ZPPage* page = view ? view->GetCurPage() : nullptr;
  if (!page) return;
  wxString title;
  if (!LoadString(349, title) || title.empty()) title = "Page Attributes";
  DictAttributesDlg dialog(FramePdf(this), zpPageGetDict(page), nullptr, "PageAttributes", view, title, this);
  RunModalOverView(dialog);
}
bool CMainFrame::EditAreaAttributes(COrvaloUnekView* view, ZPDict* dict) {
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  if (!pdf || !dict) return false;
  DictAttributesDlg dialog(pdf, dict, nullptr, "AreaAttributes", view, "Area Attributes", this);
  return RunModalOverView(dialog) == IDOK;
}

void CMainFrame::OnExtractResourcePage() {
  ZPDoc* pdf = FramePdf(this);
  if (!pdf) return;
  const wxString title = "Save resource pages as";
  CMvFileDialog chooser(false, wxString(), wxString(), wxFD_OVERWRITE_PROMPT, "PDF (*.pdf)|*.pdf|All Files (*.*)|*",
                        this, title);
  if (chooser.DoModal() != IDOK) return;
  const wxString path = GetChosenPath(chooser);
  if (path.empty()) return;
  int rc;
  {
    std::unique_ptr<wxBusyCursor> busy(OnGuiThread() ? new wxBusyCursor : nullptr);
    rc = zpDocExtractResourcePages(pdf, path.utf8_string().c_str(), 0);
  }
  if (rc) {
    ShowLastError();
    dvkErrorClear();
  }
}

void CMainFrame::OnSnapToGrid() { ToggleGridFlag(this, zpDocGetSnapToGrid, zpDocSetSnapToGrid, false); }
void CMainFrame::OnShowGrid() { ToggleGridFlag(this, zpDocGetShowGrid, zpDocSetShowGrid, true); }
void CMainFrame::OnShowGuides() { ToggleGridFlag(this, zpDocGetShowGuides, zpDocSetShowGuides, true); }

void CMainFrame::OnPageMargins() { RunMarginsDialog(this, 0); }
void CMainFrame::OnCropExact() { RunMarginsDialog(this, 1); }

void CMainFrame::OnGridSpacing() {
  ZPDoc* pdf = FramePdf(this);
  if (!pdf) return;
  int32_t divisions = 1;
  const float spacing = zpDocGetGrid(pdf, &divisions);
  CGridSpacing dialog(spacing, divisions, appPrefsGetUnits(GetAppPrefs(), 0), this);
  if (RunModalOverView(dialog) != IDOK) return;
  zpDocSetGrid(pdf, dialog.GetSpacing(), dialog.GetDivisions());
  // After a change of spacing the grid is shown: off and on again repaints a shown grid.
  if (zpDocGetShowGrid(pdf)) OnShowGrid();
  OnShowGrid();
}

void CMainFrame::OnPageLabels() {
  COrvaloUnekDoc* doc = GetFrameDoc(this);
  COrvaloUnekView* view = GetFrameView(this);
  if (!doc || !doc->GetPdfDoc() || !view || !view->GetCurPage()) return;
  CPageLabels dialog(doc->GetPdfDoc(), this);
  dialog.SetCurPage(view->GetCurPageNum());
  RunModalOverView(dialog);
  if (!dialog.IsChanged()) return;
  doc->SetModifiedFlag();
  // The labels under the thumbnails are made again; their pictures stay.
  if (auto* thumbnails = dynamic_cast<ThumbnailPane*>(FindPaneWindow("Thumbnails"))) thumbnails->RefreshThumbnails(doc);
}

void CMainFrame::OnSplitDocument() {
  COrvaloUnekView* view = LoadedView(this);
  if (!view) return;
  CSplitDoc dialog(this, view);
  RunModalOverView(dialog);
}

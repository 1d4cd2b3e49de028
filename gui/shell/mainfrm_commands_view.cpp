// The frame's view commands: zoom, page navigation, the page-number and zoom boxes, the scrolling
// keys and the size panes. Each acts on the active document's page view through its services and
// does nothing without one.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include <wx/combobox.h>
#include <wx/aui/framemanager.h>
#include <wx/textctrl.h>

#include "content/zpvisual.h"
#include "gui/controls/commandenabling.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/controls/resource.h"
#include "gui/controls/taskdialog.h"
#include "gui/features/ui/gotopagedlg.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/shell/orvalounek.h"
#include "gui/shell/statusbar.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_private.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"

namespace {

// Views of a document that is loaded: the commands' common precondition.
COrvaloUnekView* LoadedFrameView(CMainFrame* frame) {
  COrvaloUnekView* view = GetFrameView(frame);
  return view && GetViewPdfDoc(view) ? view : nullptr;
}

// The leading run of a text that a number can be read from (after blanks), in UTF-8.
std::string LeadingText(const wxString& text) {
  std::string s(text.utf8_str().data());
  size_t at = s.find_first_not_of(" \t\r\n");
  return at == std::string::npos ? std::string() : s.substr(at);
}

struct SizeUnit {
  const char* abbreviation;
  double pointsPerUnit;
};
constexpr SizeUnit kSizeUnits[] = {{"in", 72}, {"cm", 28.346457}, {"mm", 2.8346457}, {"pts", 1}, {"picas", 12}};

}  // namespace

// ---- The rules, without a window ----

double ParseZoomText(const wxString& text) {
  std::string s = LeadingText(text);
  const char* begin = s.c_str();
  if (*begin == '+') ++begin;  // what atof accepts and from_chars does not
  double value = 0;
  auto [end, ec] = std::from_chars(begin, s.c_str() + s.size(), value);
  if (ec != std::errc() || end == begin || !std::isfinite(value)) return 0;
  return value / 100.0;
}

long ParsePageBoxText(const wxString& text) {
  std::string s = LeadingText(text);
  const char* begin = s.c_str();
  if (*begin == '+') ++begin;
  long value = 0;
  auto [end, ec] = std::from_chars(begin, s.c_str() + s.size(), value);
  // A number too large for the box is no page either.
  return ec == std::errc() && end != begin ? value : 0;
}

wxString FormatZoomPercent(double ratio) {
  double percent = std::floor(ratio * 100 + 0.5);
  if (!std::isfinite(percent) || percent < 0) percent = 0;
  if (percent > 1e6) percent = 1e6;
  return wxString::Format("%d%%", int(percent));
}

int32_t PageNavigationTarget(unsigned id, int32_t current, int32_t count) {
  if (count <= 0 || current < 0 || current >= count) return -1;
  switch (id) {
    case ID_NAV_GO_PAGE_FIRST: return 0;
    case ID_NAV_GO_PAGE_PREV: return current > 0 ? current - 1 : -1;
    case ID_NAV_GO_PAGE_NEXT: return current + 1 < count ? current + 1 : -1;
    case ID_NAV_GO_PAGE_LAST: return current + 1 < count ? count - 1 : -1;
    default: return -1;
  }
}

wxString FormatSizeIndicator(double widthPoints, double heightPoints, int units) {
  if (units < 0 || units >= int(std::size(kSizeUnits))) units = 1;  // the preference's own fallback
  const SizeUnit& unit = kSizeUnits[units];
  // The C library's %f follows the process locale, which the toolkit sets: format in the C locale.
  auto number = [](double v) {
    char text[64];
    std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, v, std::chars_format::fixed, 2);
    *r.ptr = '\0';
    return wxString::FromAscii(text);
  };
  return number(widthPoints / unit.pointsPerUnit) + " x " + number(heightPoints / unit.pointsPerUnit) + " " +
         unit.abbreviation;
}

// ---- The page-number box ----

void CMainFrame::SetPageBoxText(const wxString& text) {
  m_strPageBoxText = text;
  // ChangeValue sends no text event, so writing the box is never taken for typing.
  if (m_pPageBox && m_pPageBox->GetValue() != text) m_pPageBox->ChangeValue(text);
}

wxString CMainFrame::GetPageBoxText() const { return m_pPageBox ? m_pPageBox->GetValue() : m_strPageBoxText; }

bool CMainFrame::PageBoxHasFocus() const { return m_pPageBox && wxWindow::FindFocus() == m_pPageBox; }

void CMainFrame::FocusActiveView() {
  COrvaloUnekView* view = GetFrameView(this);
  if (wxWindow* canvas = view ? view->GetCanvas() : nullptr) canvas->SetFocus();
}

// Enter in the page box: a page number of the document other than the current one is gone to.
void CMainFrame::OnPageBox() {
  if (COrvaloUnekView* view = LoadedFrameView(this)) {
    const long number = ParsePageBoxText(GetPageBoxText());
    COrvaloUnekDoc* doc = view->GetDocument();
    const int count = doc ? doc->GetPageCount() : 0;
    if (number >= 1 && number <= count && number != view->GetCurPageNum() + 1) {
      if (view->GoToPageNum(int32_t(number)) && doc) doc->RecordHistoryPosition();
      UpdateSizeIndicators();
    }
  }
  FocusActiveView();
}

// Focus in the page box: the bare current page number, all of it selected for typing over.
void CMainFrame::OnPageBoxSetFocus() {
  COrvaloUnekView* view = LoadedFrameView(this);
  if (!view || !m_pPageBox || view->GetCurPageNum() < 0) return;
  const wxString number = wxString::Format("%d", view->GetCurPageNum() + 1);
  if (m_pPageBox->GetValue() != number) m_pPageBox->ChangeValue(number);
  m_pPageBox->SelectAll();
  // GTK may place the caret once the focus event is over: select again after it.
  wxTextCtrl* box = m_pPageBox;
  CallAfter([this, box] {
    if (m_pPageBox == box && PageBoxHasFocus()) box->SelectAll();
  });
}

// Focus out: the view writes "current / count" again (it leaves the box alone while it has the
// focus, so the bare number would stay until the next page change).
void CMainFrame::OnPageBoxKillFocus() {
  CallAfter([this] {
    if (COrvaloUnekView* view = LoadedFrameView(this)) view->UpdatePageNumberBox(true);
  });
}

// ---- Zoom ----

void CMainFrame::SetZoomPercent(float percent) {
  COrvaloUnekView* view = GetFrameView(this);
  if (!view || !GetFrameDoc(this)) return;
  if (percent == 1.0f) {
    view->SetZoom(1.0, ZOOM_ACTUAL_SIZE);
  } else {
    // Percent of actual size, at the logical DPI the view lays its pages out with.
    view->SetZoom(view->GetLayout().RatioToZoom(percent), ZOOM_FREE);
  }
  view->RedrawAll();
  UpdateSizeIndicators();
  FocusActiveView();
}

void CMainFrame::OnZoomIn() {
  if (COrvaloUnekView* view = LoadedFrameView(this)) view->ZoomIn();
  // Keeping the edited text block or the selected objects in view comes with the text editor and
  // the object tool; no view has them yet.
}

void CMainFrame::OnZoomOut() {
  if (COrvaloUnekView* view = LoadedFrameView(this)) view->ZoomOut();
}

// Typed or chosen in the zoom box (Enter, or a choice from its list).
void CMainFrame::OnZoomCombo() {
  if (!m_pZoomBox || !LoadedFrameView(this)) return;
  SetZoomPercent(float(ParseZoomText(m_pZoomBox->GetValue())));
}

void CMainFrame::OnUpdateZoom(CCmdUI* pCmdUI) {
  UpdateFrameCommand(*this, pCmdUI);
  COrvaloUnekView* view = GetFrameDoc(this) ? GetFrameView(this) : nullptr;
  if (!view || !m_pZoomBox || !pCmdUI || pCmdUI->m_nID != IDC_NAV_ZOOMLIST) return;
  const wxString text = FormatZoomPercent(view->GetLayout().GetZoomRatio());
  long shown = 0;
  text.BeforeFirst('%').ToLong(&shown);
  // Idle updates leave what the user is typing alone unless the zoom itself changed.
  const bool changed = int(shown) != m_nLastZoomShown;
  const bool typing = wxWindow::FindFocus() == m_pZoomBox || m_pZoomBox->IsDescendant(wxWindow::FindFocus());
  if ((changed || !typing) && m_pZoomBox->GetValue() != text) m_pZoomBox->ChangeValue(text);
  m_nLastZoomShown = int(shown);
}

// Actual size (3394), fit page (3395), fit width (3396), fit two pages (4514), fit visible (3020).
void CMainFrame::OnZoomPreset(unsigned id) {
  COrvaloUnekDoc* doc = GetFrameDoc(this);
  COrvaloUnekView* view = LoadedFrameView(this);
  if (!doc || !view) return;
  ApplyZoomPreset(id, doc);
  view->RedrawAll();
  UpdateSizeIndicators();
}

void ApplyZoomPreset(unsigned id, COrvaloUnekDoc* doc) {
  COrvaloUnekView* view = doc ? doc->GetPageView() : nullptr;
  if (!view) return;
  const double factor = view->GetZoomFactor();
  switch (id) {
    case ID_ZOOM_PAGEACTUAL: view->SetZoom(factor, ZOOM_ACTUAL_SIZE); break;
    case ID_ZOOM_FITPAGE: {
      const int oldMode = view->GetZoomMode();
      view->SetZoom(factor, ZOOM_FIT_PAGE);
      // A fit that changed shows the fitted page from its top; a repeated fit stays put.
      if (view->GetZoomMode() == ZOOM_FIT_PAGE &&
          (oldMode != ZOOM_FIT_PAGE || std::fabs(view->GetZoomFactor() - factor) >= 0.0005) && view->GetCurPageNum() >= 0)
        view->GoToPage(view->GetCurPageNum(), 1);
      break;
    }
    case ID_ZOOM_FITWIDTH: view->SetZoom(factor, ZOOM_FIT_WIDTH); break;
    case ID_ZOOM_TWOPAGES: view->SetZoom(factor, ZOOM_FIT_TWO_PAGES); break;
    case ID_VIEW_FITVISIBLE: view->SetZoom(factor, ZOOM_FIT_CONTENT); break;
    default: break;
  }
}

// Enabled with a loaded document; checked while the view is in the preset's mode.
void CMainFrame::OnUpdateZoomPreset(CCmdUI* pCmdUI) {
  if (!pCmdUI) return;
  COrvaloUnekView* view = LoadedFrameView(this);
  pCmdUI->Enable(view != nullptr);
  int mode = -1;
  switch (pCmdUI->m_nID) {
    case ID_ZOOM_PAGEACTUAL: mode = ZOOM_ACTUAL_SIZE; break;
    case ID_ZOOM_FITPAGE: mode = ZOOM_FIT_PAGE; break;
    case ID_ZOOM_FITWIDTH: mode = ZOOM_FIT_WIDTH; break;
    case ID_ZOOM_TWOPAGES: mode = ZOOM_FIT_TWO_PAGES; break;
    case ID_VIEW_FITVISIBLE: mode = ZOOM_FIT_CONTENT; break;
    default: break;
  }
  pCmdUI->SetCheck(view && mode >= 0 && view->GetZoomMode() == mode ? 1 : 0);
}

// ---- Pages ----

void CMainFrame::OnGoPage(unsigned id) {
  COrvaloUnekView* view = LoadedFrameView(this);
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  if (!doc) return;
  const int32_t target = PageNavigationTarget(id, view->GetCurPageNum(), doc->GetPageCount());
  // First page is gone to again from the first page: it shows the page's top.
  if (target < 0 && !(id == ID_NAV_GO_PAGE_FIRST && view->GetCurPageNum() == 0)) return;
  view->GoToPage(target < 0 ? 0 : target, 1);
  if (wxWindow* canvas = view->GetCanvas()) canvas->Update();
  UpdateSizeIndicators();
}

void CMainFrame::OnUpdateGoPage(CCmdUI* pCmdUI) {
  if (!pCmdUI) return;
  COrvaloUnekView* view = LoadedFrameView(this);
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  const int32_t current = view ? view->GetCurPageNum() : -1;
  const int32_t count = doc ? doc->GetPageCount() : 0;
  bool on = false;
  if (current >= 0 && current < count) {
    if (pCmdUI->m_nID == ID_NAV_GO_PAGE_FIRST || pCmdUI->m_nID == ID_NAV_GO_PAGE_PREV) on = current > 0;
    else on = current + 1 < count;
  }
  pCmdUI->Enable(on);
}

// The pending start page of the command line, else the go-to-page dialog.
void CMainFrame::OnGoToPage() {
  COrvaloUnekDoc* doc = GetFrameDoc(this);
  COrvaloUnekView* view = LoadedFrameView(this);
  if (!doc || !view) return;
  COrvaloUnekApp* app = GetApp();
  if (app && app->m_nStartPage >= 1) {
    const int page = app->m_nStartPage;
    app->m_nStartPage = -1;
    view->GoToPageNum(page);
    UpdateSizeIndicators();
    return;
  }
  COrvGoToPage dialog(doc->GetPageCount(), this);
  dialog.m_strPageCount = wxString::Format("%d", doc->GetPageCount());
  dialog.m_nPage = view->GetCurPageNum() + 1;
  if (RunModalOverView(dialog) != IDOK) return;
  view->GoToPageNum(dialog.m_nPage);
  UpdateSizeIndicators();
}

void CMainFrame::OnUpdateGoToPage(CCmdUI* pCmdUI) {
  if (!pCmdUI) return;
  COrvaloUnekDoc* doc = LoadedFrameView(this) ? GetFrameDoc(this) : nullptr;
  pCmdUI->Enable(doc && doc->GetPageCount() > 1);
}

// ---- History ----

// Back (3401) and Forwards (3402): the active document steps through its view history.
void CMainFrame::OnHistoryBack() {
  COrvaloUnekView* view = LoadedFrameView(this);
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  if (!doc) return;
  doc->HistoryBack();
  if (wxWindow* canvas = view->GetCanvas()) canvas->Update();
  UpdateSizeIndicators();
}

void CMainFrame::OnHistoryForward() {
  COrvaloUnekView* view = LoadedFrameView(this);
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  if (!doc) return;
  doc->HistoryForward();
  if (wxWindow* canvas = view->GetCanvas()) canvas->Update();
  UpdateSizeIndicators();
}

void CMainFrame::OnUpdateHistoryBack(CCmdUI* pCmdUI) {
  if (!pCmdUI) return;
  COrvaloUnekView* view = LoadedFrameView(this);
  COrvaloUnekDoc* doc = view && view->GetCurPageNum() >= 0 ? view->GetDocument() : nullptr;
  pCmdUI->Enable(doc && doc->IsLoaded() && doc->CanGoBack());
}

void CMainFrame::OnUpdateHistoryForward(CCmdUI* pCmdUI) {
  if (!pCmdUI) return;
  COrvaloUnekView* view = LoadedFrameView(this);
  COrvaloUnekDoc* doc = view && view->GetCurPageNum() >= 0 ? view->GetDocument() : nullptr;
  pCmdUI->Enable(doc && doc->IsLoaded() && doc->CanGoForward());
}

// ---- Articles ----

// Properties (4464) and Delete (4465) of the thread whose bead the article tool holds; the view
// marks the document modified when they changed it.
void CMainFrame::OnArticleProperties() {
  if (COrvaloUnekView* view = LoadedFrameView(this)) view->EditThreadProperties();
}

void CMainFrame::OnDeleteArticle() {
  if (COrvaloUnekView* view = LoadedFrameView(this)) view->DeleteArticleBead();
}

// ---- Scrolling keys ----

void CMainFrame::OnKeyPageUp() {
  COrvaloUnekView* view = LoadedFrameView(this);
  if (!view) return;
  if (view->GetZoomMode() == ZOOM_FIT_PAGE) OnGoPage(ID_NAV_GO_PAGE_PREV);
  else view->ScrollByCommand(SCROLL_PAGE_UP, 1);
}

void CMainFrame::OnKeyPageDown() {
  COrvaloUnekView* view = LoadedFrameView(this);
  if (!view) return;
  if (view->GetZoomMode() == ZOOM_FIT_PAGE) OnGoPage(ID_NAV_GO_PAGE_NEXT);
  else view->ScrollByCommand(SCROLL_PAGE_DOWN, 1);
}

void CMainFrame::OnKeyUpArrow() {
  if (COrvaloUnekView* view = LoadedFrameView(this)) view->ScrollByCommand(SCROLL_LINE_UP, 1);
}

void CMainFrame::OnKeyDownArrow() {
  if (COrvaloUnekView* view = LoadedFrameView(this)) view->ScrollByCommand(SCROLL_LINE_DOWN, 1);
}

// ---- OCR corrections mode ----

void CMainFrame::OnStartOCRCorrection() {
  COrvaloUnekView* view = LoadedFrameView(this);
  if (!view || ShowOcrCorrectionTaskDialog(this) != 1) return;
  zpDocSetOCRCorrectionMode(GetViewPdfDoc(view), 1);
  view->SelectTextEditMode();
  view->RedrawAll();
}

void CMainFrame::OnEndOCRCorrection() {
  COrvaloUnekView* view = LoadedFrameView(this);
  if (!view) return;
  zpDocSetOCRCorrectionMode(GetViewPdfDoc(view), 0);
  view->RedrawAll();
}

void CMainFrame::OnCommand4672() {
  if (COrvaloUnekView* view = LoadedFrameView(this)) view->ScrollByCommand(SCROLL_LINE_LEFT, 1);
}

void CMainFrame::OnCommand4673() {
  if (COrvaloUnekView* view = LoadedFrameView(this)) view->ScrollByCommand(SCROLL_LINE_RIGHT, 1);
}

// ---- Size panes ----

void CMainFrame::UpdateSizeIndicators() {
  CMainStatusBar* bar = GetMainStatusBar();
  if (!bar) return;
  if (!GetFrameDoc(this)) {
    bar->SetPaneText(STATUS_PANE_OBJECT_SIZE, wxString());
    bar->SetPaneText(STATUS_PANE_PAGE_SIZE, wxString());
    return;
  }
  COrvaloUnekView* view = LoadedFrameView(this);
  if (!view || view->GetCurPageNum() < 0) return;
  AppPrefs* prefs = GetAppPrefs();
  const int units = prefs ? appPrefsGetUnits(prefs, 0) : 1;
  // Sizes of selected objects come with the object tool; no view selects objects yet.
  bar->SetPaneText(STATUS_PANE_OBJECT_SIZE, wxString());
  const ZPRect box = view->GetLayout().GetPageBox(-1);
  const double width = std::fabs(double(box.right) - box.left), height = std::fabs(double(box.top) - box.bottom);
  bar->SetPaneText(STATUS_PANE_PAGE_SIZE, width > 0 && height > 0 ? FormatSizeIndicator(width, height, units) : wxString());
}

namespace {

// Shows or hides a docking pane; hidden, it gives the keyboard back to the page.
void togglePane(CMainFrame& frame, const char* name) {
  wxAuiPaneInfo& pane = frame.GetAuiManager().GetPane(name);
  if (!pane.IsOk()) return;
  const bool show = !pane.IsShown();
  frame.ShowBarOrPane(name, show);
  if (!show)
    if (COrvaloUnekView* view = GetFrameView(&frame); view && view->GetCanvas()) view->GetCanvas()->SetFocus();
}

}  // namespace

void CMainFrame::OnViewBookmarks() { togglePane(*this, "Bookmarks"); }
void CMainFrame::OnViewLayers() { togglePane(*this, "Layers"); }

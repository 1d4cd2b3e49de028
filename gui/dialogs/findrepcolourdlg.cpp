// The colour find-and-replace dialog and its run over the pages.
#include "gui/dialogs/findrepcolourdlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/time.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <wx/utils.h>
#include "content/zpcolour.h"
#include "content/zpcolourcat.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_style.h"
#include "gui/annots/colourbuttons.h"
#include "gui/annots/colourexchange.h"
#include "gui/annots/tovekspicker.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "runtime/file.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

namespace {

// Indexes into m_pChecks, in the order of the labels in kChecks. The pairs 0/1 (paint) and 2/3
// (kind of object) matter: OnCheck finds a box's partner by flipping the lowest bit.
enum { CHECK_FILL, CHECK_STROKE, CHECK_TEXT, CHECK_GRAPHICS };

// A swatch shows a value as its RGB bytes, or as no colour.
void showOn(CColourButton* swatch, const ColourValue& value) {
  uint8_t rgb[3];
  value.GetRGBBytes(rgb);
  swatch->SetColour(RGB(rgb[0], rgb[1], rgb[2]), value.kind == COLOUR_KIND_NONE);
}

}  // namespace

// The test is on p + 1, the number the user sees: of the pages 0, 1, 2, 3, restriction 1 keeps 1
// and 3 (shown as 2 and 4) and restriction 2 keeps 0 and 2. The order is kept, and a restriction
// outside 0 to 2 keeps no page.
std::vector<int32_t> RestrictPages(const std::vector<int32_t>& pages, int restriction) {
  std::vector<int32_t> kept;
  for (int32_t p : pages) {
    const bool even = (p + 1) % 2 == 0;
    if (restriction == 0 || (restriction == 1 && even) || (restriction == 2 && !even)) kept.push_back(p);
  }
  return kept;
}

int ReplaceColoursOnPages(ZPDoc* pdf, const ColourReplaceCriteria& criteria, const std::vector<int32_t>& pages,
                          int32_t currentPage, int32_t* count, const std::function<bool(int32_t page)>& progress) {
  *count = 0;
  ZPColour find{}, replacement{};
  const bool haveFind = ColourValueToCoreColour(criteria.find, &find);
  const bool haveReplacement = ColourValueToCoreColour(criteria.replace, &replacement);
  // One request serves all the pages. It points at the local colours above, which therefore have
  // to live until the loop ends, and its total is what the caller gets as the count.
  ZPColourReplace request{};
  request.findColour = haveFind ? &find : nullptr;
  request.newColour = haveReplacement ? &replacement : nullptr;
  request.replaceFill = criteria.fill;
  request.replaceStroke = criteria.stroke;
  request.includeText = criteria.text;
  request.includePaths = criteria.graphics;
  request.keepSpace = criteria.keepSpace;
  // This return comes before the undo group is opened, so a run that cannot change anything leaves
  // no group behind.
  if (!pdf || !haveFind || !haveReplacement) return 0;
  ZPSelect* select = zpDocGetSelect(pdf);
  const bool grouped = select && zpSelectUndoBegin(select, zpGStrTr("find/replace colour")) == 0;
  int rc = 0;
  for (int32_t p : pages) {
    // Progress is asked before the page is fetched, so a stop leaves this page untouched and there
    // is nothing to release.
    if (progress && progress(p)) {
      DVKERR(DVK_ERR_CANCEL, "%s", "");
      rc = DVK_ERR_CANCEL;
      break;
    }
    ZPPage* page = zpDocGetPage(pdf, p);
    if (!page) {
      rc = dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
      break;
    }
    int status = 0;
    zpPageGetVisList(page, &status);
    // Each byte of the find colour as it resolves on the page.
    zpColourGetRGBBytes(page, &find, &request.findRed, &request.findGreen, &request.findBlue);
    int32_t changed = 0;
    // A page whose list reports an error is not changed; its status becomes the result. The
    // release below comes before the test of rc, so a failing page is released too.
    rc = status ? status : zpPageReplaceColours(page, select, &request, p == currentPage, &changed);
    zpPageRelease(page);
    if (rc) break;
  }
  // The changes made before a failure stay, and undo together.
  if (grouped && zpSelectUndoEndMark(select) != 0 && request.total == 0) dvkErrorClear();
  *count = request.total;
  return rc;
}

// With 250 pages and a limit of 100 the batches hold 100, 100 and 50 pages, in the given order.
// Without a limit the step is the whole list, and at least 1 so that it is never zero; an empty
// list gives no batches.
std::vector<std::vector<int32_t>> ColourRunBatches(const std::vector<int32_t>& pages, int32_t limit) {
  std::vector<std::vector<int32_t>> batches;
  const size_t step = limit > 0 ? size_t(limit) : std::max<size_t>(1, pages.size());
  for (size_t at = 0; at < pages.size(); at += step)
    batches.emplace_back(pages.begin() + at, pages.begin() + std::min(pages.size(), at + step));
  return batches;
}

FindRepColourDlg::FindRepColourDlg(wxWindow* parent, COrvaloUnekView* view)
    : PageRangeDialog(parent, view, "Find/Replace Colour") {
  // The first entry of each pair starts with colour components and the second without. InitColours
  // falls back on the find pair when the opener's old colour has no components.
  m_find[0].Init(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS);
  m_replace[0].Init(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS);
  m_find[1].Init(COLOUR_SPACE_RGB, COLOUR_KIND_NONE);
  m_replace[1].Init(COLOUR_SPACE_RGB, COLOUR_KIND_NONE);
  wxWindow* body = Body();
  wxSizer* sizer = GetSizer();
  auto* grid = new wxFlexGridSizer(4, FromDIP(4), FromDIP(8));
  static const char* const kChecks[] = {"&Fill", "Stro&ke", "Change &text", "Change &graphics"};
  for (int row = 0; row < 2; row++) {
    grid->Add(new wxStaticText(body, wxID_ANY, row == 0 ? "Find:" : "Replace:"), 0, wxALIGN_CENTRE_VERTICAL);
    auto* swatch = new CColourButton(body, wxID_ANY, FromDIP(wxSize(48, 26)));
    grid->Add(swatch, 0, wxALIGN_CENTRE_VERTICAL);
    (row == 0 ? m_pFindSwatch : m_pReplaceSwatch) = swatch;
    swatch->Bind(wxEVT_BUTTON, [this, row](wxCommandEvent&) { ChooseSwatch(row); });
    // Row 0 takes the checks 0 and 1 (fill, stroke) and row 1 the checks 2 and 3 (text, graphics),
    // which fills the four grid columns with label, swatch and two boxes.
    for (int i = row * 2; i < row * 2 + 2; i++) {
      m_pChecks[i] = new wxCheckBox(body, wxID_ANY, kChecks[i]);
      m_pChecks[i]->SetValue(true);
      m_pChecks[i]->Bind(wxEVT_CHECKBOX, [this, i](wxCommandEvent&) { OnCheck(i); });
      grid->Add(m_pChecks[i], 0, wxALIGN_CENTRE_VERTICAL);
    }
  }
  // The fixed positions 0, 1 and 2 put the colours, the heading and the radios above what the
  // sizer already holds; the controls appended with Add go below it.
  sizer->Insert(0, grid, 0, wxALL, FromDIP(6));
  m_pCurrent = new wxRadioButton(body, wxID_ANY, "&Current Page", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pAll = new wxRadioButton(body, wxID_ANY, "&All Pages");
  auto* radios = new wxBoxSizer(wxHORIZONTAL);
  radios->Add(m_pCurrent, 0, wxALL, 4);
  radios->Add(m_pAll, 0, wxALL, 4);
  sizer->Insert(1, new wxStaticText(body, wxID_ANY, "Page Range:"), 0, wxLEFT | wxTOP, FromDIP(6));
  sizer->Insert(2, radios, 0, wxALL, 2);
  m_pCurrent->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ChooseRange(true); });
  m_pAll->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ChooseRange(false); });
  auto* restrict = new wxBoxSizer(wxHORIZONTAL);
  restrict->Add(new wxStaticText(body, wxID_ANY, "&Restrict to:"), 0, wxALIGN_CENTRE_VERTICAL | wxALL, 4);
  const wxString kRestrictions[] = {"Even and Odd pages", "Even pages only", "Odd pages only"};
  m_pRestrict = new wxChoice(body, wxID_ANY, wxDefaultPosition, wxDefaultSize, 3, kRestrictions);
  m_pRestrict->SetSelection(0);
  restrict->Add(m_pRestrict, 0, wxALL, 4);
  sizer->Add(restrict, 0, wxALL, 2);
  m_pProgressLine = new wxStaticText(body, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(260), -1),
                                     wxST_NO_AUTORESIZE);
  sizer->Add(m_pProgressLine, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);
  m_pBar = new wxGauge(body, wxID_ANY, 1);
  sizer->Add(m_pBar, 0, wxEXPAND | wxALL, 6);
  // The placement is kept by DoModal itself (it is saved before the run as well).
  SetPlaceAndHelp(nullptr, "Colours");
  Finish();
  SetEscapeId(wxID_NONE);  // Escape stops a run rather than closing the dialog under it
  wxWindow* ok = FindWindow(wxID_OK);
  if (ok) ok->SetLabel("&Replace All");
  // "&Stop" takes the run button's place while a run goes on.
  m_pStop = new wxButton(body, wxID_ANY, "&Stop");
  if (ok && ok->GetContainingSizer()) ok->GetContainingSizer()->Insert(0, m_pStop, 0, wxALL, 4);
  m_pStop->Hide();
  m_pStop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RequestStop(); });
  // The handler does not skip the event, so OK does not close the dialog by itself; OnRunClicked
  // ends it after a run that was not stopped.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRunClicked(); }, wxID_OK);
  // During a run Cancel and the close box become a stop request, because Run is still on the stack
  // and uses the dialog's controls. Otherwise Skip passes the event on to the usual closing.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
    if (m_bRunning) RequestStop();
    else event.Skip();
  }, wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    // A close that cannot be vetoed goes through even during a run.
    if (m_bRunning && event.CanVeto()) {
      RequestStop();
      event.Veto();
      return;
    }
    event.Skip();
  });
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE) return event.Skip();
    if (m_bRunning) RequestStop();
    else if (IsModal()) EndModal(wxID_CANCEL);
  });
  GetSizer()->SetSizeHints(this);
}

// The colours are copied, so the caller's pointers need not outlive the call. Call this before the
// first DoModal: InitColours reads these values once and ignores later changes.
void FindRepColourDlg::SetContext(COrvaloUnekView* view, ZPDoc* pdf, const ColourValue* newColour,
                                  const ColourValue* oldColour, bool keepSpace, bool lineMode) {
  m_pView = view;
  m_pPdf = pdf;
  m_bHaveNew = newColour != nullptr;
  m_bHaveOld = oldColour != nullptr;
  if (newColour) m_new = *newColour;
  if (oldColour) m_old = *oldColour;
  m_bKeepSpace = keepSpace;
  m_bLineMode = lineMode;
}

void FindRepColourDlg::InitColours() {
  // The set-up happens once per dialog object, so showing it again keeps the colours, checks and
  // range as they were left.
  if (m_bInitialised) return;
  m_bInitialised = true;
  // Saved first because GetCurrentColours is handed the same two entries to fill.
  const ColourValue previous[2] = {m_find[0], m_find[1]};
  float width = -1;
  GetCurrentColours(m_pView, &m_find[0], &m_find[1], &width, nullptr, nullptr, nullptr);
  if (m_bHaveOld) {
    ColourValue old = m_old;
    // An old colour without components gives way to one that has them.
    if (!old.IsComponents()) {
      if (previous[0].IsComponents()) old = previous[0];
      else if (previous[1].IsComponents()) old = previous[1];
    }
    m_find[0] = m_find[1] = old;
  } else if (m_find[0].IsComponents()) {
    m_find[1] = m_find[0];
  } else if (m_find[1].IsComponents()) {
    m_find[0] = m_find[1];
  } else {
    m_find[1] = m_find[0];
  }
  // A missing replacement, or one without components, starts as the find colour, and keeping the
  // colour space is switched off since that request belonged to the opener's colour.
  if (m_bHaveNew && m_new.IsComponents()) {
    m_replace[0] = m_replace[1] = m_new;
  } else {
    m_replace[0] = m_replace[1] = m_find[0];
    m_bKeepSpace = false;
  }
  for (wxCheckBox* check : m_pChecks) check->SetValue(true);
  if (m_bLineMode) m_pChecks[CHECK_FILL]->SetValue(false);
  ShowSwatches();
  // The range: the pages selected in the thumbnail pane, else the current page to the last;
  // "Current Page" when that is the current page alone.
  const int32_t cur = m_pView ? std::max(0, m_pView->GetCurPageNum()) : 0;
  // On page 3 of 10 this gives 2 to 9, shown as "3-10" with "All Pages" checked. On page 10 the
  // range is that page alone, so "Current Page" is checked and the field shows "10".
  int32_t first = cur, last = std::max(cur, m_nPageCount - 1);
  if (ViewHost* host = ViewHost::Get()) {
    int32_t selFirst = -1, selLast = -1;
    // A pane that only follows the view (its one page the current page) chooses nothing.
    if (host->GetThumbnailSelection(selFirst, selLast) && selFirst >= 0 && selLast >= selFirst &&
        selLast < m_nPageCount && !(selFirst == cur && selLast == cur)) {
      first = selFirst;
      last = selLast;
    }
  }
  const bool alone = first == cur && last == cur;
  (alone ? m_pCurrent : m_pAll)->SetValue(true);
  GetRangeEdit()->ChangeValue(first == last ? wxString::Format("%d", first + 1)
                                            : wxString::Format("%d-%d", first + 1, last + 1));
  m_pRestrict->SetSelection(0);
}

void FindRepColourDlg::ShowSwatches() {
  showOn(m_pFindSwatch, m_find[0]);
  showOn(m_pReplaceSwatch, m_replace[0]);
}

void FindRepColourDlg::ChooseSwatch(int row) {
  // A reference, so the picked colour lands directly in the entry that ShowSwatches and Run read.
  // Cancelling the picker leaves it alone.
  ColourValue& value = row == 0 ? m_find[0] : m_replace[0];
  ToveksPicker picker(true, value, this);
  if (picker.DoModal() != IDOK) return;
  picker.GetColourValue(&value);
  ShowSwatches();
}

// Either radio overwrites whatever range was typed: in a 12-page document "All Pages" writes
// "1-12", while a single page gives "1" rather than "1-1".
void FindRepColourDlg::ChooseRange(bool current) {
  const int32_t cur = m_pView ? std::max(0, m_pView->GetCurPageNum()) : 0;
  if (current) GetRangeEdit()->ChangeValue(wxString::Format("%d", cur + 1));
  else GetRangeEdit()->ChangeValue(m_nPageCount > 1 ? wxString::Format("1-%d", m_nPageCount) : wxString("1"));
}

void FindRepColourDlg::OnCheck(int which) {
  // Flipping the lowest bit pairs 0 with 1 and 2 with 3. Clearing "Stroke" (1) while "Fill" (0) is
  // already clear checks "Fill" again. SetValue sends no check box event, so this does not call
  // itself.
  const int other = which ^ 1;
  if (!m_pChecks[which]->GetValue() && !m_pChecks[other]->GetValue()) m_pChecks[other]->SetValue(true);
}

int FindRepColourDlg::DoModal() {
  InitColours();
  RestoreDialogPosition("FindRepColourDlg", this);
  const int result = PageRangeDialog::DoModal();
  SaveWindowPosition("FindRepColourDlg", this);
  return result;
}

bool FindRepColourDlg::ReadFields() {
  // No selection is reported as -1 and becomes 0, which keeps every page. Run works from this
  // member and not from the control.
  m_nRestriction = std::max(0, m_pRestrict->GetSelection());
  return true;
}

void FindRepColourDlg::OnRunClicked() {
  // PageProgress lets events through during a run, so a second click could arrive here; the flag
  // turns it away. Fields that are refused leave the dialog open.
  if (m_bRunning || !TransferDataFromWindow()) return;
  Run();
  // A stopped run keeps the dialog open with what it changed; another click runs again.
  if (m_bStopped) return;
  // Set before the dialog ends, so that Apply does not run the replacement a second time.
  m_bRan = true;
  if (IsModal()) EndModal(wxID_OK);
}

// This also switches m_bRunning, on which the Stop, Escape and close handlers depend, so each run
// needs a matching call with true at its end. The stop button, the bar and the progress line are
// left out because they serve the run.
void FindRepColourDlg::EnableControls(bool enable) {
  for (wxWindow* child : Body()->GetChildren())
    if (child != m_pStop && child != m_pBar && child != m_pProgressLine) child->Enable(enable);
  // When the body is a separate window, the dialog's other children are handled here; the body
  // itself stays enabled, or the stop button inside it could not be clicked.
  if (Body() != this)
    for (wxWindow* child : GetChildren())
      if (child != Body()) child->Enable(enable);
  if (wxWindow* ok = FindWindow(wxID_OK)) ok->Show(enable);
  m_pStop->Show(!enable);
  m_pStop->Enable(!enable);
  m_bRunning = !enable;
  Layout();
}

bool FindRepColourDlg::PageProgress(int32_t page) {
  const wxString text = wxString::Format("Searching page %d...", page + 1);
  m_pProgressLine->SetLabel(text);
  m_pBar->SetValue(std::min(m_pBar->GetRange(), m_pBar->GetValue() + 1));
  if (ViewHost* host = ViewHost::Get()) host->ShowStatusText(text);
  const int64_t now = wxGetLocalTimeMillis().GetValue();
  // Events are let through at most about four times a second, which keeps the cost per page low.
  // Limiting them to the user interface and input categories is enough for repainting and for a
  // click on Stop.
  if (IsShown() && now - m_lastPump >= 250) {
    m_lastPump = now;
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT);
  }
  // Read after the events were handled, so a Stop clicked just now already spares this page.
  return m_bCancelRequested;
}

void FindRepColourDlg::Apply() {
  // On screen the run went while the dialog was open; a test's answer runs it here.
  if (!m_bRan) Run();
}

void FindRepColourDlg::Run() {
  if (m_bRunning || !m_pView) return;
  ColourReplaceCriteria criteria;
  criteria.find = m_find[0];
  criteria.replace = m_replace[0];
  criteria.fill = m_pChecks[CHECK_FILL]->GetValue();
  criteria.stroke = m_pChecks[CHECK_STROKE]->GetValue();
  criteria.text = m_pChecks[CHECK_TEXT]->GetValue();
  criteria.graphics = m_pChecks[CHECK_GRAPHICS]->GetValue();
  criteria.keepSpace = m_bKeepSpace;
  ZPDoc* pdf = m_pPdf ? m_pPdf : m_pView->GetPdfDoc();
  COrvaloUnekDoc* doc = m_pView->GetDocument();
  m_nChanged = 0;
  m_bStopped = false;
  const std::vector<int32_t> pages = RestrictPages(GetPages(), m_nRestriction);
  // More pages than undo keeps go in batches, each saved to the next numbered file beside the
  // document, which the run then goes on in: asked first, the name found before anything changes.
  const AppPrefs* prefs = GetAppPrefs();
  const int32_t limit = BatchPagesOrDefault(prefs ? prefs->batchPages : 0);
  // Batches need a document with a path, as the part's name is derived from it. Without one, the
  // run goes through in a single batch whatever its length.
  const bool batched = int32_t(pages.size()) > limit && doc && !doc->GetPathName().empty();
  std::string partName;
  if (batched) {
    char part[4096] = {};
    if (dvkNextPartFileName(part, sizeof part, doc->GetPathName().c_str()) <= 0) {
      ShowMessageUtf8("Unable to save document", false, true);
      dvkErrorClear();
      return;
    }
    partName = part;
    if (AfxMessageBox("Please ensure you have a backup of this document \nsince you will not be able to Undo these "
                      "changes.\n\nAre you sure you want to continue?",
                      MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
      return;
  }
  ViewHost* host = ViewHost::Get();
  SaveWindowPosition("FindRepColourDlg", this);
  // Cleared before the run is marked as going on; a request left from a stopped run would end this
  // one at its first page.
  m_bCancelRequested = false;
  m_pBar->SetRange(std::max<int>(1, int(pages.size())));
  m_pBar->SetValue(0);
  EnableControls(false);
  // Each page is announced; Stop, Escape or closing stop the run before the next page.
  const auto progress = [this](int32_t page) { return PageProgress(page); };
  int rc = 0;
  bool renamed = false;
  // Limit 0 gives one batch, so the saving step below is reached in a batched run alone, where doc
  // is known to be set.
  const auto batches = ColourRunBatches(pages, batched ? limit : 0);
  for (size_t b = 0; b < batches.size() && !rc; b++) {
    int32_t changed = 0;
    {
      wxBusyCursor busy;
      rc = ReplaceColoursOnPages(pdf, criteria, batches[b], m_pView->GetCurPageNum(), &changed, progress);
    }
    // Counted before rc is looked at, since changes made ahead of a stop or an error stay in the
    // document and must mark it as modified.
    m_nChanged += changed;
    if (changed && doc) doc->SetModifiedFlag(true);
    // The last batch is not saved here; its changes stay in the open document for the user to
    // save.
    if (rc || b + 1 == batches.size()) break;
    // What the batches did so far is kept before the next one.
    if (host) host->ShowStatusText("Saving results so far...");
    // The engine document is fetched again after the save, and the next batch and the catalogue
    // work on that one, not on the pointer held before.
    if (!doc->DoSave(partName, true) || !(pdf = doc->GetPdfDoc())) {
      rc = dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
      break;
    }
    renamed = true;
  }
  if (host) host->ShowStatusText(wxString());
  // Done before the messages below, so the dialog is usable again whichever way the loop ended.
  EnableControls(true);
  m_pProgressLine->SetLabel(wxString());
  m_pBar->SetValue(0);
  if (m_nChanged) {
    // The document's colour catalogue lists the colours it uses: the new ones join, the old go.
    if (pdf && zpDocHasColourCatalogue(pdf)) {
      wxBusyCursor busy;
      int32_t entries = 0;
      zpDocRebuildColourCatalogue(pdf, &entries);
    }
    m_pView->RedrawEditedPages();
  }
  // A stop is not reported as a failure. The flag makes OnRunClicked keep the dialog open, whereas
  // after another error the message is shown and the dialog closes.
  m_bStopped = rc == DVK_ERR_CANCEL;
  if (rc && !m_bStopped) ShowMessageUtf8("The colours could not be replaced on every page.", false, true);
  // Also removes the cancel error that ReplaceColoursOnPages recorded for a stop, so it does not
  // linger for later code.
  dvkErrorClear();
  if (renamed)
    AfxMessageBox(wxString::Format("Changes made: %d\n\nPlease note that the document has been renamed.\n\nThe "
                                   "original document is still available should\nyou need to go back to it.",
                                   m_nChanged),
                  MB_OK | MB_ICONINFORMATION);
  else
    ShowMessageUtf8(wxString::Format("Changes made: %d", m_nChanged).utf8_str());
}

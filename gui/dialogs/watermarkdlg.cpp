// The "Add Watermark" dialog (see watermarkdlg.h).
#include "gui/dialogs/watermarkdlg.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "content/pictures/zpinsertimage.h"
#include "content/pictures/zpplace.h"
#include "document/zpdocapi.h"
#include "document/zpdoc_pagemap.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/combohistory.h"
#include "gui/controls/messagebox.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pageplacerequest.h"
#include "gui/view/viewhost.h"
#include "platform/appfolders.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "platform/gui/strings.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/file.h"

namespace {

// Loading and saving share this section and its entry names, so a change on one side alone loses
// the stored choices.
constexpr const char* kSection = "Watermark dialog";
constexpr const char* kHistoryEntry = "WatermarkFiles";
constexpr int kDialogId = 4123;
// The position in this list is what the settings store, while the percentage is parsed from the
// label, so an entry must begin with its number.
const char* const kOpacities[] = {"100% - Solid", "75%", "50%", "25% - Faint"};
// The index doubles as the restriction code of WatermarkPages: 0 keeps all pages, 1 the even ones,
// 2 the odd ones.
const char* const kRestrictions[] = {"Even and Odd pages", "Even pages only", "Odd pages only"};

// A steady clock, so setting the system time does not disturb the interval measured in
// SetProgressText.
int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Empty text or text such as "3a" gives the fallback. Callers use this in two ways: a fallback of
// 0 makes a bad entry fail the range check, a fallback of 1 serves as a default.
long numberIn(const wxTextCtrl* edit, long fallback) {
  long value = 0;
  return edit && edit->GetValue().Trim(true).Trim(false).ToLong(&value) ? value : fallback;
}

// Returns -1 with the runtime error set when the file cannot be opened. A count of 0 is a
// different case, an opened file without pages, which LoadWatermarkFile reports itself.
int32_t pdfPageCount(const std::string& path) {
  if (path.empty()) {
    DVKERR(DVK_ERR_OPEN_FAILED, "%s", "No watermark file is named");
    return -1;
  }
  ZPDoc* doc = zpDocOpen(path.c_str());
  if (!doc) return -1;
  const int32_t count = zpDocPageMapCount(doc);
  // The document is opened just for counting; the run later passes the path, not this handle.
  zpDocClose(doc);
  return count;
}

}  // namespace

// With no preference, 400 pages give batches of 150, while 40 pages give 40. A result equal to the
// page count tells OnApply that no batch saving is needed. The lower bound of 1 keeps the batch
// loop moving forward.
int32_t WatermarkBatchSize(int32_t pages, int32_t preference) {
  const int32_t batch = preference > 0 ? preference : 150;
  return pages > batch ? batch : std::max<int32_t>(1, pages);
}

// Indices are zero-based while the restriction speaks of page numbers, so the even test looks
// reversed: index 0 is page 1, an odd page. For first 0, last 4 and restriction 1 the result is 1
// and 3, which are pages 2 and 4. The result is empty when no page in the range fits.
std::vector<int32_t> WatermarkPages(int32_t first, int32_t last, int restriction) {
  std::vector<int32_t> pages;
  for (int32_t i = std::max(0, first); i <= last; i++) {
    if (restriction == 1 && i % 2 == 0) continue;
    if (restriction == 2 && i % 2 == 1) continue;
    pages.push_back(i);
  }
  return pages;
}

// Takes the leading digits: "25% - Faint" gives 25. No digits, a number too large to convert, or a
// value outside 1 to 100 gives 100, so a bad entry means solid.
int WatermarkOpacityPercent(const wxString& entry) {
  long value = 0;
  wxString digits;
  for (wxUniChar c : entry) {
    if (c < '0' || c > '9') break;
    digits += c;
  }
  return digits.ToLong(&value) && value >= 1 && value <= 100 ? int(value) : 100;
}

WatermarkSettings LoadWatermarkSettings(int32_t pageCount, int fileCount) {
  WatermarkSettings s;
  // A value out of range is replaced by the fallback, not moved to the nearest bound, because
  // these values are mostly indices and a neighbouring one would be another choice.
  auto clamp = [](int value, int low, int high, int fallback) { return value < low || value > high ? fallback : value; };
  // With an empty history the upper bound is -1, so the only result is no selection. A stored 3
  // with two files also gives -1.
  s.fileSel = clamp(GetProfileInt(kSection, "initFileSel", -1), -1, fileCount - 1, -1);
  s.pageNum = GetProfileString(kSection, "initInsertPageNum", "1");
  s.pageCount = GetProfileString(kSection, "initInsertNumPages", "1");
  // Just a stored 1 means background, whereas the fit setting below accepts any non-zero value.
  s.atBack = GetProfileInt(kSection, "initAtBack", 1) == 1 ? 1 : 0;
  s.fitPage = GetProfileInt(kSection, "initFitPage", 0) ? 1 : 0;
  s.rangeRadio = clamp(GetProfileInt(kSection, "initPageRangeRadio", 1), 0, 2, 1);
  // At least 1, so the range stays valid even when no document was counted.
  const int last = std::max<int>(1, pageCount);
  s.from = GetProfileInt(kSection, "initFrom", 1);
  // The two ends are repaired differently: a start beyond the document returns to 1, an end beyond
  // it is cut to the last page. A stored 5 to 20 becomes 5 to 10 in a document of 10 pages and 1
  // to 3 in one of 3.
  if (s.from > last || s.from < 1) s.from = 1;
  s.to = std::min(GetProfileInt(kSection, "initTo", 1), last);
  if (s.to < 1) s.to = 1;
  s.evenOdd = clamp(GetProfileInt(kSection, "initEvenOdd", 0), 0, 2, 0);
  s.opacity = clamp(GetProfileInt(kSection, "tranny", 0), 0, 3, 0);
  return s;
}

WatermarkDialog::WatermarkDialog(wxWindow* parent)
    : CDialog(parent, wxID_ANY, wxString::FromUTF8("Add Watermark"), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_DIALOG_STYLE) {
  const int gap = FromDIP(6);
  auto* column = new wxBoxSizer(wxVERTICAL);

  auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
  fileRow->Add(new wxStaticText(this, wxID_ANY, "Watermark F&ile:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  m_pFile = new wxComboBox(this, wxID_ANY, wxString(), wxDefaultPosition, FromDIP(wxSize(300, -1)), 0, nullptr,
                           wxCB_DROPDOWN);
  fileRow->Add(m_pFile, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  auto* browse = new wxButton(this, wxID_ANY, "Bro&wse...");
  auto* builtIn = new wxButton(this, wxID_ANY, "B&uilt in...");
  fileRow->Add(browse, 0, wxRIGHT, gap);
  fileRow->Add(builtIn, 0);
  column->Add(fileRow, 0, wxALL | wxEXPAND, FromDIP(10));

  // The page of the watermark file (hidden unless the file has several pages).
  auto* pageRow = new wxBoxSizer(wxHORIZONTAL);
  auto* pageLabel = new wxStaticText(this, wxID_ANY, "&Page:");
  pageRow->Add(pageLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  m_pPage = new wxTextCtrl(this, wxID_ANY, "1", wxDefaultPosition, FromDIP(wxSize(50, -1)));
  pageRow->Add(m_pPage, 0, wxRIGHT, gap);
  m_pPageCountText = new wxStaticText(this, wxID_ANY, "of 1");
  pageRow->Add(m_pPageCountText, 0, wxALIGN_CENTER_VERTICAL);
  column->Add(pageRow, 0, wxLEFT | wxRIGHT, FromDIP(10));

  auto* where = new wxBoxSizer(wxHORIZONTAL);
  where->Add(new wxStaticText(this, wxID_ANY, "Location:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  // wxRB_GROUP starts a new group, so the location buttons exclude each other without touching the
  // page range buttons, which start their own group.
  m_pBack = new wxRadioButton(this, wxID_ANY, "&Background", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pFront = new wxRadioButton(this, wxID_ANY, "&Foreground");
  m_pFit = new wxCheckBox(this, wxID_ANY, "&Scale to fit");
  where->Add(m_pBack, 0, wxRIGHT, gap);
  where->Add(m_pFront, 0, wxRIGHT, 3 * gap);
  where->Add(m_pFit, 0);
  column->Add(where, 0, wxALL, FromDIP(10));

  auto* opacityRow = new wxBoxSizer(wxHORIZONTAL);
  opacityRow->Add(new wxStaticText(this, wxID_ANY, "&Opacity:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  m_pOpacity = new wxChoice(this, wxID_ANY);
  for (const char* o : kOpacities) m_pOpacity->Append(o);
  opacityRow->Add(m_pOpacity, 0);
  column->Add(opacityRow, 0, wxLEFT | wxRIGHT, FromDIP(10));

  auto* range = new wxBoxSizer(wxHORIZONTAL);
  range->Add(new wxStaticText(this, wxID_ANY, "Apply to:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  m_pCurrent = new wxRadioButton(this, wxID_ANY, "&Current Page", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pAll = new wxRadioButton(this, wxID_ANY, "All Pa&ges");
  m_pRange = new wxRadioButton(this, wxID_ANY, "&Pages:");
  m_pFrom = new wxTextCtrl(this, wxID_ANY, "1", wxDefaultPosition, FromDIP(wxSize(50, -1)));
  m_pTo = new wxTextCtrl(this, wxID_ANY, "1", wxDefaultPosition, FromDIP(wxSize(50, -1)));
  m_pOf = new wxStaticText(this, wxID_ANY, "of 1");
  range->Add(m_pCurrent, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  range->Add(m_pAll, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  range->Add(m_pRange, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  range->Add(m_pFrom, 0, wxRIGHT, gap);
  range->Add(new wxStaticText(this, wxID_ANY, "&to"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  range->Add(m_pTo, 0, wxRIGHT, gap);
  range->Add(m_pOf, 0, wxALIGN_CENTER_VERTICAL);
  column->Add(range, 0, wxALL, FromDIP(10));

  auto* restrict = new wxBoxSizer(wxHORIZONTAL);
  restrict->Add(new wxStaticText(this, wxID_ANY, "&Restrict to:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  m_pRestrict = new wxChoice(this, wxID_ANY);
  for (const char* r : kRestrictions) m_pRestrict->Append(r);
  restrict->Add(m_pRestrict, 0);
  column->Add(restrict, 0, wxLEFT | wxRIGHT, FromDIP(10));

  m_pProgressLine = new wxStaticText(this, wxID_ANY, wxString());
  column->Add(m_pProgressLine, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, FromDIP(10));
  m_pBar = new wxGauge(this, wxID_ANY, 1);
  column->Add(m_pBar, 0, wxALL | wxEXPAND, FromDIP(10));

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  m_pApply = new wxButton(this, wxID_APPLY, "&Apply");
  m_pStop = new wxButton(this, wxID_STOP, "&Stop");
  m_pClose = new wxButton(this, wxID_CANCEL, "&Close");
  buttons->Add(help, 0, wxRIGHT, gap);
  buttons->AddStretchSpacer();
  buttons->Add(m_pApply, 0, wxRIGHT, gap);
  buttons->Add(m_pStop, 0, wxRIGHT, gap);
  buttons->Add(m_pClose, 0);
  column->Add(buttons, 0, wxALL | wxEXPAND, FromDIP(10));
  m_pApply->SetDefault();
  // Apply and Stop are both visible during the fit, so the dialog is wide enough for either;
  // SetRunning later shows one at a time.
  SetSizerAndFit(column);

  // Disabled when a run starts. SetRunning(false) does not enable them again; that takes
  // EnableOptions(true).
  m_options = {m_pBack, m_pFront, m_pFit, m_pCurrent, m_pAll, m_pRange, m_pFrom, m_pTo, m_pOf, m_pPage, m_pOpacity, m_pRestrict,
               m_pApply};
  // SetRunning switches these both ways. Close is among them, so a run can be ended by Stop or
  // Escape but the dialog cannot be closed under it.
  m_idleOnly = {help, m_pClose, browse, builtIn, m_pFile};
  browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
  builtIn->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBuiltIn(); });
  m_pApply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnApply(); });
  // Just raises a flag, which OnApply tests between pages, so a page being placed is finished
  // first.
  m_pStop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_bCancelled = 1; });
  m_pClose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
  help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowHelpTopic("Watermarks"); });
  // The hook sees the key before the focused control does. Escape stops a run while Stop is shown
  // and closes the dialog otherwise; other keys are skipped so that they reach their control.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE) return event.Skip();
    if (!m_pStop->IsShown()) return OnCancel();
    m_bCancelled = 1;
  });
  for (wxRadioButton* r : {m_pCurrent, m_pAll, m_pRange})
    r->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateRange(); });
  // Picking from the list loads the file at once. A typed name is not loaded until Apply.
  m_pFile->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { LoadWatermarkFile(); });
}

WatermarkDialog::~WatermarkDialog() { ForgetConvertedFile(); }

// A non-empty m_convertedFile means a temporary PDF that this dialog owns. The file and the name
// go together, so repeated calls do nothing.
void WatermarkDialog::ForgetConvertedFile() {
  if (m_convertedFile.empty()) return;
  wxRemoveFile(wxString::FromUTF8(m_convertedFile));
  m_convertedFile.clear();
}

// The pointers are kept, not owned. Call this before DoModal, because OnInitDialog counts the
// document's pages; without a document the count is 0 and no range passes the check.
void WatermarkDialog::SetTarget(COrvaloUnekView* view, COrvaloUnekView* /*rangeView*/, ZPDoc* document) {
  m_pView = view;
  m_pDoc = document;
}

bool WatermarkDialog::OnInitDialog() {
  m_nPageCount = m_pDoc ? zpDocPageMapCount(m_pDoc) : 0;
  // The history has to be loaded before the settings, since the stored file index is checked
  // against the number of entries.
  LoadComboHistory(m_pFile, kHistoryEntry, kDialogId);
  const WatermarkSettings s = LoadWatermarkSettings(m_nPageCount, int(m_pFile->GetCount()));
  if (s.fileSel >= 0) {
    m_pFile->SetSelection(s.fileSel);
    LoadWatermarkFile();
  }
  m_pPage->ChangeValue(s.pageNum);
  m_pPageCountText->SetLabel("of " + s.pageCount);
  (s.atBack ? m_pBack : m_pFront)->SetValue(true);
  m_pFit->SetValue(s.fitPage != 0);
  (s.rangeRadio == 0 ? m_pCurrent : s.rangeRadio == 2 ? m_pRange : m_pAll)->SetValue(true);
  m_pFrom->ChangeValue(wxString::Format("%d", s.from));
  m_pTo->ChangeValue(wxString::Format("%d", s.to));
  m_pOf->SetLabel(wxString::Format("of %d", int(m_nPageCount)));
  m_pRestrict->SetSelection(s.evenOdd);
  m_pOpacity->SetSelection(s.opacity);
  // Setting a radio button from code raises no event, so the range fields are brought in line
  // here.
  UpdateRange();
  SetRunning(false);
  Layout();
  return true;
}

int WatermarkDialog::DoModal() {
  OnInitDialog();
  return CDialog::DoModal();
}

// Keeps the From and To fields equal to the range in force, so GetPageRange can read them whatever
// button is chosen. With Current Page and view index 4 both show 5; with the user's own range the
// typed values stay. The fields can be edited in that last case alone.
void WatermarkDialog::UpdateRange() {
  if (m_pCurrent->GetValue() && m_pView) {
    const wxString page = wxString::Format("%d", m_pView->GetCurPageNum() + 1);
    m_pFrom->ChangeValue(page);
    m_pTo->ChangeValue(page);
  } else if (m_pAll->GetValue()) {
    m_pFrom->ChangeValue("1");
    m_pTo->ChangeValue(wxString::Format("%d", std::max<int>(1, m_nPageCount)));
  }
  const bool own = m_pRange->GetValue();
  m_pFrom->Enable(own);
  m_pTo->Enable(own);
}

void WatermarkDialog::BrowseForFile(const wxString& folder, bool builtIn) {
  if (!OnGuiThread() && !wxTheApp) return;
  wxFileDialog chooser(this, "Watermark File", folder, wxString(),
                       builtIn ? wxString("Watermarks PDF (*.PDF)|*.pdf;*.PDF")
                               : wxString("All Types (*.JPG;*.TIF;*.BMP;*.PNG;*.PDF)|*.png;*.PNG;*.bmp;*.BMP;*.tif;*.TIF;"
                                          "*.tiff;*.jpg;*.JPG;*.jpeg;*.pdf;*.PDF|JPEG (*.JPG)|*.jpg;*.JPG;*.jpeg|"
                                          "TIFF (*.TIF)|*.tif;*.TIF;*.tiff|BMP (*.BMP)|*.bmp;*.BMP|PNG (*.PNG)|*.png;*.PNG|"
                                          "PDF (*.PDF)|*.pdf;*.PDF"),
                       wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (chooser.ShowModal() != wxID_OK) return;
  const wxString path = GetChosenPath(chooser);
  if (path.empty()) return;
  AddComboHistory(m_pFile, path);
  m_pFile->SetValue(path);
  // Setting the text does not raise the selection event that would load the file, so it is loaded
  // explicitly.
  LoadWatermarkFile();
}

void WatermarkDialog::OnBrowse() { BrowseForFile(wxString(), false); }

void WatermarkDialog::OnBuiltIn() {
  char folder[APP_PATH_SIZE] = {};
  if (GetAppFolder(APP_FOLDER_WATERMARKS, folder) && wxDirExists(wxString::FromUTF8(folder))) {
    BrowseForFile(wxString::FromUTF8(folder), true);
    return;
  }
  AfxMessageBox(wxString::FromUTF8("The built-in watermarks folder is missing. \nPlease try running the installer again "
                                   "to restore it."),
                MB_OK | MB_ICONERROR);
  // After the message the ordinary chooser opens, so the user can still pick a file of their own.
  OnBrowse();
}

// Checks the named file and leaves its page count in m_nWatermarkPages. A picture also leaves a
// temporary PDF in m_convertedFile, which OnApply then places instead of the picture. On failure
// the message has been shown, the error cleared and the count set to -1.
bool WatermarkDialog::LoadWatermarkFile() {
  // The earlier picture's PDF goes first; otherwise OnApply would place it in the name of the new
  // file.
  ForgetConvertedFile();
  const std::string path = m_pFile->GetValue().utf8_string();
  int32_t count = pdfPageCount(path);
  // The format error alone leads to a conversion; a file that fails to open for another reason
  // keeps its own error.
  if (count < 0 && dvkErrorGetCode() == DVK_ERR_UNEXPECTED_FORMAT) {
    // Not a PDF: a picture becomes a one-page PDF of its own, placed like any other.
    dvkErrorClear();
    char converted[4096] = {};
    char templatePath[APP_PATH_SIZE] = {};
    GetAppFile(APP_FILE_NEW_DOC_TEMPLATE, templatePath);
    if (!templatePath[0]) {
      DVKERR(DVK_ERR_OPEN_FAILED, "%s", "The new document template is missing");
    } else if (dvkTmpName(converted, sizeof converted) == 0) {
      // Recorded before the conversion, so whatever a failed attempt leaves on disk is removed
      // too.
      m_convertedFile = converted;
      // The new PDF is opened again for its count, so a conversion counts as done when its result
      // can be read.
      if (zpImageFileToPDF(path.c_str(), templatePath, converted) == 0) count = pdfPageCount(converted);
      if (count < 1) {
        // Code and text are copied before the clean-up, then raised again, so the message shown is
        // about the conversion and not about removing the file.
        const int code = dvkErrorCodeOr(DVK_ERR_UNEXPECTED_FORMAT);
        const std::string message = dvkErrorGetMessage();
        ForgetConvertedFile();
        DVKERR(code, "%s", message.c_str());
      }
    }
  }
  if (count < 1) {
    // An empty file opened without an error, so one is raised to give the message below its text.
    if (count == 0) DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "The file has no pages");
    ShowMessageUtf8(dvkErrorGetMessage());
    dvkErrorClear();
    m_nWatermarkPages = -1;
    return false;
  }
  m_nWatermarkPages = count;
  m_pPageCountText->SetLabel(wxString::Format("of %d", int(count)));
  // A page number beyond the new file returns to 1: 7 in a file of three pages becomes 1, while 2
  // stays.
  if (numberIn(m_pPage, 1) > count) m_pPage->ChangeValue("1");
  return true;
}

int WatermarkDialog::GetOpacity() const {
  const int sel = m_pOpacity->GetSelection();
  return WatermarkOpacityPercent(sel == wxNOT_FOUND ? wxString("100") : m_pOpacity->GetString(sel));
}

// Deliberately uneven: starting a run disables the options too, but ending one leaves them
// disabled until the caller enables them.
void WatermarkDialog::SetRunning(bool running) {
  m_pApply->Show(!running);
  m_pStop->Show(running);
  m_pStop->Enable(running);
  for (wxWindow* w : m_idleOnly) w->Enable(!running);
  if (running) EnableOptions(false);
  Layout();
}

void WatermarkDialog::EnableOptions(bool enable) {
  for (wxWindow* w : m_options) w->Enable(enable);
  // The loop has just enabled From and To with the rest; this disables them again unless the
  // user's own range is chosen.
  if (enable) UpdateRange();
}

// Gives page numbers counted from 1, which OnApply turns into indices. The outputs are written on
// success alone.
bool WatermarkDialog::GetPageRange(int32_t* first, int32_t* last, int* restriction) {
  // The fallback of 0 makes an empty or unreadable field fail the test below.
  const long from = numberIn(m_pFrom, 0), to = numberIn(m_pTo, 0);
  if (from < 1 || to < from || to > m_nPageCount) {
    AfxMessageBox(wxString::FromUTF8("Please enter a valid page range"), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  *first = int32_t(from);
  *last = int32_t(to);
  *restriction = std::max(0, m_pRestrict->GetSelection());
  return true;
}

// Returns true once the run should stop, so the page loop can report progress and test for a stop
// in one call.
bool WatermarkDialog::SetProgressText(const wxString& text) {
  m_pProgressLine->SetLabel(text);
  const int64_t now = nowMs();
  // Events are handled at most four times a second, so short pages are not slowed by it: at 40 ms
  // a page, about every seventh call yields.
  if (OnGuiThread() && now - m_lastPump >= 250) {
    // Set before yielding, so a nested call made during the yield does not yield again at once.
    m_lastPump = now;
    // Stop and Escape are seen while the run goes on; the dialog's options are disabled meanwhile.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT);
  }
  // Read after the yield, so a click on Stop handled a moment ago takes effect before the next
  // page.
  return m_bCancelled != 0;
}

// The counterpart of LoadWatermarkSettings: same entries and same codes, such as 0, 1 and 2 for
// current page, all pages and own range. A choice without a selection is stored as 0, not as -1.
void WatermarkDialog::SaveSettings() {
  SaveComboHistory(m_pFile, kHistoryEntry, kDialogId);
  WriteProfileInt(kSection, "initFileSel", m_pFile->GetSelection());
  WriteProfileString(kSection, "initInsertPageNum", m_pPage->GetValue());
  WriteProfileString(kSection, "initInsertNumPages", wxString::Format("%d", std::max<int>(1, m_nWatermarkPages)));
  WriteProfileInt(kSection, "initAtBack", m_pBack->GetValue() ? 1 : 0);
  WriteProfileInt(kSection, "initFitPage", m_pFit->GetValue() ? 1 : 0);
  WriteProfileInt(kSection, "initPageRangeRadio", m_pCurrent->GetValue() ? 0 : m_pAll->GetValue() ? 1 : 2);
  WriteProfileInt(kSection, "initFrom", int(numberIn(m_pFrom, 1)));
  WriteProfileInt(kSection, "initTo", int(numberIn(m_pTo, 1)));
  WriteProfileInt(kSection, "initEvenOdd", std::max(0, m_pRestrict->GetSelection()));
  WriteProfileInt(kSection, "tranny", std::max(0, m_pOpacity->GetSelection()));
}

// Checks the input, then places the watermark page by page, in batches when the run is long. The
// checks come before SetRunning(true), so their returns have nothing to undo; later returns must
// restore the controls with SetRunning(false) and EnableOptions(true).
void WatermarkDialog::OnApply() {
  const wxString name = m_pFile->GetValue().Trim(true).Trim(false).Left(512);
  if (name.empty()) {
    AfxMessageBox(wxString::FromUTF8("Please enter the file name of the PDF to be used for the watermark"),
                  MB_OK | MB_ICONERROR);
    return;
  }
  if (!wxFileExists(name)) {
    AfxMessageBox(wxString::Format(wxString::FromUTF8("Cannot open watermark file:\n\"%s\"\n\nPlease check the file name "
                                                      "and try again"),
                                   name),
                  MB_OK | MB_ICONERROR);
    return;
  }
  int32_t first = 0, last = 0;
  int restriction = 0;
  if (!GetPageRange(&first, &last, &restriction)) return;
  // From here on pages are zero-based: 3 to 7 becomes 2 to 6.
  first--;
  last--;
  // Loaded again even if it was before: the name may have been typed since, and the PDF made of a
  // picture is deleted at the end of a run.
  if (!LoadWatermarkFile()) return;
  const long sourcePage = numberIn(m_pPage, 0);
  if (sourcePage < 1 || sourcePage > m_nWatermarkPages) {
    AfxMessageBox(wxString::FromUTF8("Please enter a valid page range"), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  AddComboHistory(m_pFile, name);
  // Saved before the run, so the choices are kept even if it is stopped or declined.
  SaveSettings();
  if (ViewHost* host = ViewHost::Get()) host->SaveWindowPlace("WatermarkDialog", this);

  // A picture is placed through the PDF made of it.
  const std::string path = m_convertedFile.empty() ? name.utf8_string() : m_convertedFile;
  PagePlaceRequest request{};
  request.doc = m_pDoc;
  // Points into path, which has to stay alive and unchanged for as long as the request is used.
  request.sourcePath = path.c_str();
  request.sourcePage = int32_t(sourcePage - 1);
  request.option = m_pBack->GetValue() ? 1 : 0;
  request.watermark = 1;
  request.mode = m_pFit->GetValue() ? ZPPLACE_FIT : ZPPLACE_NATURAL;
  request.opacity = float(GetOpacity()) / 100.0f;
  // Measured over the whole range, not over the pages that pass the restriction. For indices 2 to
  // 6 the range is 5; with even pages only the bar moves in steps of two.
  m_pBar->SetRange(std::max(1, last - first + 1));
  m_pBar->SetValue(0);
  // The stop flag and both counters may hold values from an earlier run of the same dialog.
  m_bCancelled = 0;
  m_nDone = 0;
  m_nSaves = 0;
  SetRunning(true);

  // A run longer than a batch saves each batch but the last under one new numbered name: it
  // cannot be undone, so the user is asked first.
  COrvaloUnekDoc* document = m_pView ? m_pView->GetDocument() : nullptr;
  const int32_t count = last - first + 1;
  AppPrefs* prefs = GetAppPrefs();
  const int32_t batch = WatermarkBatchSize(count, prefs ? prefs->batchPages : 0);
  std::string partName;
  if (batch < count) {
    char part[4096] = {};
    std::string own = document ? document->GetPathName() : std::string();
    // A document without a path name of its own falls back on the path of its PDF.
    if (own.empty() && m_pDoc && zpDocGetPath(m_pDoc)) own = zpDocGetPath(m_pDoc);
    if (!document || dvkNextPartFileName(part, sizeof part, own.c_str()) <= 0) {
      // With no document the file name call is not reached and sets no error, so one is raised for
      // the message.
      if (!document) DVKERR(DVK_ERR_NOT_AVAILABLE, "%s", "The document has no file to save its batches beside");
      ShowMessageUtf8(dvkErrorGetMessage());
      dvkErrorClear();
      SetRunning(false);
      EnableOptions(true);
      return;
    }
    // A non-empty part name is what later turns on saving between batches.
    partName = part;
    if (AfxMessageBox(wxString::FromUTF8("Please ensure you have a backup of this document \nsince you will not be able "
                                         "to Undo these changes.\n\nAre you sure you want to continue?"),
                      MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
      SetRunning(false);
      EnableOptions(true);
      return;
    }
  }
  const std::vector<int32_t> pages = WatermarkPages(first, last, restriction);
  bool saveFailed = false;
  // For 400 pages in batches of 150 the rounds cover indices 0 to 149, 150 to 299 and 300 to 399,
  // with a save after the first two.
  for (int32_t start = first; start <= last && !saveFailed; start += batch) {
    const int32_t end = std::min(last, start + batch - 1);
    int32_t doneInBatch = 0;
    {
      wxBusyCursor busy;
      for (int32_t i : pages) {
        if (i < start || i > end) continue;
        // A stop leaves the page loop alone. The code after it still marks the document and, in a
        // batch before the last, saves what was done.
        if (SetProgressText(wxString::Format(wxString::FromUTF8("Watermarking page %d..."), int(i + 1))) || m_bCancelled)
          break;
        m_pBar->SetValue(i - first + 1);
        if (!m_pView) break;
        // A page has one watermark: the new one takes the earlier one's place.
        m_pView->RemoveWatermarkOnPage(m_pDoc, i);
        request.targetPage = i;
        if (!m_pView->PlacePage(&request)) {  // the view said why
          // A failed page ends the run like a stop, so the dialog stays open for another try.
          m_bCancelled = 1;
          break;
        }
        m_nDone++;
        doneInBatch++;
      }
    }
    // A batch in which no page was placed does not mark the document as modified.
    if (doneInBatch && document) document->SetModifiedFlag();
    // The last batch is left as an unsaved change for the user to save.
    if (partName.empty() || end >= last) continue;
    // What the batch did is kept before the next one: the document is saved under the numbered
    // name and goes on as the file written there.
    const wxString saving = wxString::FromUTF8("Saving results so far...");
    m_pProgressLine->SetLabel(saving);
    if (ViewHost* host = ViewHost::Get()) host->ShowStatusText(saving);
    // Switched on for this save alone; the former value is put back before the result is examined.
    const uint8_t retain = zpSetSaveRetainObjects(1);
    const bool saved = document->DoSave(partName, true);
    zpSetSaveRetainObjects(retain);
    if (!saved || !document->GetPdfDoc()) {
      saveFailed = true;
      m_bCancelled = 1;
      break;
    }
    m_nSaves++;
    // The save may leave the document with another PDF object, so the pointer and the page count
    // are taken anew; the next batch must not work on the old one.
    m_pDoc = document->GetPdfDoc();
    request.doc = m_pDoc;
    request.sourceDoc = nullptr;
    m_nPageCount = zpDocPageMapCount(m_pDoc);
    // Tested after the save, so a stopped batch is kept under the numbered name as well.
    if (m_bCancelled) break;
  }
  m_pProgressLine->SetLabel(wxString());
  if (ViewHost* host = ViewHost::Get(); host && !partName.empty()) host->ShowStatusText(wxString());
  // Without a batch save the document keeps its name and there is nothing to announce.
  if (m_nSaves)
    AfxMessageBox(wxString::FromUTF8("Please note that the document has been renamed.\n\nThe original document is still "
                                     "available should\nyou need to go back to it."),
                  MB_OK | MB_ICONINFORMATION);
  // A long run is no reason to autosave at once; the picture's PDF has served its run.
  if (document && m_nDone) document->TouchAutosaveClock();
  ForgetConvertedFile();
  SetRunning(false);
  EnableOptions(true);
  // A failed batch save ends the run as a complete one does: the pages done are kept.
  if ((!m_bCancelled || saveFailed) && IsModal()) EndModal(wxID_OK);
}

// Reached by Close, or by Escape when no run is going on. Pages placed by an earlier, stopped run
// stay in the document.
void WatermarkDialog::OnCancel() {
  if (ViewHost* host = ViewHost::Get()) host->SaveWindowPlace("WatermarkDialog", this);
  if (IsModal()) EndModal(wxID_CANCEL);
}

#include "gui/text/findrepfontsizedlg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "document/zpdoc.h"
#include "edit/dvkfind.h"
#include "edit/dvkfindfont.h"
#include "edit/zpreplace.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontname.h"
#include "gui/controls/appprefs.h"
#include "gui/shell/dravikwinutils.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "runtime/fontname.h"

namespace {

constexpr const char* kName = "FindRepFontSizeDlg";
const char* const kSizes[] = {"2", "4", "6", "8", "9", "10", "12", "14", "16", "18", "20", "24", "28", "32", "36", "48", "72"};

}  // namespace

// ---- Rules

std::string FontSizeSearchText(float size) {
  if (!(size > 0) || !std::isfinite(size)) return {};
  char text[48];
  const bool fraction = std::fabs(size - std::round(size)) > 1e-6;
  auto r = std::to_chars(text, text + sizeof text, double(size), std::chars_format::fixed, fraction ? 1 : 0);
  return std::string(text, r.ptr);
}

float FontSizeFromField(std::string_view text) {
  if (text == "Any") return 0;
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) at++;
  if (at < text.size() && text[at] == '+') at++;
  float value = 0;
  auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (ec != std::errc() || !std::isfinite(value)) return 0;
  (void)end;
  return value;
}

std::vector<std::string> DocumentFontNames(ZPDoc* doc) {
  std::vector<std::string> names;
  if (!doc) return names;
  int32_t count = 0;
  if (ZPFontListEntry* list = zpDocGetFontList(doc, &count))
    for (int32_t i = 0; i < count; i++)
      if (list[i].name[0]) names.emplace_back(dvkFontNameSkipSubset(list[i].name));
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

bool FontSearchIsBatchRun(COrvaloUnekView* view) {
  AppPrefs* prefs = GetAppPrefs();
  const int batch = prefs && prefs->batchPages > 0 ? prefs->batchPages : 150;
  return view && view->GetDocument() && batch < view->GetDocument()->GetPageCount();
}

void FontSearchPageSpan(COrvaloUnekView* view, wxGauge* progress, int32_t* first, int32_t* last) {
  const int32_t pages = view && view->GetDocument() ? view->GetDocument()->GetPageCount() : 0;
  *first = 0;
  *last = pages > 0 ? pages - 1 : 0;
  if (progress) progress->SetRange(std::max(pages, 1));
}

COrvaloUnekView* FontSearchView(CMainFrame* frame) {
  COrvaloUnekView* view = frame ? frame->ActiveView() : nullptr;
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  return doc && doc->GetEditorDoc() && view->GetPdfDoc() ? view : nullptr;
}

std::string FontSearchName(const wxString& text) {
  if (text == "Any" || text.empty()) return {};
  char tidy[ZPFONTNAME_SIZE];
  zpFontNameTidy(nullptr, tidy, text.utf8_string().c_str(), nullptr, 0);
  return tidy;
}

// ---- Dialog

FindRepFontSizeDlg::FindRepFontSizeDlg() : FindRepBaseDlg("FontSizeRep") {}

FindRepFontSizeDlg::~FindRepFontSizeDlg() = default;

bool FindRepFontSizeDlg::Create(CMainFrame* frame) {
  m_pFrame = frame;
  if (!wxDialog::Create(frame, wxID_ANY, "Find and Replace Font Size", wxDefaultPosition, wxDefaultSize,
                        wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU, kName))
    return false;
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(2, FromDIP(4), FromDIP(6));
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(this, wxID_ANY, "&Original Font:"), 0, wxALIGN_CENTRE_VERTICAL);
  m_pFont = new wxComboBox(this, wxID_ANY, "Any", wxDefaultPosition, wxSize(FromDIP(220), -1), 0, nullptr, wxCB_READONLY);
  grid->Add(m_pFont, 1, wxEXPAND);
  grid->AddSpacer(0);
  auto* hint = new wxStaticText(this, wxID_ANY, "e.g. Arial, Times*, Font?");
  hint->SetForegroundColour(wxColour(128, 128, 128));
  grid->Add(hint);
  wxArrayString findSizes, newSizes;
  findSizes.Add("Any");
  for (const char* s : kSizes) {
    findSizes.Add(s);
    newSizes.Add(s);
  }
  grid->Add(new wxStaticText(this, wxID_ANY, "&Original Size:"), 0, wxALIGN_CENTRE_VERTICAL);
  m_pFindSize = new wxComboBox(this, wxID_ANY, "Any", wxDefaultPosition, wxDefaultSize, findSizes);
  grid->Add(m_pFindSize, 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, "&New Size:"), 0, wxALIGN_CENTRE_VERTICAL);
  m_pNewSize = new wxComboBox(this, wxID_ANY, "12", wxDefaultPosition, wxDefaultSize, newSizes);
  grid->Add(m_pNewSize, 1, wxEXPAND);
  sizer->Add(grid, 0, wxEXPAND | wxALL, FromDIP(8));
  m_pProgress = new wxGauge(this, wxID_ANY, 1);
  sizer->Add(m_pProgress, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));
  AddStatusControls(this, sizer);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_pReplaceAll = new wxButton(this, wxID_ANY, "Re&place All");
  m_pReplaceAll->SetDefault();
  m_pClose = new wxButton(this, wxID_ANY, "&Close");
  auto* help = new wxButton(this, wxID_ANY, "&Help");
  buttons->AddStretchSpacer();
  for (wxButton* b : {m_pReplaceAll, m_pClose, help}) buttons->Add(b, 0, wxALL, FromDIP(3));
  sizer->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(4));
  SetSizerAndFit(sizer);

  m_pReplaceAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReplaceAll(); });
  m_pClose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClose(); });
  help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { AfxMessageBox("Help is not available in this version."); });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    if (IsBusy()) {
      RequestStop();
      e.Veto();
      return;
    }
    OnClose();
  });
  return true;
}

COrvaloUnekView* FindRepFontSizeDlg::ActivePageView() { return FontSearchView(m_pFrame); }

void FindRepFontSizeDlg::ShowForSelection(ZPTLSelect* selection, const char* fontName, float size) {
  m_pView = ActivePageView();
  if (m_pView && m_pView->GetCanvas()) CentreOnParent();
  RestoreDialogPosition(kName, this);
  m_pReplaceAll->SetLabel("Re&place All");
  m_pReplaceAll->Enable();
  ClearStatus();
  m_findFontName.clear();
  m_bFontNameCached = false;
  m_initFontName = fontName ? fontName : "";
  m_pSelection = selection;
  m_initSize = size;
  // Only the document's own fonts can be replaced.
  m_pFont->Clear();
  m_pFont->Append("Any");
  for (const std::string& name : DocumentFontNames(m_pView ? m_pView->GetPdfDoc() : nullptr))
    m_pFont->Append(wxString::FromUTF8(name));
  const int at = m_initFontName.empty() ? 0 : m_pFont->FindString(wxString::FromUTF8(m_initFontName), true);
  m_pFont->SetSelection(at == wxNOT_FOUND ? 0 : at);
  const std::string shown = FontSizeSearchText(size);
  m_pFindSize->SetValue(shown.empty() ? GetProfileString(kName, "initFindSize", "Any") : wxString(shown));
  m_pNewSize->SetValue(GetProfileString(kName, "initRepSize", "12"));
}

void FindRepFontSizeDlg::OnClose() {
  if (IsBusy()) return;
  WriteProfileString(kName, "initFindSize", m_pFindSize->GetValue());
  WriteProfileString(kName, "initRepSize", m_pNewSize->GetValue());
  SaveWindowPosition(kName, this);
  Hide();
}

void FindRepFontSizeDlg::OnReplaceAll(bool quiet) {
  if (RequestStop()) return;
  if (!quiet && AfxMessageBox("Are you sure you want to proceed?", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  // A new size that is no size would make the text vanish: it is asked for again.
  if (!(FontSizeFromField(std::string(m_pNewSize->GetValue().utf8_str())) > 0)) {
    AfxMessageBox("Please enter a new size above 0.", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  m_bStop = 0;
  ClearStatus();
  m_lastProgressPage = -1;
  m_pProgress->SetValue(0);
  m_pClose->Disable();
  ReplaceAll();
  ClearStatus();
  m_pProgress->SetValue(0);
  m_findFontName.clear();
  m_bFontNameCached = false;
  m_pClose->Enable();
}

bool FindRepFontSizeDlg::IsBatchRun() { return FontSearchIsBatchRun(ActivePageView()); }

void FindRepFontSizeDlg::GetPageSpan(int32_t* first, int32_t* last) {
  FontSearchPageSpan(ActivePageView(), m_pProgress, first, last);
}

DVKFind* FindRepFontSizeDlg::populateFindInfo(bool, bool) {
  COrvaloUnekView* view = ActivePageView();
  if (!view) return nullptr;
  if (!m_bFontNameCached) {
    m_findFontName = FontSearchName(m_pFont->GetValue());
    m_bFontNameCached = true;
  }
  m_findSize = FontSizeFromField(std::string(m_pFindSize->GetValue().utf8_str()));
  DVKFind* find = dvkFindCreateByFont(view->GetDocument()->GetEditorDoc(), view->GetPdfDoc(),
                                      m_findFontName.empty() ? nullptr : m_findFontName.data(), m_findSize);
  if (!find) return nullptr;
  dvkFindSetCallback(find, &FindRepFontSizeDlg::FontSizeProgressCallback, this);
  find->currentPage = -1;
  return find;
}

void FindRepFontSizeDlg::populateReplaceInfo(bool, bool) {
  if (!m_pReplace) m_pReplace = zpReplaceInfoCreate();
  if (!m_pReplace) return;
  ReleaseReplaceTexts();
  m_pReplace->problem = &FindRepBaseDlg::ConfirmReplaceProblem;
  m_pReplace->userData = this;
  m_pReplace->changed = nullptr;
  m_pReplace->text = nullptr;
  m_pReplace->font = nullptr;
  m_pReplace->fillColour = m_pReplace->strokeColour = nullptr;
  m_newSize = FontSizeFromField(std::string(m_pNewSize->GetValue().utf8_str()));
  m_pReplace->fontSize = m_newSize;
  m_pReplace->reflowMode = ZPREPLACE_REFLOW_PARA;
  m_pReplace->keepMissingChars = 1;
}

int FindRepFontSizeDlg::FontSizeProgressCallback(const char* message, int32_t page, void* dialog) {
  auto* self = static_cast<FindRepFontSizeDlg*>(dialog);
  if (self && page != self->m_lastProgressPage && page >= 0) {
    self->m_lastProgressPage = page;
    if (self->m_pProgress) self->m_pProgress->SetValue(std::min(page, self->m_pProgress->GetRange()));
  }
  return FindRepBaseDlg::FindProgressCallback(message, page, dialog);
}

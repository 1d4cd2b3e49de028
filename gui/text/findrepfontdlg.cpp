#include "gui/text/findrepfontdlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "edit/dvkfind.h"
#include "edit/dvkfindfont.h"
#include "edit/zpreplace.h"
#include "fonts/zpfontname.h"
#include "gui/shell/dravikwinutils.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/textformatboxes.h"
#include "gui/text/findrepfontsizedlg.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/msgbox.h"
#include "runtime/fontname.h"

namespace {
constexpr const char* kName = "FindRepFontDialog";
}  // namespace

FindRepFontDlg::FindRepFontDlg() : FindRepBaseDlg("FontRep") {}

FindRepFontDlg::~FindRepFontDlg() = default;

bool FindRepFontDlg::Create(CMainFrame* frame) {
  m_pFrame = frame;
  if (!wxDialog::Create(frame, wxID_ANY, "Find and Replace Font", wxDefaultPosition, wxDefaultSize,
                        wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU, kName))
    return false;
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(2, FromDIP(4), FromDIP(6));
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(this, wxID_ANY, "&Replace document font:"), 0, wxALIGN_CENTRE_VERTICAL);
  m_pFindFont = new wxComboBox(this, wxID_ANY, "Any", wxDefaultPosition, wxSize(FromDIP(240), -1), 0, nullptr,
                               wxCB_READONLY);
  grid->Add(m_pFindFont, 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, "&With document or system font:"), 0, wxALIGN_CENTRE_VERTICAL);
  m_pNewFont = new wxComboBox(this, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(240), -1), 0, nullptr,
                              wxCB_READONLY);
  grid->Add(m_pNewFont, 1, wxEXPAND);
  sizer->Add(grid, 0, wxEXPAND | wxALL, FromDIP(8));
  auto* hint = new wxStaticText(this, wxID_ANY, "Every text in the first font takes the second.");
  hint->SetForegroundColour(wxColour(128, 128, 128));
  sizer->Add(hint, 0, wxLEFT | wxRIGHT, FromDIP(8));
  m_pProgress = new wxGauge(this, wxID_ANY, 1);
  sizer->Add(m_pProgress, 0, wxEXPAND | wxALL, FromDIP(8));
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

COrvaloUnekView* FindRepFontDlg::ActivePageView() { return FontSearchView(m_pFrame); }

void FindRepFontDlg::ShowForSelection(CMainFrame* caller, const char* fontName) {
  if (caller) m_pFrame = caller;
  COrvaloUnekView* view = ActivePageView();
  if (view) CentreOnParent();
  RestoreDialogPosition(kName, this);
  m_pReplaceAll->SetLabel("Re&place All");
  m_pReplaceAll->Enable();
  ClearStatus();
  m_findFontName.clear();
  m_bFindNameCached = false;
  m_replaceFontName.clear();
  // The first list: the document's fonts; the second: those and the installed ones.
  m_pFindFont->Clear();
  m_pFindFont->Append("Any");
  for (const std::string& name : DocumentFontNames(view ? view->GetPdfDoc() : nullptr))
    m_pFindFont->Append(wxString::FromUTF8(name));
  m_pNewFont->Clear();
  if (m_pFrame)
    for (const std::string& name : TextFontNames(*m_pFrame)) m_pNewFont->Append(wxString::FromUTF8(name));
  const wxString wanted = fontName && *fontName ? wxString::FromUTF8(dvkFontNameSkipSubset(fontName)) : wxString();
  const int found = wanted.empty() ? wxNOT_FOUND : m_pFindFont->FindString(wanted, true);
  m_pFindFont->SetSelection(found == wxNOT_FOUND ? 0 : found);
  const int other = wanted.empty() ? wxNOT_FOUND : m_pNewFont->FindString(wanted, true);
  if (m_pNewFont->GetCount() > 0) m_pNewFont->SetSelection(other == wxNOT_FOUND ? 0 : other);
}

void FindRepFontDlg::OnClose() {
  if (IsBusy()) return;
  SaveWindowPosition(kName, this);
  Hide();
}

void FindRepFontDlg::MoveToTop(wxComboBox* combo, const wxString& name) {
  if (!combo || name.empty()) return;
  const int at = combo->FindString(name, true);
  const int first = combo->GetCount() > 0 && combo->GetString(0) == "Any" ? 1 : 0;
  if (at != wxNOT_FOUND) combo->Delete(at);
  combo->Insert(name, first);
}

void FindRepFontDlg::OnReplaceAll(bool quiet) {
  if (RequestStop()) return;
  if (m_pNewFont->GetValue().empty()) return;
  if (!quiet && AfxMessageBox("Are you sure you want to proceed?", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  m_bStop = 0;
  ClearStatus();
  m_lastProgressPage = -1;
  m_pProgress->SetValue(0);
  m_pClose->Disable();
  const wxString chosen = m_pNewFont->GetValue();
  ReplaceAll();
  ClearStatus();
  m_pProgress->SetValue(0);
  if (GetTotal() > 0) {
    // The font just used leads both lists.
    wxString name = wxString::FromUTF8(dvkFontNameSkipSubset(chosen.utf8_string().c_str()));
    if (name.length() > 100) name.Truncate(100);
    MoveToTop(m_pFindFont, name);
    MoveToTop(m_pNewFont, name);
    m_pNewFont->SetValue(name);
  }
  m_findFontName.clear();
  m_bFindNameCached = false;
  m_replaceFontName.clear();
  m_pClose->Enable();
}

bool FindRepFontDlg::IsBatchRun() { return FontSearchIsBatchRun(ActivePageView()); }

void FindRepFontDlg::GetPageSpan(int32_t* first, int32_t* last) {
  FontSearchPageSpan(ActivePageView(), m_pProgress, first, last);
}

DVKFind* FindRepFontDlg::populateFindInfo(bool, bool) {
  COrvaloUnekView* view = ActivePageView();
  if (!view) return nullptr;
  if (!m_bFindNameCached) {
    m_findFontName = FontSearchName(m_pFindFont->GetValue());
    m_bFindNameCached = true;
  }
  DVKFind* find = dvkFindCreateByFont(view->GetDocument()->GetEditorDoc(), view->GetPdfDoc(),
                                      m_findFontName.empty() ? nullptr : m_findFontName.data(), 0);
  if (!find) return nullptr;
  dvkFindSetCallback(find, &FindRepFontDlg::FontProgressCallback, this);
  find->currentPage = -1;
  return find;
}

void FindRepFontDlg::populateReplaceInfo(bool, bool) {
  if (!m_pReplace) m_pReplace = zpReplaceInfoCreate();
  if (!m_pReplace) return;
  ReleaseReplaceTexts();
  m_pReplace->problem = &FindRepBaseDlg::ConfirmReplaceProblem;
  m_pReplace->userData = this;
  m_pReplace->changed = nullptr;
  m_pReplace->text = nullptr;
  m_pReplace->adaptCase = 0;
  if (m_replaceFontName.empty()) m_replaceFontName = m_pNewFont->GetValue().utf8_string();
  m_pReplace->font = nullptr;
  m_pReplace->fontName = m_replaceFontName.c_str();
  m_pReplace->fillColour = m_pReplace->strokeColour = nullptr;
  m_pReplace->fontSize = 0;
  m_pReplace->reflowMode = ZPREPLACE_REFLOW_PARA;
  m_pReplace->align = 0;
  m_pReplace->keepMissingChars = 1;
}

int FindRepFontDlg::FontProgressCallback(const char* message, int32_t page, void* dialog) {
  auto* self = static_cast<FindRepFontDlg*>(dialog);
  if (self && page != self->m_lastProgressPage && page >= 0) {
    self->m_lastProgressPage = page;
    if (self->m_pProgress) self->m_pProgress->SetValue(std::min(page, self->m_pProgress->GetRange()));
  }
  return FindRepBaseDlg::FindProgressCallback(message, page, dialog);
}

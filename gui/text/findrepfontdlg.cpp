/*
 * Replaces one font by another in the text of the open document and, when that document belongs to
 * a portfolio, of its members one after another. ShowForSelection fills both font lists and drops
 * the names kept from earlier use. OnReplaceAll then brackets the inherited ReplaceAll between
 * BeginRun and EndRun, with the populate methods supplying the two fonts and
 * ShowNextSearchedDocument moving the view to the next member. The kept names and the walk's start
 * and count are shared between these methods and hold for one run only.
 */
#include "gui/text/findrepfontdlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "document/zpdoccollection.h"
#include "edit/dvkfind.h"
#include "edit/dvkfindfont.h"
#include "edit/zpreplace.h"
#include "fonts/zpfontname.h"
#include "gui/controls/messagebox.h"
#include "gui/text/findrepfontsizedlg.h"
#include "gui/text/textformatboxes.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "runtime/fontname.h"

namespace {
constexpr const char* kName = "FindRepFontDialog";

std::string tidied(const std::string& name) {
  char tidy[ZPFONTNAME_SIZE];
  zpFontNameTidy(nullptr, tidy, name.c_str(), nullptr, 0);
  return tidy;
}

// The item of a font name: the exact one, else the first whose tidied name is the name's (a
// subset-tagged or comma-styled name from the text finds its list entry); -1 for none.
int itemOfFont(const wxComboBox* combo, const std::string& name) {
  if (name.empty()) return wxNOT_FOUND;
  const wxString wanted = wxString::FromUTF8(name);
  // The case-sensitive exact match goes first, so an earlier item that merely tidies to the same
  // name cannot win over it.
  const int exact = combo->FindString(wanted, true);
  if (exact != wxNOT_FOUND) return exact;
  const std::string tidy = tidied(name);
  for (unsigned i = 0; i < combo->GetCount(); i++)
    if (tidied(combo->GetString(i).utf8_string()) == tidy) return int(i);
  return wxNOT_FOUND;
}
}  // namespace

FindRepFontDlg::FindRepFontDlg() : FindRepFontBaseDlg("FontRep") {}

FindRepFontDlg::~FindRepFontDlg() = default;

bool FindRepFontDlg::Create(ViewHost* frame) {
  const bool made = CreateFontDialog(frame, "Find and Replace Font", kName, [this](wxSizer* sizer) {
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
  }, "Fonts");
  // Bound only after a successful creation, because the button is made along with the window.
  if (made) m_pReplaceAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReplaceAll(); });
  return made;
}

void FindRepFontDlg::ShowForSelection(ViewHost* caller, const char* fontName) {
  // A null caller keeps the frame from before.
  if (caller) m_pFrame = caller;
  PrepareToShow(kName);
  m_findFontName.clear();
  m_bFindNameCached = false;
  m_replaceFontName.clear();
  // The first list: the document's fonts; the second: those and the installed ones.
  COrvaloUnekView* view = ActivePageView();
  m_pFindFont->Clear();
  m_pFindFont->Append("Any");
  for (const std::string& name : DocumentFontNames(view ? view->GetPdfDoc() : nullptr))
    m_pFindFont->Append(wxString::FromUTF8(name));
  m_pNewFont->Clear();
  // Without a frame this list stays empty, and OnReplaceAll then returns before a run begins.
  if (m_pFrame)
    for (const std::string& name : TextFontNames(*m_pFrame)) m_pNewFont->Append(wxString::FromUTF8(name));
  const std::string wanted = fontName && *fontName ? tidied(dvkFontNameSkipSubset(fontName)) : std::string();
  const int found = itemOfFont(m_pFindFont, wanted);
  m_pFindFont->SetSelection(found == wxNOT_FOUND ? 0 : found);
  const int other = itemOfFont(m_pNewFont, wanted);
  // Unlike the first list, which has at least "Any", this one can be empty and then has no item 0
  // to select.
  if (m_pNewFont->GetCount() > 0) m_pNewFont->SetSelection(other == wxNOT_FOUND ? 0 : other);
}

void FindRepFontDlg::OnClose() {
  if (IsBusy()) return;
  SaveWindowPosition(kName, this);
  Hide();
}

// Puts the name first, but below a leading "Any", and selects it. With Any, Arial, Courier, Times,
// moving Times deletes item 3 and inserts at 1, giving Any, Times, Arial, Courier. A name not yet
// listed is simply inserted.
void FindRepFontDlg::MoveToTop(wxComboBox* combo, const wxString& name) {
  if (!combo || name.empty()) return;
  const int at = combo->FindString(name, true);
  const int first = combo->GetCount() > 0 && combo->GetString(0) == "Any" ? 1 : 0;
  if (at != wxNOT_FOUND) combo->Delete(at);
  combo->SetSelection(combo->Insert(name, first));
}

void FindRepFontDlg::OnReplaceAll(bool quiet) {
  if (RequestStop()) return;
  // The empty name is tested before BeginRun: once a run has begun, control has to reach EndRun
  // below.
  if (m_pNewFont->GetValue().empty() || !BeginRun(quiet)) return;
  const wxString chosen = m_pNewFont->GetValue();
  COrvaloUnekView* view = ActivePageView();
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  // A member stands for its whole portfolio, so a run started inside one also walks its siblings.
  ZPDoc* portfolio = pdf && zpDocGetCollectionParent(pdf) ? zpDocGetCollectionParent(pdf) : pdf;
  m_bPortfolio = portfolio && zpDocIsCollection(portfolio);
  m_pWalkStart = nullptr;
  m_nWalked = 0;
  ReplaceAll();
  m_bPortfolio = false;
  m_pWalkStart = nullptr;
  if (GetTotal() > 0) {
    // The font just used leads both lists.
    wxString name = wxString::FromUTF8(dvkFontNameSkipSubset(chosen.utf8_string().c_str()));
    if (name.length() > 100) name.Truncate(100);
    MoveToTop(m_pFindFont, name);
    MoveToTop(m_pNewFont, name);
  }
  // Cleared only after ReplaceAll returns, since the replace info points into m_replaceFontName;
  // the next run reads the lists again.
  m_findFontName.clear();
  m_bFindNameCached = false;
  m_replaceFontName.clear();
  EndRun();
}

FindRepBaseDlg::NextDocument FindRepFontDlg::ShowNextSearchedDocument() {
  // The view is asked for its document on every call, because the previous call may have switched
  // it to another member.
  COrvaloUnekView* view = m_bPortfolio ? ActivePageView() : nullptr;
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  if (!pdf || !view->GetDocument()) return NextDocument::None;
  if (!m_pWalkStart) {
    m_pWalkStart = pdf;
    m_nWalked = 0;
  }
  ZPDoc* parent = zpDocGetCollectionParent(pdf);
  const int32_t members = zpDocGetCollectionCount(parent ? parent : pdf);
  // Every member once: begun in a member the walk ends before coming back to it; begun on the
  // portfolio's own pages, after the last member (the member list wraps round, never to them).
  const int32_t moves = zpDocGetCollectionParent(m_pWalkStart) ? members - 1 : members;
  // With 4 members, a walk begun in a member makes 3 moves and the fourth call ends it; begun on
  // the portfolio's own pages it makes 4 and ends on the fifth. An empty portfolio ends on the
  // first call, 1 being greater than 0.
  if (++m_nWalked > moves) return NextDocument::None;
  ZPDoc* next = parent ? zpDocOpenNextCollectionFile(pdf) : members > 0 ? zpDocOpenCollectionFile(pdf, 0) : nullptr;
  // The view is switched by the member's index, and a result other than 0 counts as failure.
  // Failed is kept apart from None, which means the walk is complete.
  if (!next || view->GetDocument()->OpenCollectionMember(zpDocGetCollectionIndex(next)) != 0) {
    ShowLastError();
    return NextDocument::Failed;
  }
  return NextDocument::Moved;
}

DVKFind* FindRepFontDlg::populateFindInfo(bool, bool) {
  // A flag marks the name as read, so even an empty search name is kept and not worked out again
  // for each document.
  if (!m_bFindNameCached) {
    m_findFontName = FontSearchName(m_pFindFont->GetValue());
    m_bFindNameCached = true;
  }
  return CreateFontFind(m_findFontName, 0);
}

void FindRepFontDlg::populateReplaceInfo(bool, bool) {
  ZPReplaceInfo* info = ResetReplaceInfo();
  if (!info) return;
  if (m_replaceFontName.empty()) m_replaceFontName = m_pNewFont->GetValue().utf8_string();
  // The info borrows this pointer, so m_replaceFontName must not change while the info is in use;
  // that is why it is filled only when empty.
  info->fontName = m_replaceFontName.c_str();
}

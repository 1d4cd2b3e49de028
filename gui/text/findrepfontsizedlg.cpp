/*
 * Changes font sizes throughout the active document and holds the window and run handling that the
 * font dialogs share. A press of Replace All goes from OnReplaceAll through BeginRun into the
 * base's ReplaceAll, for which populateFindInfo and populateReplaceInfo build the search and the
 * replacement; EndRun then puts the window back. The find context points into the dialog's font
 * name string, so that string has to stay unchanged until the run is over. Progress comes back
 * through a static callback that receives the dialog as its user pointer.
 */
#include "gui/text/findrepfontsizedlg.h"
#include "gui/view/helptopic.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/arrstr.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "edit/dvkfind.h"
#include "edit/dvkfindfont.h"
#include "edit/zpreplace.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontname.h"
#include "gui/controls/appprefs.h"
#include "gui/text/custfontcombobox.h"
#include "gui/text/findresults.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "pdf/zpsettings.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "runtime/fontname.h"

namespace {

constexpr const char* kName = "FindRepFontSizeDlg";
const char* const kSizes[] = {"2", "4", "6", "8", "9", "10", "12", "14", "16", "18", "20", "24", "28", "32", "36", "48", "72"};

}  // namespace

// ---- Rules

std::string FontSizeSearchText(float size) {
  // The negated test lets NaN fail as well, and the second half catches infinity. After it 12
  // gives "12" and 10.5 gives "10.5", while 9.96 counts as fractional and gives "10.0".
  if (!(size > 0) || !std::isfinite(size)) return {};
  // The largest float has 39 digits before the point, so 48 characters hold every value. to_chars
  // adds no terminating zero, which is why the string is built from the end pointer.
  char text[48];
  const bool fraction = std::fabs(size - std::round(size)) > 1e-6;
  auto r = std::to_chars(text, text + sizeof text, double(size), std::chars_format::fixed, fraction ? 1 : 0);
  return std::string(text, r.ptr);
}

float FontSizeFromField(std::string_view text) {
  if (text == "Any") return 0;
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) at++;
  // from_chars accepts neither leading blanks nor a plus sign, so both are passed over first. "
  // +10.5 pt" gives 10.5, since text after the number is ignored; a comma ends the number too, so
  // "10,5" gives 10.
  if (at < text.size() && text[at] == '+') at++;
  float value = 0;
  auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  // Text without a leading number and a number too large for a float both end as 0. A negative
  // number is returned as it is, so a caller that needs a real size has to test for above 0.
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
  // unique drops equal neighbours only, so the sort has to come first. Two subsets of one font
  // have the same name once the prefix is gone and become one entry.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

COrvaloUnekView* FontSearchView(ViewHost* frame) {
  COrvaloUnekView* view = frame ? frame->ActiveView() : nullptr;
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  // A view that lacks either of the two document objects counts as no view, so callers can use
  // both without testing again.
  return doc && doc->GetEditorDoc() && view->GetPdfDoc() ? view : nullptr;
}

std::string FontSearchName(const wxString& text) {
  if (text == "Any" || text.empty()) return {};
  char tidy[ZPFONTNAME_SIZE];
  zpFontNameTidy(nullptr, tidy, text.utf8_string().c_str(), nullptr, 0);
  return tidy;
}

// ---- What the font dialogs share

bool FindRepFontBaseDlg::CreateFontDialog(ViewHost* frame, const wxString& caption, const char* name,
                                          const std::function<void(wxSizer*)>& controls,
                                          const char* helpTopic) {
  m_pFrame = frame;
  if (!wxDialog::Create(frame ? frame->HostWindow() : nullptr, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
                        wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU, name))
    return false;
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // The dialog's own controls need the window as their parent, so they are made after
  // wxDialog::Create; being added first, they stand above the bar, the status and the buttons.
  controls(sizer);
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
  m_pClose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClose(); });
  BindHelpTopic(this, help, helpTopic);
  // During a run the window has to stay, because the engine's callback holds a pointer to it:
  // closing then asks for a stop and is vetoed. Otherwise OnClose hides the window, and as the
  // event is not skipped, the default close handling does not run.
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

void FindRepFontBaseDlg::PrepareToShow(const char* positionName) {
  // Centring comes first, so that a saved position restored after it takes precedence.
  if (ActivePageView()) CentreOnParent();
  RestoreDialogPosition(positionName, this);
  m_pReplaceAll->SetLabel("Re&place All");
  m_pReplaceAll->Enable();
  ClearStatus();
}

bool FindRepFontBaseDlg::BeginRun(bool quiet) {
  if (!quiet && AfxMessageBox("Are you sure you want to proceed?", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return false;
  m_bStop = 0;
  ClearStatus();
  // No page has the number -1, so the first report of a run moves the bar even when it is for page
  // 0.
  m_lastProgressPage = -1;
  m_pProgress->SetValue(0);
  m_pClose->Disable();
  return true;
}

void FindRepFontBaseDlg::EndRun() {
  ClearStatus();
  m_pProgress->SetValue(0);
  m_pClose->Enable();
}

// The name comes by reference because the find is given a pointer into that very string; the
// caller must not change or destroy it while the find is in use. An empty name is passed as null
// and stands for any font. The result is null without a usable view or when the engine makes no
// find.
DVKFind* FindRepFontBaseDlg::CreateFontFind(std::string& fontName, float size) {
  COrvaloUnekView* view = ActivePageView();
  if (!view) return nullptr;
  DVKFind* find = dvkFindCreateByFont(view->GetDocument()->GetEditorDoc(), view->GetPdfDoc(),
                                      fontName.empty() ? nullptr : fontName.data(), size);
  if (!find) return nullptr;
  FindTakePrefs(find);
  dvkFindSetCallback(find, &FindRepFontBaseDlg::FontProgressCallback, this);
  find->currentPage = -1;
  return find;
}

// The record is made once and used again by later runs, so what a former run set is put back here
// and the subclass then fills in just what it replaces. Null means that the record could not be
// made.
ZPReplaceInfo* FindRepFontBaseDlg::ResetReplaceInfo() {
  if (!m_pReplace) m_pReplace = zpReplaceInfoCreate();
  if (!m_pReplace) return nullptr;
  ReleaseReplaceTexts();
  m_pReplace->problem = &FindRepBaseDlg::ConfirmReplaceProblem;
  m_pReplace->userData = this;
  m_pReplace->changed = nullptr;
  m_pReplace->text = nullptr;
  m_pReplace->font = nullptr;
  m_pReplace->fontName = nullptr;
  m_pReplace->fillColour = m_pReplace->strokeColour = nullptr;
  m_pReplace->fontSize = 0;
  m_pReplace->adaptCase = 0;
  m_pReplace->align = 0;
  m_pReplace->reflowMode = ZPREPLACE_REFLOW_PARA;
  m_pReplace->keepMissingChars = 1;
  return m_pReplace;
}

bool FindRepFontBaseDlg::IsBatchRun() {
  COrvaloUnekView* view = ActivePageView();
  AppPrefs* prefs = GetAppPrefs();
  const int batch = prefs && prefs->batchPages > 0 ? prefs->batchPages : 150;
  // The comparison is strict: with the default of 150, a document of 150 pages runs in one piece
  // and one of 151 in batches.
  return view && batch < view->GetDocument()->GetPageCount();
}

void FindRepFontBaseDlg::GetPageSpan(int32_t* first, int32_t* last) {
  COrvaloUnekView* view = ActivePageView();
  const int32_t pages = view ? view->GetDocument()->GetPageCount() : 0;
  *first = 0;
  *last = pages > 0 ? pages - 1 : 0;
  // The bar gets its range here too, at least 1 so that a document without pages does not leave it
  // with an empty range.
  if (m_pProgress) m_pProgress->SetRange(std::max(pages, 1));
}

COrvaloUnekView* FindRepFontBaseDlg::ActivePageView() { return FontSearchView(m_pFrame); }

int FindRepFontBaseDlg::FontProgressCallback(const char* message, int32_t page, void* dialog) {
  auto* self = static_cast<FindRepFontBaseDlg*>(dialog);
  if (!self) return 0;
  // Negative pages and repeats of the last page leave the bar alone, and the value is capped at
  // the gauge's range. The base's callback then does the rest and supplies the result for the
  // engine.
  if (page != self->m_lastProgressPage && page >= 0) {
    self->m_lastProgressPage = page;
    if (self->m_pProgress) self->m_pProgress->SetValue(std::min(page, self->m_pProgress->GetRange()));
  }
  return FindRepBaseDlg::FindProgressCallback(message, page, dialog);
}

// ---- Font sizes

FindRepFontSizeDlg::FindRepFontSizeDlg() : FindRepFontBaseDlg("FontSizeRep") {}

FindRepFontSizeDlg::~FindRepFontSizeDlg() = default;

bool FindRepFontSizeDlg::Create(ViewHost* frame) {
  const bool made = CreateFontDialog(frame, "Find and Replace Font Size", kName, [this](wxSizer* sizer) {
    auto* grid = new wxFlexGridSizer(2, FromDIP(4), FromDIP(6));
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "&Original Font:"), 0, wxALIGN_CENTRE_VERTICAL);
    m_pFont = new CCustFontComboBox(this, wxID_ANY, false);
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
  });
  // m_pReplaceAll is made inside CreateFontDialog, so it can be bound only after that has
  // succeeded.
  if (made) m_pReplaceAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReplaceAll(); });
  return made;
}

void FindRepFontSizeDlg::ShowForSelection(ZPTLSelect* selection, const char* fontName, float size) {
  PrepareToShow(kName);
  // Forgets the name of an earlier run, so that the next populateFindInfo reads the font box
  // again.
  m_findFontName.clear();
  m_bFontNameCached = false;
  m_initFontName = fontName ? fontName : "";
  m_pSelection = selection;
  m_initSize = size;
  // Only the document's own fonts can be replaced.
  COrvaloUnekView* view = ActivePageView();
  // The setting is not tied to one document, so the former value is put back as soon as the list
  // is filled.
  const int32_t noSystemFonts = zpSetNoSystemFonts(1);
  m_pFont->FillFromView(view ? view->GetPdfDoc() : nullptr, "Any");
  zpSetNoSystemFonts(noSystemFonts);
  // The selection's font when the list has it, else "Any", which is what an empty box would search
  // for. The list shows the fonts' full names, so a subset font is found by its tidied name too.
  m_pFont->SelectFontByName(m_initFontName);
  if (m_pFont->GetSelection() == wxNOT_FOUND && m_pFont->GetCount() > 0) m_pFont->SetSelection(0);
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
  // While a run is under way the same button stops it: RequestStop then returns true and no second
  // run begins.
  if (RequestStop()) return;
  // A new size that is no size would make the text vanish: it is asked for again.
  if (!(FontSizeFromField(std::string(m_pNewSize->GetValue().utf8_str())) > 0)) {
    AfxMessageBox("Please enter a new size above 0.", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (!BeginRun(quiet)) return;
  ReplaceAll();
  // The name is cleared after ReplaceAll has returned, since until then the find may still point
  // into it. The next press reads the font box afresh.
  m_findFontName.clear();
  m_bFontNameCached = false;
  EndRun();
}

DVKFind* FindRepFontSizeDlg::populateFindInfo(bool, bool) {
  // The name is read once per run: assigning the string again could move the buffer that a find
  // points into. The size is passed by value and may be read on each call.
  if (!m_bFontNameCached) {
    m_findFontName = FontSearchName(m_pFont->GetValue());
    m_bFontNameCached = true;
  }
  m_findSize = FontSizeFromField(std::string(m_pFindSize->GetValue().utf8_str()));
  return CreateFontFind(m_findFontName, m_findSize);
}

void FindRepFontSizeDlg::populateReplaceInfo(bool, bool) {
  if (ZPReplaceInfo* info = ResetReplaceInfo()) {
    m_newSize = FontSizeFromField(std::string(m_pNewSize->GetValue().utf8_str()));
    info->fontSize = m_newSize;
  }
}

/*
 * Checks a document's fonts against a character set PDF, repairs what it can, writes the findings
 * as an HTML report and then steps through the text set in the problem fonts. SetUp supplies the
 * view and preferences before DoModal, which resets the controls on each showing. OK runs the
 * checks, the fixes, the checks again if the fixes succeeded, and then the report; the dialog
 * stays open afterwards. The audit left in m_audit feeds both the report and "Next Problem", which
 * keeps its place in m_nProblemIndex and its running search in m_pFind. That search borrows the
 * font name in m_szFindFont, so the buffer must not change while the search lives.
 */
#include "gui/dialogs/fontreportdlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "content/zpcolourspaces.h"
#include "document/zpdocapi.h"
#include "edit/dvkfind.h"
#include "edit/dvkfindfont.h"
#include "edit/dvktokenfonts.h"
#include "edit/zptlselect_attribs.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontaudit.h"
#include "fonts/zpfontfix.h"
#include "fonts/zpfontname.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/messagebox.h"
#include "gui/view/helptopic.h"
#include "gui/text/custfontcombobox.h"
#include "gui/text/findresults.h"
#include "gui/text/insertchardlg.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "platform/appfolders.h"
#include "platform/gui/dialog.h"
#include "platform/process.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {

// Serves both as the window name by which ForFrame finds the dialog again and as the key for its
// saved position.
constexpr const char* kName = "FontReportDialog";
// The desktop's opener hands the report to the browser and ends; one that hangs is ended.
constexpr int kOpenerTimeoutMs = 15000;

// The path is passed as one argument without a shell, so blanks and quotes in it need no escaping.
// The outcome is ignored: the report is already on disk if no browser opens.
void OpenWithDesktop(const wxString& path) {
  const std::string file = path.utf8_string();
  const char* argv[] = {"xdg-open", file.c_str(), nullptr};
  int status = 0, error = 0;
  platformRunProcess(argv, kOpenerTimeoutMs, nullptr, &status, &error);
}

// Names are compared in this form on both sides, since the list and the audit may spell one font
// differently. Null counts as an empty name.
std::string tidied(const char* name) {
  char out[ZPFONTNAME_SIZE];
  zpFontNameTidy(nullptr, out, name ? name : "", nullptr, 0);
  return out;
}

// A find over the whole document for text set in the font (the find keeps the pointer); NULL
// without one (recorded).
DVKFind* FindInFont(COrvaloUnekView* view, char* fontName) {
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  if (!doc || !doc->GetEditorDoc()) return nullptr;
  DVKFind* find = dvkFindCreateByFont(doc->GetEditorDoc(), view->GetPdfDoc(), fontName, 0);
  // Page numbers start at 0 and the last is included: a document of 5 pages is searched from 0 to
  // 4.
  if (find) dvkFindSetPageRange(find, 0, zpDocGetPageCount(view->GetPdfDoc()) - 1);
  FindTakePrefs(find);
  return find;
}

}  // namespace

// Pointers and counts are reset along with the memory, so the audit can be filled again or freed
// twice in a row, as happens when SetUp is followed by RunChecks.
void FontAudit::Free() {
  zpFontAuditFree(charset, charsetCount);
  charset = nullptr;
  charsetCount = 0;
  zpTokenTextInfoFree(tokens);
  tokens = nullptr;
  colourSpaces.clear();
}

// "/home/docs/a.pdf" becomes "report for a.pdf.html"; a path without a slash is taken whole as the
// name.
wxString FontReportDefaultName(const std::string& documentPath) {
  const size_t slash = documentPath.rfind('/');
  const std::string name = slash == std::string::npos ? documentPath : documentPath.substr(slash + 1);
  return wxString::Format("report for %s.html", wxString::FromUTF8(name));
}

// Keeps one dialog per frame: a later call returns the existing one, still holding its earlier
// state until SetUp replaces it. The frame, as parent window, owns the dialog, so callers must not
// delete it. The cast guards against a different kind of window with the same name.
FontReportDialog* FontReportDialog::ForFrame(wxWindow* frame) {
  if (auto* kept = dynamic_cast<FontReportDialog*>(wxWindow::FindWindowByName(kName, frame))) return kept;
  return new FontReportDialog(frame);
}

FontReportDialog::FontReportDialog(wxWindow* frame) : m_openReport(&OpenWithDesktop) {
  Create(frame, wxID_ANY, "Problem Report", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, kName);
  const int gap = FromDIP(6);
  auto* column = new wxBoxSizer(wxVERTICAL);

  auto* scope = new wxStaticBoxSizer(wxVERTICAL, this, "Check Fonts In:");
  // wxRB_GROUP starts the group; the two later radio buttons join it by lacking the flag, which
  // makes the three exclude one another.
  m_pScope[ALL_TEXT] = new wxRadioButton(scope->GetStaticBox(), wxID_ANY, "&All Text", wxDefaultPosition,
                                         wxDefaultSize, wxRB_GROUP);
  scope->Add(m_pScope[ALL_TEXT], 0, wxALL, gap / 2);
  auto* tokenRow = new wxBoxSizer(wxHORIZONTAL);
  m_pScope[TOKEN_TEXT] = new wxRadioButton(scope->GetStaticBox(), wxID_ANY, "&Token Text: start:");
  m_pStart = new wxTextCtrl(scope->GetStaticBox(), wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(60), -1));
  m_pEnd = new wxTextCtrl(scope->GetStaticBox(), wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(60), -1));
  tokenRow->Add(m_pScope[TOKEN_TEXT], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  tokenRow->Add(m_pStart, 0, wxRIGHT, gap);
  tokenRow->Add(new wxStaticText(scope->GetStaticBox(), wxID_ANY, "&end:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  tokenRow->Add(m_pEnd, 0);
  scope->Add(tokenRow, 0, wxALL, gap / 2);
  m_pScope[TEXT_FIELDS] = new wxRadioButton(scope->GetStaticBox(), wxID_ANY, "Text &Fields");
  scope->Add(m_pScope[TEXT_FIELDS], 0, wxALL, gap / 2);
  column->Add(scope, 0, wxALL | wxEXPAND, 2 * gap);

  auto* tasks = new wxStaticBoxSizer(wxVERTICAL, this, "Tasks:");
  m_pBoldItalic = new wxCheckBox(tasks->GetStaticBox(), wxID_ANY, "Check for Bold/Italic versions of fonts");
  m_pColourSpaces = new wxCheckBox(tasks->GetStaticBox(), wxID_ANY, "List document colour spaces");
  tasks->Add(m_pBoldItalic, 0, wxALL, gap / 2);
  tasks->Add(m_pColourSpaces, 0, wxALL, gap / 2);
  auto* charsetRow = new wxBoxSizer(wxHORIZONTAL);
  charsetRow->Add(new wxStaticText(tasks->GetStaticBox(), wxID_ANY, "Charset file:"), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  m_pCharset = new wxTextCtrl(tasks->GetStaticBox(), wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(220), -1));
  m_pBrowse = new wxButton(tasks->GetStaticBox(), wxID_ANY, "...", wxDefaultPosition, wxSize(FromDIP(30), -1));
  charsetRow->Add(m_pCharset, 1, wxRIGHT, gap / 2);
  charsetRow->Add(m_pBrowse, 0);
  tasks->Add(charsetRow, 0, wxALL | wxEXPAND, gap / 2);
  column->Add(tasks, 0, wxLEFT | wxRIGHT | wxEXPAND, 2 * gap);

  auto* results = new wxStaticBoxSizer(wxHORIZONTAL, this, "Results:");
  m_pNextProblem = new wxButton(results->GetStaticBox(), wxID_ANY, "Next Problem");
  m_pFontList = new CCustFontComboBox(results->GetStaticBox(), wxID_ANY, false);
  m_pApplyToAll = new wxButton(results->GetStaticBox(), wxID_ANY, "Apply to All");
  results->Add(m_pNextProblem, 0, wxALL, gap / 2);
  results->Add(m_pFontList, 1, wxALL | wxEXPAND, gap / 2);
  results->Add(m_pApplyToAll, 0, wxALL, gap / 2);
  column->Add(results, 0, wxALL | wxEXPAND, 2 * gap);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // Without the standard wxID_OK the toolkit does not close the dialog by itself, so it remains
  // for "Next Problem" after the report is written.
  auto* ok = new wxButton(this, wxID_ANY, "OK");
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  for (wxButton* button : {ok, cancel, help}) buttons->Add(button, 0, wxALL, gap / 2);
  column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 2 * gap);
  SetSizerAndFit(column);

  ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
  cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
  // The handler does not skip the event, so closing the window ends the showing like Cancel and
  // does not destroy the dialog that ForFrame hands out again.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
  help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowHelpTopic("FontReport"); });
  m_pScope[ALL_TEXT]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnScope(ALL_TEXT); });
  m_pScope[TOKEN_TEXT]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnScope(TOKEN_TEXT); });
  m_pScope[TEXT_FIELDS]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnScope(TEXT_FIELDS); });
  // The member mirrors the box, because RunChecks, WriteReport and StorePrefs read the member and
  // not the control.
  m_pBoldItalic->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_bCheckBoldItalic = m_pBoldItalic->GetValue(); });
  m_pNextProblem->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNextProblem(); });
  m_pFontList->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnFontChosen(); });
  m_pBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    CMvFileDialog chooser(true, wxString(), m_pCharset->GetValue(), wxFD_FILE_MUST_EXIST,
                          "PDF (*.pdf)|*.pdf|All Files (*.*)|*", this, "Charset file");
    if (chooser.DoModal() == IDOK) m_pCharset->SetValue(GetChosenPath(chooser));
  });
  ApplyVisualManagerStyle();
}

FontReportDialog::~FontReportDialog() { FreeFind(); }

ZPDoc* FontReportDialog::Pdf() const { return m_pView ? m_pView->GetPdfDoc() : nullptr; }

// The reset to null matters beyond safety from a second free: OnNextProblem takes a null search as
// the sign to move on to another font.
void FontReportDialog::FreeFind() {
  dvkFindFree(m_pFind);
  m_pFind = nullptr;
}

// Must run before DoModal, as OnInitDialog fills the controls from the members set here. The old
// audit and search go first because they belong to the previous view. Frame, view and preferences
// are kept as plain pointers and not owned.
void FontReportDialog::SetUp(wxWindow* frame, COrvaloUnekView* view, AppPrefs* prefs) {
  m_audit.Free();
  FreeFind();
  m_nProblemIndex = 0;
  m_szProblemFont[0] = 0;
  m_pFrame = frame;
  m_pView = view;
  m_pPrefs = prefs;
  // strnlen stops at the end of the field, so a stored path that fills it without a terminator is
  // not read past.
  m_strCharsetFile = prefs ? std::string(prefs->charsetFile, strnlen(prefs->charsetFile, sizeof prefs->charsetFile)) : "";
  m_bCheckBoldItalic = prefs && prefs->searchBoldItalic;
}

bool FontReportDialog::OnInitDialog() {
  m_bFixed = false;
  m_pScope[ALL_TEXT]->SetValue(true);
  m_pStart->Disable();
  m_pEnd->Disable();
  // ChangeValue, unlike SetValue, sends no text event.
  m_pCharset->ChangeValue(wxString::FromUTF8(m_strCharsetFile));
  m_pBoldItalic->SetValue(m_bCheckBoldItalic);
  m_pNextProblem->Disable();
  // Nothing makes a font apply to every occurrence yet: the button stays shut.
  m_pApplyToAll->Disable();
  m_pFontList->FillFromView(Pdf());
  m_pFontList->Disable();
  dvkErrorClear();
  return true;
}

// The start and end boxes matter for token text alone; RunChecks does not read them for the other
// scopes.
void FontReportDialog::OnScope(Scope scope) {
  m_pStart->Enable(scope == TOKEN_TEXT);
  m_pEnd->Enable(scope == TOKEN_TEXT);
}

// Returns false when no audit could be attempted or the token check failed, and the user has then
// been told, except after a cancel or with no document. True does not promise an audit:
// m_audit.charset may still be null.
bool FontReportDialog::RunChecks() {
  m_audit.Free();
  ZPDoc* pdf = Pdf();
  if (!pdf) return false;
  // The path is cut to 511 bytes here, in PerformFixes and in StorePrefs alike, so that checking,
  // fixing and remembering use the same file.
  const std::string charset = m_pCharset->GetValue().utf8_string().substr(0, 511);
  if (charset.empty() || !wxFileName::FileExists(wxString::FromUTF8(charset))) {
    AfxMessageBox("The Character set pdf file is missing.", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  const int variants = m_bCheckBoldItalic ? 1 : 0;
  int error = 0;
  // Token text and text fields are checked in addition to the document-wide audit below, not in
  // place of it. For fields the markers stay null and the flag is 1.
  if (!m_pScope[ALL_TEXT]->GetValue()) {
    const bool fields = m_pScope[TEXT_FIELDS]->GetValue();
    ichar* start = fields ? nullptr : utf8toistrAlloc(m_pStart->GetValue().utf8_str());
    ichar* end = fields ? nullptr : utf8toistrAlloc(m_pEnd->GetValue().utf8_str());
    COrvaloUnekDoc* doc = m_pView->GetDocument();
    m_audit.tokens = dvkDocCheckTokFieldFonts(doc ? doc->GetEditorDoc() : nullptr, start, end, fields ? 1 : 0,
                                              charset.c_str(), variants, &error);
    // The converted markers are ours and are released before the result is looked at, so the early
    // return below leaks nothing.
    free(start);
    free(end);
    // No result without an error is accepted as nothing to report. A cancel stops the run
    // silently; other errors are shown.
    if (!m_audit.tokens && error) {
      if (error != DVK_ERR_CANCEL) ShowMessageUtf8("", false, true);
      dvkErrorClear();
      return false;
    }
  }
  // The variable is shared with the token check, and a leftover value would make an empty audit
  // look like a failed one.
  error = 0;
  m_audit.charset = zpDocCheckFontsCharSets(pdf, &m_audit.charsetCount, charset.c_str(), nullptr, 0, variants, &error);
  if (!m_audit.charset && error) {
    // No audit: the report still goes out, with its title lines only.
    DVKLOG("font audit: %s", dvkErrorGetMessage());
    m_audit.charsetCount = 0;
  }
  if (m_pColourSpaces->GetValue()) {
    int32_t count = 0;
    const char** names = zpDocLoadColourSpaceArray(pdf, &count);
    for (int32_t i = 0; i < count; i++) m_audit.colourSpaces.emplace_back(names[i]);
    // Just the array is freed; the names were copied into strings in the loop before.
    free(names);
  }
  dvkErrorClear();
  return true;
}

// True means that the fixing ran, even if it changed nothing, and makes OnOK audit again. False
// leaves the first audit in place for the report.
bool FontReportDialog::PerformFixes() {
  ZPDoc* pdf = Pdf();
  if (!pdf || !m_audit.charset) return false;
  char templatePath[512] = {};
  GetAppFile(APP_FILE_NEW_DOC_TEMPLATE, templatePath);
  int changed = 0;
  const std::string charset = m_pCharset->GetValue().utf8_string().substr(0, 511);
  const int rc = zpDocPerformFontFixes(pdf, m_audit.charset, m_audit.charsetCount, charset.c_str(), templatePath,
                                       &changed, nullptr);
  if (rc) {
    // Nothing to fix is no failure; a fix that cannot be made is said, and the report shows the
    // font as it is.
    if (rc != DVK_ERR_CANCEL) ShowMessageUtf8("", false, true);
    dvkErrorClear();
    return false;
  }
  // The document is marked as modified only when a font was really changed, so a plain check does
  // not lead to a needless save prompt.
  m_bFixed = changed != 0;
  if (m_bFixed && m_pView && m_pView->GetDocument()) m_pView->GetDocument()->SetModifiedFlag();
  return true;
}

void FontReportDialog::StorePrefs() {
  m_strCharsetFile = m_pCharset->GetValue().utf8_string().substr(0, 511);
  if (!m_pPrefs) return;
  // The path is cut to the size of the field if needed and always ends with a terminator.
  snprintf(m_pPrefs->charsetFile, sizeof m_pPrefs->charsetFile, "%s", m_strCharsetFile.c_str());
  m_pPrefs->searchBoldItalic = m_bCheckBoldItalic ? 1 : 0;
}

// An empty result means cancelled or failed, and OnOK stops on either. A failure has been shown by
// then.
wxString FontReportDialog::WriteReport() {
  const std::string docPath = m_pView && m_pView->GetDocument() ? m_pView->GetDocument()->GetPathName() : "";
  CMvFileDialog chooser(false, wxString(), FontReportDefaultName(docPath), wxFD_OVERWRITE_PROMPT,
                        "HTML (*.html)|*.html", this, "Select filename to save the font report to");
  if (chooser.DoModal() != IDOK) return wxString();
  wxString path = GetChosenPath(chooser);
  if (path.empty()) return path;
  {
    // The inner block limits the busy cursor to the writing. It is made on the GUI thread alone;
    // elsewhere the pointer stays null.
    std::unique_ptr<wxBusyCursor> busy(OnGuiThread() ? new wxBusyCursor : nullptr);
    const size_t slash = docPath.rfind('/');
    const std::string name = slash == std::string::npos ? docPath : docPath.substr(slash + 1);
    FILE* file = zpFontReportOpen(path.utf8_string().c_str(), name.c_str());
    // These pointers refer to the strings in m_audit.colourSpaces, which must stay unchanged until
    // the report is written.
    std::vector<const char*> spaces;
    for (const std::string& s : m_audit.colourSpaces) spaces.push_back(s.c_str());
    if (file) {
      // Null when the scope was all text; the writer then gets null arrays with counts of 0.
      const ZPTokenFieldCheck* t = m_audit.tokens;
      zpFontAuditWriteHTML(m_audit.charset, m_audit.charsetCount, file, t ? t->infos : nullptr, t ? t->infoCount : 0,
                           t ? t->audits : nullptr, t ? t->auditCount : 0, m_bCheckBoldItalic ? 1 : 0,
                           spaces.empty() ? nullptr : spaces.data(), int32_t(spaces.size()));
    }
    // A failed close counts as a failed report, since buffered output may reach the disk only
    // then. A file that never opened is not closed.
    if (!file || zpFontReportClose(file) != 0) {
      ShowMessageUtf8("", false, true);
      dvkErrorClear();
      path.clear();
    }
  }
  // Reached after a failed write too, so the charset path is remembered; cancelling the file
  // chooser returns earlier and stores nothing.
  StorePrefs();
  return path;
}

// The search goes first because it belongs to the audit about to be replaced. A fix that fails
// does not stop the report, but a failed second check does.
void FontReportDialog::OnOK() {
  FreeFind();
  {
    std::unique_ptr<wxBusyCursor> busy(OnGuiThread() ? new wxBusyCursor : nullptr);
    if (!RunChecks()) return;
    if (PerformFixes() && !RunChecks()) return;
  }
  const wxString path = WriteReport();
  if (path.empty()) return;
  SaveWindowPosition(kName, this);
  if (m_openReport) m_openReport(path);
  // Starts "Next Problem" from the first font of the new audit, and the button opens only if that
  // audit has a font with something missing.
  m_nProblemIndex = 0;
  m_pNextProblem->Enable(zpFontAuditHasMissing(m_audit.charset, m_audit.charsetCount) != 0);
}

void FontReportDialog::OnCancel() {
  SaveWindowPosition(kName, this);
  // EndModal is valid only during a modal showing.
  if (IsModal()) EndModal(wxID_CANCEL);
}

// Going through the index by address lets the next call carry on from where this one stopped. The
// name is copied, so it outlives the audit entry.
bool FontReportDialog::TakeNextProblemFont() {
  ZPFontAudit* next = zpFontAuditNextMissing(m_audit.charset, m_audit.charsetCount, &m_nProblemIndex);
  if (!next) return false;
  snprintf(m_szProblemFont, sizeof m_szProblemFont, "%s", next->name);
  return true;
}

// Each press shows one occurrence. A live m_pFind continues in the current font; without one, the
// next problem font is taken and a new search begins.
void FontReportDialog::OnNextProblem() {
  m_pApplyToAll->Disable();
  std::unique_ptr<wxBusyCursor> busy(OnGuiThread() ? new wxBusyCursor : nullptr);
  auto startFind = [this] {
    // The search keeps a pointer to this second buffer, so TakeNextProblemFont can write
    // m_szProblemFont without altering the name under a running search.
    snprintf(m_szFindFont, sizeof m_szFindFont, "%s", m_szProblemFont);
    m_pFind = FindInFont(m_pView, m_szFindFont);
    return m_pFind != nullptr;
  };
  if (!m_pFind) {
    if (!TakeNextProblemFont()) {
      m_pFontList->Disable();
      AfxMessageBox("No more problems found", MB_OK | MB_ICONINFORMATION);
      return;
    }
    if (!startFind()) return ShowLastError();
  }
  if (FindNextProblem()) return;
  // This font's text is done: on to the next problem font, wrapping round after the last.
  FreeFind();
  // The bound ends the loop when none of the problem fonts has any text to show. With 3 audited
  // fonts there are at most 4 tries, enough to pass each and come back to the first.
  for (int32_t tries = 0; tries <= m_audit.charsetCount; tries++) {
    if (!TakeNextProblemFont()) {
      m_pFontList->Disable();
      AfxMessageBox("You have reached the beginning of the search", MB_OK | MB_ICONINFORMATION);
      return;
    }
    if (!startFind()) return ShowLastError();
    if (FindNextProblem()) return;
    FreeFind();
  }
  dvkErrorClear();
}

// False covers both the end of the text and a failed search; the error is cleared, and
// OnNextProblem moves to the next font either way.
bool FontReportDialog::FindNextProblem() {
  ZPTLSelect* match = m_pFind ? dvkFindNext(m_pFind) : nullptr;
  if (!match) {
    dvkErrorClear();
    return false;
  }
  m_pFontList->Enable();
  SelectProblemFont();
  if (m_pView) m_pView->StartTextEdit(match, true);
  // The match stays ours after the view has used it, so it is freed here.
  free(match);
  dvkErrorClear();
  return true;
}

// Leaves the choice alone if it already names the problem font, and also if the list has no such
// font.
void FontReportDialog::SelectProblemFont() {
  const std::string wanted = tidied(m_szProblemFont);
  const int current = m_pFontList->GetSelection();
  if (current != wxNOT_FOUND && tidied(m_pFontList->GetString(current).utf8_string().c_str()) == wanted) return;
  for (unsigned i = 0; i < m_pFontList->GetCount(); i++)
    if (tidied(m_pFontList->GetString(i).utf8_string().c_str()) == wanted) {
      m_pFontList->SetSelection(int(i));
      return;
    }
}

void FontReportDialog::OnFontChosen() {
  const int chosen = m_pFontList->GetSelection();
  const wxString text = chosen == wxNOT_FOUND ? wxString() : m_pFontList->GetString(chosen);
  if (text.empty() || !m_pView) return;
  // Gives the keyboard back to the page, so typing goes to the text and not to the list.
  if (wxWindow* canvas = m_pView->GetCanvas()) canvas->SetFocus();
  CTextEditor* editor = m_pView->FindTextEditor();
  if (!editor || !editor->Cursor().Selection()) return;
  float size = 0;
  ZPFont* font = zpTLSelectGetCommonFontSize(editor->Cursor().Selection(), &size);
  if (!font) {
    // The selection mixes fonts, or none could be found, so the list returns to its first entry.
    m_pFontList->SetSelection(0);
    return;
  }
  // Choosing a font shows it; applying it is the text format bar's work.
  char name[100] = {};
  zpFontGetName(font, name, sizeof name);
  // A choice that differs from the selection's own font is not applied: the list goes back to the
  // current problem font.
  if (text.utf8_string() != name) SelectProblemFont();
}

int FontReportDialog::DoModal() {
  // Called by hand before the window shows, so a dialog kept from an earlier showing starts with
  // fresh controls.
  OnInitDialog();
  return CBCGPDialogStyled::DoModal();
}

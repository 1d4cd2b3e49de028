/*
 * Builds two dialogs whose value controls are registered in a map under the text of their label,
 * so facts are filled in and read back by that text. For the document dialog, SetDocument comes
 * first and then DoModal, which fills the controls through OnInitDialog before the window appears.
 * Title, subject, author and keywords can be edited: typing raises m_bInfoChanged, and OnOK writes
 * the four back when that flag is set and the edits are enabled. The security link can change the
 * encryption level, and with it that enabling, while the dialog is open. The member dialog is
 * read-only and takes its facts from a ZPExternalFile record.
 */
#include "gui/dialogs/docpropsdialog.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <wx/button.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/zpdoc.h"
#include "document/zpdoc_restrict.h"
#include "document/zpdoc_state.h"
#include "document/zpdoccollection.h"
#include "gui/controls/changelogdlg.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/controls/xhyperlink.h"
#include "gui/dialogs/securitydlg.h"
#include "gui/view/activedoc.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/cmdtarget.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "runtime/pdfdate.h"
#include "security/zpsecurity.h"
#include "security/zpsecurity_save.h"

namespace {

// OnInitDialog restores the window position under this key, and OnOK and OnCancel save it there;
// all three must use the same one or the saved position is not found again.
constexpr const char* kWindowName = "DocPropsDialog";

// Rows of the template that sit in the right-hand pair of a line.
struct Pair {
  // The constructor puts left at grid column 0 with its value in column 1, and right at column 2
  // with its value in column 3.
  const char* left;
  const char* right;
};

// Anything but 0 reads "Yes", so flags and other integer results can be passed as they come.
wxString yesNo(int value) { return value ? "Yes" : "No"; }

// Units are binary and the division is done in doubles: 1572864 bytes give "1.50 MB (1536.0 KB)",
// and 512 bytes give "0.00 MB (0.5 KB)".
wxString sizeText(int64_t bytes) {
  if (bytes < 0) bytes = 0;  // an unreadable file
  return wxString::Format("%.2f MB (%.1f KB)", double(bytes) / 1048576.0, double(bytes) / 1024.0);
}

// Levels 0, 1, 2, 3 and 5 have a fixed text. For any other level, 4 among them, the document is
// asked whether it uses AES, which is the sole reason doc is passed.
wxString securityText(ZPDoc* doc, int32_t version) {
  switch (version) {
    case 0: return "None";
    case 1: return "Acrobat 3 onwards (40 bit RC4)";
    case 2: return "Acrobat 5 onwards (128 bit RC4)";
    case 3: return "Unpublished (128 bit RC4)";
    case 5: return "Acrobat X onwards (256 bit AES)";
    default: return zpDocGetUseAES(doc) ? "Acrobat 7 onwards (128 bit AES)" : "Acrobat 6 onwards (128 bit RC4)";
  }
}

// "&Help" on the left (its topic), then "OK" and, with cancel, "Cancel".
wxSizer* buttonRow(wxWindow* dialog, const char* topic, bool cancel) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* help = new wxButton(dialog, wxID_HELP, "&Help");
  row->Add(help);
  // The spacer takes up the spare width, which keeps Help at the left edge and pushes the other
  // buttons to the right.
  row->AddStretchSpacer();
  auto* ok = new wxButton(dialog, wxID_OK, "OK");
  ok->SetDefault();
  row->Add(ok, 0, wxLEFT, 8);
  if (cancel) row->Add(new wxButton(dialog, wxID_CANCEL, "Cancel"), 0, wxLEFT, 8);
  BindHelpTopic(dialog, help, topic);
  return row;
}

}  // namespace

DocPropsDialog::DocPropsDialog(wxWindow* parent) : CBCGPDialogStyled(parent, wxID_ANY, "Document Properties") {
  // Controls are created without their facts, which OnInitDialog supplies. The grid has four
  // columns, label and value twice over. The lambdas below capture row by reference, so it may be
  // advanced only when a line is complete, never between its left and right half.
  auto* panel = this;
  auto* grid = new wxGridBagSizer(4, 8);
  SetSizer(new wxBoxSizer(wxVERTICAL));
  GetSizer()->Add(grid, 1, wxALL | wxEXPAND, 8);
  int row = 0;
  // A wide value spans columns 1 to 3. A narrow one takes the single column after its label, so
  // with column 2 the value lands in column 3 and two pairs fit on one line.
  auto place = [&](wxWindow* label, wxWindow* value, int column, bool wide) {
    if (label) grid->Add(label, wxGBPosition(row, column), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    grid->Add(value, wxGBPosition(row, column + 1), wxGBSpan(1, wide ? 3 : 1), wxEXPAND | wxALIGN_CENTER_VERTICAL);
  };
  auto label = [&](const wxString& text) { return new wxStaticText(panel, wxID_ANY, text); };

  // "File Name:" and "Name in Portfolio:" share one place; OnInitDialog shows one of them.
  m_pFileNameLabel = label("File Name:");
  m_pPortfolioNameLabel = label("Name in Portfolio:");
  m_pFileName = new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxSize(360, -1),
                               wxTE_MULTILINE | wxTE_READONLY | wxTE_NO_VSCROLL);
  auto* names = new wxBoxSizer(wxVERTICAL);
  names->Add(m_pFileNameLabel);
  names->Add(m_pPortfolioNameLabel);
  m_pFileNameLabel->Hide();
  grid->Add(names, wxGBPosition(row, 0), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_pFileName, wxGBPosition(row, 1), wxGBSpan(1, 3), wxEXPAND);
  // Both labels lead to the same edit, so GetFact returns the same text under either; IsFactShown
  // tells which of the two is visible.
  m_facts["File Name:"] = m_facts["Name in Portfolio:"] = m_pFileName;
  row++;

  // The label text, colon included, becomes the key in m_facts. SetFact with any other spelling
  // finds no entry and does nothing.
  auto addStatic = [&](const wxString& text, int column, bool wide) {
    auto* value = new wxStaticText(panel, wxID_ANY, "");
    place(label(text), value, column, wide);
    m_facts[text] = value;
    return value;
  };
  addStatic("File Size:", 0, true);
  row++;
  // Indexed by InfoField, so the order must follow that enum: title, subject, author, keywords.
  const char* infoLabels[4] = {"&Title:", "&Subject:", "&Author:", "&Keywords:"};
  for (int field : {INFO_TITLE, INFO_SUBJECT, INFO_AUTHOR, INFO_KEYWORDS}) {
    long style = field == INFO_SUBJECT ? wxTE_MULTILINE : 0;
    // The subject gets room for three text lines plus 8 pixels of border: a character height of 16
    // gives 56. A height of -1 leaves the others at their default.
    wxSize size(-1, field == INFO_SUBJECT ? 3 * GetCharHeight() + 8 : -1);
    m_pInfo[field] = new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, size, style);
    // The edits are filled with ChangeValue, which sends no wxEVT_TEXT, so filling the form does
    // not count as a change by the user.
    m_pInfo[field]->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnInfoChanged(); });
    place(label(infoLabels[field]), m_pInfo[field], 0, true);
    // The ampersand that marks the access key is stripped, so "&Title:" is looked up as "Title:".
    m_facts[wxStripMenuCodes(infoLabels[field])] = m_pInfo[field];
    row++;
  }
  for (const char* text : {"Creator:", "Producer:"}) {
    // Read-only edits, not static texts: OnInitDialog casts these two to wxTextCtrl without a
    // check and relies on what is created here.
    auto* value = new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    place(label(text), value, 0, true);
    m_facts[text] = value;
    row++;
  }
  addStatic("Created:", 0, true);
  row++;
  // Makes a label and a link that starts as a single blank, and binds the click by id so that
  // OnLinkClicked learns which link it was. Column 0 gives a wide link, column 2 a narrow one.
  // Both controls are returned because the restrictions row has to hide the label as well as the
  // link.
  auto addLink = [&](const wxString& text, int id, const wxString& tooltip, int column) {
    // The link only tells the dialog: no address is opened.
    CXHyperLink* link = CreateActionLink(panel, id, " ", tooltip);
    link->SetUnderline(1);
    panel->Bind(wxEVT_XHYPERLINK_CLICKED, [this, id](wxCommandEvent&) { OnLinkClicked(id); }, id);
    auto* title = label(text);
    place(title, link, column, column == 0);
    m_facts[text] = link;
    return std::make_pair(title, link);
  };
  m_pModifiedLink = addLink("Modified:", IDC_MODIFIED_LINK, "Click to open 'Change Log'", 0).second;
  row++;
  m_pSecurityLink = addLink("Security:", IDC_SECURITY_LINK, "Click to open 'Security'", 0).second;
  row++;
  addStatic("PDF Version:", 0, false);
  // Shares its line with "PDF Version:", hence column 2 and no row++ between the two.
  auto restrictions =
      addLink("User Restrictions:", IDC_USER_RESTRICTIONS_LINK, "Click to open 'User Restrictions'", 2);
  m_pRestrictionsLabel = restrictions.first;
  m_pRestrictionsLink = restrictions.second;
  // The row stays hidden, as the template has it.
  m_pRestrictionsLabel->Hide();
  m_pRestrictionsLink->Hide();
  row++;
  for (const Pair& pair : {Pair{"Page Count:", "Resource Page:"}, Pair{"Tagged:", "Linearised:"},
                           Pair{"Acro Form:", "Layout Info:"}}) {
    addStatic(pair.left, 0, false);
    addStatic(pair.right, 2, false);
    row++;
  }
  // Columns 1 and 3 hold the values, so extra width goes to them while the labels keep their size.
  grid->AddGrowableCol(1);
  grid->AddGrowableCol(3);

  GetSizer()->Add(buttonRow(this, "Properties", true), 0, wxALL | wxEXPAND, 8);
  // These handlers do not skip the event, so wxDialog's own handling of OK does not run and OnOK
  // can refuse and leave the dialog open.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
  GetSizer()->SetSizeHints(this);
}

void DocPropsDialog::SetDocument(bool fromPortfolioParent, COrvaloUnekView* view, COrvaloUnekView*) {
  m_pView = view;
  m_pViewDoc = view ? view->GetDocument() : GetActiveDoc();
  m_pDoc = m_pViewDoc ? m_pViewDoc->GetPdfDoc() : nullptr;
  // A document that belongs to no portfolio stays the one shown, even when the portfolio was asked
  // for. With no document at all m_pDoc is null, and DoModal answers IDCANCEL.
  if (fromPortfolioParent && m_pDoc)
    if (ZPDoc* portfolio = zpDocGetCollectionParent(m_pDoc)) m_pDoc = portfolio;
}

int DocPropsDialog::DoModal() {
  if (!m_pDoc) return IDCANCEL;
  if (!OnInitDialog()) return IDCANCEL;
  // OnOK and OnCancel set this flag. If the base class returns IDOK while it is still false, no
  // button handler ran and OnOK has to be called here; if it is true, OnOK must not run a second
  // time.
  m_bEnded = false;
  int answer = CBCGPDialogStyled::DoModal();
  // An answer given without the window (a test's hook) is OK pressed on the filled-in form.
  if (answer == IDOK && !m_bEnded && !OnOK()) return IDCANCEL;
  return answer;
}

wxString DocPropsDialog::GetFact(const wxString& label) const {
  // Uses find and not [], which would add a null control for an unknown label and crash the next
  // lookup of it.
  auto it = m_facts.find(label);
  if (it == m_facts.end()) return "";
  if (auto* edit = dynamic_cast<wxTextCtrl*>(it->second)) return edit->GetValue();
  return it->second->GetLabel();
}

bool DocPropsDialog::IsFactShown(const wxString& label) const {
  // The controls behind these three labels can be hidden, so they are asked; any other registered
  // label counts as shown. IsShown reports the control's own state, so the answer also holds
  // before the dialog is on screen.
  if (label == "File Name:") return m_pFileNameLabel->IsShown();
  if (label == "Name in Portfolio:") return m_pPortfolioNameLabel->IsShown();
  if (label == "User Restrictions:") return m_pRestrictionsLink->IsShown();
  return m_facts.count(label) != 0;
}

void DocPropsDialog::SetFact(const wxString& label, const wxString& text) {
  auto it = m_facts.find(label);
  if (it == m_facts.end()) return;
  // ChangeValue raises no text event, so setting a fact leaves m_bInfoChanged alone.
  if (auto* edit = dynamic_cast<wxTextCtrl*>(it->second)) edit->ChangeValue(text);
  else it->second->SetLabel(text);
}

void DocPropsDialog::ShowInfoString(wxTextCtrl* edit, const char* key) {
  // The string returned belongs to this method, which frees it. A null result empties the edit,
  // and free accepts null. Clearing the error state afterwards keeps a failed lookup from being
  // reported later as OnOK's reason for a failed write.
  ichar* text = zpDocGetInfoString(m_pDoc, key);
  edit->ChangeValue(text ? wxStringFromIstr(text) : wxString());
  free(text);
  dvkErrorClear();
}

// The date in words; a date that cannot be read is shown as it stands.
wxString DocPropsDialog::ShowInfoDate(const wxString& label, const char* key) {
  ichar* text = zpDocGetInfoString(m_pDoc, key);
  wxString shown;
  if (text) {
    std::string date = wxStringFromIstr(text).utf8_string();
    free(text);
    // The raw date is cut to 99 bytes before it is converted; the cut text is also what is shown
    // when the conversion fails.
    if (date.size() > 99) date.resize(99);
    char words[200];
    shown = pdDate2Str(words, "%X, %A %B %d, %Y", date.c_str()) == 0 ? wxString::FromUTF8(words)
                                                                     : wxString::FromUTF8(date);
  }
  dvkErrorClear();
  SetFact(label, shown);
  // Returned as well as shown, because the "Modified:" link needs the same text through
  // SetLinkText. It is empty when the document has no such entry.
  return shown;
}

bool DocPropsDialog::OnInitDialog() {
  if (!m_pDoc) return false;
  ShowInfoString(m_pInfo[INFO_TITLE], "Title");
  ShowInfoString(m_pInfo[INFO_AUTHOR], "Author");
  ShowInfoString(m_pInfo[INFO_SUBJECT], "Subject");
  ShowInfoString(m_pInfo[INFO_KEYWORDS], "Keywords");
  // m_facts holds plain wxWindow pointers; the casts are valid because the constructor made both
  // controls wxTextCtrl.
  ShowInfoString(static_cast<wxTextCtrl*>(m_facts["Creator:"]), "Creator");
  ShowInfoString(static_cast<wxTextCtrl*>(m_facts["Producer:"]), "Producer");
  ShowInfoDate("Created:", "CreationDate");
  wxString modified = ShowInfoDate("Modified:", "ModDate");
  m_nEncryption = zpDocGetEncryption(m_pDoc, nullptr);

  const char* path = zpDocGetPath(m_pDoc);
  // The member name is asked for only when the document has a portfolio; otherwise it stays null
  // and the path is shown instead.
  const char* memberName = zpDocGetCollectionParent(m_pDoc) ? zpDocGetCollectionFileName(m_pDoc, nullptr) : nullptr;
  bool member = zpDocGetCollectionParent(m_pDoc) != nullptr;
  if (member) {
    // A member whose name cannot be read keeps both labels but this one hidden, the field empty.
    m_pFileName->ChangeValue(memberName ? wxString::FromUTF8(memberName) : wxString());
    m_pPortfolioNameLabel->Show();
    m_pFileNameLabel->Hide();
  } else {
    // A title that begins with "Untitled" shows just that word in place of the path, so
    // "Untitled2" also reads "Untitled". A null path leaves the field empty.
    bool untitled = m_pViewDoc && m_pViewDoc->GetTitle().StartsWith("Untitled");
    m_pFileName->ChangeValue(untitled ? wxString("Untitled") : wxString::FromUTF8(path ? path : ""));
    m_pPortfolioNameLabel->Hide();
    m_pFileNameLabel->Show();
  }
  // Without a path there is no file to measure and the size reads "0.00 MB (0.0 KB)". A negative
  // result for an unreadable file ends up the same through sizeText.
  SetFact("File Size:", sizeText(path && *path ? dvkFileSize(path) : 0));
  SetFact("Page Count:", wxString::Format("%d", int(zpDocGetPageCount(m_pDoc))));
  SetFact("Linearised:", yesNo(zpDocIsLinearized(m_pDoc)));
  SetFact("Acro Form:", yesNo(zpDocHasFormFields(m_pDoc)));
  SetFact("Tagged:", yesNo(zpDocIsMarked(m_pDoc)));
  SetFact("Resource Page:", yesNo(m_pDoc->resourcePageCount > 0));
  // Three answers from two questions: valid gives "Yes", and only when it is not valid does the
  // second question separate "Invalid" from "No".
  SetFact("Layout Info:", zpDocStructureIsValid(m_pDoc)          ? wxString("Yes")
                          : zpDocStructureWasInvalidated(m_pDoc) ? wxString("Invalid")
                                                                 : wxString("No"));
  SetFact("PDF Version:", wxString::Format("%.1f", double(zpDocGetVersion(m_pDoc))));
  dvkErrorClear();
  RestoreDialogPosition(kWindowName, this);
  // Reset after the edits have been filled, so from here on the flag stands for changes made in
  // the open form.
  m_bInfoChanged = false;

  m_pRestrictionsLink->SetLinkText(yesNo(zpDocHasUserRestrictions(m_pDoc)));
  // An empty date becomes a blank, the text the link was created with.
  m_pModifiedLink->SetLinkText(modified.empty() ? wxString(" ") : modified);
  UpdateSecurityLink();
  Layout();
  return true;
}

void DocPropsDialog::UpdateSecurityLink() {
  m_nEncryption = zpDocGetEncryption(m_pDoc, nullptr);
  // A document without encryption skips the password test and stays editable.
  bool editable = true;
  if (m_nEncryption != 0) {
    ichar password[128] = {};
    // The owner password the document holds is fetched with its length and checked against the
    // same document. A result of 0 means it does not open the document as owner, and the Info
    // edits are disabled.
    int64_t length = zpDocGetOwnerPassword(m_pDoc, password);
    editable = zpDocCheckOwnerPassword(m_pDoc, password, length) != 0;
    dvkErrorClear();
  }
  // The four edits are switched together, which is why OnOK can test the title edit alone.
  for (wxTextCtrl* edit : m_pInfo) edit->Enable(editable);
  m_pSecurityLink->SetLinkText(securityText(m_pDoc, m_nEncryption));
  m_pSecurityLink->GetParent()->Layout();  // the link fits its new text
}

long DocPropsDialog::OnLinkClicked(int id) {
  switch (id) {
    case IDC_MODIFIED_LINK: OnChangeLog(); break;
    case IDC_SECURITY_LINK: OnSecurity(); break;
    case IDC_USER_RESTRICTIONS_LINK: OnUserRestrictions(); break;
    default: break;
  }
  return 0;
}

void DocPropsDialog::OnChangeLog() {
  CChangeLog dialog(m_pDoc, this);
  RestoreDialogPosition("ChangeLog", &dialog);
  // One skipped paint is requested before the dialog opens and another when it ends with anything
  // but OK; OnSecurity does the same.
  SkipActiveViewPaints(1);
  if (dialog.DoModal() != IDOK) SkipActiveViewPaints(1);
}

void DocPropsDialog::OnSecurity() {
  if (!m_pViewDoc) return;
  SecurityDlg dialog(m_pDoc, this);
  SkipActiveViewPaints(1);
  if (dialog.DoModal() != IDOK) {
    SkipActiveViewPaints(1);
    return;
  }
  // OK alone is not enough: without a real change the document is not marked as modified.
  if (!dialog.m_bChanged) return;
  // The new level can change whether the Info edits are enabled, so the edits are refreshed
  // together with the link text.
  UpdateSecurityLink();
  MarkViewDocModified();
}

void DocPropsDialog::OnUserRestrictions() {
  // The command is run by the frame, not by this dialog; without a frame the click does nothing.
  if (ViewHost* frame = ViewHost::Get()) frame->RunCommand(ID_EDIT_USERCONFIG);
}

void DocPropsDialog::MarkViewDocModified() {
  if (m_pViewDoc) m_pViewDoc->SetModifiedFlag();
}

bool DocPropsDialog::OnOK() {
  // Disabled edits (an encrypted document without its owner password) are never written.
  if (m_bInfoChanged && m_pInfo[INFO_TITLE]->IsEnabled()) {
    // Indexed by InfoField and allocated here. The strings are freed straight after the call,
    // before its result is looked at, so the error path leaks nothing.
    ichar* texts[4] = {};
    for (int field : {INFO_TITLE, INFO_SUBJECT, INFO_AUTHOR, INFO_KEYWORDS})
      texts[field] = istrFromWxStringAlloc(m_pInfo[field]->GetValue());
    // All four entries are written even if just one was edited. On refusal m_bInfoChanged stays
    // set, so pressing OK again repeats the attempt.
    int rc = zpDocSetInfoStrings(m_pDoc, texts[INFO_TITLE], texts[INFO_SUBJECT], texts[INFO_AUTHOR],
                                 texts[INFO_KEYWORDS]);
    for (ichar* text : texts) free(text);
    if (rc) {
      // The engine's own reason, so the user learns what went wrong.
      const char* reason = dvkErrorGetCode() ? dvkErrorGetMessage() : dvkErrorCodeText(rc);
      wxString message =
          wxString::Format("Unable to make changes to the document properties: %s", wxString::FromUTF8(reason));
      // Cleared only after reason has been copied into the message, since reason may come from the
      // error state itself.
      dvkErrorClear();
      ShowMessageUtf8(message.utf8_str());
      return false;
    }
    MarkViewDocModified();
    m_bInfoChanged = false;
  }
  SaveWindowPosition(kWindowName, this);
  m_bEnded = true;
  // When DoModal calls here after the base class has returned, no modal loop is running and there
  // is nothing to end; m_bEnded has already recorded the answer.
  if (IsModal()) EndModal(wxID_OK);
  return true;
}

// Typed Info texts are dropped without being written, but the window position is saved just as
// with OK.
void DocPropsDialog::OnCancel() {
  SaveWindowPosition(kWindowName, this);
  m_bEnded = true;
  if (IsModal()) EndModal(wxID_CANCEL);
}

// ---- File Properties ------------------------------------------------------------------------------

FilePropsDialog::FilePropsDialog(wxWindow* parent) : CBCGPDialogStyled(parent, wxID_ANY, "File Properties") {
  auto* grid = new wxFlexGridSizer(2, 4, 8);
  grid->AddGrowableCol(1);
  // These texts are the visible labels and also the keys in m_facts. OnInitDialog looks them up
  // with [] and uses the result at once, so a label changed here must be changed there too, or it
  // would meet a null control.
  for (const char* label : {"Name in Portfolio:", "File name:", "File Type:", "File Size:"}) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* value = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(320, -1), wxTE_READONLY);
    grid->Add(value, 1, wxEXPAND);
    m_facts[label] = value;
  }
  SetSizer(new wxBoxSizer(wxVERTICAL));
  GetSizer()->Add(grid, 1, wxALL | wxEXPAND, 8);
  // The dialog is read-only, so there is nothing to cancel and the row has no Cancel button.
  GetSizer()->Add(buttonRow(this, "Properties5", false), 0, wxALL | wxEXPAND, 8);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    SaveWindowPosition("FilePropsDialog", this);
    if (IsModal()) EndModal(wxID_OK);
  }, wxID_OK);
  GetSizer()->SetSizeHints(this);
}

void FilePropsDialog::SetFile(COrvaloUnekView*, COrvaloUnekView*, const ZPExternalFile* member) { m_pMember = member; }

bool FilePropsDialog::OnInitDialog() {
  if (!m_pMember) return false;
  // The record's texts are bounded arrays: read no further than they reach.
  auto text = [](const char* field, size_t size) { return wxString::FromUTF8(field, strnlen(field, size)); };
  const wxString path = text(m_pMember->extractedPath, sizeof m_pMember->extractedPath);
  m_facts["Name in Portfolio:"]->ChangeValue(text(m_pMember->name, sizeof m_pMember->name));
  m_facts["File name:"]->ChangeValue(path);
  const std::string file = path.utf8_string();
  // An empty path is passed to neither the type nor the size lookup: the type stays empty and the
  // size reads "0.00 MB (0.0 KB)".
  const char* type = file.empty() ? nullptr : zpFileMimeType(file.c_str());
  m_facts["File Type:"]->ChangeValue(type ? wxString::FromUTF8(type) : wxString());
  m_facts["File Size:"]->ChangeValue(sizeText(file.empty() ? 0 : dvkFileSize(file.c_str())));
  dvkErrorClear();
  return true;
}

int FilePropsDialog::DoModal() {
  // The fields are filled before the window is shown, and a missing record ends the call without
  // showing it.
  if (!OnInitDialog()) return IDCANCEL;
  return CBCGPDialogStyled::DoModal();
}

wxString FilePropsDialog::GetFact(const wxString& label) const {
  // An unknown label gives an empty text and, thanks to find, adds no entry to the map.
  auto it = m_facts.find(label);
  return it == m_facts.end() ? wxString() : it->second->GetValue();
}

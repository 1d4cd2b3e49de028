// The document security dialog.
#include "gui/dialogs/securitydlg.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/zpprivdict.h"
#include "gui/controls/messagebox.h"
#include "gui/features/ui/passworddlg.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/zpcrypto.h"
#include "security/zpsecurity.h"
#include "security/zpsecurity_save.h"

namespace {

// Shows a document's encryption, passwords and permissions and writes the user's choices back into
// the document's settings. Opening fills the controls from the document, and UpdateControls then
// decides from the level, the boxes and m_bOwnerRights what can be used. Without owner rights the
// dialog is locked until OnUnlock accepts a master password, and until then OK writes nothing. OK
// runs through TransferDataFromWindow and OnApply to ApplySettings, whose false answer means that
// the settings were refused. Passwords travel as SecurityPassword, with temporary copies wiped
// along the way.
constexpr const char* kWindowName = "Security";
constexpr unsigned kVerifyCaptionId = 831;
constexpr unsigned kMasterCaptionId = 832;
constexpr unsigned kDifferentPasswordsId = 833;
constexpr unsigned kOpenPromptId = 2439;
constexpr unsigned kShortPasswordId = 2458;
constexpr unsigned kMasterPromptId = 2525;

// Encryption version and AES of each level.
constexpr int kLevelVersion[] = {0, 1, 2, 4, 4, 5};
// Changes-allowed level of each entry of the two editing lists.
constexpr int kChanges40[] = {ZPCHANGES_MODIFY, ZPCHANGES_COMMENT, ZPCHANGES_ALL};
constexpr int kChanges128[] = {ZPCHANGES_ASSEMBLE, ZPCHANGES_FORMS, ZPCHANGES_COMMENT, ZPCHANGES_ALL};

// Overwrites the characters of a text that held a password before letting it go.
void wipeText(wxString& text) {
  // The characters are overwritten in place first, since clear alone could leave them in the
  // string's memory.
  for (wxString::iterator it = text.begin(); it != text.end(); ++it) *it = wxUniChar(' ');
  text.clear();
}

// A window text as 16-bit units, cut at 127 units (never inside a surrogate pair); the text is
// wiped.
void takeText(wxString& text, SecurityPassword& out) {
  ichar units[128];
  int64_t n = 0;
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    uint32_t cp = (*it).GetValue();
    const int need = cp > 0xFFFF ? 2 : 1;
    // The test covers the whole character: with 126 units taken, one that needs two would make
    // 128, so the text ends at 126.
    if (n + need > 127) break;
    if (need == 2) {
      // Surrogate arithmetic: U+1F600 less 0x10000 is 0xF600, whose upper bits give 0xD83D and
      // whose lower ten give 0xDE00.
      cp -= 0x10000;
      units[n++] = ichar(0xD800 + (cp >> 10));
      units[n++] = ichar(0xDC00 + (cp & 0x3FF));
    } else {
      units[n++] = ichar(cp);
    }
  }
  out.Set(units, n);
  // The unit buffer and the source text are both spent once out has its copy; a caller that needs
  // the text afterwards must keep its own.
  zpSecWipe(units, sizeof units);
  wipeText(text);
}

void readEdit(wxTextCtrl* edit, SecurityPassword& out) {
  // GetValue returns a copy, and takeText wipes that copy; the edit itself keeps its text, so a
  // refused OK leaves the password in place.
  wxString value = edit->GetValue();
  takeText(value, out);
}

void showInEdit(wxTextCtrl* edit, const SecurityPassword& password) {
  // The string made for the edit is a further copy of the password, so it is wiped once shown.
  wxString value = wxStringFromIstr(password.text);
  edit->ChangeValue(value);
  wipeText(value);
}

struct FreeText {
  void operator()(ichar* text) const { free(text); }
};
using OwnedText = std::unique_ptr<ichar, FreeText>;

// The password dialog with the caption and prompt of two strings; IDOK with the typed text. The
// active view skips a paint before it and again after Cancel.
int askPassword(wxWindow* parent, int attempt, unsigned captionId, unsigned promptId, SecurityPassword& typed) {
  // Declared before the dialog, so the raw pointers given to SetTexts outlive it.
  const OwnedText caption(istrFromWxStringAlloc(LoadString(captionId)));
  const OwnedText prompt(istrFromWxStringAlloc(LoadString(promptId)));
  PasswordDlg dialog(attempt, parent);
  dialog.SetTexts(caption.get(), prompt.get());
  const int answer = RunModalOverView(dialog);
  // On OK takeText already wipes the dialog's string; the wipe below also covers Cancel, when the
  // text must not reach typed.
  if (answer == IDOK) takeText(dialog.m_strPassword, typed);
  wipeText(dialog.m_strPassword);
  dialog.GetPasswordEdit()->ChangeValue(wxString());
  return answer;
}

wxStaticText* heading(wxWindow* parent, const wxString& text) {
  auto* label = new wxStaticText(parent, wxID_ANY, text);
  label->SetFont(label->GetFont().Bold());
  return label;
}

}  // namespace

// ---- SecurityPassword ------------------------------------------------------------------------

void SecurityPassword::Clear() {
  zpSecWipe(text, sizeof text);
  length = 0;
}

void SecurityPassword::Set(const ichar* from, int64_t count) {
  // Clearing comes first, so from must not point into this object's own text. A null pointer or a
  // count of 0 or less leaves the password empty.
  Clear();
  if (!from || count <= 0) return;
  length = count < 127 ? count : 127;
  memcpy(text, from, size_t(length) * sizeof(ichar));
}

bool SecurityPassword::Equals(const SecurityPassword& other) const {
  // The lengths must agree before that many units are compared. Two empty passwords are equal, so
  // ApplySettings tests for a length before it objects to equal ones.
  return length == other.length && memcmp(text, other.text, size_t(length) * sizeof(ichar)) == 0;
}

// ---- The dialog ------------------------------------------------------------------------------

SecurityDlg::SecurityDlg(ZPDoc* doc, wxWindow* parent)
    : CBCGPDialogStyled(parent, wxID_ANY, "Document Security"), m_pDoc(doc) {
  const ichar empty[] = {0};
  // If the empty password does not pass the check, a user password is set. The owner test works
  // the same way, and a null document counts as having neither.
  m_bHasOpenPassword = doc && !zpDocCheckUserPassword(doc, empty);
  m_bHasMasterPassword = doc && !zpDocCheckOwnerPassword(doc, empty, 0);
  ichar buffer[ZPSEC_PASSWORD_UNITS];
  int64_t n = zpDocGetUserPassword(doc, buffer);
  m_strUserPassword.Set(buffer, n);
  n = zpDocGetOwnerPassword(doc, buffer);
  m_strOwnerPassword.Set(buffer, n);
  zpSecWipe(buffer, sizeof buffer);
  Build();
}

SecurityDlg::~SecurityDlg() {
  // The edits' texts go with the dialog; what the dialog can reach of them is emptied first.
  if (m_pUserEdit) m_pUserEdit->ChangeValue(wxString());
  if (m_pMasterEdit) m_pMasterEdit->ChangeValue(wxString());
}

void SecurityDlg::Build() {
  const int gap = FromDIP(6);
  auto* column = new wxBoxSizer(wxVERTICAL);

  auto* levelRow = new wxBoxSizer(wxHORIZONTAL);
  levelRow->Add(new wxStaticText(this, wxID_ANY, "Security &Level:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  // The order is the level itself: GetLevel returns the list index, which picks the entry of
  // kLevelVersion. A new level has to be added to both and to the LEVEL_ constants.
  const wxString levels[] = {"None",
                             "Acrobat 3 onwards (40-bit)",
                             "Acrobat 5 onwards (128-bit)",
                             "Acrobat 6 onwards (128-bit)",
                             "Acrobat 7 onwards (128-bit AES)",
                             "Acrobat X onwards (256-bit AES)"};
  m_pLevel = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, WXSIZEOF(levels), levels);
  levelRow->Add(m_pLevel, 1, wxEXPAND);
  column->Add(levelRow, 0, wxALL | wxEXPAND, gap);

  column->Add(heading(this, "Passwords:"), 0, wxLEFT | wxRIGHT | wxTOP, gap);
  auto* passwords = new wxFlexGridSizer(3, gap, gap);
  passwords->AddGrowableCol(2);
  const wxSize editSize(FromDIP(200), -1);
  m_pRequireOpen = new wxCheckBox(this, wxID_ANY, "Required to &Open Document");
  m_pUserLabel = new wxStaticText(this, wxID_ANY, "&User:");
  m_pUserEdit = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, editSize, wxTE_PASSWORD);
  m_pRequireMaster = new wxCheckBox(this, wxID_ANY, "&Required to Change Security");
  m_pMasterLabel = new wxStaticText(this, wxID_ANY, "&Master:");
  m_pMasterEdit = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, editSize, wxTE_PASSWORD);
  m_pUserEdit->SetMaxLength(127);
  m_pMasterEdit->SetMaxLength(127);
  for (wxWindow* item : {static_cast<wxWindow*>(m_pRequireOpen), static_cast<wxWindow*>(m_pUserLabel),
                         static_cast<wxWindow*>(m_pUserEdit), static_cast<wxWindow*>(m_pRequireMaster),
                         static_cast<wxWindow*>(m_pMasterLabel), static_cast<wxWindow*>(m_pMasterEdit)})
    passwords->Add(item, 0, wxALIGN_CENTER_VERTICAL | (dynamic_cast<wxTextCtrl*>(item) ? wxEXPAND : 0));
  column->Add(passwords, 0, wxALL | wxEXPAND, gap);

  column->Add(heading(this, "Allow:"), 0, wxLEFT | wxRIGHT | wxTOP, gap);
  auto* allow = new wxFlexGridSizer(2, gap, gap);
  allow->AddGrowableCol(1);
  m_pEditing = new wxCheckBox(this, wxID_ANY, "&Editing:");
  // The entries stand in the order of kChanges40 and kChanges128, which turn the selected index
  // into a permission level. OnInitDialog maps back by the same positions.
  const wxString changes40[] = {"Content Only", "Comments & Form-Filling", "Everything"};
  const wxString changes128[] = {"Only Document Assembly", "Only Form-Filling & Signing",
                                 "Commenting, Form-Filling & Signing", "Everything"};
  m_pChanges40 = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, WXSIZEOF(changes40), changes40);
  m_pChanges128 = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, WXSIZEOF(changes128), changes128);
  // The two editing lists share one place; the level shows one of them.
  auto* changes = new wxBoxSizer(wxHORIZONTAL);
  changes->Add(m_pChanges40, 1, wxEXPAND);
  changes->Add(m_pChanges128, 1, wxEXPAND);
  allow->Add(m_pEditing, 0, wxALIGN_CENTER_VERTICAL);
  allow->Add(changes, 1, wxEXPAND);
  m_pPrinting = new wxCheckBox(this, wxID_ANY, "&Printing:");
  // Index 0 is high and 1 low; OnInitDialog and ApplySettings rely on that.
  const wxString qualities[] = {"High Quality", "Low Quality"};
  m_pPrintQuality = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, WXSIZEOF(qualities), qualities);
  allow->Add(m_pPrinting, 0, wxALIGN_CENTER_VERTICAL);
  allow->Add(m_pPrintQuality, 1, wxEXPAND);
  column->Add(allow, 0, wxALL | wxEXPAND, gap);
  m_pCopying = new wxCheckBox(this, wxID_ANY, "&Copying / Extracting Content");
  m_pAccessibility = new wxCheckBox(this, wxID_ANY, "&Accessibility");
  m_pMetadata = new wxCheckBox(this, wxID_ANY, "&Searchable Metadata");
  m_pUnlocking = new wxCheckBox(this, wxID_ANY, "&Unlocking Locked Objects");
  for (wxCheckBox* box : {m_pCopying, m_pAccessibility, m_pMetadata, m_pUnlocking})
    column->Add(box, 0, wxLEFT | wxRIGHT | wxBOTTOM, gap);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_pOk = new wxButton(this, wxID_OK, "OK");
  m_pCancel = new wxButton(this, wxID_CANCEL, "Cancel");
  m_pUnlock = new wxButton(this, wxID_ANY, "&Unlock...");
  m_pHelp = new wxButton(this, wxID_HELP, "&Help");
  m_pOk->SetDefault();
  for (wxButton* button : {m_pOk, m_pCancel, m_pUnlock, m_pHelp}) buttons->Add(button, 0, wxALL, gap / 2);
  column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, gap);
  SetSizerAndFit(column);

  // Changes made from code send none of these events, so OnInitDialog and OnUnlock call
  // UpdateControls themselves.
  m_pLevel->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { UpdateControls(); });
  m_pEditing->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateControls(); });
  m_pPrinting->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateControls(); });
  m_pRequireOpen->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnRequireOpen(); });
  m_pRequireMaster->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnRequireMaster(); });
  m_pUnlock->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnUnlock(); });
  m_pHelp->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnHelp(); });
  // The handler does not skip the event, so OnClose has to end the dialog itself.
  m_pCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClose(); });
  ApplyVisualManagerStyle();
}

int SecurityDlg::GetLevel() const { return m_pLevel->GetSelection(); }

void SecurityDlg::ShowEditingList(bool fortyBit) {
  m_pChanges40->Show(fortyBit);
  m_pChanges128->Show(!fortyBit);
  // A sizer gives hidden windows no room, so a new layout moves the visible list into the shared
  // place.
  Layout();
}

void SecurityDlg::EnableEdit(wxTextCtrl* edit, wxStaticText* label, bool enable, bool focus) {
  edit->Enable(enable);
  label->Enable(enable);
  // Only the two password check boxes ask for the focus, and only when just ticked; the other
  // callers leave it where it is.
  if (!focus) return;
  edit->SelectAll();
  edit->ShowPosition(edit->GetInsertionPoint());
  edit->SetFocus();
}

bool SecurityDlg::OnInitDialog() {
  FixComboBoxCodePage(this);
  RestoreDialogPosition(kWindowName, this);

  // Owner rights: the empty owner password, or the one the document keeps for saving, checks out.
  ichar owner[ZPSEC_PASSWORD_UNITS];
  const int64_t ownerLength = zpDocGetOwnerPassword(m_pDoc, owner);
  m_bOwnerRights = m_pDoc && zpDocCheckOwnerPassword(m_pDoc, owner, ownerLength);
  zpSecWipe(owner, sizeof owner);
  m_bLocked = !m_bOwnerRights;
  // OK is not disabled while the dialog is locked: OnApply then accepts without writing.
  m_pUnlock->Enable(m_bLocked);
  m_pCancel->Enable(!m_bLocked);

  m_pRequireMaster->SetValue(m_bHasMasterPassword);
  m_pRequireOpen->SetValue(m_bHasOpenPassword);
  EnableEdit(m_pMasterEdit, m_pMasterLabel, m_bHasMasterPassword, false);
  EnableEdit(m_pUserEdit, m_pUserLabel, m_bHasOpenPassword, false);

  // The last entry of either editing list and high quality are the least restrictive choices. An
  // unencrypted document keeps them, because the branch below returns before the stored
  // permissions are read.
  m_pChanges40->SetSelection(2);
  m_pChanges128->SetSelection(3);
  m_pPrintQuality->SetSelection(0);

  const int32_t version = zpDocGetEncryption(m_pDoc, nullptr);
  if (version == 0) {
    // Nothing is forbidden yet, so a level chosen later starts with these four permissions ticked.
    for (wxCheckBox* box : {m_pAccessibility, m_pCopying, m_pPrinting, m_pEditing}) box->SetValue(true);
    m_pLevel->SetSelection(LEVEL_NONE);
    UpdateControls();
    m_pLevel->SetFocus();
    return false;
  }
  switch (version) {
    case 1: m_pLevel->SetSelection(LEVEL_RC4_40); break;
    case 2: m_pLevel->SetSelection(LEVEL_RC4_128); break;
    // Version 4 stands for two levels; the AES setting tells them apart.
    case 4: m_pLevel->SetSelection(zpDocGetUseAES(m_pDoc) ? LEVEL_AES_128 : LEVEL_RC4_128_V4); break;
    case 5: m_pLevel->SetSelection(LEVEL_AES_256); break;
    default: m_pLevel->SetSelection(wxNOT_FOUND); break;
  }

  // The box is the inverse of the stored setting: metadata is searchable when it is not encrypted.
  // ApplySettings inverts it again.
  m_pMetadata->SetValue(!zpDocGetEncryptMetadata(m_pDoc));
  m_pAccessibility->SetValue(zpDocGetAccessibilityAllowed(m_pDoc) != 0);
  m_pCopying->SetValue(zpDocGetCopyAllowed(m_pDoc) != 0);
  int highQuality = 0;
  m_pPrinting->SetValue(zpDocGetPrintAllowed(m_pDoc, &highQuality) != 0);
  m_pPrintQuality->SetSelection(highQuality ? 0 : 1);
  m_pUnlocking->SetValue(zpDocLockingAllowed(m_pDoc) != 0);

  const int changes = zpDocGetChangesAllowed(m_pDoc);
  // With no changes allowed the box is clear; the list then shows its last entry, greyed by
  // UpdateControls.
  m_pEditing->SetValue(changes != ZPCHANGES_NONE);
  if (GetLevel() == LEVEL_RC4_40) {
    ShowEditingList(true);
    m_pChanges40->SetSelection(changes == ZPCHANGES_MODIFY ? 0 : changes == ZPCHANGES_COMMENT ? 1 : 2);
  } else {
    ShowEditingList(false);
    m_pChanges128->SetSelection(changes == ZPCHANGES_ASSEMBLE  ? 0
                                : changes == ZPCHANGES_FORMS   ? 1
                                : changes == ZPCHANGES_COMMENT ? 2
                                                               : 3);
  }

  showInEdit(m_pMasterEdit, m_strOwnerPassword);
  showInEdit(m_pUserEdit, m_strUserPassword);
  UpdateControls();
  m_pLevel->SetFocus();
  return false;
}

void SecurityDlg::UpdateControls() {
  const int level = GetLevel();
  // Set before the level is tested, so a user with owner rights can leave None again.
  m_pLevel->Enable(m_bOwnerRights);
  EnableEdit(m_pUserEdit, m_pUserLabel, m_pRequireOpen->GetValue(), false);
  EnableEdit(m_pMasterEdit, m_pMasterLabel, m_pRequireMaster->GetValue(), false);
  // The tests build on each other, so their order matters. For AES at 128 bits the first switches
  // the print quality and metadata off, the second gives the print quality back if printing is
  // ticked, and the third gives metadata back. With no level selected none of the three applies.
  if (m_bOwnerRights && level != LEVEL_NONE) {
    if (level >= LEVEL_RC4_40) {
      for (wxWindow* item : {static_cast<wxWindow*>(m_pRequireOpen), static_cast<wxWindow*>(m_pRequireMaster),
                             static_cast<wxWindow*>(m_pEditing), static_cast<wxWindow*>(m_pPrinting),
                             static_cast<wxWindow*>(m_pCopying)})
        item->Enable();
      // At 40 bits the accessibility permission is not a bit of its own: it goes with editing.
      m_pAccessibility->Disable();
      m_pAccessibility->SetValue(m_pEditing->GetValue());
      ShowEditingList(true);
      m_pPrintQuality->Disable();
      m_pMetadata->Disable();
    }
    if (level >= LEVEL_RC4_128) {
      m_pAccessibility->Enable();
      ShowEditingList(false);
      m_pPrintQuality->Enable(m_pPrinting->GetValue());
    }
    if (level >= LEVEL_RC4_128_V4) m_pMetadata->Enable();
    m_pUnlocking->Enable();
    m_pChanges40->Enable(m_pEditing->GetValue());
    m_pChanges128->Enable(m_pEditing->GetValue());
    return;
  }
  // Reached for None or without owner rights: the ticks stay as they are and only their use is
  // stopped.
  for (wxWindow* item : {static_cast<wxWindow*>(m_pRequireOpen), static_cast<wxWindow*>(m_pRequireMaster),
                         static_cast<wxWindow*>(m_pEditing), static_cast<wxWindow*>(m_pPrinting),
                         static_cast<wxWindow*>(m_pUnlocking), static_cast<wxWindow*>(m_pCopying),
                         static_cast<wxWindow*>(m_pAccessibility), static_cast<wxWindow*>(m_pChanges40),
                         static_cast<wxWindow*>(m_pChanges128), static_cast<wxWindow*>(m_pPrintQuality),
                         static_cast<wxWindow*>(m_pMetadata)})
    item->Disable();
  EnableEdit(m_pUserEdit, m_pUserLabel, false, false);
  EnableEdit(m_pMasterEdit, m_pMasterLabel, false, false);
  m_pOk->SetFocus();
}

void SecurityDlg::OnRequireOpen() {
  const bool on = m_pRequireOpen->GetValue();
  EnableEdit(m_pUserEdit, m_pUserLabel, on, on);
}

void SecurityDlg::OnRequireMaster() {
  const bool on = m_pRequireMaster->GetValue();
  EnableEdit(m_pMasterEdit, m_pMasterLabel, on, on);
}

void SecurityDlg::OnUnlock() {
  // Repeats until a password is accepted or the prompt is cancelled; the count tells the password
  // dialog which try this is.
  for (int attempt = 0;; attempt++) {
    SecurityPassword typed;
    if (askPassword(this, attempt, kMasterCaptionId, kMasterPromptId, typed) != IDOK) return;
    if (!zpDocCheckOwnerPassword(m_pDoc, typed.text, typed.length)) continue;
    // The document keeps the accepted master password in its save settings (the check puts it
    // there); the dialog starts again from it and from the user password the document keeps.
    m_bOwnerRights = true;
    m_bLocked = false;
    m_pUnlock->Disable();
    m_pCancel->Enable();
    // The accepted password becomes the reference for ApplySettings, so leaving it unchanged needs
    // no confirmation.
    m_strOwnerPassword.Set(typed.text, typed.length);
    ichar user[ZPSEC_PASSWORD_UNITS];
    const int64_t userLength = zpDocGetUserPassword(m_pDoc, user);
    m_strUserPassword.Set(user, userLength);
    zpSecWipe(user, sizeof user);
    showInEdit(m_pMasterEdit, m_strOwnerPassword);
    showInEdit(m_pUserEdit, m_strUserPassword);
    UpdateControls();
    m_pLevel->SetFocus();
    return;
  }
}

bool SecurityDlg::ConfirmPassword(const SecurityPassword& password, unsigned promptId) {
  for (int attempt = 0;; attempt++) {
    SecurityPassword typed;
    // Asks again after each mismatch without a limit; only a match or a cancelled prompt ends it.
    // A false answer makes ApplySettings stop.
    if (askPassword(this, attempt, kVerifyCaptionId, promptId, typed) != IDOK) return false;
    if (typed.Equals(password)) return true;
  }
}

bool SecurityDlg::ApplySettings() {
  const int level = GetLevel();
  SecurityPassword master, user;
  // A cleared check box leaves its password empty, which removes it from the document below.
  if (m_pRequireMaster->GetValue()) readEdit(m_pMasterEdit, master);
  if (m_pRequireOpen->GetValue()) readEdit(m_pUserEdit, user);
  // Tested before anything is written to the document. The length test lets both passwords be
  // empty.
  if (user.length > 0 && user.Equals(master)) {
    AfxMessageBox(LoadString(kDifferentPasswordsId), MB_OK | MB_ICONERROR);
    return false;
  }

  // None removes the password even when one is typed, since without encryption there is nothing
  // for it to guard.
  if (master.length == 0 || level == LEVEL_NONE) {
    zpDocSetOwnerPassword(m_pDoc, nullptr, 0, 1);
  } else if (!master.Equals(m_strOwnerPassword)) {
    // Only a changed password has to be typed again; one equal to what the dialog started with
    // passes without a prompt and is not set anew.
    if (!ConfirmPassword(master, kMasterPromptId)) return false;
    zpDocSetOwnerPassword(m_pDoc, master.text, master.length, 1);
  }

  if (user.length == 0 || level == LEVEL_NONE) {
    zpDocSetUserPassword(m_pDoc, nullptr, 0, 1);
  } else if (!user.Equals(m_strUserPassword)) {
    if (!ConfirmPassword(user, kOpenPromptId)) return false;
    zpDocSetUserPassword(m_pDoc, user.text, user.length, 1);
  }

  if (level == LEVEL_NONE) {
    zpDocSetEncryptVersion(m_pDoc, 0);
  } else if (level > LEVEL_NONE) {
    // Two levels share version 4, so the version alone does not say which cipher is used; the line
    // below settles that for those two.
    zpDocSetEncryptVersion(m_pDoc, kLevelVersion[level]);
    if (level == LEVEL_RC4_128_V4 || level == LEVEL_AES_128) zpDocSetUseAES(m_pDoc, level == LEVEL_AES_128);
    // Three characters are too easily guessed for the levels whose keys take longer to try.
    if (user.length == 3 && level >= LEVEL_RC4_128) {
      AfxMessageBox(LoadString(kShortPasswordId), MB_OK | MB_ICONWARNING);
      return false;
    }
  }
  // No level selected (an encryption version the list lacks): the version stays as it is.

  zpDocSetAccessibilityAllowed(m_pDoc, m_pAccessibility->GetValue());
  zpDocSetCopyAllowed(m_pDoc, m_pCopying->GetValue());
  // Index 1 is low quality, so a list without a selection counts as high.
  zpDocSetPrintAllowed(m_pDoc, m_pPrinting->GetValue(), m_pPrintQuality->GetSelection() != 1);
  // Stays in force when editing is not ticked or the level is None. Otherwise the list index picks
  // the value: at 128 bits, index 1 gives ZPCHANGES_FORMS, and no selection gives ZPCHANGES_ALL.
  int changes = ZPCHANGES_NONE;
  if (m_pEditing->GetValue() && level == LEVEL_RC4_40)
    changes = kChanges40[m_pChanges40->GetSelection() < 0 ? 2 : m_pChanges40->GetSelection()];
  // Without a level the 128-bit list is the one shown (the versions the list lacks are 128-bit).
  else if (m_pEditing->GetValue() && level != LEVEL_NONE)
    changes = kChanges128[m_pChanges128->GetSelection() < 0 ? 3 : m_pChanges128->GetSelection()];
  zpDocSetChangesAllowed(m_pDoc, changes);
  zpDocSetEncryptMetadata(m_pDoc, !m_pMetadata->GetValue());
  // The one setting kept in the document's own dictionary, which may fail to grow.
  if (zpDocSetLockingAllowed(m_pDoc, m_pUnlocking->GetValue())) {
    ShowMessageUtf8(dvkErrorGetMessage());
    dvkErrorClear();
    return false;
  }
  return true;
}

bool SecurityDlg::OnApply() {
  // Without owner rights OK only saves the window position: nothing is written and m_bChanged
  // keeps its value.
  if (!m_bLocked) {
    if (!ApplySettings()) return false;
    m_bChanged = true;
  }
  SaveWindowPosition(kWindowName, this);
  return true;
}

bool SecurityDlg::TransferDataFromWindow() {
  m_bOkTried = true;
  m_bOkEnded = OnApply();
  return m_bOkEnded;
}

void SecurityDlg::OnClose() {
  SaveWindowPosition(kWindowName, this);
  // EndModal may only be called while the dialog runs modally.
  if (IsModal()) EndModal(wxID_CANCEL);
}

void SecurityDlg::OnHelp() { ShowHelpTopic("Security"); }

int SecurityDlg::DoModal() {
  // Reset for each run, so the outcome of an earlier one is not taken for this one.
  m_bOkTried = m_bOkEnded = false;
  OnInitDialog();
  int answer = CBCGPDialogStyled::DoModal();
  // If OK comes back without TransferDataFromWindow having run, the settings are applied here. An
  // OK whose settings were refused is reported as IDCANCEL, so IDOK tells the caller that OnApply
  // succeeded.
  if (answer == IDOK && !m_bOkTried) answer = TransferDataFromWindow() ? IDOK : IDCANCEL;
  else if (answer == IDOK && !m_bOkEnded) answer = IDCANCEL;
  return answer;
}

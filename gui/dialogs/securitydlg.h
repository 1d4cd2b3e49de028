// The document security dialog: the encryption level, the open and master passwords and the
// permissions with which the document will be saved. It changes only the document's save-side
// settings; nothing is encrypted until the save.
//
// When the document has a master password the user did not give, the dialog is locked: every
// setting shows but is disabled until the master password unlocks it, and OK changes nothing.
#pragma once
#include <cstdint>

#include "gui/controls/styledwrappers.h"
#include "runtime/dvktypes.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;
struct ZPDoc;

// A password held by the dialog: at most 127 units, wiped when it goes or is replaced.
struct SecurityPassword {
  ichar text[128] = {};
  int64_t length = 0;
  SecurityPassword() = default;
  SecurityPassword(const SecurityPassword&) = delete;
  SecurityPassword& operator=(const SecurityPassword&) = delete;
  ~SecurityPassword() { Clear(); }
  void Clear();
  void Set(const ichar* from, int64_t count);
  bool Equals(const SecurityPassword& other) const;
};

class SecurityDlg : public CBCGPDialogStyled {
 public:
  // The entries of the level list, in order.
  enum Level { LEVEL_NONE = 0, LEVEL_RC4_40, LEVEL_RC4_128, LEVEL_RC4_128_V4, LEVEL_AES_128, LEVEL_AES_256 };

  SecurityDlg(ZPDoc* doc, wxWindow* parent);
  ~SecurityDlg() override;
  // OnInitDialog, then the modal run (or the test hook). OK applies the settings (see OnApply);
  // a hook that answers OK without having OK's work done has it done here, and a refusal then
  // answers Cancel.
  int DoModal() override;

  // Fills the controls from the document's save-side settings and shows the locked state.
  virtual bool OnInitDialog();
  // OK: applies the settings when unlocked (m_bChanged then set); false keeps the dialog open.
  bool OnApply();
  // Cancel.
  void OnClose();
  // Asks for the master password until it is right or the user cancels; right unlocks.
  void OnUnlock();
  void OnRequireOpen();
  void OnRequireMaster();
  // Enables the controls that apply at the chosen level with owner rights.
  void UpdateControls();
  void OnHelp();
  // The OK button's work (wxWidgets calls it for OK; the test driver too).
  bool TransferDataFromWindow() override;

  // The selected level, -1 when none is (a document of an encryption version the list lacks).
  int GetLevel() const;
  bool IsLocked() const { return m_bLocked; }

  wxChoice* GetLevelList() const { return m_pLevel; }
  wxCheckBox* GetRequireOpenCheck() const { return m_pRequireOpen; }
  wxCheckBox* GetRequireMasterCheck() const { return m_pRequireMaster; }
  wxTextCtrl* GetUserEdit() const { return m_pUserEdit; }
  wxTextCtrl* GetMasterEdit() const { return m_pMasterEdit; }
  wxCheckBox* GetEditingCheck() const { return m_pEditing; }
  wxChoice* GetEditingList40() const { return m_pChanges40; }
  wxChoice* GetEditingList128() const { return m_pChanges128; }
  wxCheckBox* GetPrintingCheck() const { return m_pPrinting; }
  wxChoice* GetPrintQualityList() const { return m_pPrintQuality; }
  wxCheckBox* GetCopyingCheck() const { return m_pCopying; }
  wxCheckBox* GetAccessibilityCheck() const { return m_pAccessibility; }
  wxCheckBox* GetMetadataCheck() const { return m_pMetadata; }
  wxCheckBox* GetUnlockingCheck() const { return m_pUnlocking; }
  wxButton* GetUnlockButton() const { return m_pUnlock; }
  wxButton* GetCancelButton() const { return m_pCancel; }

  // Set when OK applied the settings; the openers read it.
  bool m_bChanged = false;
  // The user password is not empty / the master password is not empty.
  bool m_bHasOpenPassword = false;
  bool m_bHasMasterPassword = false;
  // The passwords of the save-side settings the dialog started from (or unlocked with): a
  // password typed again unchanged is not asked to be confirmed.
  SecurityPassword m_strUserPassword;
  SecurityPassword m_strOwnerPassword;

 private:
  void Build();
  bool ApplySettings();
  // Asks for password again with the prompt of string promptId until the two agree; false when
  // the user cancels.
  bool ConfirmPassword(const SecurityPassword& password, unsigned promptId);
  // The 40-bit list shown (true) or the 128-bit one.
  void ShowEditingList(bool fortyBit);
  void EnableEdit(wxTextCtrl* edit, wxStaticText* label, bool enable, bool focus);

  ZPDoc* m_pDoc;
  bool m_bLocked = false;
  bool m_bOwnerRights = false;
  // OK's work was tried (and whether it let the dialog end).
  bool m_bOkTried = false;
  bool m_bOkEnded = false;

  wxChoice* m_pLevel = nullptr;
  wxCheckBox* m_pRequireOpen = nullptr;
  wxStaticText* m_pUserLabel = nullptr;
  wxTextCtrl* m_pUserEdit = nullptr;
  wxCheckBox* m_pRequireMaster = nullptr;
  wxStaticText* m_pMasterLabel = nullptr;
  wxTextCtrl* m_pMasterEdit = nullptr;
  wxCheckBox* m_pEditing = nullptr;
  wxChoice* m_pChanges40 = nullptr;
  wxChoice* m_pChanges128 = nullptr;
  wxCheckBox* m_pPrinting = nullptr;
  wxChoice* m_pPrintQuality = nullptr;
  wxCheckBox* m_pCopying = nullptr;
  wxCheckBox* m_pAccessibility = nullptr;
  wxCheckBox* m_pMetadata = nullptr;
  wxCheckBox* m_pUnlocking = nullptr;
  wxButton* m_pOk = nullptr;
  wxButton* m_pCancel = nullptr;
  wxButton* m_pUnlock = nullptr;
  wxButton* m_pHelp = nullptr;
};

// The two dialogs before an automatic translation: the consent to sending the page's content to the
// translation service, and the choice of the target language among those the service offers, with
// the page-flip choice.
#pragma once
#include <cstdint>

#include <wx/string.h>

#include "export/zpmtclient.h"
#include "gui/controls/styledwrappers.h"

class wxButton;
class wxCheckBox;
class wxChoice;

// "Auto translation": OK and "Do not display this message again" are enabled only while the
// confirmation is ticked.
class CAutoTransConfirmDlg : public CBCGPDialogStyled {
 public:
  CAutoTransConfirmDlg(wxWindow* parent, const wxString& languageCode);
  bool TransferDataFromWindow() override;
  // Follows the confirmation box (its own event and tests).
  void UpdateButtons();

  wxCheckBox* GetConfirm() const { return m_pConfirm; }
  wxButton* GetOk() const { return m_pOk; }
  wxCheckBox* GetDoNotDisplay() const { return m_pDoNotDisplay; }
  wxString GetPrivacyLink() const { return m_strPrivacy; }

  int m_bDoNotDisplay = 0;
  wxString m_strLangCode = "en";

 private:
  wxCheckBox* m_pConfirm = nullptr;
  wxButton* m_pOk = nullptr;
  wxCheckBox* m_pDoNotDisplay = nullptr;
  wxString m_strPrivacy;
};

// "Auto Translation": the service's languages as "name - native name"; the stored target language
// is selected; the flip box follows "AutoTrans"/"FlipHoz". Without a list from the service the box
// stays empty, the error is shown and only Cancel is left.
class TargetLangDlg : public CBCGPDialogStyled {
 public:
  // settings: filled by the caller (service address, key); the dialog asks the service for its
  // languages with it. sameDocument: the language cannot change (a second translation).
  TargetLangDlg(wxWindow* parent, ZPMTSettings* settings, int32_t pageNumber, bool sameDocument);
  ~TargetLangDlg() override;
  bool TransferDataFromWindow() override;
  int DoModal() override;

  wxChoice* GetLanguageBox() const { return m_pLanguages; }
  wxCheckBox* GetFlipBox() const { return m_pFlip; }
  wxButton* GetOk() const { return m_pOk; }
  int32_t GetLanguageCount() const { return m_nLanguages; }

  int32_t m_nPage = 1;
  uint8_t m_bFlip = 0;
  uint8_t m_bSameDoc = 0;
  ZPMTSettings* m_pSettings = nullptr;
  ZPMTLanguage m_Language = {};  // the chosen language after OK
  bool m_bChosen = false;

 private:
  // Asks the service; false (the error shown) without a list.
  bool LoadLanguages();
  wxChoice* m_pLanguages = nullptr;
  wxCheckBox* m_pFlip = nullptr;
  wxButton* m_pOk = nullptr;
  ZPMTLanguage* m_pList = nullptr;
  int32_t m_nLanguages = 0;
  bool m_bLoaded = false;
};

/*
 * Runs the two modal steps before an automatic translation. The consent dialog ties its OK button
 * and its second box to one confirmation tick, and tests the tick again when the values are
 * transferred. The language dialog fetches its list on the first DoModal and fills the choice in
 * list order, so a selection index is also an index into the list. Results are left in public
 * members for the caller to read after the dialog ends, and the target language and flip choice
 * are stored for the next run.
 */
#include "gui/dialogs/translatedlgs.h"

#include <cstdlib>
#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "gui/controls/summarydlg.h"
#include "gui/controls/xhyperlink.h"
#include "gui/view/dravikwinutils.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"

namespace {

// Adjacent literals are joined into one string, so the label breaks just where a newline is
// written: after the first two statements.
constexpr const char* kConfirmText =
    "I confirm that I am entitled to transfer the data.\n"
    "I confirm that the content I am transferring for translation does not include any data revealing racial or "
    "ethic origin, political opinions, religious or philosophical beliefs, or trade union membership of a natural "
    "person.\n"
    "I confirm that the content does not include genetic data, biometric data for the purpose of uniquely "
    "identifying a natural person, data concerning health or data concerning a natural person's sex life or sexual "
    "orientation.";

// Both names are UTF-8 and are converted before joining: "German" and "Deutsch" give "German -
// Deutsch". LoadLanguages matches the stored language against the name alone, not against this
// label.
wxString languageLabel(const ZPMTLanguage& language) {
  return wxString::FromUTF8(language.name) + " - " + wxString::FromUTF8(language.nativeName);
}

}  // namespace

// ---- Consent ------------------------------------------------------------------------------------

CAutoTransConfirmDlg::CAutoTransConfirmDlg(wxWindow* parent, const wxString& languageCode) {
  // An empty code keeps the member's default "en", which then selects the privacy address further
  // down.
  if (!languageCode.empty()) m_strLangCode = languageCode;
  Create(parent, wxID_ANY, "Auto translation");
  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* intro = new wxStaticText(this, wxID_ANY,
                                 "In the case of auto translation, the content to be translated is transferred "
                                 "electronically to a service provider.");
  intro->Wrap(FromDIP(520));
  column->Add(intro, 0, wxALL, gap);
  auto* sensitive = new wxStaticText(this, wxID_ANY, "Please do not transfer sensitive data:");
  // Hidden before the fit, so the sizer reserves no room for it.
  sensitive->Hide();
  column->Add(sensitive, 0, wxLEFT | wxRIGHT, gap);
  m_pConfirm = new wxCheckBox(this, wxID_ANY, wxString::FromUTF8(kConfirmText));
  column->Add(m_pConfirm, 0, wxALL, gap);
  m_pDoNotDisplay = new wxCheckBox(this, wxID_ANY, "Do not display this message again");
  column->Add(m_pDoNotDisplay, 0, wxLEFT | wxRIGHT, gap);
  m_strPrivacy = GetPrivacyAddress(m_strLangCode);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* privacy = new CXHyperLink;
  // Without an address the link stays visible but is disabled and has no tooltip; Create then gets
  // a placeholder in place of an empty string.
  privacy->m_bToolTip = !m_strPrivacy.empty();
  privacy->Create(this, wxID_ANY, "Our privacy policy", m_strPrivacy.empty() ? wxString("https://localhost/") : m_strPrivacy);
  privacy->Enable(!m_strPrivacy.empty());
  buttons->Add(privacy, 0, wxALIGN_CENTER_VERTICAL);
  buttons->AddStretchSpacer();
  m_pOk = new wxButton(this, wxID_OK, "OK");
  m_pOk->SetDefault();
  buttons->Add(m_pOk, 0, wxRIGHT, FromDIP(6));
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
  column->Add(buttons, 0, wxEXPAND | wxALL, gap);
  SetSizerAndFit(column);
  m_pConfirm->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateButtons(); });
  // Creating a check box raises no event, so the first state, with OK disabled, has to be set by
  // hand.
  UpdateButtons();
}

// SetValue on a check box raises no event either, so code that ticks the confirmation itself must
// call this afterwards.
void CAutoTransConfirmDlg::UpdateButtons() {
  const bool confirmed = m_pConfirm->GetValue();
  m_pOk->Enable(confirmed);
  m_pDoNotDisplay->Enable(confirmed);
}

bool CAutoTransConfirmDlg::TransferDataFromWindow() {
  // Nothing is sent without the confirmation, however the dialog was ended.
  if (!m_pConfirm->GetValue()) return false;
  // Reached with the confirmation ticked, so a refused transfer leaves the member as it was.
  m_bDoNotDisplay = m_pDoNotDisplay->GetValue() ? 1 : 0;
  return true;
}

// ---- Target language -----------------------------------------------------------------------------

TargetLangDlg::TargetLangDlg(wxWindow* parent, ZPMTSettings* settings, int32_t pageNumber, bool sameDocument)
    : m_nPage(pageNumber), m_bSameDoc(sameDocument ? 1 : 0), m_pSettings(settings) {
  Create(parent, wxID_ANY, "Auto Translation");
  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new wxStaticText(this, wxID_ANY, "Translate the current page automatically"), 0, wxALL, gap);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "Translate to:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  m_pLanguages = new wxChoice(this, wxID_ANY);
  // Native names need a font that has their scripts.
  wxFont font = GetFont();
  font.SetFaceName("Noto Sans");
  m_pLanguages->SetFont(font);
  row->Add(m_pLanguages, 1, wxEXPAND);
  column->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);
  auto* guess = new wxStaticText(this, wxID_ANY,
                                 "You do not need to specify the original language - the translation service will "
                                 "guess the language itself.");
  guess->Wrap(FromDIP(400));
  column->Add(guess, 0, wxALL, gap);
  m_pFlip = new wxCheckBox(this, wxID_ANY, "Flip page horizontally");
  column->Add(m_pFlip, 0, wxLEFT | wxRIGHT, gap);
  auto* flipNote = new wxStaticText(this, wxID_ANY,
                                    "This can improve readability when the translation has a different writing "
                                    "direction to the original");
  flipNote->Wrap(FromDIP(400));
  column->Add(flipNote, 0, wxALL, gap);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  m_pOk = new wxButton(this, wxID_OK, "OK");
  m_pOk->SetDefault();
  buttons->Add(m_pOk, 0, wxRIGHT, FromDIP(6));
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
  column->Add(buttons, 0, wxEXPAND | wxALL, gap);
  SetSizerAndFit(column);
  // A flip chosen for one language is not carried over to another. The event comes from the user's
  // choice, not from SetSelection, so the stored flip survives loading.
  m_pLanguages->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_pFlip->SetValue(false); });
}

// The dialog owns the array and releases it with free, not delete; a null list, when none was
// loaded, is harmless.
TargetLangDlg::~TargetLangDlg() { free(m_pList); }

bool TargetLangDlg::LoadLanguages() {
  // Set before the attempt, so a failed fetch is not repeated by a later DoModal.
  m_bLoaded = true;
  wxBusyCursor wait;
  m_pList = m_pSettings ? zpMTGetLanguages(m_pSettings, &m_nLanguages) : nullptr;
  if (!m_pList || m_nLanguages == 0) {
    // The settings' own error text is preferred, with the runtime's as fallback. It is copied
    // before dvkErrorClear runs.
    const wxString why = m_pSettings && m_pSettings->lastError[0] ? wxString::FromUTF8(m_pSettings->lastError)
                                                                  : wxString::FromUTF8(dvkErrorGetMessage());
    dvkErrorClear();
    // DoModal ignores the result of this method, so the dialog still opens after the error, with
    // OK disabled.
    m_pOk->Enable(false);
    AfxMessageBox(wxString::Format("Unable to get translation languages from the cloud\n[%s]", why), MB_OK | MB_ICONERROR);
    return false;
  }
  wxString source, target;
  LoadTranslateLanguages(source, target);
  for (int32_t i = 0; i < m_nLanguages; i++) {
    m_pLanguages->Append(languageLabel(m_pList[i]));
    // With French, German and Polish listed and German stored, entry 1 is selected. Without a
    // match nothing is selected, and OK then counts as no choice.
    if (!target.empty() && target == wxString::FromUTF8(m_pList[i].name)) m_pLanguages->SetSelection(int(i));
  }
  m_pFlip->SetValue(GetProfileInt("AutoTrans", "FlipHoz", 0) != 0);
  m_pLanguages->Enable(!m_bSameDoc);
  return true;
}

int TargetLangDlg::DoModal() {
  // Fetching waits until the dialog is about to run, and the flag keeps a second DoModal from
  // appending the languages twice or replacing the owned list.
  if (!m_bLoaded) LoadLanguages();
  return CBCGPDialogStyled::DoModal();
}

bool TargetLangDlg::TransferDataFromWindow() {
  const int selected = m_pLanguages->GetSelection();
  // No selection is -1 and fails the range test. The flag is worked out anew on each transfer, so
  // an earlier choice does not linger.
  m_bChosen = m_pList && selected >= 0 && selected < m_nLanguages;
  if (!m_bChosen) return true;  // OK without a language ends as Cancel (the caller reads m_bChosen)
  m_Language = m_pList[selected];
  // The source is stored empty because the dialog asks for the target alone. OK without a language
  // returns earlier and leaves the stored values untouched.
  SaveTranslateLanguages(wxString(), wxString::FromUTF8(m_Language.name));
  m_bFlip = m_pFlip->GetValue() ? 1 : 0;
  WriteProfileInt("AutoTrans", "FlipHoz", m_bFlip);
  return true;
}

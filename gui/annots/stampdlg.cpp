// "Stamp Properties": the properties dialog of a stamp.
#include "gui/annots/stampdlg.h"

#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

#include "annots/zpannot_appear.h"
#include "annots/zpfannot.h"
#include "document/zppage.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotobjects.h"
#include "gui/annots/noteshapedlg.h"
#include "gui/annots/notepopup.h"
#include "gui/annots/standardstamps.h"
#include "gui/controls/messagebox.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"

namespace {

// Widens byte by byte, which is right for ASCII only; the standard stamps' names and display names
// meet that.
std::u16string u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

// ---- Rules ------------------------------------------------------------------------------------------

std::u16string StampTitleAfterChoice(int lastIndex, int newIndex, const std::u16string& title) {
  // An index outside the standard stamps gives a null name, and the title then stays as it is.
  const char* chosen = StandardStampName(newIndex);
  if (!chosen) return title;
  const std::u16string next = u16(StampDisplayName(chosen));
  const char* previous = StandardStampName(lastIndex);
  if (!previous) return next;
  // The match is exact, case included. Going from 19 (SignHere) to 16 (TopSecret), "Sign Here" or
  // "SignHere" becomes "Top Secret", while "Sign here please" is kept.
  if (title == u16(previous) || title == u16(StampDisplayName(previous))) return next;
  return title;
}

// Compares the values at opening with those now. Moving only the opacity from 100 to 50 sets
// setOpacity and refreshPopup; if the title changed as well, setTexts replaces refreshPopup,
// because writing the texts refreshes the pop-up itself.
StampDialogPlan StampDialogPlanFor(const StampDialogValues& v) {
  StampDialogPlan plan;
  // A chosenIndex of -1 (nothing selected) never replaces the stamp, even if one was selected at
  // opening.
  plan.setStamp = v.chosenIndex >= 0 && v.chosenIndex != v.openIndex;
  plan.setOpacity = v.opacity != v.initialOpacity;
  plan.setTexts = v.title != v.subject || v.chosenAuthor != v.author;
  plan.refreshPopup = !plan.setTexts && (plan.setStamp || plan.setOpacity);
  return plan;
}

// ---- The dialog -------------------------------------------------------------------------------------

StampDialog::StampDialog(COrvaloUnekView* view, CAnnotNote* note, CNoteWnd* popup)
    : NoteDialog(NOTEDLG_TEMPLATE_STAMP, view, note, popup, nullptr) {
  SetTitle("Stamp Properties");
  wxBitmapComboBox* list = GetIconList();
  wxWindow* box = list->GetParent();
  const int gap = FromDIP(8);
  // The opacity under the stamp list: the slider between its two ends' words, and the value.
  if (wxSizer* appearance = list->GetContainingSizer()) {
    auto* label = new wxStaticText(box, wxID_ANY, "&Opacity:");
    appearance->Add(label, 0, wxLEFT | wxRIGHT, gap);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(box, wxID_ANY, "Invisible"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap / 2);
    m_pSlider = new wxSlider(box, STAMPDLG_ID_OPACITY_SLIDER, 100, 0, 100, wxDefaultPosition,
                             wxSize(FromDIP(140), -1), wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    row->Add(m_pSlider, 1, wxALIGN_CENTER_VERTICAL);
    row->Add(new wxStaticText(box, wxID_ANY, "Solid"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, gap / 2);
    m_pOpacity = new wxTextCtrl(box, STAMPDLG_ID_OPACITY, wxString(), wxDefaultPosition, wxSize(FromDIP(44), -1));
    row->Add(m_pOpacity, 0, wxALIGN_CENTER_VERTICAL);
    row->Add(new wxStaticText(box, wxID_ANY, "%"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, gap / 2);
    appearance->Add(row, 0, wxALL | wxEXPAND, gap);
  }
  loadStampComboBox();
  m_nInitialOpacity = NoteShapeOpacityPercent(m_pNote ? zpAnnotGetOpacity(m_pNote->GetAnnot()) : 1.0f);
  if (m_pSlider) m_pSlider->SetValue(m_nInitialOpacity);
  // ChangeValue, unlike SetValue, sends no text event.
  if (m_pOpacity) m_pOpacity->ChangeValue(wxString::Format("%d", m_nInitialOpacity));

  // Bound after the comment dialog's own: these run first and end the events.
  list->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnStampChanged(); });
  if (m_pSlider) m_pSlider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { OnOpacitySlider(); });
  if (m_pOpacity) m_pOpacity->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnOpacityText(); });
  Bind(wxEVT_BUTTON, &StampDialog::OnOKButton, this, wxID_OK);
  Bind(wxEVT_BUTTON, &StampDialog::OnCancelButton, this, wxID_CANCEL);
  Bind(wxEVT_BUTTON, &StampDialog::OnHelpButton, this, NOTEDLG_ID_HELP);
  // Runs after the opacity row was added, so the minimum size has room for it.
  GetSizer()->SetSizeHints(this);
  Fit();
  ApplyVisualManagerStyle();
  CentreOnParent();
}

// Fills the list in index order, so a list position is used directly as a standard stamp index
// everywhere in this dialog. A stamp with another name opens with index -1 and no selection.
void StampDialog::loadStampComboBox() {
  wxBitmapComboBox* list = GetIconList();
  FreeIconTable();
  list->Clear();
  for (int i = 0; i < STANDARD_STAMP_COUNT; i++) {
    m_icons.emplace_back(StandardStampName(i), StandardStampPicture(i));
    list->Append(wxString::FromUTF8(StandardStampName(i)), wxBitmap(m_icons.back().second));
  }
  m_nOpenIndex = m_pNote ? StandardStampIndex(m_pNote->GetStampName().c_str()) : -1;
  m_nLastIndex = m_nOpenIndex;
  m_nInitialIcon = m_nOpenIndex;
  list->SetSelection(m_nOpenIndex >= 0 ? m_nOpenIndex : wxNOT_FOUND);
  list->Enable();
}

void StampDialog::OnStampChanged() {
  const int chosen = GetIconList()->GetSelection();
  if (chosen < 0) return;
  const std::u16string title = IstrFromWxString(GetTitleEdit()->GetValue());
  const std::u16string next = StampTitleAfterChoice(m_nLastIndex, chosen, title);
  if (next != title) GetTitleEdit()->ChangeValue(WxStringFromIstr(next.c_str()));
  // Moves on even when the title was kept, so the next choice compares the title with the stamp
  // just left. With a typed title "Urgent", going from Draft to Final and on to Void keeps
  // "Urgent" both times.
  m_nLastIndex = chosen;
}

// Text and slider follow each other without looping: ChangeValue raises no text event, and setting
// the slider from code raises no slider event. The slider holds the value that OK applies, so each
// edit of the text must reach it.
void StampDialog::OnOpacityText() {
  bool corrected = false;
  const int value = NoteShapeOpacityFromText(m_pOpacity->GetValue().utf8_string(), &corrected);
  if (corrected) m_pOpacity->ChangeValue("100");
  m_pSlider->SetValue(value);
}

void StampDialog::OnOpacitySlider() { m_pOpacity->ChangeValue(wxString::Format("%d", m_pSlider->GetValue())); }

StampDialogValues StampDialog::GetStampValues() const {
  StampDialogValues v;
  v.openIndex = m_nOpenIndex;
  v.chosenIndex = GetIconList()->GetSelection();
  v.initialOpacity = m_nInitialOpacity;
  v.opacity = m_pSlider ? m_pSlider->GetValue() : m_nInitialOpacity;
  if (m_pNote) {
    v.subject = m_pNote->GetSubject();
    v.author = m_pNote->GetAuthor();
  }
  v.title = IstrFromWxString(GetTitleEdit()->GetValue());
  v.chosenAuthor = IstrFromWxString(GetAuthorEdit()->GetValue());
  return v;
}

// Carries out the plan in the order stamp, opacity, texts. rc keeps the first error, later
// annotation changes are skipped once it is set, and the error is shown once at the end.
void StampDialog::ApplyStamp() {
  // Set before anything else, even without a note, so that DoModal does not apply the changes a
  // second time.
  m_bStampApplied = true;
  if (!m_pNote) return;
  const StampDialogValues v = GetStampValues();
  const StampDialogPlan plan = StampDialogPlanFor(v);
  int rc = 0;
  if (plan.setStamp) {
    // The stamp tool places the chosen standard stamp next.
    ViewHost* host = ViewHost::Get();
    if (host) host->SetStampIndex(host->GetStampIndex(), -1);
    rc = m_pNote->SetIconName(StandardStampName(v.chosenIndex));
    if (host) host->SetStampIndex(v.chosenIndex, -1);
    ZPDoc* pdf = m_pView ? m_pView->GetPdfDoc() : nullptr;
    if (ZPPage* page = pdf ? zpDocGetLoadedPage(pdf, m_pNote->m_nPage) : nullptr) zpPageSetEdited(page);
  }
  // The percentage becomes a fraction: 45 gives 0.45.
  if (!rc && plan.setOpacity) rc = m_pNote->SetOpacity(v.opacity / 100.0f);
  if (!rc && plan.setTexts) {
    // SetTexts takes all four texts, so the date and contents are passed back unchanged. The local
    // copies keep their pointers valid while the note's own texts are being replaced.
    const std::u16string date = m_pNote->GetDate(), contents = m_pNote->GetContents();
    m_pNote->SetTexts(v.title.c_str(), v.chosenAuthor.c_str(), date.c_str(), contents.c_str());
    rc = m_pNote->UpdateAnnot();
    if (m_pPopup) {
      m_pPopup->Refresh();
      // Refresh only marks the window for repainting; Update paints it at once.
      m_pPopup->Update();
    }
  } else if (!rc && plan.refreshPopup && m_pPopup) {
    m_pPopup->Refresh();
  }
  if (rc) ShowLastError();
}

int StampDialog::DoModal() {
  // Cleared on every run, so a dialog shown again can apply again.
  m_bStampApplied = false;
  // The comment dialog's own run would apply its icon rules: the stamp's are these.
  const int answer = CBCGPDialogStyled::DoModal();
  // Covers an OK that ended the dialog without passing through OnOKButton, which applies the
  // changes itself.
  if (answer == IDOK && !m_bStampApplied) ApplyStamp();
  FreeIconTable();
  return answer;
}

void StampDialog::OnOKButton(wxCommandEvent&) {
  SaveWindowPosition("StampDialog", this);
  // EndModal only asks the modal loop to stop, so the next line still runs before DoModal gets its
  // answer. The window position is saved first, while the dialog is still shown.
  EndModal(wxID_OK);
  ApplyStamp();
}

void StampDialog::OnCancelButton(wxCommandEvent&) {
  SaveWindowPosition("StampDialog", this);
  m_bStampApplied = true;  // nothing to apply
  EndModal(wxID_CANCEL);
}

void StampDialog::OnHelpButton(wxCommandEvent&) { ShowHelpTopic("Properties3"); }

// The submit options dialog.
#include "gui/annots/submitoptionsdlg.h"

#include <cstdlib>
#include <cstring>

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "annots/zpacroform.h"
#include "annots/zpformaction.h"
#include "gui/dialogs/resetoptions.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/viewhost.h"
#include "runtime/diag.h"

namespace {
constexpr int kUrlId = 1553;
// The position is the format value less one, so the order matters and is not that of the ids:
// format 3 (HTML) has 1482 and format 4 (PDF) has 1481.
constexpr int kFormatIds[4] = {1479, 1480, 1482, 1481};  // FDF, XFDF, HTML, PDF
constexpr int kAllId = 1449;
constexpr int kOnlyId = 1450;
constexpr int kChooseId = 1012;
constexpr int kHelpId = 4457;
constexpr const char* kPositionKey = "SubmitOptions";
}  // namespace

// A null list and a count of zero or less are both stored as no list, so a non-null m_pList
// guarantees at least one entry. InitFromAction runs after the controls are built, because it sets
// them directly.
SubmitOptions::SubmitOptions(ZPDoc* doc, ZPAcroForm* field, const ZPFieldListEntry* list, int32_t count,
                             int32_t exclude, wxWindow* parent)
    : CBCGPDialogStyled(parent, 4769, "Submit Form Options"),
      m_pDoc(doc),
      m_pField(field),
      m_pList(list && count > 0 ? list : nullptr),
      m_nListCount(list && count > 0 ? count : 0),
      m_nExclude(exclude) {
  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* urlRow = new wxBoxSizer(wxHORIZONTAL);
  urlRow->Add(new wxStaticText(this, wxID_ANY, "&URL:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  m_pURL = new wxTextCtrl(this, kUrlId, wxString(), wxDefaultPosition, wxSize(FromDIP(320), -1));
  urlRow->Add(m_pURL, 1, wxALIGN_CENTER_VERTICAL);
  column->Add(urlRow, 0, wxEXPAND | wxALL, gap);

  auto* formats = new wxStaticBoxSizer(wxHORIZONTAL, this, "Export Format");
  static const char* const kLabels[4] = {"&FDF", "&XFDF", "&HTML", "&PDF"};
  for (int i = 0; i < 4; i++) {
    // Only the first button carries wxRB_GROUP, which makes the four exclude one another; the All
    // button below starts a second group, so format and field selection stay independent.
    m_pFormats[i] = new wxRadioButton(formats->GetStaticBox(), kFormatIds[i], kLabels[i], wxDefaultPosition,
                                      wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
    formats->Add(m_pFormats[i], 0, wxALL, gap / 2);
    // A copy per pass is captured by value, since the handler runs long after the loop has ended.
    // The PDF button at i = 3 thus calls OnFormat(4).
    const int32_t format = i + 1;
    m_pFormats[i]->Bind(wxEVT_RADIOBUTTON, [this, format](wxCommandEvent&) { OnFormat(format); });
  }
  column->Add(formats, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);

  auto* fields = new wxStaticBoxSizer(wxHORIZONTAL, this, "Field Selection");
  m_pAll = new wxRadioButton(fields->GetStaticBox(), kAllId, "&All", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pOnly = new wxRadioButton(fields->GetStaticBox(), kOnlyId, "&Only:");
  m_pChoose = new wxButton(fields->GetStaticBox(), kChooseId, "&Choose...");
  fields->Add(m_pAll, 0, wxALIGN_CENTER_VERTICAL | wxALL, gap / 2);
  fields->Add(m_pOnly, 0, wxALIGN_CENTER_VERTICAL | wxALL, gap / 2);
  fields->Add(m_pChoose, 0, wxALIGN_CENTER_VERTICAL | wxALL, gap / 2);
  column->Add(fields, 0, wxEXPAND | wxALL, gap);
  m_pAll->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnAll(); });
  m_pOnly->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnOnly(); });
  m_pChoose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChoose(); });

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* help = new wxButton(this, kHelpId, "Help");
  help->Hide();
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  buttons->Add(help, 0, wxALL, gap / 2);
  buttons->Add(ok, 0, wxALL, gap / 2);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, gap / 2);
  column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, gap);
  SetSizerAndFit(column);
  ApplyVisualManagerStyle();
  Bind(wxEVT_BUTTON, &SubmitOptions::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &SubmitOptions::OnCancel, this, wxID_CANCEL);

  InitFromAction();
  CentreOnParent();
  RestoreDialogPosition(kPositionKey, this);
}

// Frees the list only if GetChosenFields has not taken it; after that call the pointer is null and
// free does nothing.
SubmitOptions::~SubmitOptions() { free(m_pChosen); }

wxRadioButton* SubmitOptions::GetFormatButton(int32_t format) const {
  return format >= 1 && format <= 4 ? m_pFormats[format - 1] : nullptr;
}

// Fills the controls from the widget's action. A missing field or an action of another type leaves
// the address empty and format at 0, which the switch turns into FDF.
void SubmitOptions::InitFromAction() {
  int32_t format = 0;
  if (m_pField && zpAcroFormGetActionType(m_pField) == ZPFIELD_ACTION_SUBMIT) {
    char* url = zpAcroFormGetSubmitURLChar(m_pField);
    if (url) m_pURL->ChangeValue(wxString::FromUTF8(url));
    free(url);
    format = zpAcroFormGetSubmitFormat(m_pField);
  }
  const bool listed = m_pList != nullptr;
  // Setting a radio button from code sends no click event, so OnAll and OnOnly do not run and the
  // Choose button has to be set here as well.
  m_pOnly->SetValue(listed);
  m_pAll->SetValue(!listed);
  m_pChoose->Enable(listed);
  switch (format) {
    case ZPSUBMIT_XFDF: m_pFormats[1]->SetValue(true); break;
    case ZPSUBMIT_HTML: m_pFormats[2]->SetValue(true); break;
    case ZPSUBMIT_PDF:
      m_pFormats[3]->SetValue(true);
      // Called by hand for the same reason. It must come after the list state above, because PDF
      // overrides it: even with a list, All ends up selected and Only disabled.
      OnFormat(ZPSUBMIT_PDF);
      break;
    default: m_pFormats[0]->SetValue(true); break;
  }
}

void SubmitOptions::OnFormat(int32_t format) {
  if (format != ZPSUBMIT_PDF) {
    // Leaving PDF only makes Only available again. All stays selected and Choose stays disabled
    // until the user clicks Only.
    m_pOnly->Enable(true);
    return;
  }
  // The document goes whole: there are no fields to choose.
  m_pAll->SetValue(true);
  m_pOnly->SetValue(false);
  m_pOnly->Enable(false);
  m_pChoose->Enable(false);
}

void SubmitOptions::OnAll() { m_pChoose->Enable(false); }
void SubmitOptions::OnOnly() { m_pChoose->Enable(true); }

// Runs the field chooser on the list now in force: the creator's until the chooser first ends with
// OK, then the last choice made here. Cancelling changes neither list.
void SubmitOptions::OnChoose() {
  const ZPFieldListEntry* current = m_pList ? m_pList : m_pChosen;
  const int32_t count = m_pList ? m_nListCount : m_nChosenCount;
  ZPFieldListEntry* chosen = nullptr;
  int32_t chosenCount = 0;
  SkipActiveViewPaints(1);
  if (RunResetOptions(m_pDoc, m_pField, true, current, count, m_nExclude, &chosen, &chosenCount) != IDOK) {
    SkipActiveViewPaints(1);
    free(chosen);
    return;
  }
  // The old choice is freed only now, because current may have pointed at it while the chooser
  // ran.
  free(m_pChosen);
  // Pointer and count change together: a choice of no fields is stored as null and 0, and a block
  // allocated for it is freed below.
  m_pChosen = chosenCount > 0 ? chosen : nullptr;
  m_nChosenCount = m_pChosen ? chosenCount : 0;
  if (!m_pChosen) free(chosen);
  // The new list names the fields to send, so the creator's exclude flag no longer applies.
  // Clearing m_pList makes KeepsCreatorList false, even when the choice is empty.
  m_nExclude = 0;
  m_pList = nullptr;
  m_nListCount = 0;
}

ZPFieldListEntry* SubmitOptions::GetChosenFields(int32_t* count) {
  if (count) *count = m_nChosenCount;
  // Ownership moves to the caller: the members are cleared so the destructor cannot free the list
  // too, and a second call returns null with a count of 0.
  ZPFieldListEntry* out = m_pChosen;
  m_pChosen = nullptr;
  m_nChosenCount = 0;
  return out;
}

void SubmitOptions::ReadResults() {
  m_strURL = m_pURL->GetValue().utf8_string();
  m_bAllFields = m_pAll->GetValue();
  // The buttons are tested in turn, with FDF as the result when none of the other three is set.
  m_nFormat = m_pFormats[1]->GetValue()   ? ZPSUBMIT_XFDF
              : m_pFormats[2]->GetValue() ? ZPSUBMIT_HTML
              : m_pFormats[3]->GetValue() ? ZPSUBMIT_PDF
                                          : ZPSUBMIT_FDF;
}

void SubmitOptions::OnOK(wxCommandEvent&) {
  SaveWindowPosition(kPositionKey, this);
  ReadResults();
  // Tells DoModal that the results are already read, so it does not read them again.
  m_bEnded = true;
  EndModal(wxID_OK);
}

void SubmitOptions::OnCancel(wxCommandEvent&) {
  // After a cancel the address and format members are not updated from the controls; only this
  // flag is set, so that no field restriction is reported.
  m_bAllFields = true;
  EndModal(wxID_CANCEL);
}

int SubmitOptions::DoModal() {
  // Reset on each run, so an OK from an earlier run of the same object does not suppress reading
  // the controls.
  m_bEnded = false;
  const int answer = CBCGPDialogStyled::DoModal();
  if (answer != IDOK) {
    m_bAllFields = true;
    return answer;
  }
  // A test hook's OK reads the controls as the button would.
  if (!m_bEnded) ReadResults();
  return answer;
}

// Runs the dialog and turns its state into one plain list of fields to send. There are three
// sources: the creator's exclude list inverted, the creator's list copied, or the list picked in
// the chooser.
int RunSubmitOptions(ZPDoc* doc, ZPAcroForm* field, const ZPFieldListEntry* list, int32_t count, int32_t exclude,
                     SubmitOptionsChoice* out) {
  SubmitOptions dialog(doc, field, list, count, exclude);
  if (dialog.DoModal() != IDOK) return IDCANCEL;
  if (!out) return IDOK;
  out->format = dialog.m_nFormat;
  out->url = dialog.m_strURL;
  out->allFields = dialog.m_bAllFields;
  // Cleared before the early return, so a reused out object holds no old fields when all are sent.
  out->fields.clear();
  if (out->allFields) return IDOK;
  if (dialog.KeepsCreatorList() && exclude) {
    // The list named the fields left out; the choice names those sent.
    int32_t all = 0;
    // Inverting needs the document's whole widget list. With widgets A, A, B, C and a creator's
    // list of B, the result is A, C.
    ZPFieldListEntry* every = zpAcroFormGetDocResetWidgetArray(doc, &all, 0);
    for (int32_t i = 0; i < all; i++) {
      bool left = false;
      for (int32_t j = 0; j < count && !left; j++) left = strcmp(every[i].name, list[j].name) == 0;
      // Compares with the last kept entry only, so several widgets of one field collapse into one
      // entry when they follow each other in the array.
      const bool again = !out->fields.empty() && strcmp(out->fields.back().name, every[i].name) == 0;
      if (!left && !again) out->fields.push_back(every[i]);
    }
    free(every);
    // The outcome is OK whatever the engine returned, so an error recorded while fetching the
    // array is not left behind.
    dvkErrorClear();
  } else if (dialog.KeepsCreatorList()) {
    if (list && count > 0) out->fields.assign(list, list + count);
  } else {
    int32_t chosenCount = 0;
    // The list now belongs to this function. Its entries are copied into the vector before it is
    // freed.
    ZPFieldListEntry* chosen = dialog.GetChosenFields(&chosenCount);
    if (chosen) out->fields.assign(chosen, chosen + chosenCount);
    free(chosen);
  }
  // "Only:" with no field chosen sends every field, as an action without a list does.
  if (out->fields.empty()) out->allFields = true;
  return IDOK;
}

/*
 * Edits the restrictions of the active PDF document through a column of check boxes. DoModal loads
 * the boxes from the frame's flags, and OnOK writes the keys straight into the document in a fixed
 * order, stopping at the first refusal. Both the OK and the Cancel path save the window position
 * and set m_bEnded, which lets DoModal tell a handled OK from an answer that bypassed the buttons.
 * SetView has to come first: without a frame the boxes load unticked and there is no document to
 * write to.
 */
#include "gui/dialogs/userconfigdialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "document/zpdoc_restrict.h"
#include "gui/controls/messagebox.h"
#include "gui/view/helptopic.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"

namespace {

// Restoring and saving the position must use the same name, or the stored place is not found
// again.
constexpr const char* kWindowName = "UserConfigDialog";

struct BoxRow {
  const char* label;
  const char* key;
};
// Indexed by Box, so the rows must keep the order of the enum: NO_SYSTEM_FONTS is 2 and finds the
// third row.
constexpr BoxRow kBoxes[UserConfigDialog::BOX_COUNT] = {
    {"&Approval required after editing", "ApprovalRequired"},
    {"&Basic problem report on save", "FlightCheckDocs"},
    {"Edit using existing &fonts only", "NoSystemFonts"},
    {"Edit using existing &colours only", "RestrictColours"},
    {"&Disable text re-sizing", "NoTextResize"},
    {"&Lock left alignment of all objects", "LockLeft"},
    {"&Preserve aspect ratio during scaling", "PreserveAspectRatio"},
};

// The order in which OK writes the keys.
constexpr UserConfigDialog::Box kWriteOrder[] = {
    UserConfigDialog::NO_SYSTEM_FONTS,       UserConfigDialog::LOCK_LEFT,
    UserConfigDialog::NO_TEXT_RESIZE,        UserConfigDialog::PRESERVE_ASPECT_RATIO,
    UserConfigDialog::FLIGHT_CHECK_DOCS,     UserConfigDialog::APPROVAL_REQUIRED,
    UserConfigDialog::RESTRICT_COLOURS};

constexpr const char* kWriteError = "An Error occurred writing the user configuration";

}  // namespace

// A value outside the boxes, BOX_COUNT included, gives an empty string and not null.
const char* UserConfigDialog::KeyOf(Box box) { return box >= 0 && box < BOX_COUNT ? kBoxes[box].key : ""; }

UserConfigDialog::UserConfigDialog(wxWindow* parent) : CBCGPDialogStyled(parent, wxID_ANY, "User Restrictions") {
  SetSizer(new wxBoxSizer(wxVERTICAL));
  for (int i = 0; i < BOX_COUNT; i++) {
    m_pBoxes[i] = new wxCheckBox(this, wxID_ANY, kBoxes[i].label);
    GetSizer()->Add(m_pBoxes[i], 0, wxLEFT | wxRIGHT | wxTOP, 8);
  }
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  buttons->Add(help, 0, wxALIGN_CENTER_VERTICAL);
  buttons->AddStretchSpacer();
  buttons->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0);
  GetSizer()->Add(buttons, 0, wxALL | wxEXPAND, 8);
  help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowHelpTopic("UserRestrictions"); });
  // The handler does not skip the event, so the standard OK handling does not run and OnOK decides
  // whether the dialog closes.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
  GetSizer()->SetSizeHints(this);
}

void UserConfigDialog::SetView(ViewHost* frame) { m_pFrame = frame; }

int UserConfigDialog::DoModal() {
  OnInitDialog();
  m_bEnded = false;
  int answer = CBCGPDialogStyled::DoModal();
  // An answer given without the window (a test's hook) is OK pressed on the boxes as they are.
  if (answer == IDOK && !m_bEnded && !OnOK()) return IDCANCEL;
  return answer;
}

bool UserConfigDialog::OnInitDialog() {
  for (int i = 0; i < BOX_COUNT; i++)
    m_pBoxes[i]->SetValue(m_pFrame && m_pFrame->GetUserConfigFlag(kBoxes[i].key));
  RestoreDialogPosition(kWindowName, this);
  return true;
}

// The document is looked up at the moment of OK. Without a PDF the error is shown and the dialog
// still closes with true.
bool UserConfigDialog::OnOK() {
  COrvaloUnekView* view = m_pFrame ? m_pFrame->ActiveView() : nullptr;
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  if (!pdf) {
    ShowMessageUtf8(kWriteError);
  } else {
    for (Box box : kWriteOrder) {
      int value = m_pBoxes[box]->GetValue() ? 1 : 0;
      // Non-zero means refused. A refusal at PRESERVE_ASPECT_RATIO, fourth in the write order,
      // leaves three keys already changed.
      if (zpDocSetUserRestriction(pdf, kBoxes[box].key, value) != 0) {
        // What was written before stays; the dialog stays open with the boxes as they are.
        doc->SetModifiedFlag();
        ShowMessageUtf8(kWriteError, false, true);
        dvkErrorClear();
        return false;
      }
      // Font matching follows the switch at once, for the whole engine.
      if (box == NO_SYSTEM_FONTS && value != (zpGetNoSystemFonts() ? 1 : 0)) zpSetNoSystemFonts(value);
    }
    wxBusyCursor wait;
    doc->SetModifiedFlag();
  }
  SaveWindowPosition(kWindowName, this);
  m_bEnded = true;
  // DoModal may call this after the modal loop is over, and EndModal is valid only while the
  // dialog is modal.
  if (IsModal()) EndModal(wxID_OK);
  return true;
}

void UserConfigDialog::OnCancel() {
  SaveWindowPosition(kWindowName, this);
  m_bEnded = true;
  if (IsModal()) EndModal(wxID_CANCEL);
}

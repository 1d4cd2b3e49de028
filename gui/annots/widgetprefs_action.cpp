// The Action page of push buttons: none, submitting the form's data, importing form data from an
// FDF file, or resetting fields, each with its "Properties..." sub-dialog.
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <cstring>

#include "annots/zpacroform.h"
#include "gui/annots/widgetprefspages.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/messagebox.h"
#include "gui/dialogs/resetoptions.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"

namespace {
// Offers the actions in a list and keeps what the user sets up in the page's members; the field
// itself changes only in OnOK. The constructor reads the field's present action and selects its
// entry. The Properties button leads to the handler for the selected entry, which starts from the
// settings held so far and replaces them only if its dialog is confirmed. OnOK then writes,
// removes or leaves the action according to the entry and to what was filled in. Field lists
// arrive as allocated arrays, which takeList copies into a vector and frees.
std::vector<ZPFieldListEntry> takeList(ZPFieldListEntry* list, int32_t count) {
  std::vector<ZPFieldListEntry> out;
  if (list && count > 0) out.assign(list, list + count);
  free(list);
  return out;
}
}  // namespace

CWidgetPrefsAction::CWidgetPrefsAction(wxWindow* parent, const WidgetPrefsContext& context)
    : CWidgetPrefsPage(parent, context, WPP_ACTION) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "Select Action:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(8));
  m_pList = new wxChoice(this, wxID_ANY);
  // The position in the list doubles as the action's entry number: GetEntry returns the selection
  // unchanged, so the names must be added in this order and the list must not be sorted.
  for (int i = 0; i < 4; i++) m_pList->Append(kWidgetActionNames[i]);
  row->Add(m_pList, 1, wxRIGHT, FromDIP(8));
  m_pProperties = new wxButton(this, wxID_ANY, "Properties...");
  row->Add(m_pProperties);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(row, 0, wxEXPAND | wxALL, FromDIP(10));
  SetSizer(column);
  m_pList->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
    m_pProperties->Enable(WidgetActionHasProperties(GetEntry()));
    event.Skip();  // the sheet hears of the change as well
  });
  m_pProperties->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnProperties(); });

  m_nKind = m_ctx.field ? zpAcroFormGetActionType(m_ctx.field) : 0;
  const int entry = WidgetActionEntryFor(m_nKind);
  // An action that has no entry of its own gets an extra one, added only for such a field. OnOK
  // has no case for it, so leaving it selected keeps the action as it is.
  if (entry == WIDGET_ACTION_UNCHANGED) {
    m_pList->Append(kWidgetActionNames[WIDGET_ACTION_UNCHANGED]);
    m_bUnchangedEntry = true;
  }
  if (entry == WIDGET_ACTION_IMPORT && m_ctx.field) {
    // The import file is read at once, so OnOK can write the action again without its dialog
    // having been opened; submit and reset lists wait until Properties is pressed.
    char* file = zpAcroFormGetImportFile(m_ctx.field);
    if (file) m_importFile = file;
    free(file);
  }
  // Must follow the extra entry above, since SelectEntry ignores an entry beyond the end of the
  // list.
  SelectEntry(entry);
}

int CWidgetPrefsAction::GetEntry() const {
  const int sel = m_pList->GetSelection();
  // No selection counts as no action, which OnOK carries out by removing whatever action the field
  // has.
  return sel == wxNOT_FOUND ? WIDGET_ACTION_NONE : sel;
}

void CWidgetPrefsAction::SelectEntry(int entry) {
  if (entry < 0 || unsigned(entry) >= m_pList->GetCount()) return;
  m_pList->SetSelection(entry);
  // Setting the selection from code sends no choice event, so the button is updated here as well
  // as in the handler.
  m_pProperties->Enable(WidgetActionHasProperties(entry));
}

void CWidgetPrefsAction::OnProperties() {
  switch (GetEntry()) {
    case WIDGET_ACTION_SUBMIT: EditSubmitOptions(); break;
    case WIDGET_ACTION_IMPORT: ChooseImportFile(); break;
    case WIDGET_ACTION_RESET: EditResetOptions(); break;
    default: break;
  }
}

void CWidgetPrefsAction::EditSubmitOptions() {
  ZPAcroForm* f = m_ctx.field;
  if (!f) return;
  int32_t exclude = 0;
  // The stored list is fetched only if the field already has a submit action, and only once, so a
  // later opening shows the choices made in this page and not the field's old list.
  if (m_nKind == ZPFIELD_ACTION_SUBMIT && !m_bSubmitRead) {
    int32_t count = 0;
    m_submit = takeList(zpAcroFormGetSubmitFieldList(f, &count, &exclude), count);
    m_bSubmitRead = true;
    dvkErrorClear();
  }
  // The submit dialog is supplied by the page's context and may be absent; then an error is shown
  // and nothing held here changes.
  if (!m_ctx.submitOptions) {
    dvkErrorNotInVersion("SubmitOptions");
    ShowLastError();
    return;
  }
  SubmitOptionsChoice choice;
  SkipActiveViewPaints(1);
  const int rc = m_ctx.submitOptions(m_ctx.doc, f, m_submit.empty() ? nullptr : m_submit.data(),
                                     int32_t(m_submit.size()), exclude, &choice);
  if (rc != IDOK) {
    SkipActiveViewPaints(1);
    return;
  }
  m_bSubmitRead = true;
  // Choosing all fields is held as an empty list, which OnOK passes on as a null pointer with
  // count 0.
  m_submit = choice.allFields ? std::vector<ZPFieldListEntry>() : choice.fields;
  m_submitURL = choice.url;
  m_nSubmitFormat = choice.format;
}

void CWidgetPrefsAction::EditResetOptions() {
  ZPAcroForm* f = m_ctx.field;
  if (!f) return;
  int32_t exclude = 0;
  // Unlike the submit list, this one counts as read only after the dialog is confirmed. After a
  // cancel it is fetched again with its exclude flag, and OnOK still leaves the existing reset
  // action alone.
  if (m_nKind == ZPFIELD_ACTION_RESET && !m_bResetRead) {
    int32_t count = 0;
    m_reset = takeList(zpAcroFormGetResetFieldList(f, &count, &exclude), count);
    dvkErrorClear();
  }
  ZPFieldListEntry* chosen = nullptr;
  int32_t chosenCount = 0;
  SkipActiveViewPaints(1);
  const int rc = RunResetOptions(m_ctx.doc, f, false, m_reset.empty() ? nullptr : m_reset.data(),
                                 int32_t(m_reset.size()), exclude, &chosen, &chosenCount);
  if (rc != IDOK) {
    // The dialog may have allocated a list before being cancelled; after a confirmed dialog
    // takeList frees it instead.
    free(chosen);
    SkipActiveViewPaints(1);
    return;
  }
  m_reset = takeList(chosen, chosenCount);
  m_bResetRead = true;
}

void CWidgetPrefsAction::ChooseImportFile() {
  const ViewAppState* app = GetViewAppState();
  const wxString folder = app ? app->m_strOpenFolder : wxString();
  // Asks again after a name that doesn't exist, until a file is found or the user cancels.
  // Cancelling keeps the file name held before.
  for (;;) {
    CMvFileDialog dialog(true, "", "", wxFD_FILE_MUST_EXIST, "FDF (*.FDF)|*.fdf", wxGetTopLevelParent(this),
                         "Select FDF file to import", folder);
    if (dialog.DoModal() != IDOK) return;
    const wxString path = dialog.GetPathName();
    if (!wxFileName::FileExists(path)) {
      ShowMessageUtf8(
          (std::string(path.utf8_str()) + "\nFile not found\nPlease verify the correct file name was given").c_str());
      continue;
    }
    // Only the name: the action names a file beside the document.
    m_importFile = std::string(wxFileName(path).GetFullName().utf8_str());
    return;
  }
}

void CWidgetPrefsAction::OnOK() {
  ZPAcroForm* f = m_ctx.field;
  if (!f || !m_ctx.doc) return;
  const int entry = GetEntry();
  // The field had no action and gets none, so there is nothing to remove and the document isn't
  // marked as changed.
  if (m_nKind == ZPFIELD_ACTION_NONE && entry == WIDGET_ACTION_NONE) return;
  int rc = 0;
  // Tells a case that wrote nothing from one that succeeded, as rc is 0 for both.
  bool applied = false;
  switch (entry) {
    case WIDGET_ACTION_NONE:
      rc = zpAcroFormRemoveAction(m_ctx.doc, f);
      applied = true;
      break;
    case WIDGET_ACTION_SUBMIT:
      // Without a format there is nothing complete to write, so selecting the entry alone adds no
      // submit action and an existing one stays.
      if (m_nSubmitFormat) {
        rc = zpAcroFormAddSubmitAction(m_ctx.doc, f, m_nSubmitFormat, m_submitURL.c_str(),
                                       m_submit.empty() ? nullptr : m_submit.data(), int32_t(m_submit.size()));
        applied = true;
      }
      break;
    case WIDGET_ACTION_IMPORT:
      // An import action needs a file name; if none was chosen or read from the field, the field
      // keeps what it has.
      if (!m_importFile.empty()) {
        rc = zpAcroFormAddImportAction(m_ctx.doc, f, m_importFile.c_str());
        applied = true;
      }
      break;
    case WIDGET_ACTION_RESET:
      // A reset action whose options were never opened stays as it is: written again from its
      // list alone it would lose its Exclude flag and reset the very fields it spared.
      if (!m_bResetRead && m_nKind == ZPFIELD_ACTION_RESET) break;
      rc = zpAcroFormAddResetAction(m_ctx.doc, f, m_reset.empty() ? nullptr : m_reset.data(), int32_t(m_reset.size()));
      applied = true;
      break;
    default:
      break;
  }
  if (!applied) return;
  if (rc) ReportFailure();
  else MarkModified();
}

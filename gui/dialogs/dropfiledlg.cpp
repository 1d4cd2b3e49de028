#include "gui/dialogs/dropfiledlg.h"

#include <cstdlib>
#include <string>

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "document/zpdocapi.h"
#include "gui/controls/commandenabling.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/singleinstance.h"
#include "gui/dialogs/multifiledlg.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "security/zpsecurity_save.h"

namespace {

const char* const kPairNote = "(Requires two documents with the same amount of pages)";

// A group "What do you want to do?" holding the radios (and a note below those that have one).
wxStaticBoxSizer* choiceGroup(wxWindow* parent) {
  return new wxStaticBoxSizer(wxVERTICAL, parent, "What do you want to do?");
}

wxRadioButton* addRadio(wxStaticBoxSizer* group, const char* label, bool first) {
  auto* radio = new wxRadioButton(group->GetStaticBox(), wxID_ANY, label, wxDefaultPosition, wxDefaultSize,
                                  first ? wxRB_GROUP : 0);
  group->Add(radio, 0, wxALL, 4);
  return radio;
}

wxStaticText* addNote(wxStaticBoxSizer* group, const char* text, int indent) {
  auto* note = new wxStaticText(group->GetStaticBox(), wxID_ANY, text);
  group->Add(note, 0, wxLEFT | wxBOTTOM, indent);
  return note;
}

// "&Help", "OK", "Cancel" below the group.
void addButtons(CBCGPDialogStyled* dialog, wxBoxSizer* column, int gap) {
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* help = new wxButton(dialog, wxID_HELP, "&Help");
  auto* ok = new wxButton(dialog, wxID_OK, "OK");
  auto* cancel = new wxButton(dialog, wxID_CANCEL, "Cancel");
  ok->SetDefault();
  for (wxButton* button : {help, ok, cancel}) buttons->Add(button, 0, wxALL, gap / 2);
  column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, gap);
  BindHelpTopic(dialog, help, "DragDrop");
}

// The placement is kept when the dialog goes off the screen (OK and Cancel alike).
void keepPlacement(CBCGPDialogStyled* dialog, const char* name) {
  dialog->Bind(wxEVT_SHOW, [dialog, name](wxShowEvent& event) {
    if (!event.IsShown()) SaveWindowPosition(name, dialog);
    event.Skip();
  });
}

// Shows a failure the action recorded but did not show itself; gives the code.
int showFailure(int code) {
  if (code) ShowLastError();
  return code;
}

// What the page commands of the frame need of the target view's document: it is loaded and may be
// assembled (owner rights or the assemble permission).
CommandState targetState(COrvaloUnekView* view) {
  CommandState s;
  if (!view) return s;
  s.doc = view->GetDocument() != nullptr;
  s.pageView = true;
  ZPDoc* pdf = GetViewPdfDoc(view);
  s.docLoaded = s.viewDocLoaded = pdf != nullptr;
  s.ownerAuthorised = pdf && zpDocIsOwnerAuthorised(pdf) != 0;
  s.canAssemble = view->HasPermission(VIEW_PERM_ASSEMBLE);
  return s;
}

std::u16string toU16(const std::string& utf8) {
  std::u16string text;
  if (ichar* converted = utf8toistrAlloc(utf8.c_str())) {
    text.assign(converted);
    free(converted);
  }
  return text;
}

// Opens path in a document window of its own (a tab); the open shows its own failure.
int openInTab(const std::string& path) {
  ViewAppState* app = GetViewAppState();
  if (!app) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "No application to open the file");
    return DVK_ERR_INVALID_ARG;
  }
  if (app->OpenDocumentFile(wxString::FromUTF8(path))) return 0;
  return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
}

}  // namespace

int DroppedPdfPageCount(const char* path) {
  ZPDoc* doc = path && path[0] ? zpDocOpen(path) : nullptr;
  if (!doc) {
    dvkErrorClear();
    return -1;
  }
  const int count = int(zpDocGetPageCount(doc));
  zpDocClose(doc);
  return count;
}

// ---- One file

DropFileDialog::DropFileDialog(wxWindow* parent) {
  Create(parent, wxID_ANY, "Drag & Drop Single PDF");
  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* group = choiceGroup(this);
  m_pRadio[0] = addRadio(group, "&Open the PDF", true);
  m_pRadio[1] = addRadio(group, "In a New &Window", false);
  m_pRadio[2] = addRadio(group, "&Insert the PDF into the current document", false);
  m_pRadio[3] = addRadio(group, "&Place a page from the PDF onto the current page", false);
  m_pRadio[4] = addRadio(group, "&Side-by-side comparison", false);
  m_pCompareNote = addNote(group, kPairNote, FromDIP(24));
  column->Add(group, 0, wxALL | wxEXPAND, gap);
  addButtons(this, column, gap);
  SetSizerAndFit(column);
  keepPlacement(this, "DropFileDialog");
  ApplyVisualManagerStyle();
}

void DropFileDialog::SetUp(COrvaloUnekView* owner, COrvaloUnekView* target, const std::string& path, int remembered) {
  m_pOwner = owner;
  m_pTarget = target;
  m_path = path;
  m_nRemembered = remembered;
}

wxRadioButton* DropFileDialog::GetRadio(int choice) const {
  switch (choice) {
    case DROP_FILE_OPEN: return m_pRadio[0];
    case DROP_FILE_NEW_WINDOW: return m_pRadio[1];
    case DROP_FILE_INSERT: return m_pRadio[2];
    case DROP_FILE_PLACE: return m_pRadio[3];
    case DROP_FILE_COMPARE: return m_pRadio[4];
    default: return nullptr;
  }
}

int DropFileDialog::GetChoice() const {
  for (int choice : {DROP_FILE_OPEN, DROP_FILE_NEW_WINDOW, DROP_FILE_INSERT, DROP_FILE_PLACE, DROP_FILE_COMPARE})
    if (GetRadio(choice)->GetValue()) return choice;
  return DROP_FILE_OPEN;
}

bool DropFileDialog::OnInitDialog() {
  const CommandState state = targetState(m_pTarget);
  const bool canPlace = CanPlacePage(state);
  const bool canInsert = CanInsertPages(state);
  // The comparison needs the same number of pages on both sides.
  ZPDoc* shown = GetViewPdfDoc(m_pTarget);
  const int dropped = DroppedPdfPageCount(m_path.c_str());
  const bool canCompare = shown && dropped >= 0 && dropped == int(zpDocGetPageCount(shown));
  GetRadio(DROP_FILE_PLACE)->Enable(canPlace);
  GetRadio(DROP_FILE_INSERT)->Enable(canInsert);
  GetRadio(DROP_FILE_COMPARE)->Enable(canCompare);
  m_pCompareNote->Enable(canCompare);
  int choice = DROP_FILE_OPEN;
  if ((m_nRemembered == DROP_FILE_INSERT && canInsert) || (m_nRemembered == DROP_FILE_PLACE && canPlace) ||
      m_nRemembered == DROP_FILE_NEW_WINDOW || (m_nRemembered == DROP_FILE_COMPARE && canCompare))
    choice = m_nRemembered;
  GetRadio(choice)->SetValue(true);
  return true;
}

int DropFileDialog::OnOK() {
  const int choice = GetChoice();
  const std::u16string path = toU16(m_path);
  int status = 0;
  switch (choice) {
    case DROP_FILE_OPEN:
      // The open says itself why a file did not open.
      status = openInTab(m_path);
      if (status == DVK_ERR_INVALID_ARG) showFailure(status);
      break;
    case DROP_FILE_NEW_WINDOW:
      status = showFailure(StartNewInstance(m_path, 0, 0, 1, 0));
      break;
    case DROP_FILE_INSERT:
      // The insert and place dialogs show their own failures.
      if (m_pTarget) m_pTarget->InsertPagesFromFile(path.c_str());
      break;
    case DROP_FILE_PLACE:
      if (m_pTarget) m_pTarget->PlacePagesFromFile(path.c_str());
      break;
    default:
      // The comparison shows its own failures.
      status = m_pTarget ? m_pTarget->CompareWithFile(m_path) : showFailure(dvkErrorNotInVersion("COrvaloUnekView::CompareWithFile"));
      break;
  }
  // A choice that could not be made in this version is not offered first next time.
  if (m_pTarget && status != DVK_ERR_NOT_IN_VERSION) m_pTarget->m_nDropFileChoice = choice;
  m_nResult = status;
  return status;
}

int DropFileDialog::DoModal() {
  m_nResult = 0;
  OnInitDialog();
  const int answer = CBCGPDialogStyled::DoModal();
  if (answer == IDOK) OnOK();
  return answer;
}

// ---- Several files

DropFileMultiDialog::DropFileMultiDialog() {
  Create(nullptr, wxID_ANY, "Drag & Drop");
  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);
  wxStaticBoxSizer* group = choiceGroup(this);
  m_pRadio[0] = addRadio(group, "&Open all PDFs", true);
  m_pRadio[1] = addRadio(group, "&Join the PDFs", false);
  m_pRadio[2] = addRadio(group, "&Create a portfolio from the PDFs", false);
  m_pRadio[3] = addRadio(group, "&Side-by-side comparison", false);
  m_pNote[0] = addNote(group, kPairNote, FromDIP(24));
  m_pRadio[4] = addRadio(group, "&Highlight differences", false);
  m_pNote[1] = addNote(group, "(Requires two documents dragged in)", FromDIP(24));
  column->Add(group, 0, wxALL | wxEXPAND, gap);
  addButtons(this, column, gap);
  SetSizerAndFit(column);
  keepPlacement(this, "DropFileMultiDialog");
  ApplyVisualManagerStyle();
}

void DropFileMultiDialog::SetFiles(COrvaloUnekView*, COrvaloUnekView* target, int count, const char* const* paths) {
  m_pTarget = target;
  m_paths.clear();
  for (int i = 0; paths && i < count; i++) m_paths.emplace_back(paths[i] ? paths[i] : "");
}

int DropFileMultiDialog::GetChoice() const {
  for (int i = 0; i < 5; i++)
    if (m_pRadio[i]->GetValue()) return i;
  return DROP_MULTI_OPEN_ALL;
}

bool DropFileMultiDialog::OnInitDialog() {
  m_bPairQualifies = false;
  if (m_paths.size() == 2 && m_pTarget && m_pTarget->GetDocument()) {
    const int first = DroppedPdfPageCount(m_paths[0].c_str());
    const int second = first >= 0 ? DroppedPdfPageCount(m_paths[1].c_str()) : -1;
    m_bPairQualifies = first >= 0 && second >= 0 && first == second;
  }
  m_pRadio[DROP_MULTI_SIDE_BY_SIDE]->Enable(m_bPairQualifies);
  m_pNote[0]->Enable(m_bPairQualifies);
  const bool pair = m_paths.size() == 2;
  m_pRadio[DROP_MULTI_HIGHLIGHT]->Enable(pair);
  m_pNote[1]->Enable(pair);
  const int stored = GetProfileInt("DropFileMultiDialog", "initRadio", 0);
  int choice = DROP_MULTI_OPEN_ALL;
  if (stored == DROP_MULTI_JOIN || stored == DROP_MULTI_PORTFOLIO) choice = stored;
  else if (stored == DROP_MULTI_SIDE_BY_SIDE) choice = m_bPairQualifies ? stored : DROP_MULTI_OPEN_ALL;
  else if (stored != DROP_MULTI_OPEN_ALL) choice = m_bPairQualifies ? DROP_MULTI_HIGHLIGHT : DROP_MULTI_OPEN_ALL;
  m_pRadio[choice]->SetValue(true);
  return true;
}

int DropFileMultiDialog::OnOK() {
  const int choice = GetChoice();
  int status = 0;
  ViewHost* host = ViewHost::Get();
  // The comparisons need the pair; a disabled radio cannot be checked, but a caller may check one.
  if ((choice == DROP_MULTI_SIDE_BY_SIDE || choice == DROP_MULTI_HIGHLIGHT) && m_paths.size() != 2) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "Two documents are needed for a comparison");
    m_nResult = showFailure(DVK_ERR_INVALID_ARG);
    return m_nResult;
  }
  switch (choice) {
    case DROP_MULTI_OPEN_ALL:
      // Every file is tried, in order; each open says why its file did not open.
      for (const std::string& path : m_paths) {
        const int opened = openInTab(path);
        if (opened && !status) status = opened;
      }
      if (status == DVK_ERR_INVALID_ARG) showFailure(status);
      break;
    case DROP_MULTI_JOIN:
      // The join dialog lists the files; it says itself what could not be joined.
      RunJoinFilesDialog(m_pTarget ? m_pTarget->GetCanvas() : nullptr, m_paths);
      break;
    case DROP_MULTI_PORTFOLIO:
      // The frame's commands show their own failures; without a frame nothing could do it.
      status = host ? host->CreatePortfolioFromFiles(m_paths)
                    : showFailure(dvkErrorNotInVersion("CMainFrame::OnCreateCollection"));
      break;
    case DROP_MULTI_SIDE_BY_SIDE:
      status = host ? host->CompareFilesSideBySide(m_paths[0], m_paths[1])
                    : showFailure(dvkErrorNotInVersion("CMainFrame::CompareSideBySide"));
      break;
    default:
      status = host ? host->CompareFilesForDifferences(m_paths[0], m_paths[1])
                    : showFailure(dvkErrorNotInVersion("CMainFrame::ComparePDFs"));
      break;
  }
  // A choice that could not be made in this version is not offered first next time.
  if (status != DVK_ERR_NOT_IN_VERSION) WriteProfileInt("DropFileMultiDialog", "initRadio", choice);
  m_nResult = status;
  return status;
}

int DropFileMultiDialog::DoModal() {
  m_nResult = 0;
  OnInitDialog();
  const int answer = CBCGPDialogStyled::DoModal();
  if (answer == IDOK) OnOK();
  return answer;
}

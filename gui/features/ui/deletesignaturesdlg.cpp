/*
 * Lists the stored signature images by name and deletes the files behind the selected rows. Row i
 * stands for m_pNames[i], and filling and deleting both keep that pairing, because the files to
 * unlink are named from the vector. The names come from the ViewHost; without one the list is
 * empty. After a deletion the host's list is fetched again and the rows are rebuilt if their
 * number no longer matches.
 */
#include "gui/features/ui/deletesignaturesdlg.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "gui/controls/colouredlists.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/viewhost.h"
#include "platform/appfolders.h"
#include "platform/gui/strings.h"
#include "runtime/file.h"

namespace {
constexpr unsigned kDialogId = 4720;
constexpr unsigned kNameColumn = 263;
const char* const kPositionName = "DeleteSignaturesDialog";
}  // namespace

CDeleteSignaturesDialog::CDeleteSignaturesDialog(wxWindow* parent)
    : CBCGPDialogStyled(parent, wxID_ANY, "Delete Signatures", wxDefaultPosition, wxDefaultSize,
                        wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  SetId(int(kDialogId));
  if (ViewHost* host = ViewHost::Get()) m_pNames = host->GetSignatureImages();
  m_nNames = int(m_pNames.size());
  const int gap = FromDIP(8);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_list = new CDravikListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(FromDIP(300), FromDIP(200)),
                               wxLC_REPORT | wxLC_NO_SORT_HEADER);
  row->Add(m_list, 1, wxALL | wxEXPAND, gap);
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  m_pDelete = new wxButton(this, wxID_DELETE, "Dele&te");
  buttons->Add(m_pDelete, 0, wxBOTTOM | wxEXPAND, gap);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Close"), 0, wxEXPAND);
  row->Add(buttons, 0, wxTOP | wxRIGHT, gap);
  SetSizerAndFit(row);
  ApplyVisualManagerStyle();

  wxString column = LoadString(kNameColumn);
  m_list->AppendColumn(column.empty() ? wxString("Name") : column);
  FillList();
  m_pDelete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); });
  m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateDeleteButton(); });
  m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateDeleteButton(); });
  m_list->Bind(wxEVT_LIST_KEY_DOWN, [this](wxListEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_DELETE || key == WXK_BACK) OnDelete();
    else event.Skip();
  });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    SaveWindowPosition(kPositionName, this);
    EndModal(wxID_CANCEL);
  }, wxID_CANCEL);
  UpdateDeleteButton();
  CentreOnParent();
  // Runs after the centring so that a restored position replaces it; the column is sized last,
  // from the list's width at that point.
  RestoreDialogPosition(kPositionName, this);
  m_list->SetColumnWidth(0, m_list->GetClientSize().GetWidth());
}

// Lowers m_nNames when it stops early: with five images and an unreadable third name, two rows are
// shown and m_nNames becomes 2.
void CDeleteSignaturesDialog::FillList() {
  m_list->DeleteAllItems();
  for (int i = 0; i < m_nNames; i++) {
    const wxString name = wxString::FromUTF8(m_pNames[size_t(i)].name);
    // A name that is not UTF-8 cannot be shown: the list stops there, as its rows are the images'.
    if (name.empty()) {
      m_nNames = i;
      break;
    }
    m_list->InsertItem(i, name);
  }
}

void CDeleteSignaturesDialog::UpdateDeleteButton() {
  // Asked row by row: the list's count of selected rows can outlive a deleted selected row.
  m_pDelete->Enable(m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) >= 0);
}

void CDeleteSignaturesDialog::OnDelete() {
  char folder[APP_PATH_SIZE] = "";
  GetAppFolder(APP_FOLDER_SIGNATURES, folder);
  long last = -1;
  // The search restarts at the top because each deletion moves the later rows up. With rows 1 and
  // 3 of five selected, row 1 goes first, the old row 3 is then found as row 2, and last ends as
  // 2.
  for (long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
       row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
    if (row < m_nNames && folder[0]) {
      // A reference into m_pNames, so both files must be unlinked before the erase.
      const std::string& name = m_pNames[size_t(row)].name;
      // A file already gone is no error.
      dvkUnlink(SignatureImagePdfPath(folder, name).c_str());
      dvkUnlink(SignatureImageTextPath(folder, name).c_str());
      m_pNames.erase(m_pNames.begin() + row);
      m_nNames--;
    }
    m_list->DeleteItem(row);
    last = row;
  }
  // When the bottom row was deleted, no row has moved into its place and nothing is selected.
  if (last >= 0 && last < m_list->GetItemCount()) {
    m_list->SetItemState(last, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_list->SetFocus();
  }
  UpdateDeleteButton();
  if (ViewHost* host = ViewHost::Get()) {
    // Refreshing comes before fetching, so that the count compared below reflects the deletion.
    // With equal counts the rows and the new selection stay.
    host->RefreshSignatureList();
    m_pNames = host->GetSignatureImages();
    m_nNames = int(m_pNames.size());
    // The rows follow the folder as it now is.
    if (m_nNames != m_list->GetItemCount()) {
      FillList();
      UpdateDeleteButton();
    }
  }
}

bool CDeleteSignaturesDialog::TransferDataFromWindow() {
  if (m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) >= 0) OnDelete();
  return true;
}

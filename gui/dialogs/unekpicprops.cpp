/*
 * Shows the attributes of one image as name and value rows. Each DoModal refills the list before
 * the window runs: the export layer returns a flat array of texts, which is paired up, copied into
 * the list and released again.
 */
#include "gui/dialogs/unekpicprops.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "export/dvkimageattribs.h"
#include "runtime/diag.h"

// A null array gives no rows and a null entry becomes an empty string. With three texts a, b, c
// the loop visits 0 and 2 and yields (a, b) and (c, empty) without reading a fourth entry.
std::vector<std::pair<std::string, std::string>> PicPropsRows(char** texts, int32_t count) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (int32_t i = 0; texts && i < count; i += 2)
    rows.emplace_back(texts[i] ? texts[i] : "", i + 1 < count && texts[i + 1] ? texts[i + 1] : "");
  return rows;
}

UnekPicProps::UnekPicProps(ZPPage* page, ZPVisual* image, wxWindow* parent) : m_pImage(image), m_pPage(page) {
  Create(parent, wxID_ANY, "Image Properties");
  const int gap = FromDIP(6);
  auto* column = new wxBoxSizer(wxVERTICAL);
  m_list = new CBCGPListCtrlStyled(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(440, 260)),
                                   wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
  column->Add(m_list, 1, wxALL | wxEXPAND, 2 * gap);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  column->Add(ok, 0, wxALL | wxALIGN_RIGHT, 2 * gap);
  SetSizerAndFit(column);
  // A read-only list: no row stays selected.
  m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
    m_list->SetItemState(event.GetIndex(), 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  });
  ApplyVisualManagerStyle();
}

bool UnekPicProps::OnInitDialog() {
  // Removes columns as well as rows, so a repeated DoModal does not add them twice.
  m_list->ClearAll();
  m_list->InsertColumn(0, "Property", wxLIST_FORMAT_LEFT, FromDIP(150));
  m_list->InsertColumn(1, "Value", wxLIST_FORMAT_LEFT, FromDIP(270));
  int32_t count = 0;
  char** texts = zpImageAttributeTexts(m_pPage, m_pImage, &count);
  // A failed lookup shows an empty list, and its error is dropped here so it cannot surface in a
  // later report.
  if (!texts) dvkErrorClear();
  long row = 0;
  for (const auto& [name, value] : PicPropsRows(texts, count)) {
    m_list->InsertItem(row, wxString::FromUTF8(name));
    m_list->SetItem(row, 1, wxString::FromUTF8(value));
    row++;
  }
  // The rows hold their own string copies, so the array can go once the list is filled.
  zpImageAttributeTextsFree(texts, count);
  return true;
}

int UnekPicProps::DoModal() {
  OnInitDialog();
  return CBCGPDialogStyled::DoModal();
}

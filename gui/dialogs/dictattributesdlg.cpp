#include "gui/dialogs/dictattributesdlg.h"

#include <cstdlib>

#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zpdictattribs.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselect_clipboard.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/productdefs.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "runtime/diag.h"

namespace {

constexpr const char* kWindowName = "DictAttributesDlg";
// The value texts the engine takes for booleans.
constexpr const char* kTrueValue = "True";
constexpr const char* kFalseValue = "False";

wxString utf8(const char* text) { return wxString::FromUTF8(text ? text : ""); }

// An edited text as the engine keeps it: UTF-8 of at most 511 bytes, not cut inside a character.
std::string valueBytes(const wxString& text) {
  std::string bytes = text.utf8_string();
  if (bytes.size() > 511) {
    size_t end = 511;
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) end--;
    bytes.resize(end);
  }
  return bytes;
}

}  // namespace

DictAttributesDlg::DictAttributesDlg(ZPDoc* doc, ZPDict* dict, ZPVisual* visual, const char* kindName,
                                     COrvaloUnekView* view, const wxString& caption, wxWindow* parent)
    : CBCGPDialogStyled(parent, wxID_ANY, "Dictionary Attributes"),
      m_pDoc(doc),
      m_pDict(dict),
      m_pVisual(visual),
      m_kindName(kindName ? kindName : ""),
      m_pView(view),
      m_caption(caption),
      m_pDefinitions(GetProductDefinitions()) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_pList = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(420, 220),
                           wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
  sizer->Add(m_pList, 1, wxALL | wxEXPAND, 8);
  sizer->Add(new wxStaticLine(this), 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
  auto* grid = new wxFlexGridSizer(2, 4, 8);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(this, wxID_ANY, "Property:"), 0, wxALIGN_CENTER_VERTICAL);
  m_pProperty = new wxStaticText(this, wxID_ANY, wxString());
  grid->Add(m_pProperty, 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, "Value:"), 0, wxALIGN_CENTER_VERTICAL);
  // Three editors in one place; one is shown at a time.
  auto* editors = new wxBoxSizer(wxHORIZONTAL);
  m_pEdit = new wxTextCtrl(this, wxID_ANY);
  m_pBool = new wxChoice(this, wxID_ANY);
  m_pBool->Append(m_true);
  m_pBool->Append(m_false);
  m_pChoices = new wxChoice(this, wxID_ANY);
  for (wxWindow* editor : {static_cast<wxWindow*>(m_pEdit), static_cast<wxWindow*>(m_pBool),
                           static_cast<wxWindow*>(m_pChoices)})
    editors->Add(editor, 1, wxEXPAND);
  grid->Add(editors, 1, wxEXPAND);
  sizer->Add(grid, 0, wxALL | wxEXPAND, 8);
  sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
  SetSizerAndFit(sizer);

  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
    if (e.GetIndex() >= 0 && e.GetIndex() < static_cast<long>(m_rows.size())) ShowRow(static_cast<int>(e.GetIndex()));
  });
  m_pEdit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { ApplyValue(false); });
  m_pEdit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    ApplyValue(true);
    e.Skip();
  });
  m_pBool->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ApplyValue(true); });
  m_pChoices->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ApplyValue(true); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
}

DictAttributesDlg::~DictAttributesDlg() {
  FreeAttributes();
  free(m_pTypes);
}

void DictAttributesDlg::FreeAttributes() {
  zpDictAttribsFree(m_pAttribs, m_nCount);
  m_pAttribs = nullptr;
  m_nCount = 0;
  m_rows.clear();
}

int DictAttributesDlg::DoModal() {
  m_bEnded = false;
  if (!OnInitDialog()) return IDCANCEL;
  int answer = CBCGPDialogStyled::DoModal();
  // An answer given without the window (a test's hook) is OK pressed on the controls as they are.
  if (answer == IDOK && !m_bEnded && !OnOK()) return IDCANCEL;
  return answer;
}

bool DictAttributesDlg::OnInitDialog() {
  m_nRow = 0;
  SetTitle(m_caption);
  RestoreDialogPosition(kWindowName, this);
  LoadValidTypes();
  if (m_pDict || (!m_kindName.empty() && CreateAttributesDict() == 0)) return LoadAttributes(nullptr);
  return false;
}

bool DictAttributesDlg::LoadValidTypes() {
  free(m_pTypes);
  m_pTypes = zpDictAttribsGetValidTypes(m_kindName.c_str(), m_pDefinitions, m_pDict, &m_nTypes, nullptr);
  if (m_pTypes) return true;
  ShowMessageUtf8("Unable to create attributes dict", false, true);
  dvkErrorClear();
  return false;
}

int DictAttributesDlg::CreateAttributesDict() {
  m_pDict = zpDravikDictCreateFromXML(m_pDoc, m_kindName.c_str(), m_pDefinitions, "");
  return m_pDict ? 0 : dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
}

bool DictAttributesDlg::LoadAttributes(const char* typeName) {
  FreeAttributes();
  m_pAttribs = zpDictGetAttribsArray(m_pDoc, m_pDict, &m_nCount, m_pDefinitions, m_kindName.c_str(), typeName, "");
  if (!m_pAttribs) {
    if (dvkErrorGetCode()) ShowMessageUtf8("Unable to create attributes dict", false, true);
    dvkErrorClear();
    return false;
  }
  m_pList->ClearAll();
  m_pList->InsertColumn(0, "Property", wxLIST_FORMAT_LEFT, 140);
  m_pList->InsertColumn(1, "Value", wxLIST_FORMAT_LEFT, 260);
  for (int32_t i = 0; i < m_nCount; i++) {
    const char* label = zpDictAttribsGetName(m_pAttribs, i);
    if (!label || !zpDictAttribsGetKey(m_pAttribs, i)) continue;
    long row = m_pList->InsertItem(m_pList->GetItemCount(), utf8(label));
    m_rows.push_back(i);
    wxString shown = utf8(zpDictAttribsGetDisplayValue(m_pAttribs, i));
    if (zpDictAttribsGetType(m_pAttribs, i) == ZPOBJ_BOOL && !zpDictAttribsGetEnumCount(m_pAttribs, i))
      shown = shown == kTrueValue ? m_true : m_false;
    m_pList->SetItem(row, 1, shown);
  }
  if (!m_rows.empty()) {
    m_pList->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    ShowRow(0);
  }
  return true;
}

int DictAttributesDlg::AttributeOfRow(int row) const {
  return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[row] : -1;
}

void DictAttributesDlg::SetRowValue(int row, const wxString& text) { m_pList->SetItem(row, 1, text); }

void DictAttributesDlg::ShowRow(int row) {
  int a = AttributeOfRow(row);
  if (a < 0) return;
  m_nRow = row;
  m_pProperty->SetLabel(utf8(zpDictAttribsGetName(m_pAttribs, a)));
  const wxString shown = m_pList->GetItemText(row, 1);
  const int32_t choices = zpDictAttribsGetEnumCount(m_pAttribs, a);
  const uint8_t kind = zpDictAttribsGetType(m_pAttribs, a);
  m_pEdit->Hide();
  m_pBool->Hide();
  m_pChoices->Hide();
  if (choices > 0) {
    m_pChoices->Clear();
    for (int32_t i = 0; i < choices; i++) m_pChoices->Append(utf8(zpDictAttribsGetEnumName(m_pAttribs, a, i)));
    m_pChoices->SetSelection(m_pChoices->FindString(shown, true));
    m_pChoices->Show();
  } else if (kind == ZPOBJ_BOOL) {
    m_pBool->SetSelection(shown != m_true ? 1 : 0);
    m_pBool->Show();
  } else {
    // Names, strings and numbers are typed; a value of another kind is shown but not edited.
    m_pEdit->ChangeValue(shown);
    m_pEdit->Enable(kind >= ZPOBJ_NAME && kind <= ZPOBJ_REAL && kind != ZPOBJ_BOOL);
    m_pEdit->Show();
  }
  Layout();
}

bool DictAttributesDlg::ApplyValue(bool complain) {
  int a = AttributeOfRow(m_nRow);
  if (a < 0) return true;
  if (m_pChoices->IsShown()) {
    if (m_pChoices->GetSelection() == wxNOT_FOUND) return true;
    const wxString label = m_pChoices->GetStringSelection();
    if (zpDictAttribsSelectEnum(m_pAttribs, label.utf8_string().c_str(), a) != 0) {
      dvkErrorClear();
      return true;
    }
    SetRowValue(m_nRow, label);
    return true;
  }
  if (m_pBool->IsShown()) {
    const bool yes = m_pBool->GetSelection() == 0;
    zpDictAttribsSetValue(m_pAttribs, yes ? kTrueValue : kFalseValue, a);
    SetRowValue(m_nRow, yes ? m_true : m_false);
    return true;
  }
  if (!m_pEdit->IsEnabled()) return true;
  const std::string text = valueBytes(m_pEdit->GetValue());
  if (!zpDictAttribsValueFits(m_pAttribs, a, text.c_str())) {
    // While the user types, a number can be unfinished ("-"): it is judged when the field is left.
    if (!complain) return false;
    ShowMessageUtf8("Please insert a number in the text box");
    ShowRow(m_nRow);
    return false;
  }
  zpDictAttribsSetValue(m_pAttribs, text.c_str(), a);
  SetRowValue(m_nRow, wxString::FromUTF8(text));
  return true;
}

bool DictAttributesDlg::OnOK() {
  if (!m_pAttribs) return false;
  if (!ApplyValue(true)) return false;
  // The attributes of an image go onto an image of its own for the shown page, so that the other
  // places that draw the same image keep theirs.
  if (m_pVisual && zpVisualGetType(m_pVisual) == ZPVISUAL_IMAGE) {
    ZPPage* page = m_pView ? m_pView->GetCurPage() : nullptr;
    auto* image = reinterpret_cast<ZPImageVisual*>(m_pVisual);
    ZPDict* own = nullptr;
    if (page && zpPageCopyImageXObject(page, m_pVisual) == 0 && image->xobjectStream)
      own = zpStreamGetDict(image->xobjectStream);
    if (!own) {
      ShowMessageUtf8("Unable to write the attributes", false, true);
      dvkErrorClear();
      return false;
    }
    m_pDict = own;
  }
  // The type row is not offered: the dictionary keeps the type it has.
  if (zpDictSetAttribsArray(m_pDoc, m_pDict, m_pAttribs, m_nCount, m_kindName.c_str(), nullptr, nullptr) != 0) {
    ShowMessageUtf8("Unable to write the attributes", false, true);
    dvkErrorClear();
    return false;
  }
  zpDocSetModified(m_pDoc);
  if (m_pView)
    if (COrvaloUnekDoc* doc = m_pView->GetDocument()) doc->SetModifiedFlag();
  SaveWindowPosition(kWindowName, this);
  FreeAttributes();
  free(m_pTypes);
  m_pTypes = nullptr;
  m_bEnded = true;
  if (IsModal()) EndModal(wxID_OK);
  return true;
}

void DictAttributesDlg::OnCancel() {
  SaveWindowPosition(kWindowName, this);
  FreeAttributes();
  free(m_pTypes);
  m_pTypes = nullptr;
  m_bEnded = true;
  if (IsModal()) EndModal(wxID_CANCEL);
}

// The Options page of combo boxes and list boxes: the items (label and export value), their order,
// the default item and the choice flags.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <string>

#include "annots/zpacroform.h"
#include "gui/annots/widgetprefspages.h"
#include "gui/controls/messagebox.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {
constexpr const char* kSection = "WidgetPrefs";
std::string utf8Of(const wxString& s) { return std::string(s.utf8_str()); }
}  // namespace

CWidgetPrefsComboOptions::CWidgetPrefsComboOptions(wxWindow* parent, const WidgetPrefsContext& context)
    : CWidgetPrefsPage(parent, context, WPP_COMBO_OPTIONS) {
  auto* edits = new wxFlexGridSizer(3, FromDIP(6), FromDIP(8));
  edits->AddGrowableCol(1);
  m_pLabel = new wxTextCtrl(this, wxID_ANY);
  m_pExport = new wxTextCtrl(this, wxID_ANY);
  m_pAdd = new wxButton(this, wxID_ANY, "&Add");
  edits->Add(new wxStaticText(this, wxID_ANY, "Label:"), 0, wxALIGN_CENTER_VERTICAL);
  edits->Add(m_pLabel, 1, wxEXPAND);
  edits->Add(m_pAdd);
  edits->Add(new wxStaticText(this, wxID_ANY, "Export Value:"), 0, wxALIGN_CENTER_VERTICAL);
  edits->Add(m_pExport, 1, wxEXPAND);
  edits->AddSpacer(0);

  auto* items = new wxBoxSizer(wxHORIZONTAL);
  m_pList = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(FromDIP(220), FromDIP(120)),
                           wxLC_REPORT | wxLC_NO_HEADER);
  const int width = FromDIP(220) - 20;
  m_pList->AppendColumn("", wxLIST_FORMAT_LEFT, width > 0 ? width : 0);
  m_pList->AppendColumn("", wxLIST_FORMAT_CENTRE, 0);
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  m_pUp = new wxButton(this, wxID_ANY, "&Up");
  m_pDown = new wxButton(this, wxID_ANY, "Do&wn");
  m_pDelete = new wxButton(this, wxID_ANY, "&Delete");
  for (wxButton* b : {m_pUp, m_pDown, m_pDelete}) buttons->Add(b, 0, wxBOTTOM, FromDIP(4));
  items->Add(m_pList, 1, wxEXPAND | wxRIGHT, FromDIP(8));
  items->Add(buttons);

  auto* def = new wxBoxSizer(wxHORIZONTAL);
  m_pDefault = new wxTextCtrl(this, wxID_ANY);
  m_pSet = new wxButton(this, wxID_ANY, "&Set");
  def->Add(new wxStaticText(this, wxID_ANY, "Default item:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(8));
  def->Add(m_pDefault, 1, wxRIGHT, FromDIP(8));
  def->Add(m_pSet);

  m_pSort = new wxCheckBox(this, wxID_ANY, "S&ort items");
  m_pCustom = new wxCheckBox(this, wxID_ANY, "Allow user to enter &custom text");
  m_pMulti = new wxCheckBox(this, wxID_ANY, "Allow &multiple selection");
  m_pSpell = new wxCheckBox(this, wxID_ANY, "Check s&pelling");

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(edits, 0, wxEXPAND | wxALL, FromDIP(10));
  column->Add(new wxStaticText(this, wxID_ANY, "Items"), 0, wxLEFT, FromDIP(10));
  column->Add(items, 1, wxEXPAND | wxALL, FromDIP(10));
  column->Add(def, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(10));
  for (wxCheckBox* b : {m_pSort, m_pCustom, m_pMulti, m_pSpell}) column->Add(b, 0, wxLEFT | wxBOTTOM, FromDIP(10));
  SetSizer(column);

  m_pLabel->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    UpdateAddButton();
    UpdateSetButton();
  });
  auto focus = [this](wxFocusEvent& e) {
    m_pUp->Disable();
    m_pDown->Disable();
    m_pDelete->Disable();
    UpdateAddButton();
    UpdateSetButton();
    e.Skip();
  };
  m_pLabel->Bind(wxEVT_SET_FOCUS, focus);
  m_pExport->Bind(wxEVT_SET_FOCUS, focus);
  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { OnRowSelected(); });
  m_pList->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { OnRowSelected(); });
  m_pList->Bind(wxEVT_LIST_KEY_DOWN, [this](wxListEvent& e) {
    if (e.GetKeyCode() == WXK_DELETE || e.GetKeyCode() == WXK_BACK) OnDelete();
  });
  // The export values stay out of sight.
  m_pList->Bind(wxEVT_LIST_COL_DRAGGING, [](wxListEvent& e) {
    if (e.GetColumn() == 1) e.Veto();
  });
  m_pList->Bind(wxEVT_LIST_COL_BEGIN_DRAG, [](wxListEvent& e) {
    if (e.GetColumn() == 1) e.Veto();
  });
  m_pAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
  m_pDelete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); });
  m_pUp->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnUp(); });
  m_pDown->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDown(); });
  m_pSet->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSet(); });

  for (wxWindow* w : {(wxWindow*)m_pAdd, (wxWindow*)m_pDelete, (wxWindow*)m_pUp, (wxWindow*)m_pDown,
                      (wxWindow*)m_pSet, (wxWindow*)m_pDefault})
    w->Disable();
  ZPAcroForm* f = m_ctx.field;
  if (!f) return;
  int32_t nt = 0, nv = 0;
  ichar** texts = zpAcroFormGetOptionTexts(f, &nt);
  ichar** values = zpAcroFormGetOptionValues(f, &nv);
  for (int32_t i = 0; i < nt; i++)
    InsertItem(i, WxStringFromIstr(texts[i]), i < nv && values ? WxStringFromIstr(values[i]) : WxStringFromIstr(texts[i]));
  // The default item: the option whose export value (else label) the field's DV names.
  if (m_ctx.doc) {
    ichar* dv = zpAcroFormGetDefaultValue(m_ctx.doc, f);
    dvkErrorClear();
    if (dv && *dv) {
      int32_t at = -1;
      for (int32_t i = 0; i < nv && at < 0 && values; i++)
        if (values[i] && istrcmp(values[i], dv) == 0) at = i;
      for (int32_t i = 0; i < nt && at < 0; i++)
        if (texts[i] && istrcmp(texts[i], dv) == 0) at = i;
      if (at >= 0) m_pDefault->ChangeValue(WxStringFromIstr(texts[at]));
    }
    free(dv);
  }
  const uint32_t flags = f->flags;
  m_pSort->SetValue(flags & WIDGET_CH_SORT);
  const bool combo = flags & WIDGET_CH_COMBO;
  if (combo) {
    m_pMulti->Hide();
    m_pCustom->SetValue(flags & WIDGET_CH_EDIT);
  } else {
    m_pCustom->Hide();
    m_pMulti->SetValue(flags & WIDGET_CH_MULTISELECT);
  }
  m_pSpell->SetValue(!(flags & WIDGET_CH_DONOTSPELLCHECK));
}

void CWidgetPrefsComboOptions::InsertItem(long at, const wxString& label, const wxString& value) {
  const long row = m_pList->InsertItem(at, label);
  m_pList->SetItem(row, 1, value);
}

long CWidgetPrefsComboOptions::FindLabel(const wxString& label) const {
  for (long i = 0; i < m_pList->GetItemCount(); i++)
    if (m_pList->GetItemText(i, 0) == label) return i;
  return -1;
}

long CWidgetPrefsComboOptions::FirstSelected() const {
  return m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

std::vector<std::pair<std::u16string, std::u16string>> CWidgetPrefsComboOptions::GetRows() const {
  std::vector<std::pair<std::u16string, std::u16string>> rows;
  for (long i = 0; i < m_pList->GetItemCount(); i++)
    rows.emplace_back(IstrFromWxString(m_pList->GetItemText(i, 0)), IstrFromWxString(m_pList->GetItemText(i, 1)));
  return rows;
}

void CWidgetPrefsComboOptions::UpdateListButtons() {
  const int n = m_pList->GetItemCount();
  m_pUp->Enable(n > 1);
  m_pDown->Enable(n > 1);
  m_pDelete->Enable(n > 0);
}

void CWidgetPrefsComboOptions::UpdateAddButton() {
  const wxString label = m_pLabel->GetValue();
  if (label.empty()) {
    m_pAdd->Disable();
    return;
  }
  m_pAdd->SetLabel(FindLabel(label) >= 0 ? "Change" : "&Add");
  m_pAdd->Enable();
}

void CWidgetPrefsComboOptions::UpdateSetButton() {
  const wxString label = m_pLabel->GetValue();
  m_pSet->Enable(!label.empty() && FindLabel(label) >= 0 && label != m_pDefault->GetValue());
}

void CWidgetPrefsComboOptions::OnRowSelected() {
  const long row = FirstSelected();
  if (row >= 0) {
    m_pLabel->ChangeValue(m_pList->GetItemText(row, 0));
    m_pExport->ChangeValue(m_pList->GetItemText(row, 1));
  }
  if (row < 0) {
    m_pUp->Disable();
    m_pDown->Disable();
    m_pDelete->Disable();
    return;
  }
  UpdateListButtons();
  UpdateAddButton();
  UpdateSetButton();
}

void CWidgetPrefsComboOptions::SelectRow(long row) {
  for (long i = 0; i < m_pList->GetItemCount(); i++)
    m_pList->SetItemState(i, i == row ? wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED : 0,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  OnRowSelected();
}

void CWidgetPrefsComboOptions::OnAdd() {
  const wxString label = m_pLabel->GetValue();
  if (label.empty()) return;
  const long row = FindLabel(label);
  if (row >= 0) {
    m_pList->SetItem(row, 1, m_pExport->GetValue());
    return;
  }
  InsertItem(m_pList->GetItemCount(), label, m_pExport->GetValue());
  m_pList->EnsureVisible(m_pList->GetItemCount() - 1);
  UpdateListButtons();
  m_pAdd->Disable();
}

void CWidgetPrefsComboOptions::OnDelete() {
  long last = -1;
  for (long i = m_pList->GetItemCount() - 1; i >= 0; i--)
    if (m_pList->GetItemState(i, wxLIST_STATE_SELECTED)) {
      if (last < 0) last = i;
      m_pList->DeleteItem(i);
      last = i;
    }
  // The row now at the place of the last one deleted (the lowest of them) is the selected one.
  if (last >= 0 && last < m_pList->GetItemCount())
    m_pList->SetItemState(last, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  UpdateListButtons();
}

void CWidgetPrefsComboOptions::MoveRow(long from, long to) {
  const wxString label = m_pList->GetItemText(from, 0), value = m_pList->GetItemText(from, 1);
  m_pList->DeleteItem(from);
  InsertItem(to, label, value);
  m_pList->SetFocus();
  SelectRow(to);
  m_pList->EnsureVisible(to);
}

void CWidgetPrefsComboOptions::OnUp() {
  const long row = FirstSelected();
  if (row > 0) MoveRow(row, row - 1);
}

void CWidgetPrefsComboOptions::OnDown() {
  const long row = FirstSelected();
  if (row >= 0 && row + 1 < m_pList->GetItemCount()) MoveRow(row, row + 1);
}

void CWidgetPrefsComboOptions::OnSet() {
  m_pDefault->ChangeValue(m_pLabel->GetValue());
  UpdateSetButton();
}

void CWidgetPrefsComboOptions::OnOK() {
  ZPAcroForm* f = m_ctx.field;
  if (!f || !m_ctx.doc) return;
  bool changed = false;
  // Each step runs whatever the one before it did.
  const auto rows = GetRows();
  std::vector<const ichar*> pairs;
  for (const auto& [label, value] : rows) {
    pairs.push_back(reinterpret_cast<const ichar*>(label.c_str()));
    pairs.push_back(reinterpret_cast<const ichar*>(value.c_str()));
  }
  int32_t c = 0;
  if (zpFieldSetOptions(m_ctx.doc, f, pairs.data(), int32_t(rows.size()), &c)) ReportFailure();
  else if (c) {
    changed = true;
    MarkAppearanceStale();
  }
  if (zpAcroFormSetDefaultValue(m_ctx.doc, f, utf8Of(m_pDefault->GetValue()).c_str(), &c)) ReportFailure();
  else changed |= c != 0;
  const uint32_t flags =
      WidgetChoiceFlags(f->flags, m_pSort->GetValue(), m_pCustom->IsShown() && m_pCustom->GetValue(),
                        m_pMulti->IsShown() && m_pMulti->GetValue(), m_pSpell->GetValue());
  if (zpAcroFormSetFlags(f, flags, &c)) {
    ReportFailure();
  } else {
    changed |= c != 0;
    WriteProfileInt(kSection, "comboFf", int(flags));
  }
  if (changed) MarkModified();
}

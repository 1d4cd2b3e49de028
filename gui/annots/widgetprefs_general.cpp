// The pages' common part and the General page: name, tooltip, visibility, Read Only and Required,
// and a radio button's group.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <cstring>

#include "annots/zpacroform.h"
#include "document/zppage.h"
#include "gui/annots/widgetprefspages.h"
#include "gui/controls/messagebox.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

const char* const kWidgetPrefsFailure = "Unable to update form elements properties";

namespace {
constexpr const char* kSection = "WidgetPrefs";

std::string owned(char* text) {
  std::string s = text ? text : "";
  free(text);
  return s;
}

std::string utf8Of(const wxString& s) { return std::string(s.utf8_str()); }
}  // namespace

CWidgetPrefsPage::CWidgetPrefsPage(wxWindow* parent, const WidgetPrefsContext& context, WidgetPrefsPageKind kind)
    : wxPanel(parent, wxID_ANY), m_ctx(context), m_kind(kind) {}

void CWidgetPrefsPage::ReportFailure() { ShowMessageUtf8(kWidgetPrefsFailure, false, true); }

void CWidgetPrefsPage::MarkModified() {
  if (m_ctx.markModified) m_ctx.markModified();
}

void CWidgetPrefsPage::MarkAppearanceStale() {
  if (!m_ctx.field) return;
  m_ctx.field->dirty = 1;
  if (ZPPage* page = m_ctx.doc ? zpDocGetLoadedPage(m_ctx.doc, PageNum()) : nullptr) zpPageSetEdited(page);
}

// The widget's own page, not the view's current one: a field on another page of a two-page view
// marks the page it lies on.
int32_t CWidgetPrefsPage::PageNum() const { return m_ctx.field ? int32_t(m_ctx.field->pageNum) : 0; }

int CWidgetPrefsPage::FieldType() const { return m_ctx.field ? zpFieldGetType(m_ctx.field->widget) : 0; }

uint32_t CWidgetPrefsPage::FieldFlags() const { return m_ctx.field ? m_ctx.field->flags : 0; }

CWidgetPrefsGeneral::CWidgetPrefsGeneral(wxWindow* parent, const WidgetPrefsContext& context)
    : CWidgetPrefsPage(parent, context, WPP_GENERAL) {
  auto* grid = new wxFlexGridSizer(2, FromDIP(6), FromDIP(8));
  grid->AddGrowableCol(1);
  auto row = [&](const char* label, wxWindow* control) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 1, wxEXPAND);
  };
  m_pName = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(240), -1));
  m_pTooltip = new wxTextCtrl(this, wxID_ANY);
  m_pVisibility = new wxChoice(this, wxID_ANY);
  for (const char* name : kWidgetVisibilityNames) m_pVisibility->Append(name);
  row("&Name:", m_pName);
  row("&Tooltip:", m_pTooltip);
  row("&Form Field:", m_pVisibility);
  m_pReadOnly = new wxCheckBox(this, wxID_ANY, "&Read Only");
  m_pRequired = new wxCheckBox(this, wxID_ANY, "Re&quired");
  grid->AddSpacer(0);
  grid->Add(m_pReadOnly);
  grid->AddSpacer(0);
  grid->Add(m_pRequired);
  m_pGroupLabel = new wxStaticText(this, wxID_ANY, "&Group:");
  m_pGroup = new wxComboBox(this, wxID_ANY);
  grid->Add(m_pGroupLabel, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_pGroup, 1, wxEXPAND);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(grid, 0, wxEXPAND | wxALL, FromDIP(10));
  SetSizer(column);

  ZPAcroForm* f = m_ctx.field;
  if (!f) return;
  if (IsRadio()) {
    const char* state = zpAcroFormGetRadioStateName(f);
    m_initialName = state ? state : "";
  } else {
    m_initialName = owned(zpFieldGetInheritedName(f->widget));
  }
  m_initialTooltip = owned(zpAcroFormGetTooltipUTF8(f));
  dvkErrorClear();
  m_pName->ChangeValue(wxString::FromUTF8(m_initialName));
  m_pTooltip->ChangeValue(wxString::FromUTF8(m_initialTooltip));
  m_nInitialVisibility = WidgetVisibilityFromFlags(zpAcroFormGetAnnotFlags(f));
  m_pVisibility->SetSelection(m_nInitialVisibility);
  m_pReadOnly->SetValue(f->flags & ZPFIELD_READONLY);
  m_pRequired->SetValue(f->flags & ZPFIELD_REQUIRED);
  const bool radio = IsRadio();
  m_pGroupLabel->Show(radio);
  m_pGroup->Show(radio);
  if (!radio) return;
  m_initialGroup = owned(zpFieldGetInheritedName(zpAcroFormGetFieldDict(f)));
  if (ZPPage* page = m_ctx.doc ? zpDocGetLoadedPage(m_ctx.doc, PageNum()) : nullptr) {
    int32_t count = 0;
    ichar** groups = zpPageGetAcroFormRadioGroups(page, &count);
    for (int32_t i = 0; i < count; i++) {
      m_pGroup->Append(WxStringFromIstr(groups[i]));
      free(groups[i]);
    }
    free(groups);
    dvkErrorClear();
  }
  const int at = m_pGroup->FindString(wxString::FromUTF8(m_initialGroup), true);
  if (at != wxNOT_FOUND) m_pGroup->SetSelection(at);
}

bool CWidgetPrefsGeneral::IsRadio() const { return FieldType() == ZPFIELD_BUTTON && (FieldFlags() & ZPFIELD_RADIO); }

void CWidgetPrefsGeneral::OnOK() {
  ZPAcroForm* f = m_ctx.field;
  if (!f || !m_ctx.doc) return;
  bool changed = false;
  // A failing step ends the page; what the steps before it changed is marked all the same.
  auto end = [&](bool failed) {
    if (failed) ReportFailure();
    if (changed) MarkModified();
  };
  int32_t c = 0;
  // 1. The name, only when the user changed it: a widget that carries no name of its own keeps
  // taking its field's.
  const std::string name = utf8Of(m_pName->GetValue());
  if (name != m_initialName) {
    if (zpAcroFormRename(m_ctx.doc, f, name.c_str(), &c)) return end(true);
    changed |= c != 0;
  }
  // 2. The radio button's group.
  if (IsRadio()) {
    const int sel = m_pGroup->GetSelection();
    const bool typed = sel == wxNOT_FOUND;
    std::string group = utf8Of(typed ? m_pGroup->GetValue() : m_pGroup->GetString(sel));
    if (group.size() > 511) group.resize(511);
    if (!group.empty() && group != m_initialGroup) {
      int rc = m_ctx.setRadioGroup ? m_ctx.setRadioGroup(group.c_str(), typed)
                                   : dvkErrorNotInVersion("CAnnotWidget::SetRadioGroup");
      if (rc) return end(true);
      changed = true;
    }
  }
  // 3. The tooltip; an empty one is not written where the widget had none.
  const std::string tooltip = utf8Of(m_pTooltip->GetValue());
  if (tooltip != m_initialTooltip) {
    if (zpAcroFormSetTooltip(m_ctx.doc, f, tooltip.c_str(), &c)) return end(true);
    changed |= c != 0;
  }
  // 4. The visibility: the other annotation flags stay as they are.
  const int vis = m_pVisibility->GetSelection();
  if (vis != wxNOT_FOUND) {
    if (vis != m_nInitialVisibility) {
      if (zpAcroFormSetAnnotFlags(f, WidgetApplyVisibility(zpAcroFormGetAnnotFlags(f), vis), &c)) return end(true);
      changed |= c != 0;
    }
    WriteProfileInt(kSection, "F", int(WidgetVisibilityFlags(vis)));
  }
  // 5. Read Only and Required.
  if (zpAcroFormSetReadOnlyRequired(f, m_pReadOnly->GetValue(), m_pRequired->GetValue(), &c)) return end(true);
  changed |= c != 0;
  WriteProfileInt(kSection, "readOnly", m_pReadOnly->GetValue() ? 1 : 0);
  WriteProfileInt(kSection, "required", m_pRequired->GetValue() ? 1 : 0);
  end(false);
}

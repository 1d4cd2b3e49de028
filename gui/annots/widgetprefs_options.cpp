// The Options pages of push buttons (label), check boxes and radio buttons (check style) and text
// fields (alignment, default value, character limit and flags).
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <string>

#include "annots/zpacroform.h"
#include "annots/zpformcreate.h"
#include "document/zppage.h"
#include "gui/annots/widgetprefspages.h"
#include "gui/controls/messagebox.h"
#include "pdf/zpfdict.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {
constexpr const char* kSection = "WidgetPrefs";

std::string utf8Of(const wxString& s) { return std::string(s.utf8_str()); }

// The widget's normal caption (MK CA) as UTF-8; empty when none.
std::string captionOf(ZPAcroForm* f) {
  ZPDict* mk = f && f->widget ? zpDictProbeDict(f->widget, "MK") : nullptr;
  char* text = mk ? zpFieldTextToUTF8(zpDictProbe(mk, "CA")) : nullptr;
  std::string s = text ? text : "";
  free(text);
  return s;
}
}  // namespace

// ---- Push button ---------------------------------------------------------------------------------

CWidgetPrefsButtonOptions::CWidgetPrefsButtonOptions(wxWindow* parent, const WidgetPrefsContext& context)
    : CWidgetPrefsPage(parent, context, WPP_BUTTON_OPTIONS) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "&Label:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(8));
  m_pLabel = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(captionOf(m_ctx.field)), wxDefaultPosition,
                            wxSize(FromDIP(240), -1));
  row->Add(m_pLabel, 1);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(row, 0, wxEXPAND | wxALL, FromDIP(10));
  SetSizer(column);
}

void CWidgetPrefsButtonOptions::OnOK() {
  if (!m_ctx.field || !m_ctx.doc) return;
  int32_t changed = 0;
  if (zpAcroFormSetCaption(m_ctx.doc, m_ctx.field, utf8Of(m_pLabel->GetValue()).c_str(), &changed)) ReportFailure();
  if (changed) MarkModified();
}

// ---- Check style ---------------------------------------------------------------------------------

CWidgetPrefsRadioOptions::CWidgetPrefsRadioOptions(wxWindow* parent, const WidgetPrefsContext& context)
    : CWidgetPrefsPage(parent, context, WPP_RADIO_OPTIONS) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "&Check Style:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(8));
  m_pStyle = new wxChoice(this, wxID_ANY);
  for (const char* s : kWidgetCheckStyles) m_pStyle->Append(s);
  row->Add(m_pStyle);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(row, 0, wxEXPAND | wxALL, FromDIP(10));
  SetSizer(column);
  m_initialCaption = captionOf(m_ctx.field);
  m_pStyle->SetSelection(WidgetCheckStyleFor(m_initialCaption.c_str(), FieldFlags() & ZPFIELD_RADIO));
}

void CWidgetPrefsRadioOptions::OnOK() {
  ZPAcroForm* f = m_ctx.field;
  if (!f || !m_ctx.doc) return;
  const char* caption = WidgetCheckStyleCaption(m_pStyle->GetSelection());
  // The style already set changes nothing.
  if (m_initialCaption == caption) return;
  int32_t changed = 0;
  if (zpAcroFormSetCaption(m_ctx.doc, f, caption, &changed)) {
    ReportFailure();
    return;
  }
  if (!changed) return;
  ZPPage* page = zpDocGetLoadedPage(m_ctx.doc, PageNum());
  int rc = DVK_ERR_NOT_READY;
  if (page) rc = updateCheckboxAppearanceStream(page, f);
  else DVKERR(DVK_ERR_NOT_READY, "Page %d is not loaded", int(PageNum()) + 1);
  // The caption is in the widget already: the document has changed either way.
  MarkModified();
  if (rc) {
    ReportFailure();
    return;
  }
  WriteProfileString(kSection, "caStr", caption);
}

// ---- Text field ----------------------------------------------------------------------------------

CWidgetPrefsTextOptions::CWidgetPrefsTextOptions(wxWindow* parent, const WidgetPrefsContext& context)
    : CWidgetPrefsPage(parent, context, WPP_TEXT_OPTIONS) {
  auto* grid = new wxFlexGridSizer(2, FromDIP(6), FromDIP(8));
  grid->AddGrowableCol(1);
  m_pAlign = new wxChoice(this, wxID_ANY);
  for (const char* a : {"Left", "Center", "Right"}) m_pAlign->Append(a);
  m_pDefault = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(220), -1));
  grid->Add(new wxStaticText(this, wxID_ANY, "&Alignment:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_pAlign);
  grid->Add(new wxStaticText(this, wxID_ANY, "&Default Value:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_pDefault, 1, wxEXPAND);
  static constexpr const char* kLabels[WTB_COUNT] = {"&Multi-line text field", "&Scroll long text",
                                                     "&Character limit:", "Field is a &password",
                                                     "&Field is used for file selection", "Chec&k spelling"};
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(grid, 0, wxEXPAND | wxALL, FromDIP(10));
  for (int i = 0; i < WTB_COUNT; i++) {
    m_pBoxes[i] = new wxCheckBox(this, wxID_ANY, kLabels[i]);
    const auto box = WidgetTextBox(i);
    m_pBoxes[i]->Bind(wxEVT_CHECKBOX, [this, box](wxCommandEvent& e) { ClickBox(box, e.IsChecked()); });
    if (i == WTB_LIMIT) {
      auto* row = new wxBoxSizer(wxHORIZONTAL);
      m_pLimit = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(60), -1), 0,
                                wxTextValidator(wxFILTER_DIGITS));
      row->Add(m_pBoxes[i], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
      row->Add(m_pLimit);
      column->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(10));
    } else {
      column->Add(m_pBoxes[i], 0, wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(10));
    }
  }
  SetSizer(column);

  ZPAcroForm* f = m_ctx.field;
  if (!f) return;
  int32_t h = 'L', v = 'M';
  zpAcroFormGetAlignment(f, &h, &v);
  m_pAlign->SetSelection(h == 'L' ? 0 : h == 'C' ? 1 : 2);
  if (m_ctx.doc) {
    char* dv = zpAcroFormGetDefaultValueBytes(m_ctx.doc, f);
    ichar* text = zpAcroFormGetDefaultValue(m_ctx.doc, f);
    if (text) m_pDefault->ChangeValue(WxStringFromIstr(text));
    free(text);
    free(dv);
    dvkErrorClear();
  }
  const uint32_t maxLen = zpAcroFormGetStoredMaxLen(f);
  if (maxLen > 0) m_pLimit->ChangeValue(wxString::Format("%u", maxLen));
  m_boxes = WidgetTextBoxesFor(f->flags, maxLen);
  ShowBoxes();
}

void CWidgetPrefsTextOptions::ShowBoxes() {
  for (int i = 0; i < WTB_COUNT; i++) {
    m_pBoxes[i]->SetValue(m_boxes.checked[i]);
    m_pBoxes[i]->Enable(m_boxes.enabled[i]);
  }
  m_pLimit->Enable(m_boxes.limitEditEnabled);
  m_pDefault->Enable(m_boxes.defaultValueEnabled);
}

void CWidgetPrefsTextOptions::ClickBox(WidgetTextBox box, bool checked) {
  WidgetTextBoxClicked(&m_boxes, box, checked);
  ShowBoxes();
}

void CWidgetPrefsTextOptions::OnOK() {
  ZPAcroForm* f = m_ctx.field;
  if (!f || !m_ctx.doc) return;
  for (int i = 0; i < WTB_COUNT; i++) m_boxes.checked[i] = m_pBoxes[i]->GetValue();
  bool changed = false;
  auto end = [&](bool failed) {
    if (failed) ReportFailure();
    if (changed) MarkModified();
  };
  int32_t c = 0;
  const int align = m_pAlign->GetSelection() == wxNOT_FOUND ? 0 : m_pAlign->GetSelection();
  if (zpAcroFormSetQuadding(f, align, m_boxes.checked[WTB_MULTILINE], &c)) return end(true);
  if (c) MarkAppearanceStale();
  changed |= c != 0;
  WriteProfileInt(kSection, "newAlign", align);
  if (zpAcroFormSetDefaultValue(m_ctx.doc, f, utf8Of(m_pDefault->GetValue()).c_str(), &c)) return end(true);
  changed |= c != 0;
  unsigned long limit = 0;
  if (m_boxes.checked[WTB_LIMIT] && !m_pLimit->GetValue().ToULong(&limit)) limit = 0;
  if (limit > 0xFFFFFFFFul) limit = 0xFFFFFFFFul;
  const bool hadLimit = zpAcroFormGetStoredMaxLen(f) != 0;
  if (zpAcroFormSetMaxLen(f, uint32_t(limit), &c)) return end(true);
  // Removing a limit changes the field as much as setting one does.
  if (c || (hadLimit && limit == 0)) {
    changed = true;
    MarkAppearanceStale();
  }
  WriteProfileInt(kSection, "maxLen", int(limit));
  const uint32_t flags = WidgetTextFlags(f->flags, m_boxes);
  if (zpAcroFormSetFlags(f, flags, &c)) return end(true);
  if (c) MarkAppearanceStale();
  changed |= c != 0;
  WriteProfileInt(kSection, "textFf", int(flags));
  end(false);
}

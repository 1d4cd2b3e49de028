// The windows of combo boxes and list boxes: the field's options in its colours, and the item or
// items chosen written as the field's selection.
#include <wx/dcclient.h>

#include <algorithm>
#include <cmath>

#include "annots/zpacroform.h"
#include "gui/annots/annotwidget.h"
#include "gui/annots/widgetfield.h"
#include "gui/controls/colourfieldcontrols.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/themecolours.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekview_public.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {

// Field flags of choice fields.
constexpr uint32_t kEdit = 0x40000, kSort = 0x80000;

// The items' colours: the field's text on its background, the chosen item darkened (the system's
// selection colours without a background).
FieldItemColours itemColours(const ZPAcroForm* f) {
  // Starts from the system's colours, so whatever the field doesn't set keeps a usable value: a
  // field with a text colour but no background changes only the plain text and keeps the system's
  // selection pair.
  FieldItemColours c = SystemItemColours();
  const COLORREF text = FieldColourRef(f->textColour), back = FieldColourRef(f->background);
  if (text != CLR_INVALID) c.text = text;
  if (back != CLR_INVALID) {
    c.back = back;
    c.selectedBack = DarkenColour(back);
    // Darkens c.text rather than the field's own colour, so it must come after the text colour is
    // settled; a field with only a background gets the system's text colour darkened.
    c.selectedText = DarkenColour(c.text);
  }
  return c;
}

// A width of zero or less counts as 1, so a border that has a colour is never drawn or inset with
// no thickness.
float borderWidthOf(const ZPAcroForm* f) { return f->borderWidth > 0 ? f->borderWidth : 1.0f; }

// The labels of the options, in order.
std::vector<wxString> optionLabels(ZPAcroForm* f) {
  std::vector<wxString> out;
  int32_t count = 0;
  ichar** texts = zpAcroFormGetOptionTexts(f, &count);
  // A null text becomes an empty label instead of being skipped, so a label's position here stays
  // equal to the option's index in the field. The f->selected and selectedIndexes lookups in both
  // Create methods depend on that.
  for (int32_t i = 0; texts && i < count; i++) out.push_back(texts[i] ? wxStringFromIstr(texts[i]) : wxString());
  return out;
}

// Writes the labels as the field's selection, with one undo step.
int writeSelection(CAnnotWidget* widget, COrvaloUnekView* view, const std::vector<wxString>& labels) {
  ZPAcroForm* f = widget ? widget->m_pField : nullptr;
  ZPDoc* doc = view ? view->GetPdfDoc() : nullptr;
  // Returns 0 here too, so the callers, which show an error only for a nonzero result, stay silent
  // when there is no field or document.
  if (!f || !doc) return 0;
  std::vector<ichar*> texts;
  for (const wxString& l : labels) {
    // All labels are converted before the change begins, so running out of memory halfway can't
    // leave an undo step or a partial selection behind.
    ichar* t = istrFromWxStringAlloc(l);
    if (!t) {
      for (ichar* x : texts) free(x);
      return 0;  // no memory for the labels: the field stays as it was
    }
    texts.push_back(t);
  }
  const int rc = WidgetFieldChange(widget, "choose form field item", [&] {
    // Clearing first makes the code read afterwards belong to this call and not to some earlier
    // failure.
    dvkErrorClear();
    // The selection is passed as texts, not positions, so it doesn't depend on the order in which
    // the control shows its items. An empty label list is passed with a count of 0.
    zpAcroFormSetSelectedIndexes(doc, f, texts.data(), int32_t(texts.size()));
    return dvkErrorGetCode();
  });
  // The strings can go only now, since the change above reads them through the array of pointers.
  for (ichar* t : texts) free(t);
  return rc;
}

}  // namespace

// ---- WidgetComboField --------------------------------------------------------------------------------

bool WidgetComboField::Create(wxWindow* parent, const wxRect& rect) {
  // Needs a field and a container window before any control is made. The rest runs in order:
  // colours and font, then the item height that the popup's height and Layout_ use, then the
  // items, then the selection, and the event handlers last.
  ZPAcroForm* f = Field();
  if (!f || !CreateContainer(parent, rect)) return false;
  m_pCombo = new CColourCombo();
  m_pCombo->SetPartner(this);
  if (!m_pCombo->Create(this, WIDGET_COMBO_ID, wxPoint(0, 0), GetClientSize(), (f->flags & kEdit) != 0,
                        (f->flags & kSort) != 0))
    return false;
  m_pCombo->SetItemColours(itemColours(f));
  const COLORREF border = FieldColourRef(f->borderColour);
  if (border != CLR_INVALID) m_pCombo->SetBorderColour(border, CheckSKPenWidth(borderWidthOf(f)));
  m_pCombo->SetFont(ScaledFont());
  // The height before zoom, 1.2 times the font size and at least 1: size 11 gives 13.2, rounded to
  // 13. ZoomedItemHeight applies the zoom wherever the height is used, so the stored value must
  // stay unzoomed.
  m_nItemHeight = std::max(1, int(std::lround(FieldShownFontSize(f) * 1.2)));
  const std::vector<wxString> labels = optionLabels(f);
  for (const wxString& l : labels) m_pCombo->Append(l);
  // At most five items drop down.
  const int shown = int(std::min<size_t>(labels.size() < 6 ? labels.size() : 5, 5));
  // A combo without options still gets room for one row. With three options and a zoomed item
  // height of 15 the limit is 3 * 15 + 2 = 47; with eight options it is 5 * 15 + 2 = 77.
  m_pCombo->SetPopupMaxHeight(std::max(1, shown) * ZoomedItemHeight(m_nItemHeight, FieldZoom()) + 2);
  // The field's own selection wins if it lies within the options; otherwise the first option whose
  // label equals the default value is shown. An empty default matches nothing, even if an option
  // has an empty label.
  int32_t at = f->selected;
  if (at < 0 || at >= int32_t(labels.size())) {
    at = -1;
    ichar* dv = m_pView ? zpAcroFormGetDefaultValue(m_pView->GetPdfDoc(), f) : nullptr;
    const wxString def = dv ? wxStringFromIstr(dv) : wxString();
    // The default value's string belongs to this method once returned, and its text has already
    // been copied into def.
    free(dv);
    // An error left by looking up the default isn't a failure of creating the window, so it is
    // dropped before a later ShowLastError could report it.
    dvkErrorClear();
    for (size_t i = 0; at < 0 && i < labels.size(); i++)
      if (!def.empty() && labels[i] == def) at = int32_t(i);
  }
  // An editable combo may hold text that is none of its options; with no option to select, that
  // value is put into the edit part as it is.
  if (at >= 0) m_pCombo->SetSelection(at);
  else if ((f->flags & kEdit) && f->value) m_pCombo->SetValue(wxStringFromIstr(f->value));
  // The choice is written once the control's mouse handling is over: the page redraws then.
  m_pCombo->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { CallAfter([this] { OnSelChange(); }); });
  // Builds the handler for gaining or losing focus. Each handler skips the event so that the
  // control's own focus handling still runs.
  auto focus = [this](bool gained) {
    return [this, gained](wxFocusEvent& e) {
      OnControlFocus(gained);
      e.Skip();
    };
  };
  m_pCombo->Bind(wxEVT_SET_FOCUS, focus(true));
  m_pCombo->Bind(wxEVT_KILL_FOCUS, focus(false));
  // An editable combo has a separate text window that takes the focus itself, so it needs the same
  // two handlers; without a text window there is nothing more to bind.
  if (wxWindow* text = m_pCombo->GetTextCtrl()) {
    text->Bind(wxEVT_SET_FOCUS, focus(true));
    text->Bind(wxEVT_KILL_FOCUS, focus(false));
  }
  Layout_();
  return true;
}

wxWindow* WidgetComboField::Control() const { return m_pCombo; }

void WidgetComboField::Layout_() {
  // The container can be laid out before the combo exists, so a null control is simply passed
  // over.
  if (!m_pCombo) return;
  m_pCombo->SetSize(wxRect(GetClientSize()));
  m_pCombo->SetFont(ScaledFont());
  // Works from the unzoomed height on every call, so repeated zooming doesn't pile up rounding
  // errors.
  m_pCombo->SetItemHeight(ZoomedItemHeight(m_nItemHeight, FieldZoom()));
}

void WidgetComboField::OnSelChange() {
  // Runs after the event that asked for it, so the selection is read from the control now. With no
  // item selected nothing is written, and text that was only typed doesn't reach the field from
  // here.
  const int at = m_pCombo ? m_pCombo->GetSelection() : wxNOT_FOUND;
  if (at == wxNOT_FOUND) return;
  if (writeSelection(m_pWidget, m_pView, {m_pCombo->GetString(unsigned(at))})) ShowLastError();
}

void WidgetComboField::ShowFieldTip(const wxPoint& screen) {
  // No tip while the field is in use. The text window is asked as well, because in an editable
  // combo it holds the focus in place of the combo.
  if (m_bActive || (m_pCombo && (m_pCombo->HasFocus() || (m_pCombo->GetTextCtrl() && m_pCombo->GetTextCtrl()->HasFocus()))))
    return;
  WidgetField::ShowFieldTip(screen);
}

// ---- WidgetListBoxField ------------------------------------------------------------------------------

bool WidgetListBoxField::Create(wxWindow* parent, const wxRect& rect) {
  ZPAcroForm* f = Field();
  if (!f || !CreateContainer(parent, rect)) return false;
  m_pList = new CColourListBox();
  m_pList->SetPartner(this);
  if (!m_pList->Create(this, WIDGET_LIST_ID, wxPoint(0, 0), GetClientSize(), (f->flags & ZPFIELD_MULTISELECT) != 0,
                       (f->flags & kSort) != 0))
    return false;
  m_pList->SetItemColours(itemColours(f));
  const std::vector<wxString> labels = optionLabels(f);
  for (const wxString& l : labels) m_pList->AddString(l);
  // Three sources in order: a single selected index, then the list of indexes of a
  // multiple-selection field, then the default value. A selected index of 0 or more wins even if
  // the field allows several items.
  if (f->selected >= 0) {
    m_pList->SelectItem(f->selected, true);
  } else if ((f->flags & ZPFIELD_MULTISELECT) && f->selectedCount > 0) {
    for (int32_t i = 0; i < f->selectedCount; i++) m_pList->SelectItem(f->selectedIndexes[i], true);
  } else {
    ichar* dv = m_pView ? zpAcroFormGetDefaultValue(m_pView->GetPdfDoc(), f) : nullptr;
    const wxString def = dv ? wxStringFromIstr(dv) : wxString();
    free(dv);
    dvkErrorClear();
    // Stops at the first match, so options with the same label don't all become selected.
    for (size_t i = 0; i < labels.size(); i++)
      if (!def.empty() && labels[i] == def) {
        m_pList->SelectItem(int(i), true);
        break;
      }
  }
  m_pList->SetFont(ScaledFont());
  m_nItemHeight = std::max(1, int(std::lround(FieldShownFontSize(f) * 1.2)));
  m_pList->SetItemHeight(ZoomedItemHeight(m_nItemHeight, FieldZoom()));
  // Scrolls back to the field's stored first visible item, after the items and their height are
  // set. An index of 0 is where a list starts anyway.
  if (f->topIndex > 0) m_pList->SetTopIndex(f->topIndex);
  // The choice is written once the list's mouse handling (its capture of the pointer) is over.
  m_pList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { CallAfter([this] { OnSelChange(); }); });
  m_pList->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    OnControlFocus(true);
    // Asks for the field again when focus arrives instead of keeping the pointer Create used, and
    // puts the stored scroll position back.
    if (ZPAcroForm* field = Field(); field && field->topIndex > 0) m_pList->SetTopIndex(field->topIndex);
    e.Skip();
  });
  m_pList->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    OnControlFocus(false);
    e.Skip();
  });
  // The zoom's scaling once the window is in place.
  CallAfter([this] { Layout_(); });
  return true;
}

wxWindow* WidgetListBoxField::Control() const { return m_pList; }

void WidgetListBoxField::Layout_() {
  ZPAcroForm* f = Field();
  if (!m_pList || !f) return;
  // The first visible item is remembered before the font, item height and size change, and
  // restored after them, so zooming doesn't scroll the list.
  const int top = m_pList->GetTopIndex();
  int in = 0;
  // The list is moved inwards by the zoomed border width so the frame stays visible: a border of 2
  // at zoom 1.5 gives 3, and in a 100 by 40 window the list lies at 3,3 with size 94 by 34.
  // Without a border colour it fills the window.
  if (FieldColourRef(f->borderColour) != CLR_INVALID) in = std::max(1, int(std::lround(borderWidthOf(f) * FieldZoom())));
  const wxSize size = GetClientSize();
  m_pList->SetFont(ScaledFont());
  m_pList->SetItemHeight(ZoomedItemHeight(m_nItemHeight, FieldZoom()));
  m_pList->SetSize(wxRect(in, in, std::max(1, size.x - 2 * in), std::max(1, size.y - 2 * in)));
  m_pList->SetTopIndex(top);
  Refresh();
}

void WidgetListBoxField::PaintFrame(wxDC& dc) {
  ZPAcroForm* f = Field();
  const COLORREF border = f ? FieldColourRef(f->borderColour) : CLR_INVALID;
  if (border == CLR_INVALID || WidgetAppearancesHidden()) return;
  // The pen fills the inset Layout_ leaves around the list.
  const int width = std::max(1, int(std::lround(borderWidthOf(f) * FieldZoom())));
  const wxSize size = GetClientSize();
  dc.SetPen(wxPen(ColourFromRef(border), width));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  // The pen is centred on the rectangle's edge, hence the shift by half its width. With width 3 in
  // a window 100 wide, the rectangle starts at 1 and is 98 wide, so the strokes cover pixels 0 to
  // 2 and 97 to 99.
  dc.DrawRectangle(width / 2, width / 2, std::max(1, size.x - width + 1), std::max(1, size.y - width + 1));
}

void WidgetListBoxField::OnSelChange() {
  if (!m_pList) return;
  std::vector<wxString> labels;
  // Collects every selected item, so each write replaces the whole selection. If the last item was
  // deselected, the list is empty and that is written too.
  for (int i : m_pList->GetSelectedItems()) labels.push_back(m_pList->GetString(i));
  if (writeSelection(m_pWidget, m_pView, labels)) ShowLastError();
}

void WidgetListBoxField::ShowFieldTip(const wxPoint& screen) {
  if (m_bActive || (m_pList && m_pList->HasFocus())) return;
  WidgetField::ShowFieldTip(screen);
}

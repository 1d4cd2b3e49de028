// The windows of check boxes, radio buttons and push buttons.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "annots/viewdest.h"
#include "annots/zpacroform.h"
#include "annots/zpannot.h"
#include "document/zpdoccollection.h"
#include "annots/zpwidgetpaste.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotwidget.h"
#include "gui/annots/widgetfield.h"
#include "gui/controls/colourfieldcontrols.h"
#include "gui/controls/desktopopen.h"
#include "gui/controls/messagebox.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {

// Inside the container by a pixel on every side.
wxRect inset(const wxSize& size) { return wxRect(1, 1, std::max(1, size.x - 2), std::max(1, size.y - 2)); }

}  // namespace

// ---- WidgetRadioField --------------------------------------------------------------------------------

WidgetRadioField::~WidgetRadioField() {
  // The siblings forget this window before it goes.
  DropSiblings();
}

// False means that there is no field, or that the container or the control could not be created.
// The initial mark, colours and border come from the field record, so the record must be loaded
// before the window is made.
bool WidgetRadioField::Create(wxWindow* parent, const wxRect& rect) {
  ZPAcroForm* f = Field();
  if (!f || !CreateContainer(parent, rect)) return false;
  m_pCheck = new CCheckSK();
  if (!m_pCheck->Create(this, WIDGET_BUTTON_ID, wxPoint(1, 1), inset(GetClientSize()).GetSize())) return false;
  m_pCheck->SetPartner(this);
  // The mark is the widget's MK CA character.
  ZPDict* mk = zpDictProbeDict(f->widget, "MK");
  // With no MK dictionary or no CA entry, the caption stays null and SetCheckStyle gets no
  // character. Both converted strings belong to this method, which frees each as soon as it has
  // been used.
  char* ca = mk ? zpFieldTextToUTF8(zpDictProbe(mk, "CA")) : nullptr;
  ichar* caption = ca ? utf8toistrAlloc(ca) : nullptr;
  free(ca);
  m_pCheck->SetCheckStyle(m_bCheckBox, caption);
  free(caption);
  m_pCheck->SetCheck(zpAcroFormIsOn(f) ? 1 : 0);
  // FieldColourRef gives CLR_INVALID for a colour the field does not have. Each setter is skipped
  // then, so the control keeps its own default.
  const COLORREF back = FieldColourRef(f->background), border = FieldColourRef(f->borderColour);
  if (back != CLR_INVALID) m_pCheck->SetBackgroundColour(back);
  if (border != CLR_INVALID) m_pCheck->SetBorderColour(border);
  const COLORREF text = FieldColourRef(f->textColour);
  if (text != CLR_INVALID) m_pCheck->SetMarkColour(text);
  // The width is unscaled here. Layout_ sets it again multiplied by the zoom, so a width of 1.5 at
  // zoom 2 becomes 3.
  m_pCheck->SetBorderWidth(f->borderWidth);
  // Skip lets the control's own focus handling run after the window has noted the change.
  m_pCheck->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    OnControlFocus(true);
    e.Skip();
  });
  m_pCheck->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    OnControlFocus(false);
    e.Skip();
  });
  return true;
}

wxWindow* WidgetRadioField::Control() const { return m_pCheck; }

void WidgetRadioField::Layout_() {
  if (!m_pCheck) return;
  // A container of 100 by 20 pixels gives a control of 98 by 18 at (1, 1). A container of 2 pixels
  // or less still gives 1, never zero or a negative size.
  m_pCheck->SetSize(inset(GetClientSize()));
  ZPAcroForm* f = Field();
  if (f) m_pCheck->SetBorderWidth(static_cast<float>(f->borderWidth * FieldZoom()));
  m_pCheck->Refresh();
}

// Enter takes the same path as a click and is reported as taken even when there is no control yet.
bool WidgetRadioField::OnEnter() {
  if (m_pCheck) m_pCheck->Click();
  return true;
}

// The text is chosen in order: the field's tooltip, then for a radio button its export value, and
// if both are empty ShowTip falls back to the field's name.
void WidgetRadioField::ShowFieldTip(const wxPoint& screen) {
  ZPAcroForm* f = Field();
  char* tip = f ? zpAcroFormGetTooltipUTF8(f) : nullptr;
  wxString text = wxString::FromUTF8(tip ? tip : "");
  free(tip);
  // A radio button without a tip names its export value.
  if (text.empty() && !m_bCheckBox && f) text = wxString::FromUTF8(zpAcroFormGetRadioStateName(f) ? zpAcroFormGetRadioStateName(f) : "");
  ShowTip(screen, text);
}

// Builds the list on first use and keeps it until ClearSiblings. Check boxes return at once, so
// for them the methods built on this list find nothing to do. An early return leaves the loaded
// flag unset, and a later call tries again.
void WidgetRadioField::LoadSiblingsArray() {
  if (m_bCheckBox || m_bSiblingsLoaded) return;
  ZPAcroForm* f = Field();
  if (!f || !m_pWidget || !m_pWidget->m_pMaster) return;
  int32_t count = 0;
  // The array stays with the field and is released by zpFieldFreeSiblingsArray in ClearSiblings,
  // so it must not be freed here.
  int32_t* numbers = zpFieldLoadSiblingsArray(f, &count);
  std::set<int32_t> wanted;
  for (int32_t i = 0; numbers && i < count; i++) wanted.insert(numbers[i]);
  m_siblings.clear();
  // The engine gives widget numbers, not windows, so the page layer's objects are searched for
  // them. The list therefore follows the order of the objects, and this widget itself is left out.
  for (CAnnotMovableRect* o = m_pWidget->m_pMaster->GetFirstObject(); o; o = o->m_pNext) {
    if (o->m_nObjType != ANNOT_OBJ_WIDGET || o == m_pWidget) continue;
    auto* w = static_cast<CAnnotWidget*>(o);
    if (!w->m_pField || !wanted.count(int32_t(zpAcroFormGetWidgetID(w->m_pField)))) continue;
    // The cast gives null for a widget without a window or with a window of another kind. The null
    // is stored too, so every loop over the list has to test its entries.
    m_siblings.push_back(dynamic_cast<WidgetRadioField*>(w->GetFieldWindow()));
  }
  dvkErrorClear();
  m_bSiblingsLoaded = true;
}

void WidgetRadioField::ClearSiblings() {
  if (ZPAcroForm* f = Field()) zpFieldFreeSiblingsArray(f);
  m_siblings.clear();
  m_bSiblingsLoaded = false;
}

void WidgetRadioField::DropSiblings() {
  // The list is loaded even if this window never needed it, because siblings may hold a pointer to
  // this window in theirs. They are cleared first, while the list naming them still exists.
  LoadSiblingsArray();
  for (WidgetRadioField* s : m_siblings)
    if (s && s != this) s->ClearSiblings();
  ClearSiblings();
}

// Siblings only have their lists cleared here. Each builds its own again the next time it needs
// it.
void WidgetRadioField::ReloadSiblingsArray() {
  ClearSiblings();
  LoadSiblingsArray();
  for (WidgetRadioField* s : m_siblings)
    if (s) s->ClearSiblings();
}

// Works on the controls of siblings that have a window and are checked. The field's value is
// written separately, by CommitCheckState.
void WidgetRadioField::UncheckSiblings() {
  LoadSiblingsArray();
  for (WidgetRadioField* s : m_siblings)
    if (s && s->m_pCheck && s->m_pCheck->GetCheck()) {
      s->m_pCheck->SetCheck(0);
      s->m_pCheck->Refresh();
    }
}

void WidgetRadioField::CommitCheckState() {
  ZPAcroForm* f = Field();
  ZPDoc* doc = m_pView ? m_pView->GetPdfDoc() : nullptr;
  if (!f || !doc || !m_pCheck) return;
  const bool on = m_pCheck->GetCheck() != 0;
  const char* onName = zpAcroFormGetRadioStateName(f);
  // The state written is the widget's own on-state name, or "Yes" when the engine gives none.
  const char* state = on ? (onName ? onName : "Yes") : "Off";
  int rc = 0;
  // Compares the engine's state with the control's. If the field is off and the control has just
  // been checked, they differ and the write becomes an undo step. If both are on, the state is
  // written without one.
  if ((zpAcroFormIsOn(f) != 0) == on) {
    // A radio button clicked again writes its state again; nothing changes to take back.
    rc = zpAcroFormSetRadioChoice(doc, f, state);
  } else {
    rc = WidgetFieldChange(m_pWidget, m_bCheckBox ? "check box" : "radio button",
                           [&] { return zpAcroFormSetRadioChoice(doc, f, state); });
  }
  if (rc) ShowLastError();
}

int WidgetRadioField::MoveToGroup(const char* name, bool newGroup) {
  ZPAcroForm* f = Field();
  CAnnotMaster* layer = m_pWidget ? m_pWidget->m_pMaster : nullptr;
  // The default iterator only fills the case without a layer. The test below checks the layer
  // before it compares the iterator, so that iterator is never compared.
  const auto it = layer ? layer->GetPages().find(m_pWidget->m_nPage) : std::map<int32_t, ZPPage*>::const_iterator();
  if (!f || !layer || it == layer->GetPages().end()) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "The radio button's page is not loaded");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  // The old group's windows forget this one, and this one them.
  DropSiblings();
  // This has to follow DropSiblings, which finds the windows through the old group's numbers. The
  // new group's list is loaded when it is next needed.
  if (int rc = zpAcroFormSetRadioGroup(it->second, f, name, newGroup ? 1 : 0)) return rc;
  // The engine leaves a moved button off.
  if (m_pCheck) {
    m_pCheck->SetCheck(zpAcroFormIsOn(f) ? 1 : 0);
    m_pCheck->Refresh();
  }
  return 0;
}

// ---- What a push button follows -----------------------------------------------------------------

WidgetButtonLink PrepareButtonLink(ZPDoc* pdf, ZPAcroForm* field) {
  WidgetButtonLink link;
  link.dest.destKind = HIT_LINK_NONE;
  if (!pdf || !field) return link;
  // Membership in a portfolio wins over the widget's action, which is then not read at all. An
  // index outside the file list falls through to the action.
  if (ZPDoc* portfolio = zpDocGetCollectionParent(pdf)) {
    int32_t count = 0;
    ZPExternalFile* files = zpDocGetCollectionFiles(portfolio, &count);
    const int32_t index = zpDocGetCollectionIndex(pdf);
    if (files && index >= 0 && index < count) {
      link.memberFile = &files[index];
      return link;
    }
  }
  ZPDict* action = zpAcroFormGetActionDict(field);
  ZPObj* type = action ? zpDictProbe(action, "S") : nullptr;
  const int kind = HitLinkKindOfAction(type && zpObjGetType(type) == ZPOBJ_NAME ? zpNameGetStr(zpObjGetName(type)) : nullptr);
  if (kind == HIT_LINK_NONE) return link;
  link.source.annot = field->widget;
  link.source.action = action;
  link.source.kind = kind;
  link.source.rect = field->rect;
  if (kind == HIT_LINK_GOTO) {
    ZPViewDest dest{};
    // Only a destination resolved to destKind 2 is kept. Otherwise the kind goes back to none
    // while the annotation, action and rectangle stay filled in, so callers must test the kind
    // first.
    if (zpAnnotGetViewDest(pdf, field->widget, &dest) == 0 && dest.destKind == 2) {
      link.dest = dest;
      link.source.targetPage = dest.page;
    } else {
      // A destination that does not resolve goes nowhere.
      link.source.kind = HIT_LINK_NONE;
    }
  } else {
    link.dest.destKind = kind;
    if (char* target = zpAnnotGetLinkTarget(field->widget)) {
      link.source.target = target;
      free(target);
    }
  }
  // A button whose action names nothing usable is no error of the window.
  dvkErrorClear();
  return link;
}

std::string ButtonLinkAddress(const char* stored) {
  const std::string text = stored ? stored : "";
  // Mail addresses are returned unchanged before the general rule can treat text without a scheme
  // as a web address.
  if (IsMailAddress(text)) return text;
  return LinkButtonAddress(stored);
}

const char* PortfolioMemberCaption(int fileKind) {
  switch (fileKind) {
    case ZPEXTFILE_PICTURE: return "Open Image";
    case ZPEXTFILE_MEDIA: return "Play Media";
    default: return "Open Media";
  }
}

// ---- WidgetButtonField ---------------------------------------------------------------------------------

bool WidgetButtonField::Create(wxWindow* parent, const wxRect& rect) {
  ZPAcroForm* f = Field();
  if (!f || !CreateContainer(parent, rect)) return false;
  // What a press follows is worked out once, with the window.
  m_pLink = std::make_unique<WidgetButtonLink>(PrepareButtonLink(m_pView ? m_pView->GetPdfDoc() : nullptr, f));
  // Points into the portfolio's own file list, so this window must not free it.
  m_pMemberFile = m_pLink->memberFile;
  m_bPortfolioMember = m_pMemberFile != nullptr;
  wxString text;
  if (m_bPortfolioMember) {
    text = wxString::FromUTF8(PortfolioMemberCaption(m_pMemberFile->kind));
  } else {
    ichar* caption = zpFieldGetButtonCaption(f->widget);
    if (caption) text = wxStringFromIstr(caption);
    free(caption);
  }
  m_pButton = new CColouredButton();
  if (!m_pButton->Create(this, WIDGET_BUTTON_ID, text, wxPoint(1, 1), inset(GetClientSize()).GetSize())) return false;
  m_pButton->SetPartner(this);
  const COLORREF colour = FieldColourRef(f->textColour), back = FieldColourRef(f->background),
                 border = FieldColourRef(f->borderColour);
  if (colour != CLR_INVALID) m_pButton->SetTextColour(colour);
  if (back != CLR_INVALID) m_pButton->SetBackgroundColour(back);
  if (border != CLR_INVALID) m_pButton->SetBorderColour(border);
  // Rounded to whole pixels: 1.4 becomes 1 and 1.5 becomes 2. Layout_ does not set this width
  // again.
  m_pButton->SetBorderWidth(static_cast<float>(int(std::lround(f->borderWidth))));
  m_pButton->SetFont(ScaledFont());
  m_pButton->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    OnControlFocus(true);
    e.Skip();
  });
  m_pButton->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    OnControlFocus(false);
    e.Skip();
  });
  return true;
}

wxWindow* WidgetButtonField::Control() const { return m_pButton; }

void WidgetButtonField::Layout_() {
  if (!m_pButton) return;
  m_pButton->SetSize(inset(GetClientSize()));
  m_pButton->SetFont(ScaledFont());
}

bool WidgetButtonField::TabMoves() const { return m_pWidget && m_pWidget->CanTakeFocus(); }

// CallAfter runs the action once the current event has been handled. The lambda holds the widget
// instead of this window, so it uses no member of the window while the action runs.
void WidgetButtonField::OnButtonClick() {
  // The action may take this window away (a reset or an import makes the windows again).
  if (CAnnotWidget* w = m_pWidget) CallAfter([w] { w->RunButtonAction(); });
}

bool WidgetButtonField::OnEnter() {
  OnButtonClick();
  return true;
}

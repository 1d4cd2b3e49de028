// The annotation layer's form fields: finding a record's widget, the windows of all widgets
// together, and the fields the form tools and the field clipboard make.
#include <cstring>

#include "annots/zpacroform.h"
#include "document/zppage.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotwidget.h"
#include "runtime/diag.h"

namespace {

// The kinds whose windows show the engine's values (push buttons show none).
bool showsValue(const CAnnotWidget* w) {
  switch (w->m_nFieldType) {
    case ZPFIELD_BUTTON:
      return !(w->m_nFieldFlags & ZPFIELD_PUSHBUTTON);
    case ZPFIELD_TEXT:
    case ZPFIELD_CHOICE:
    case ZPFIELD_LINK_BUTTON:
    case ZPFIELD_ICON_BUTTON:
      return true;
    default:
      return false;
  }
}

template <typename F>
void forEachWidget(CAnnotMovableRect* first, F&& f) {
  for (CAnnotMovableRect* o = first; o; o = o->m_pNext)
    if (o->m_nObjType == ANNOT_OBJ_WIDGET) f(static_cast<CAnnotWidget*>(o));
}

}  // namespace

CAnnotWidget* CAnnotMaster::FindFieldView(const ZPAcroForm* field) const {
  if (!field) return nullptr;
  for (CAnnotMovableRect* o = m_pObjects; o; o = o->m_pNext)
    if (o->m_nObjType == ANNOT_OBJ_WIDGET && static_cast<CAnnotWidget*>(o)->m_pField == field)
      return static_cast<CAnnotWidget*>(o);
  return nullptr;
}

WidgetField* CAnnotMaster::FindFieldWindow(CAnnotWidget* widget, bool backwards) const {
  if (!widget || !widget->m_pField) return nullptr;
  const auto it = m_pages.find(widget->m_nPage);
  if (it == m_pages.end()) return nullptr;
  ZPAcroForm* next = zpPageGetNextFocusField(it->second, widget->m_pField, backwards ? 1 : 0);
  CAnnotWidget* other = FindFieldView(next);
  return other ? other->GetFieldWindow() : nullptr;
}

void CAnnotMaster::RefreshFieldWindows() {
  forEachWidget(m_pObjects, [](CAnnotWidget* w) {
    if (!showsValue(w)) return;
    w->DestroyFieldWindow();
    w->CreateFieldWindow();
    w->RefreshFieldWindow(false);
  });
}

void CAnnotMaster::ShowFields(bool appearancesHidden) {
  forEachWidget(m_pObjects, [appearancesHidden](CAnnotWidget* w) { w->RefreshFieldWindow(appearancesHidden); });
}

void CAnnotMaster::EnableFieldWindows(bool enable) {
  m_bWidgetWindowsEnabled = enable;
  forEachWidget(m_pObjects, [enable](CAnnotWidget* w) { w->EnableFieldWindow(enable); });
}

void CAnnotMaster::NotifyFieldsLoaded() {
  forEachWidget(m_pObjects, [](CAnnotWidget* w) { w->LoadRadioGroup(); });
}

void CAnnotMaster::CloseRadioWindows(const char* fieldName) {
  if (!fieldName) return;
  forEachWidget(m_pObjects, [fieldName](CAnnotWidget* w) {
    const ZPAcroForm* f = w->m_pField;
    if (f && zpAcroFormIsRadio(w->m_pField) && f->name && !std::strcmp(f->name, fieldName)) w->DestroyFieldWindow();
  });
}

CAnnotWidget* CAnnotMaster::AddFieldView(ZPAcroForm* field, int32_t page, const ZPRect& rect, const char* undoText) {
  (void)field;
  (void)page;
  (void)rect;
  (void)undoText;
  dvkErrorNotInVersion("CAnnotMaster::AddFieldView");
  return nullptr;
}

int CAnnotMaster::CopyField(int32_t page) {
  (void)page;
  return dvkErrorNotInVersion("CAnnotMaster::CopyField");
}

int CAnnotMaster::CutField(int32_t page) {
  (void)page;
  return dvkErrorNotInVersion("CAnnotMaster::CutField");
}

int CAnnotMaster::PasteField(ZPDoc* doc, int32_t page) {
  (void)doc;
  (void)page;
  return dvkErrorNotInVersion("CAnnotMaster::PasteField");
}

bool CAnnotMaster::IsFieldSelected() const {
  const auto* o = dynamic_cast<const CAnnotMovableRect*>(m_pSelected);
  return o && o->m_nObjType == ANNOT_OBJ_WIDGET;
}

bool CAnnotMaster::ActivateFieldAt(const ViewPoint& point) {
  for (CAnnotMovableRect* o = m_pObjects; o; o = o->m_pNext)
    if (o->m_nObjType == ANNOT_OBJ_WIDGET && static_cast<CAnnotWidget*>(o)->ActivateTextField(point)) return true;
  return false;
}

void CAnnotMaster::EndFieldEditing() {
  auto* o = dynamic_cast<CAnnotMovableRect*>(m_pSelected);
  if (o && o->m_nObjType == ANNOT_OBJ_WIDGET) {
    // Disabling commits what was typed; the window then takes the layer's setting again.
    static_cast<CAnnotWidget*>(o)->EnableFieldWindow(false);
    static_cast<CAnnotWidget*>(o)->EnableFieldWindow(m_bWidgetWindowsEnabled);
  }
}

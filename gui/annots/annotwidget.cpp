// A form-field widget's object on the annotation layer. Until the in-place windows, the properties
// sheet and the form actions are built, the widget is selected and framed, and what needs them
// records "not available in this version".
#include "gui/annots/annotwidget.h"

#include <wx/dc.h>

#include <cstring>

#include "annots/zpacroform.h"
#include "annots/zpannot.h"
#include "annots/zpfannot.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/widgetprefssheet.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"

namespace {

// Deeper Parent chains than any real form has: the walk for an inherited entry stops there.
constexpr int kMaxParentDepth = 32;

uint32_t fieldFlags(ZPDict* widget) {
  ZPDict* d = widget;
  for (int depth = 0; d && depth < kMaxParentDepth; depth++) {
    if (ZPObj* flags = zpDictProbe(d, "Ff")) {
      float value = 0;
      return zpObjGetFiniteNumber(flags, &value) && value >= 0 ? static_cast<uint32_t>(zpObjGetInt64(flags)) : 0;
    }
    d = zpDictProbeDict(d, "Parent");
  }
  return 0;
}

}  // namespace

int AnnotWidgetFieldType(ZPDict* widget) {
  ZPDict* d = widget;
  for (int depth = 0; d && depth < kMaxParentDepth; depth++) {
    if (ZPObj* type = zpDictProbe(d, "FT")) {
      const ZPName* name = zpObjGetType(type) == ZPOBJ_NAME ? zpObjGetName(type) : nullptr;
      const char* text = name ? zpNameGetStr(name) : nullptr;
      if (!text) return 0;
      if (!std::strcmp(text, "Btn")) return 1;
      if (!std::strcmp(text, "Tx")) return 2;
      if (!std::strcmp(text, "Ch")) return 3;
      if (!std::strcmp(text, "Sig")) return 5;
      return 0;
    }
    d = zpDictProbeDict(d, "Parent");
  }
  return 0;
}

CAnnotWidget::CAnnotWidget(ZPAcroForm* field, CAnnotMaster* master, COrvaloUnekView* view, int32_t page)
    : CAnnotMovableRect(master, view, ANNOT_OBJ_WIDGET) {
  m_pField = field;
  m_nPage = page;
  m_nKind = ZPANNOT_WIDGET;
  if (field) {
    m_pDict = field->widget;
    m_rect = field->rect;
    m_nFieldType = field->kind;
    m_nFieldFlags = field->flags;
  }
  CreateFieldWindow();
}

CAnnotWidget::CAnnotWidget(ZPDict* widget, const ZPRect& rect, CAnnotMaster* master, COrvaloUnekView* view,
                           int32_t page)
    : CAnnotMovableRect(master, view, ANNOT_OBJ_WIDGET) {
  m_pDict = widget;
  m_nPage = page;
  m_rect = rect;
  m_nKind = ZPANNOT_WIDGET;
  m_nFieldType = AnnotWidgetFieldType(widget);
  m_nFieldFlags = fieldFlags(widget);
}

CAnnotWidget::~CAnnotWidget() { DestroyFieldWindow(); }

bool CAnnotWidget::Draw(wxDC* dc) {
  if (!dc || !m_pView) return false;
  const ViewRect r = ViewRectOf();
  m_nWidth = r.Width();
  m_nHeight = r.Height();
  if (m_pMaster && m_pMaster->IsSelected(this)) DrawSelectionFrame(dc, r);
  return true;
}

bool CAnnotWidget::OnContextMenu(int mode, const ViewPoint& point) {
  // The field's menu comes with the form-field windows.
  (void)mode;
  (void)point;
  return false;
}

bool CAnnotWidget::OnLButtonDblClk(int mode, const ViewPoint& point) {
  // The properties sheet comes with the form-field windows.
  (void)mode;
  (void)point;
  return false;
}

bool CAnnotWidget::OnLButtonDown(int mode, const ViewPoint& point) { return CAnnotMovableRect::OnLButtonDown(mode, point); }

bool CAnnotWidget::OnLButtonUp(int mode) { return CAnnotMovableRect::OnLButtonUp(mode); }

int CAnnotWidget::UpdateAnnot() { return dvkErrorNotInVersion("CAnnotWidget::UpdateAnnot"); }

bool CAnnotWidget::AcceptsMouseMode(int mode) {
  return mode >= 24 && mode <= MOUSE_MODE_SHAPE_LAST && m_nFieldType != 5;
}

// No window kind is built yet: every widget has none, which each operation allows for.
void CAnnotWidget::CreateFieldWindow() {}
void CAnnotWidget::DestroyFieldWindow() { m_pFieldWnd = nullptr; }

void CAnnotWidget::RefreshFieldWindow(bool appearancesHidden) {
  (void)appearancesHidden;
  Invalidate();
}

void CAnnotWidget::EnableFieldWindow(bool enable) { (void)enable; }
bool CAnnotWidget::ActivateTextField(const ViewPoint& point) {
  (void)point;
  return false;
}
WidgetField* CAnnotWidget::GetNextFieldWindow(bool backwards) {
  (void)backwards;
  return nullptr;
}
bool CAnnotWidget::CanTakeFocus() const { return m_pField && zpAcroFormCanTakeFocus(m_pField); }
void CAnnotWidget::ScrollIntoView() { dvkErrorNotInVersion("CAnnotWidget::ScrollIntoView"); }

int CAnnotWidget::Delete(bool noUndo, const char* undoLabel) {
  (void)noUndo;
  (void)undoLabel;
  return dvkErrorNotInVersion("CAnnotWidget::Delete");
}
int CAnnotWidget::Restore() { return dvkErrorNotInVersion("CAnnotWidget::Restore"); }
int CAnnotWidget::ShowProperties() { return RunWidgetPrefsSheet(m_pView, this); }
int CAnnotWidget::MoveTo(const ZPQuad& quad) {
  (void)quad;
  return dvkErrorNotInVersion("CAnnotWidget::MoveTo");
}
int CAnnotWidget::ResizeTo(const ZPQuad& quad) {
  (void)quad;
  return dvkErrorNotInVersion("CAnnotWidget::ResizeTo");
}
void CAnnotWidget::RunButtonAction() { dvkErrorNotInVersion("CAnnotWidget::RunButtonAction"); }
void CAnnotWidget::RunFormAction(int actionKind) {
  (void)actionKind;
  dvkErrorNotInVersion("CAnnotWidget::RunFormAction");
}
void CAnnotWidget::RunHideAction(ZPDoc* doc) {
  (void)doc;
  dvkErrorNotInVersion("CAnnotWidget::RunHideAction");
}
void CAnnotWidget::LoadRadioGroup() {}
void CAnnotWidget::ResetRadioGroups() {}
void CAnnotWidget::ClearRadioGroup() {}
int CAnnotWidget::SetRadioGroup(const char* name, bool newGroup) {
  (void)name;
  (void)newGroup;
  return dvkErrorNotInVersion("CAnnotWidget::SetRadioGroup");
}

// A form-field widget's object on the annotation layer: its in-place window placed over it as the
// view scrolls, zooms and changes mode, its menu, the actions of push buttons, and its place.
#include "gui/annots/annotwidget.h"

#include <wx/dc.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <cmath>
#include <cstring>
#include <map>

#include "annots/zpacroform.h"
#include "annots/zpannot.h"
#include "annots/zpfannot.h"
#include "annots/zpacroform_remove.h"
#include "annots/zpformcreate.h"
#include "annots/zpformaction.h"
#include "annots/zpannot_appear.h"
#include "content/zpvisual_transform.h"
#include "annots/zpwidgetpaste.h"
#include "document/zpdocapi.h"
#include "document/zpdoccollection.h"
#include "document/zppage.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/submitform.h"
#include "gui/annots/widgetfield.h"
#include "gui/controls/desktopopen.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "runtime/quad.h"
#include "gui/annots/widgetprefssheet.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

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

CAnnotWidget::~CAnnotWidget() {
  DestroyFieldWindow();
  // A deletion that can no longer be taken back: the record goes with the object.
  if (m_pRemovedPage && m_pField) zpAcroFormFree(m_pRemovedPage, m_pField);
}

namespace {

// Context menu items (string resources of the menus: Cut, Copy, Paste, Delete, Properties...).
constexpr unsigned kStringCut = 57635, kStringCopy = 57634, kStringPaste = 57637;
constexpr unsigned kStringDelete = 366, kStringProperties = 3783;

// A check box smaller than this (points) either way gets a window 2 pixels larger on every side.
constexpr float kSmallCheckBox = 15.0f;

bool hiddenWidget(ZPAcroForm* f) { return f && zpAcroFormIsHidden(f) != 0; }

// The pages are drawn anew once the action's handling is over: drawing them again makes the
// layer's objects again, this one among them.
void RedrawPagesLater(COrvaloUnekView* view) {
  wxWindow* canvas = view ? view->GetCanvas() : nullptr;
  if (canvas) canvas->CallAfter([view] { view->RedrawEditedPages(); });
}

wxString menuText(unsigned id, const char* english) {
  wxString text;
  return LoadString(id, text) && !text.empty() ? text : wxString::FromUTF8(english);
}

}  // namespace

std::string LinkButtonAddress(const char* stored) {
  std::string url = stored ? stored : "";
  if (url.empty()) return url;
  if (url.find(':') == std::string::npos) url = "http://" + url;
  return IsWebAddress(url) ? url : std::string();
}

ViewRect CAnnotWidget::ClientRect() {
  if (!m_pView) return ViewRect{0, 0, 0, 0};
  ViewRect r = m_pView->GetLayout().ViewRectToClient(ViewRectOf());
  const float w = std::fabs(m_rect.right - m_rect.left), h = std::fabs(m_rect.top - m_rect.bottom);
  const WidgetField* window = m_pFieldWnd.get();
  if (window && window->Kind() == WIDGET_WND_CHECK && (w < kSmallCheckBox || h < kSmallCheckBox)) {
    r.left -= 2;
    r.top -= 2;
    r.right += 2;
    r.bottom += 2;
  } else if (window && window->Kind() == WIDGET_WND_TEXT) {
    r.left += 1;
    r.top += 1;
    r.right -= 1;
    r.bottom -= 1;
  }
  return r;
}

bool CAnnotWidget::Draw(wxDC* dc) {
  if (!dc || !m_pView) return false;
  const ViewRect r = ViewRectOf();
  m_nWidth = r.Width();
  m_nHeight = r.Height();
  if (m_pMaster && m_pMaster->IsSelected(this)) DrawSelectionFrame(dc, r);
  WidgetField* window = m_pFieldWnd.get();
  if (!window || hiddenWidget(m_pField)) return true;
  if (window->Kind() == WIDGET_WND_TEXT && !WidgetAppearancesHidden() && !window->IsActive()) {
    // The page shows the field's appearance until the field is opened for typing.
    if (window->IsShown()) window->Hide();
    return true;
  }
  const ViewRect c = ClientRect();
  const wxRect want(c.left, c.top, std::max(1, c.Width()), std::max(1, c.Height()));
  if (window->GetRect() != want) window->SetSize(want);
  if (!window->IsShown()) window->Show();
  return true;
}

bool CAnnotWidget::OnContextMenu(int mode, const ViewPoint& point) {
  if (!HitTest(point)) return false;
  if (WidgetField* window = m_pFieldWnd.get()) window->HideTip();
  wxWindow* canvas = m_pView ? m_pView->GetCanvas() : nullptr;
  if (!canvas) return true;
  enum { kCut = 6, kCopy = 7, kPaste = 8, kDelete = 3, kProperties = 4 };
  const bool formMode = mode >= 24 && mode <= 30;
  wxMenu menu;
  if (formMode && m_pMaster && m_pMaster->IsFieldSelected()) {
    menu.Append(kCut, menuText(kStringCut, "Cut"));
    menu.Append(kCopy, menuText(kStringCopy, "Copy"));
  }
  if (formMode && m_pView->HasCopiedFormField()) menu.Append(kPaste, menuText(kStringPaste, "Paste"));
  if (menu.GetMenuItemCount() > 0) menu.AppendSeparator();
  menu.Append(kDelete, menuText(kStringDelete, "Delete"));
  if (m_nFieldType == ZPFIELD_BUTTON || m_nFieldType == ZPFIELD_TEXT || m_nFieldType == ZPFIELD_CHOICE) {
    menu.AppendSeparator();
    menu.Append(kProperties, menuText(kStringProperties, "Properties..."));
  }
  const ViewPoint c = m_pView->GetLayout().ViewToClient(point);
  const int chosen = canvas->GetPopupMenuSelectionFromUser(menu, wxPoint(c.x, c.y));
  CAnnotMaster* layer = m_pMaster;
  const int32_t page = m_nPage;
  // The commands may take this object away: nothing of it is used after.
  if (chosen == kCut && layer) {
    if (layer->CutField(page)) ShowLastError();
  } else if (chosen == kCopy && layer) {
    if (layer->CopyField(page)) ShowLastError();
  } else if (chosen == kPaste && layer) {
    if (layer->PasteField(m_pView->GetPdfDoc(), page)) ShowLastError();
  } else if (chosen == kDelete) {
    if (Delete(false, "delete form element")) ShowLastError();
  } else if (chosen == kProperties) {
    ShowProperties();
  }
  return true;
}

bool CAnnotWidget::OnLButtonDblClk(int mode, const ViewPoint& point) {
  (void)mode;
  if (!HitTest(point)) return false;
  if (m_pView) m_pView->EndMouseTracking();
  if (ViewHost* host = ViewHost::Get()) host->PostCommand(ID_FIELD_PROPERTIES);
  return true;
}

bool CAnnotWidget::OnLButtonDown(int mode, const ViewPoint& point) {
  const bool hit = HitTest(point);
  if (hit && m_nFieldType == ZPFIELD_LINK_BUTTON && m_strURL.empty() && !hiddenWidget(m_pField)) {
    // A link button without a web address of its own follows its action as a button does.
    RunButtonAction();
    return true;
  }
  if (hit && m_nFieldType == ZPFIELD_LINK_BUTTON) {
    m_bPressed = true;
    Invalidate();
    if (!m_strURL.empty()) {
      const wxString url = WxStringFromIstr(reinterpret_cast<const ichar*>(m_strURL.c_str()));
      if (OpenWithDesktopOpener(std::string(url.utf8_str())) != 0) {
        const std::string text = "For technical support use:\n\n" + std::string(url.utf8_str());
        ShowMessageUtf8(text.c_str());
      }
    }
    return true;
  }
  if (hit && m_nFieldType == ZPFIELD_ICON_BUTTON && !hiddenWidget(m_pField)) {
    RunButtonAction();
    return true;
  }
  if (mode == 0 && !WidgetAppearancesHidden() && m_nFieldType == ZPFIELD_TEXT && hit)
    return m_pFieldWnd ? ActivateTextField(point) : false;
  if (hit && AcceptsMouseMode(mode)) return CAnnotMovableRect::OnLButtonDown(mode, point);
  return false;
}

bool CAnnotWidget::OnLButtonUp(int mode) {
  (void)mode;
  if (m_bPressed) {
    m_bPressed = false;
    Invalidate();
  }
  return true;
}

int CAnnotWidget::UpdateAnnot() {
  ZPDoc* doc = m_pView ? m_pView->GetPdfDoc() : nullptr;
  if (!m_pField || !doc) return 0;
  if (!zpAcroFormSetRect(doc, m_pField, &m_rect)) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  return 0;
}

bool CAnnotWidget::AcceptsMouseMode(int mode) {
  return mode >= 24 && mode <= MOUSE_MODE_SHAPE_LAST && m_nFieldType != ZPFIELD_SIGNATURE;
}

void CAnnotWidget::CreateFieldWindow() {
  DestroyFieldWindow();
  m_strURL.clear();
  wxWindow* canvas = m_pView ? m_pView->GetCanvas() : nullptr;
  if (!m_pField) return;
  if (m_nFieldType == ZPFIELD_LINK_BUTTON) {
    // A link button has no window; its web address opens on a press.
    if (const char* address = zpAcroFormGetLinkAddress(m_pField); address && *address) {
      const std::string url = LinkButtonAddress(address);
      ichar* text = url.empty() ? nullptr : utf8toistrAlloc(url.c_str());
      if (text) m_strURL = text;
      free(text);
    }
    return;
  }
  const bool hidden = hiddenWidget(m_pField);
  const WidgetWindowKind kind = WidgetWindowKindOf(m_nFieldType, m_nFieldFlags, hidden);
  if (kind == WIDGET_WND_NONE || !canvas) return;
  WidgetField* window = nullptr;
  switch (kind) {
    case WIDGET_WND_TEXT: window = new WidgetTextField(this, m_pView); break;
    case WIDGET_WND_CHECK: window = new WidgetRadioField(this, m_pView, true); break;
    case WIDGET_WND_RADIO: window = new WidgetRadioField(this, m_pView, false); break;
    case WIDGET_WND_BUTTON: window = new WidgetButtonField(this, m_pView); break;
    case WIDGET_WND_COMBO: window = new WidgetComboField(this, m_pView); break;
    case WIDGET_WND_LIST: window = new WidgetListBoxField(this, m_pView); break;
    default: return;
  }
  m_pFieldWnd = window;
  const ViewRect c = ClientRect();
  if (!window->Create(canvas, wxRect(c.left, c.top, std::max(1, c.Width()), std::max(1, c.Height())))) {
    // A widget whose window cannot be made has none.
    m_pFieldWnd = nullptr;
    if (window->GetHandle()) window->Destroy();
    else delete window;
    return;
  }
  // While the page shows a text field's appearance its window waits to be opened.
  if (hidden || (kind == WIDGET_WND_TEXT && !WidgetAppearancesHidden())) window->ShowField(false, hidden);
  if (m_pMaster) window->Enable(m_pMaster->WidgetWindowsEnabled());
}

void CAnnotWidget::DestroyFieldWindow() {
  WidgetField* window = m_pFieldWnd.get();
  m_pFieldWnd = nullptr;
  if (!window) return;
  window->HideTip();
  window->Hide();
  window->Destroy();
}

void CAnnotWidget::RefreshFieldWindow(bool appearancesHidden) {
  WidgetField* window = m_pFieldWnd.get();
  if (!window) {
    if (!m_pView || !m_pView->GetCanvas()) return;
    const ViewRect c = m_pView->GetLayout().ViewRectToClient(ViewRectOf());
    m_pView->GetCanvas()->RefreshRect(wxRect(c.left - 4, c.top - 4, c.Width() + 8, c.Height() + 8));
    return;
  }
  if (window->Kind() == WIDGET_WND_TEXT && !hiddenWidget(m_pField)) window->Show(appearancesHidden || window->IsActive());
  window->Refresh();
  if (wxWindow* c = window->Control()) c->Refresh();
}

void CAnnotWidget::EnableFieldWindow(bool enable) {
  WidgetField* window = m_pFieldWnd.get();
  if (!window || (m_nFieldFlags & ZPFIELD_READONLY)) return;
  if (enable) {
    window->Enable(true);
    return;
  }
  if (m_bPressed) {
    m_bPressed = false;
    Invalidate();
  } else {
    window->Commit();
    window->SetActive(false);
  }
  window->Enable(false);
}

bool CAnnotWidget::ActivateTextField(const ViewPoint& point) {
  if (WidgetAppearancesHidden() || m_nFieldType != ZPFIELD_TEXT || !HitTest(point)) return false;
  WidgetField* window = m_pFieldWnd.get();
  if (!window) return false;
  window->SetActive(true);
  const ViewRect c = ClientRect();
  window->SetSize(wxRect(c.left, c.top, std::max(1, c.Width()), std::max(1, c.Height())));
  window->Show();
  if (wxWindow* control = window->Control()) {
    control->SetFocus();
    // The canvas takes the focus with the press that opened the field: the edit takes it back.
    wxWeakRef<WidgetField> later(window);
    window->CallAfter([later] {
      if (later && later->Control()) later->Control()->SetFocus();
    });
  }
  return true;
}

WidgetField* CAnnotWidget::GetNextFieldWindow(bool backwards) {
  return m_pMaster ? m_pMaster->FindFieldWindow(this, backwards) : nullptr;
}

bool CAnnotWidget::CanTakeFocus() const { return m_pField && zpAcroFormCanTakeFocus(m_pField); }

void CAnnotWidget::ScrollIntoView() {
  wxWindow* canvas = m_pView ? m_pView->GetCanvas() : nullptr;
  if (!canvas) return;
  const ViewRect c = m_pView->GetLayout().ViewRectToClient(ViewRectOf());
  const wxSize size = canvas->GetClientSize();
  const int cx = (c.left + c.right) / 2, cy = (c.top + c.bottom) / 2;
  const int dx = cx - size.x / 2, dy = cy - size.y / 2;
  // Only a widget whose centre lies more than half the client size from the client's centre moves.
  if (std::abs(dx) <= size.x / 2 && std::abs(dy) <= size.y / 2) return;
  const ViewRect v = ViewRectOf();
  const ViewPoint target{(v.left + v.right) / 2 - size.x / 2, (v.top + v.bottom) / 2 - size.y / 2};
  m_pView->ScrollToPosition(target);
}

namespace {

// The page's area of the widget is drawn again (its appearance is part of the page's picture).
void redrawWidgetArea(COrvaloUnekView* view, ZPPage* page, const ZPRect& rect) {
  if (!view || !page) return;
  DVKQuadSpace space{};
  zpPageGetQuadSpace(page, &space);
  ZPRect shown = rect;
  dvkQuadSpaceMapRect(&space, &shown);
  dvkRectNormalise(&shown);
  view->RedrawEditedArea(zpPageGetIndex(page), shown);
}

}  // namespace

int CAnnotWidget::Delete(bool noUndo, const char* undoLabel) {
  if (!m_pField || !m_pMaster || !m_pView) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "The form element has no field record to delete");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  const auto it = m_pMaster->GetPages().find(m_nPage);
  if (it == m_pMaster->GetPages().end()) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "The form element's page is not loaded");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  ZPPage* page = it->second;
  const ZPRect rect = m_pField->rect;
  // The window (and a radio button's place among its siblings' windows) goes while the record is
  // still the page's.
  DestroyFieldWindow();
  if (int rc = zpPageDeleteField(page, m_pField, 0)) {
    CreateFieldWindow();
    return rc;
  }
  // A step that could not be recorded: the widget goes back, and the failure is the answer.
  if (!noUndo) {
    if (int rc = m_pView->RecordWidgetUndo(this, undoLabel ? undoLabel : "delete form element")) {
      zpPageInsertWidget(page, m_pField);
      m_pDict = m_pField->widget;
      CreateFieldWindow();
      return rc;
    }
  }
  zpPageSetEdited(page);
  Invalidate();
  if (COrvaloUnekDoc* doc = m_pView->GetDocument()) doc->SetModifiedFlag(true);
  redrawWidgetArea(m_pView, page, rect);
  if (noUndo) {
    zpAcroFormFree(page, m_pField);
    m_pField = nullptr;
    m_pDict = nullptr;
    m_pMaster->Remove(this);  // destroys this object
    return 0;
  }
  m_pRemovedPage = page;
  m_pMaster->KeepRemoved(this);
  return 0;
}

int CAnnotWidget::Restore() {
  ZPPage* page = m_pMaster ? m_pMaster->RemovedPage(this) : nullptr;
  if (!page || !m_pField || m_pRemovedPage != page) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "The deleted form element is no longer kept");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  // A page deleted since has no place for the widget any more.
  if (zpPageGetIndex(page) < 0) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "The page of the deleted form element is gone");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  if (int rc = zpPageInsertWidget(page, m_pField)) return rc;
  // The record is the page's again.
  m_pRemovedPage = nullptr;
  m_pDict = m_pField->widget;
  zpPageSetEdited(page);
  if (m_pView)
    if (COrvaloUnekDoc* doc = m_pView->GetDocument()) doc->SetModifiedFlag(true);
  redrawWidgetArea(m_pView, page, m_pField->rect);
  const bool live = m_pMaster->IsPageBuilt(zpPageGetIndex(page));
  CAnnotMaster* layer = m_pMaster;
  layer->TakeBackRemoved(this);  // destroys this object when its page is not built
  if (!live) return 0;
  m_rect = m_pField->rect;
  CreateFieldWindow();
  ResetRadioGroups();
  RefreshFieldWindow(WidgetAppearancesHidden());
  Invalidate();
  return 0;
}

int CAnnotWidget::ShowProperties() {
  const int result = RunWidgetPrefsSheet(m_pView, this);
  if (result == IDOK) {
    if (m_pField) m_nFieldFlags = m_pField->flags;
    DestroyFieldWindow();
    CreateFieldWindow();
    RefreshFieldWindow(WidgetAppearancesHidden());
    Invalidate();
  }
  return result;
}

int CAnnotWidget::MoveTo(const ZPQuad& quad) {
  ZPRect bounds{};
  dvkQuadBounds(&bounds, &quad);
  dvkRectNormalise(&bounds);
  // A move keeps the size: only the frame's corner counts.
  ZPRect old = m_rect;
  dvkRectNormalise(&old);
  const ZPRect placed{bounds.top, bounds.left, bounds.top - (old.top - old.bottom), bounds.left + (old.right - old.left)};
  return Place(placed, nullptr);
}

int CAnnotWidget::ResizeTo(const ZPQuad& quad) {
  ZPRect bounds{};
  dvkQuadBounds(&bounds, &quad);
  dvkRectNormalise(&bounds);
  ZPRect old = m_rect;
  dvkRectNormalise(&old);
  // Each direction scales by itself; a zero-width or zero-height widget is not scaled that way.
  auto ratio = [](float now, float before) {
    if (std::fabs(before) < 1e-4f || std::fabs(now) < 1e-4f) return 1.0f;
    const float r = now / before;
    return std::isfinite(r) && r > 0 ? r : 1.0f;
  };
  const ZPMatrix scale{ratio(bounds.right - bounds.left, old.right - old.left), 0, 0,
                       ratio(bounds.top - bounds.bottom, old.top - old.bottom), 0, 0};
  return Place(bounds, &scale);
}

int CAnnotWidget::Place(const ZPRect& rect, const ZPMatrix* scale) {
  const auto it = m_pMaster ? m_pMaster->GetPages().find(m_nPage) : std::map<int32_t, ZPPage*>::const_iterator();
  ZPPage* page = m_pMaster && it != m_pMaster->GetPages().end() ? it->second : nullptr;
  if (!m_pField || !page) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "The form element has no field record on a loaded page");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  const ZPRect before = m_rect;
  Invalidate();
  m_rect = rect;
  if (int rc = UpdateAnnot()) {
    m_rect = before;
    return rc;
  }
  m_rect = m_pField->rect;
  // The appearance read for the screen follows the new size; the stored stream is fitted to the
  // rectangle by every reader.
  if (scale && m_pField->appearance && (scale->a != 1 || scale->d != 1)) {
    ZPAnnotPoolScope pool(page, m_pField->pool);
    ZPAnnotQuietPage quiet(page);
    zpVisualListTransform(page, m_pField->appearance, nullptr, scale, 1);
    m_pField->bbox = ZPRect{m_pField->bbox.top * scale->d, m_pField->bbox.left * scale->a,
                            m_pField->bbox.bottom * scale->d, m_pField->bbox.right * scale->a};
  }
  // The widget's dictionary carries the change; the page's contents stay as they are.
  zpDocSetModified(zpPageGetDoc(page));
  if (COrvaloUnekDoc* doc = m_pView ? m_pView->GetDocument() : nullptr) doc->SetModifiedFlag(true);
  if (WidgetField* window = m_pFieldWnd.get()) {
    const ViewRect c = ClientRect();
    window->SetSize(wxRect(c.left, c.top, std::max(1, c.Width()), std::max(1, c.Height())));
  }
  // The page's pictures are drawn again by the layer, which places the widget.
  Invalidate();
  return 0;
}

namespace {

// Opens the document's own file of its portfolio with the desktop's program for it. A picture or a
// piece of media opens at once; any other file can start a program, and is opened only on Yes.
void openMemberFile(const ZPExternalFile& file) {
  const std::string path = file.extractedPath[0] ? file.extractedPath : file.openPath;
  if (path.empty()) return;
  if (file.kind != ZPEXTFILE_PICTURE && file.kind != ZPEXTFILE_MEDIA) {
    const wxString ask = wxString::Format(
        "This button opens '%s' with the program your desktop chooses for it.\nOpen it only if you trust this "
        "document. Open it?",
        wxString::FromUTF8(path));
    if (AfxMessageBox(ask, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) return;
  }
  if (int result = OpenWithDesktopOpener(path)) {
    const std::string text = "Unable to open '" + path + "' [xdg-open:" + std::to_string(result) + "].";
    ShowMessageUtf8(text.c_str());
  }
}

// Follows the button's link as a link annotation is followed. The document may go to another
// page, or be replaced: nothing of the widget is used here.
void followButtonLink(COrvaloUnekDoc* document, const WidgetButtonLink& link) {
  if (!document) return;
  DocLinkTarget target;
  target.action = link.source.action ? link.source.action : link.source.annot;
  target.target = link.source.target;
  ZPViewDest dest = link.dest;
  if (link.source.kind == HIT_LINK_URI) {
    // Only web and mail addresses reach the desktop from a button.
    target.target = ButtonLinkAddress(link.source.target.c_str());
    if (target.target.empty()) {
      if (ViewHost* host = ViewHost::Get())
        host->ShowStatusText("The button's address is not a web or mail address; it was not opened.");
      return;
    }
    dest.destKind = HIT_LINK_URI;
  }
  document->GoToDestination(&dest, &target, true);
}

}  // namespace

void CAnnotWidget::RunButtonAction() {
  ZPDoc* doc = m_pView ? m_pView->GetPdfDoc() : nullptr;
  if (!m_pField || !doc) return;
  const bool formMode = m_pView->GetMouseMode() >= 24 && m_pView->GetMouseMode() <= 30;
  // The link data: the window's, prepared with it; worked out now for a button without one.
  WidgetButtonLink link;
  auto* button = dynamic_cast<WidgetButtonField*>(m_pFieldWnd.get());
  if (button && button->GetLink()) link = *button->GetLink();
  else link = PrepareButtonLink(doc, m_pField);
  if (link.memberFile || link.source.kind != HIT_LINK_NONE) {
    // Following may take the page's objects away with the document: the selection comes first.
    if (formMode && m_pMaster) m_pMaster->Select(this);
    if (link.memberFile) openMemberFile(*link.memberFile);
    else followButtonLink(m_pView->GetDocument(), link);
    return;
  }
  // JavaScript and other actions do nothing.
  const int32_t kind = zpAcroFormGetActionType(m_pField);
  if (kind >= ZPFIELD_ACTION_SUBMIT && kind <= ZPFIELD_ACTION_HIDE) RunFormAction(kind);
  if (formMode && m_pMaster) m_pMaster->Select(this);
}

void CAnnotWidget::RunFormAction(int actionKind) {
  ZPDoc* doc = m_pView ? m_pView->GetPdfDoc() : nullptr;
  if (!m_pField || !doc) return;
  wxBusyCursor wait;
  COrvaloUnekDoc* document = m_pView->GetDocument();
  CAnnotMaster* layer = m_pMaster;
  switch (actionKind) {
    case ZPFIELD_ACTION_SUBMIT: {
      ZPDict* action = zpAcroFormGetActionDict(m_pField);
      ZPObj* flags = action ? zpDictProbe(action, "Flags") : nullptr;
      float value = 0;
      const int bits = flags && zpObjGetFiniteNumber(flags, &value) ? int(value) : 0;
      // The PDF format (ExportFormat off, SubmitPDF on) sends the file as saved.
      if ((bits & 0x100) && document && document->IsModified()) {
        ShowMessageUtf8("The Document has been modified.\nYou must save the document before you can submit the form.");
        return;
      }
      if (SubmitFormAction(doc, m_pField)) ShowMessageUtf8("Unable to Submit Form", false, true);
      else ShowMessageUtf8("The Form has been succesfully submitted.");
      return;
    }
    case ZPFIELD_ACTION_IMPORT: {
      int32_t changed = 0;
      if (zpAcroFormExecuteImportAction(doc, m_pField, &changed)) {
        ShowMessageUtf8("Unable to perform Form's Action.", false, true);
        return;
      }
      if (!changed) return;
      if (document) document->SetModifiedFlag(true);
      if (layer) layer->RefreshFieldWindows();
      RedrawPagesLater(m_pView);
      return;
    }
    case ZPFIELD_ACTION_RESET:
      if (zpAcroFormExecuteResetAction(doc, m_pField)) ShowMessageUtf8("Unable to perform Form's Action.", false, true);
      if (document) document->SetModifiedFlag(true);
      if (layer) layer->RefreshFieldWindows();
      RedrawPagesLater(m_pView);
      return;
    case ZPFIELD_ACTION_HIDE:
      RunHideAction(doc);
      return;
    default:
      return;
  }
}

void CAnnotWidget::RunHideAction(ZPDoc* doc) {
  (void)doc;
  const auto it = m_pMaster ? m_pMaster->GetPages().find(m_nPage) : std::map<int32_t, ZPPage*>::const_iterator();
  if (!m_pMaster || it == m_pMaster->GetPages().end() || !m_pField) return;
  int32_t count = 0;
  ZPHideTarget* targets = zpAcroFormExecuteHideAction(it->second, m_pField, &count);
  for (int32_t i = 0; targets && i < count; i++) {
    CAnnotWidget* other = m_pMaster->FindFieldView(targets[i].record);
    if (!other) continue;
    if (WidgetField* window = other->GetFieldWindow()) window->ShowField(!targets[i].hide, true);
    else other->RefreshFieldWindow(WidgetAppearancesHidden());
  }
  free(targets);
  // The engine has written the fields' hidden flags into the document: a save must keep them.
  if (count > 0)
    if (COrvaloUnekDoc* document = m_pView ? m_pView->GetDocument() : nullptr) document->SetModifiedFlag(true);
  RedrawPagesLater(m_pView);
}

void CAnnotWidget::LoadRadioGroup() {
  if (auto* w = dynamic_cast<WidgetRadioField*>(m_pFieldWnd.get()); w && !w->IsCheckBox()) w->LoadSiblingsArray();
}
void CAnnotWidget::ResetRadioGroups() {
  if (auto* w = dynamic_cast<WidgetRadioField*>(m_pFieldWnd.get()); w && !w->IsCheckBox()) w->ReloadSiblingsArray();
}
void CAnnotWidget::ClearRadioGroup() {
  if (auto* w = dynamic_cast<WidgetRadioField*>(m_pFieldWnd.get()); w && !w->IsCheckBox()) w->ClearSiblings();
}
int CAnnotWidget::SetRadioGroup(const char* name, bool newGroup) {
  // Only a radio button has a group to leave.
  if (!m_pField || !zpAcroFormIsRadio(m_pField)) return 0;
  const auto it = m_pMaster ? m_pMaster->GetPages().find(m_nPage) : std::map<int32_t, ZPPage*>::const_iterator();
  if (!m_pMaster || it == m_pMaster->GetPages().end()) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "The radio button's page is not loaded");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  ZPPage* page = it->second;
  auto* w = dynamic_cast<WidgetRadioField*>(m_pFieldWnd.get());
  const int rc = w && !w->IsCheckBox() ? w->MoveToGroup(name, newGroup)
                                       : zpAcroFormSetRadioGroup(page, m_pField, name, newGroup ? 1 : 0);
  if (rc) return rc;
  for (CAnnotMovableRect* o = m_pMaster->GetFirstObject(); o; o = o->m_pNext) {
    if (o->m_nObjType != ANNOT_OBJ_WIDGET) continue;
    auto* other = static_cast<CAnnotWidget*>(o);
    if (!other->m_pField) continue;
    // Joining a group whose field was its one button's widget too gives that button a widget of
    // its own.
    other->m_pDict = other->m_pField->widget;
    if (newGroup || other == this || !zpAcroFormIsRadio(other->m_pField)) continue;
    // The buttons of the group joined build their sibling lists again when next needed.
    char* group = zpFieldGetInheritedName(other->m_pField->field);
    if (group && name && !std::strcmp(group, name)) other->ClearRadioGroup();
    free(group);
  }
  dvkErrorClear();
  // The button is drawn off now: the page shows it again.
  redrawWidgetArea(m_pView, page, m_pField->rect);
  return 0;
}

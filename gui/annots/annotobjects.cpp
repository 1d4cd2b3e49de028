// The objects of the annotation layer: hit tests, invalidation and the selection mark, and a
// note's texts, pop-up window, properties and deletion.
#include "gui/annots/annotobjects.h"

#include <wx/dc.h>
#include <wx/menu.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <utility>
#include <cstring>

#include "annots/zpannot.h"
#include "annots/zpfannot.h"
#include "annots/zpfannot_edit.h"
#include "annots/zphighlight.h"
#include "annots/zpannot_appear.h"
#include "annots/zpfannot_write.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselectundo.h"
#include "gui/annots/annotlistsync.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/noteicons.h"
#include "gui/annots/notepopup.h"
#include "gui/controls/messagebox.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekrect.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/strings.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/quad.h"
#include "platform/gui/refresh.h"

namespace {

// The note's context menu (string resources).
constexpr unsigned kStringOpenNote = 3784, kStringProperties = 3783, kStringDelete = 366;

// Colours of the selection marks (0xRRGGBB): the layer's frame, and the one-pixel frame of the
// kinds without it.
constexpr uint32_t kFrameColour = 0x6EE6FF;
constexpr uint32_t kPlainColour = 0xB4B4B4;

std::u16string copyText(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

// Contents keep their line breaks as CR LF (the parsed text has CR alone).
std::u16string withCrLf(const char16_t* text) {
  std::u16string out;
  if (!text) return out;
  for (const char16_t* c = text; *c; c++) {
    out.push_back(*c);
    if (*c == u'\r' && c[1] != u'\n') out.push_back(u'\n');
  }
  return out;
}

// The paint DC is in client pixels.
void drawFrame(COrvaloUnekView* view, wxDC* dc, const ViewRect& v, uint32_t colour, int width) {
  const ViewRect r = view->GetLayout().ViewRectToClient(v);
  const wxPen oldPen = dc->GetPen();
  const wxBrush oldBrush = dc->GetBrush();
  dc->SetPen(wxPen(wxColour(colour >> 16, (colour >> 8) & 0xFF, colour & 0xFF), width));
  dc->SetBrush(*wxTRANSPARENT_BRUSH);
  dc->DrawRectangle(r.left, r.top, std::max(r.Width(), 1), std::max(r.Height(), 1));
  dc->SetPen(oldPen);
  dc->SetBrush(oldBrush);
}

// Puts the page's Annots entry of dict at index (a restored annotation is appended).
void putAnnotsEntryAt(ZPPage* page, ZPDict* dict, int32_t index) {
  if (!page || !dict || index < 0) return;
  const int32_t now = zpPageGetAnnotIndex(page, dict);
  ZPObj* annots = zpDictProbe(zpPageGetDict(page), "Annots");
  ZPArray* array = annots && zpObjGetType(annots) == ZPOBJ_ARRAY ? zpObjGetArray(annots) : nullptr;
  dvkErrorClear();
  if (!array || now < 0 || now == index || index >= zpArrayGetCount(array)) return;
  const ZPObj item = array->items[now];
  if (zpArrayDelete(array, now) == 0 && zpArrayInsert(array, index, &item) != 0) zpArrayAppend(array, &item);
}

// The area of an annotation (page space, the page's own orientation) drawn again in the view's
// pictures of its page.
void redrawArea(COrvaloUnekView* view, ZPPage* page, int32_t index, ZPRect area) {
  if (!view || !page) return;
  DVKQuadSpace space{};
  zpPageGetQuadSpace(page, &space);
  dvkQuadSpaceMapRect(&space, &area);
  dvkRectNormalise(&area);
  dvkRectGrow(&area, 2, 2);
  view->RedrawEditedArea(index, area);
}

}  // namespace

// ---- CAnnotMovableRect ------------------------------------------------------------------------------

CAnnotMovableRect::CAnnotMovableRect(CAnnotMaster* master, COrvaloUnekView* view, int objType)
    : m_pMaster(master), m_pView(view), m_nObjType(objType) {
  if (m_pMaster) m_pMaster->AddObject(this);
}

ViewRect CAnnotMovableRect::ViewRectOf() {
  if (!m_pView) return ViewRect{0, 0, 0, 0};
  COrvaloUnekViewLayout& layout = m_pView->GetLayout();
  ZPRect shown = m_rect;
  DVKQuadSpace space;
  if (layout.GetPageSource() && layout.GetPageSource()->GetViewRotation(m_nPage, &space) == 0)
    dvkQuadSpaceMapRect(&space, &shown);
  ViewRect r = OrvaloOrderedRect(layout.PageToScreenRect(m_nPage, shown));
  int width = 0, height = 0;
  if (FixedPixelSize(&width, &height)) {
    r.right = r.left + width;
    r.bottom = r.top + height;
  }
  return r;
}

ZPRect CAnnotMovableRect::PageRectOfView(const ViewRect& r) {
  ZPRect page{};
  if (!m_pView) return page;
  COrvaloUnekViewLayout& layout = m_pView->GetLayout();
  layout.ScreenToPageRectOn(m_nPage, r, &page);
  DVKQuadSpace space{};
  if (!layout.GetPageSource() || layout.GetPageSource()->GetViewRotation(m_nPage, &space) != 0) space = DVKQuadSpace{};
  dvkQuadSpaceRotateRect(&space, &page);
  dvkRectNormalise(&page);
  return page;
}

void CAnnotMovableRect::Invalidate() {
  wxWindow* canvas = m_pView ? m_pView->GetCanvas() : nullptr;
  if (!canvas) return;
  const ViewRect c = m_pView->GetLayout().ViewRectToClient(ViewRectOf());
  RefreshArea(canvas, wxRect(c.left - 10, c.top - 10, c.Width() + 20, c.Height() + 20), true);
}

bool CAnnotMovableRect::HitTest(const ViewPoint& point) {
  if (!m_pView) return false;
  int width = 0, height = 0;
  if (FixedPixelSize(&width, &height)) {
    const ViewRect r = ViewRectOf();
    return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
  }
  COrvaloUnekViewLayout& layout = m_pView->GetLayout();
  ZPPoint p{};
  if (layout.ScreenToPagePoint(point, &p) != m_nPage || m_nPage < 0) return false;
  // The page point is in the displayed orientation; the rectangle in the page's own.
  DVKQuadSpace space;
  if (layout.GetPageSource() && layout.GetPageSource()->GetViewRotation(m_nPage, &space) == 0)
    dvkQuadSpaceRotatePoint(&space, &p);
  const float left = std::min(m_rect.left, m_rect.right), right = std::max(m_rect.left, m_rect.right);
  const float bottom = std::min(m_rect.bottom, m_rect.top), top = std::max(m_rect.bottom, m_rect.top);
  return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top;
}

bool CAnnotMovableRect::UsesSelectionFrame() const {
  return (m_nKind >= ZPANNOT_SQUARE && m_nKind <= ZPANNOT_POLYGON) ||
         (m_nKind >= ZPANNOT_POPUP && m_nKind <= ZPANNOT_SQUIGGLY);
}

// ---- CAnnotNote -------------------------------------------------------------------------------------

CAnnotNote::CAnnotNote(const AnnotNoteInit& init)
    : CAnnotMovableRect(init.master, init.view, ANNOT_OBJ_NOTE), m_pAnnot(init.annot) {
  m_nKind = init.kind;
  m_nPage = init.page;
  if (init.rect) m_rect = *init.rect;
  if (init.quad) m_quad = *init.quad;
  m_strSubject = copyText(init.subject);
  m_strAuthor = copyText(init.author);
  m_strDate = copyText(init.date);
  m_strContents = withCrLf(init.contents);
  m_rcPopup = init.popupRect;
  m_bPopupOpen = init.open;
  const bool emptyPopup = init.popupRect.left == init.popupRect.right || init.popupRect.top == init.popupRect.bottom;
  // A note being made always has a pop-up; a parsed one when its annotation or the record has one.
  m_bHasPopup = !m_pAnnot || zpAnnotHasPopup(m_pAnnot) || !emptyPopup;
  if (m_pAnnot) {
    std::memcpy(m_colour, m_pAnnot->colour, sizeof m_colour);
    m_pDict = zpAnnotGetDict(m_pAnnot);
    m_strModDate = m_pAnnot->date;
  }
}

CAnnotNote::~CAnnotNote() {
  DestroyNoteWindow();
  if (m_bOwnsAnnot && m_pAnnot) zpAnnotFree(m_pAnnot);
}

CNoteWnd* CAnnotNote::GetNoteWnd() const { return m_pPopup.get(); }

void CAnnotNote::DestroyNoteWindow() {
  CNoteWnd* window = m_pPopup.get();
  m_pPopup = nullptr;
  if (!window) return;
  if (m_pMaster && m_pMaster->GetActiveField() == window) m_pMaster->SetActiveField(nullptr);
  window->DetachAndDestroy();
}

bool CAnnotNote::DrawsIcon() const {
  // What the page's picture would have drawn: a shown Text annotation.
  return m_nKind == ZPANNOT_TEXT && m_pAnnot && !(m_pAnnot->flags & (ZPANNOT_FLAG_HIDDEN | ZPANNOT_FLAG_NOVIEW));
}

const wxBitmap& CAnnotNote::IconBitmap(bool selected) {
  const int index = NoteIconIndex(GetIconName().c_str());
  // A note without a colour of its own shows in yellow.
  auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  const bool coloured = m_pAnnot && m_pAnnot->hasColour;
  const uint32_t rgb = coloured ? (byte(m_colour[0]) << 16) | (byte(m_colour[1]) << 8) | byte(m_colour[2]) : 0xFFFF00;
  if (index != m_nIconIndex || rgb != m_nIconColour || !m_icons[0].IsOk()) {
    m_icons[0] = NoteIconBitmap(index, false, rgb);
    m_icons[1] = NoteIconBitmap(index, true, rgb);
    m_nIconIndex = index;
    m_nIconColour = rgb;
  }
  return m_icons[selected ? 1 : 0];
}

bool CAnnotNote::FixedPixelSize(int* width, int* height) {
  if (!DrawsIcon()) return false;
  const NoteIconSize size = NoteIconSizeOf(NoteIconIndex(GetIconName().c_str()));
  if (width) *width = size.width;
  if (height) *height = size.height;
  return true;
}

bool CAnnotNote::Draw(wxDC* dc) {
  if (!dc || !m_pView) return false;
  // The size a drag frame of the note starts with: its place as last drawn.
  const ViewRect r = ViewRectOf();
  m_nWidth = r.Width();
  m_nHeight = r.Height();
  if (DrawsIcon()) {
    // The icon keeps its pixel size at every zoom (ViewRectOf gives its place).
    const wxBitmap& icon = IconBitmap(m_pMaster && m_pMaster->IsSelected(this));
    const ViewRect c = m_pView->GetLayout().ViewRectToClient(r);
    dc->DrawBitmap(icon, c.left, c.top, true);
  }
  // A framed note shows the layer's selection frame (the view paints its marks); the others a
  // one-pixel frame.
  if (!DrawsIcon() && m_pMaster && m_pMaster->IsSelected(this) && !(UsesSelectionFrame() && m_pMaster->GetSelFrame()))
    drawFrame(m_pView, dc, r, UsesSelectionFrame() ? kFrameColour : kPlainColour, UsesSelectionFrame() ? 2 : 1);
  // The open window follows its place on the page (scrolling, zooming); a drag places it itself.
  if (m_pPopup && m_pPopup->IsShown() && !m_pPopup->IsDragging()) {
    const wxRect want = PopupClientRect();
    if (!want.IsEmpty() && want.GetPosition() != m_pPopup->GetPosition()) m_pPopup->Move(want.GetPosition());
  }
  return true;
}

bool CAnnotNote::OnContextMenu(int mode, const ViewPoint& point) {
  // Every mode the layer is offered right clicks in (the Object and form tools too) shows the menu.
  (void)mode;
  if (!HitTest(point)) return false;
  wxWindow* canvas = m_pView ? m_pView->GetCanvas() : nullptr;
  if (!canvas) return true;
  enum { kOpen = 1, kProperties, kDelete };
  wxMenu menu;
  if (m_bHasPopup) menu.Append(kOpen, LoadString(kStringOpenNote));
  // Markups of text without a dialog of their own have no Properties.
  const bool properties = m_nKind >= ZPANNOT_TEXT && m_nKind <= ZPANNOT_STAMP;
  if (properties) menu.Append(kProperties, LoadString(kStringProperties));
  if (menu.GetMenuItemCount() > 0) menu.AppendSeparator();
  menu.Append(kDelete, LoadString(kStringDelete));
  const ViewPoint c = m_pView->GetLayout().ViewToClient(point);
  const int chosen = canvas->GetPopupMenuSelectionFromUser(menu, wxPoint(c.x, c.y));
  if (chosen == kOpen) OpenNote();
  else if (chosen == kProperties) ShowProperties();
  else if (chosen == kDelete && Delete(false)) ShowLastError();
  return true;
}

bool CAnnotNote::OnLButtonDblClk(int mode, const ViewPoint& point) {
  if (!AcceptsMouseMode(mode) || !HitTest(point)) return false;
  if (m_pMaster) m_pMaster->Deselect();
  if (m_bHasPopup) OpenNote();
  return true;
}

void CAnnotNote::OpenNote() {
  if (!m_bHasPopup) return;
  // The comments pane selects the note and edits its contents; the note window shows them here.
  AnnotListSelectDict(m_pDict);
  AnnotListEditContents(m_pDict);
  ShowNoteWindow();
}

int CAnnotNote::UpdateAnnot() {
  ZPDoc* pdf = m_pView ? m_pView->GetPdfDoc() : nullptr;
  if (!m_pAnnot || !pdf || m_bOwnsAnnot) return 0;
  if (m_pPopup) m_strContents = withCrLf(m_pPopup->GetText().c_str());
  const std::u16string contents = NoteWndNormaliseLineEnds(m_strContents);
  auto copy = [](const std::u16string& text) -> ichar* {
    if (text.empty()) return nullptr;
    auto* out = static_cast<ichar*>(malloc((text.size() + 1) * sizeof(ichar)));
    if (!out) return nullptr;
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
    return out;
  };
  ZPRect rect = m_rect;
  dvkRectNormalise(&rect);
  int rc = zpAnnotUpdate(pdf, m_pAnnot, &rect, m_bHasPopup && m_pAnnot->popupDict ? &m_rcPopup : nullptr,
                         m_bPopupOpen, copy(m_strAuthor), copy(contents), copy(m_strSubject), m_strModDate.c_str());
  if (rc) return rc;
  m_rect = m_pAnnot->rect;
  zpAnnotGetQuadRects(m_pAnnot, &m_quad);
  // The annotation's dictionaries carry the change; the page's contents stay as they are.
  zpDocSetModified(pdf);
  if (COrvaloUnekDoc* doc = m_pView->GetDocument()) doc->SetModifiedFlag(true);
  AnnotListRefreshItems(m_pDict, pdf);
  return 0;
}

void CAnnotNote::SetTexts(const char16_t* subject, const char16_t* author, const char16_t* date,
                          const char16_t* contents) {
  m_strSubject = copyText(subject);
  m_strAuthor = copyText(author);
  m_strDate = copyText(date);
  m_strContents = withCrLf(contents);
  if (m_pPopup) m_pPopup->SetText(contents);
}

void CAnnotNote::SetDateText(const std::u16string& date) {
  m_strDate = date;
  if (COrvaloUnekDoc* doc = m_pView ? m_pView->GetDocument() : nullptr) doc->SetModifiedFlag(true);
}

void CAnnotNote::SetModDate(const char* date) {
  m_strModDate = date ? std::string(date).substr(0, ZPANNOT_DATE_SIZE - 1) : std::string();
}

wxRect CAnnotNote::PopupClientRect() {
  if (!m_pView) return wxRect();
  COrvaloUnekViewLayout& layout = m_pView->GetLayout();
  ZPRect shown = m_rcPopup;
  DVKQuadSpace space;
  if (layout.GetPageSource() && layout.GetPageSource()->GetViewRotation(m_nPage, &space) == 0)
    dvkQuadSpaceMapRect(&space, &shown);
  dvkRectNormalise(&shown);
  const ViewRect v = OrvaloOrderedRect(layout.PageToScreenRect(m_nPage, shown));
  const ViewRect c = layout.ViewRectToClient(v);
  const int width = std::max(1, int(std::lround(std::fabs(shown.right - shown.left))));
  const int height = std::max(1, int(std::lround(std::fabs(shown.top - shown.bottom))));
  return wxRect(c.left, c.top, width, height);
}

void CAnnotNote::SetPopupFromClientRect(const wxRect& rect) {
  if (!m_pView) return;
  COrvaloUnekViewLayout& layout = m_pView->GetLayout();
  const ViewRect v =
      layout.ClientRectToView(ViewRect{rect.GetLeft(), rect.GetTop(), rect.GetRight() + 1, rect.GetBottom() + 1});
  ZPRect page{};
  if (layout.ScreenToPageRectOn(m_nPage, v, &page) != 1 && page.left == page.right) return;
  DVKQuadSpace space;
  if (layout.GetPageSource() && layout.GetPageSource()->GetViewRotation(m_nPage, &space) == 0)
    dvkQuadSpaceRotateRect(&space, &page);
  dvkRectNormalise(&page);
  m_rcPopup = page;
}

bool CAnnotNote::ShowNoteWindow() {
  if (!m_bHasPopup || !m_pView) return false;
  wxWindow* canvas = m_pView->GetCanvas();
  if (!canvas) return false;
  if (!m_pPopup) {
    auto* window = new CNoteWnd(this);
    if (!window->Create(canvas, PopupClientRect())) {
      delete window;
      return false;
    }
    m_pPopup = window;
  } else {
    m_pPopup->SetSize(PopupClientRect());
  }
  m_pPopup->Show();
  m_pPopup->Raise();
  m_pPopup->Refresh();
  return true;
}

void CAnnotNote::HideNoteWindow() {
  if (m_pPopup) m_pPopup->Hide();
}

int CAnnotNote::SetContents(const char16_t* text, ZPDict* dict) {
  if (!dict || dict != m_pDict || !m_bHasPopup) return 0;
  m_strContents = withCrLf(text);
  if (m_pPopup) {
    m_pPopup->SetText(text);
    m_pPopup->Refresh();
    m_pPopup->Update();
  }
  const int rc = UpdateAnnot();
  return rc ? rc : 1;
}

void CAnnotNote::GetColour(float rgb[3]) const {
  const float* from = m_pAnnot ? m_pAnnot->colour : m_colour;
  for (int i = 0; i < 3; i++) rgb[i] = from[i];
}

int CAnnotNote::SetNoteColour(int red, int green, int blue) {
  const float rgb[3] = {std::clamp(red, 0, 255) / 255.0f, std::clamp(green, 0, 255) / 255.0f,
                        std::clamp(blue, 0, 255) / 255.0f};
  if (m_pAnnot && m_pAnnot->dict) {
    if (int rc = zpAnnotSetColour(m_pAnnot->dict, rgb[0], rgb[1], rgb[2], 1)) return rc;
    std::memcpy(m_pAnnot->colour, rgb, sizeof rgb);
    m_pAnnot->hasColour = 1;
    // The appearance is drawn again in the new colour.
    m_pAnnot->normal.changed = 1;
  }
  std::memcpy(m_colour, rgb, sizeof m_colour);
  if (m_pMaster) m_pMaster->SetNoteColour(rgb);
  if (m_pPopup) m_pPopup->Refresh();
  Invalidate();
  return 0;
}

int CAnnotNote::SetIconName(const char* name) {
  if (m_nKind == ZPANNOT_STAMP) return SetStampName(name);
  if (m_pMaster) m_pMaster->Deselect();
  ZPDoc* pdf = m_pView ? m_pView->GetPdfDoc() : nullptr;
  if (!m_pAnnot || !m_pAnnot->dict || !pdf || !name) return 0;
  if (m_nKind == ZPANNOT_TEXT) {
    if (int rc = zpAnnotSetIconName(pdf, m_pAnnot->dict, name)) return rc;
    snprintf(m_pAnnot->icon, sizeof m_pAnnot->icon, "%s", name);
    m_pAnnot->iconDirty = 1;
    Invalidate();
    if (m_pMaster) m_pMaster->Select(this);
    return 0;
  }
  // Other kinds have no icon to change; they stay deselected.
  return 0;
}

std::string CAnnotNote::GetIconName() const {
  // Only a sticky note has an icon to choose (its Name, "Note" when it has none).
  char name[ZPANNOT_ICON_NAME_SIZE] = {0};
  if (m_pDict && m_nKind == ZPANNOT_TEXT) zpAnnotGetIconName(m_pDict, name, sizeof name);
  return name;
}

void CAnnotNote::updateLastAnnot(const char* name) {
  if (m_pMaster) m_pMaster->SetLastIconName(name);
}

bool CAnnotNote::CoversPoint(const ZPPoint& point) const {
  ZPQuad quads[64];
  const int32_t n = std::min<int32_t>(zpAnnotGetQuadPoints(m_pDict, quads, 64), 64);
  for (int32_t i = 0; i < n; i++)
    if (dvkQuadContainsPoint(&quads[i], &point)) return true;
  if (n > 0) return false;
  const float left = std::min(m_rect.left, m_rect.right), right = std::max(m_rect.left, m_rect.right);
  const float bottom = std::min(m_rect.bottom, m_rect.top), top = std::max(m_rect.bottom, m_rect.top);
  return point.x >= left && point.x <= right && point.y >= bottom && point.y <= top;
}

ZPPage* CAnnotNote::LayerPage() const {
  const auto& pages = m_pMaster->GetPages();
  const auto it = pages.find(m_nPage);
  if (it != pages.end()) return it->second;
  DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "The annotation's page is not loaded");
  return nullptr;
}

int CAnnotNote::DeleteAnnot() {
  if (!m_pAnnot || !m_pMaster) return 0;
  ZPPage* page = LayerPage();
  if (!page) return DVK_ERR_NO_SUCH_OBJECT;
  if (int rc = zpAnnotDelete(page, m_pAnnot)) return rc;
  zpAnnotFree(m_pAnnot);
  m_pAnnot = nullptr;
  m_pDict = nullptr;
  zpDocSetModified(zpPageGetDoc(page));
  return 0;
}

const char* AnnotDeleteUndoLabel(uint8_t kind) {
  switch (kind) {
    case ZPANNOT_TEXT: return "delete sticky note";
    case ZPANNOT_FREETEXT: return "delete free text";
    case ZPANNOT_SQUARE: return "delete square";
    case ZPANNOT_INK: return "delete scribble";
    case ZPANNOT_CIRCLE: return "delete circle";
    case ZPANNOT_LINE: return "delete line";
    case ZPANNOT_POLYGON: return "delete polygon";
    case ZPANNOT_HIGHLIGHT: return "delete highlight";
    case ZPANNOT_STAMP: return "delete stamp";
    case ZPANNOT_STRIKEOUT: return "delete strikeout";
    case ZPANNOT_UNDERLINE: return "delete underline";
    case ZPANNOT_CARET: return "delete caret";
    case ZPANNOT_SQUIGGLY: return "delete squiggly";
    default: return "delete annotation";
  }
}

int CAnnotNote::Delete(bool noUndo) {
  COrvaloUnekView* view = m_pView;
  const int32_t index = m_nPage;
  const ZPRect area = m_pAnnot ? m_pAnnot->rect : m_rect;
  if (noUndo || !m_pMaster || !m_pView) {
    Invalidate();
    ZPDict* dict = m_pDict;
    ZPPage* page = m_pMaster ? LayerPage() : nullptr;
    dvkErrorClear();
    if (int rc = DeleteAnnot()) return rc;
    AnnotListRemoveItems(dict);
    if (m_pMaster) m_pMaster->Remove(this);  // destroys this object
    redrawArea(view, page, index, area);
    return 0;
  }
  if (!m_pAnnot) return 0;
  ZPPage* page = LayerPage();
  if (!page) return DVK_ERR_NO_SUCH_OBJECT;
  m_nAnnotsIndex = zpPageGetAnnotIndex(page, m_pAnnot->dict);
  m_nPopupIndex = m_pAnnot->popupDict ? zpPageGetAnnotIndex(page, m_pAnnot->popupDict) : -1;
  dvkErrorClear();
  // The step is recorded while the annotation is still there (a step that cannot be recorded
  // deletes nothing); a removal that then fails takes its step back, so that no undo is left for
  // a deletion that did not happen.
  if (int rc = m_pView->RecordNoteUndo(this, AnnotDeleteUndoLabel(m_nKind))) return rc;
  if (int rc = zpAnnotDelete(page, m_pAnnot)) {
    ZPSelect* select = zpDocGetSelect(zpPageGetDoc(page));
    if (ZPUndoRecord* step = zpSelectUndoPeek(select); step && step->type == ZPUNDO_ANNOT_DELETE && step->data == this)
      zpSelectUndoFreeRecord(select, zpSelectUndoPop(select));
    return rc;
  }
  zpDocSetModified(zpPageGetDoc(page));
  AnnotListRemoveItems(m_pDict);
  Invalidate();
  if (COrvaloUnekDoc* doc = m_pView->GetDocument()) doc->SetModifiedFlag(true);
  // The record is this object's until the step brings it back; the window goes.
  m_bOwnsAnnot = true;
  DestroyNoteWindow();
  m_pMaster->KeepRemoved(this);
  // The page's pictures no longer show it (drawing them again may build the live objects anew;
  // this one is a removed one and stays).
  redrawArea(view, page, index, area);
  return 0;
}

int CAnnotNote::Restore() {
  ZPPage* page = m_pMaster ? m_pMaster->RemovedPage(this) : nullptr;
  if (!page || !m_pAnnot || !m_bOwnsAnnot) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "The deleted annotation is no longer kept");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  if (int rc = zpPageInsertAnnot(page, m_pAnnot)) return rc;
  // The entries go back where they stood, the lower place first.
  const std::pair<int32_t, ZPDict*> places[2] = {{m_nAnnotsIndex, m_pAnnot->dict}, {m_nPopupIndex, m_pAnnot->popupDict}};
  for (int i : m_nPopupIndex >= 0 && m_nPopupIndex < m_nAnnotsIndex ? std::array{1, 0} : std::array{0, 1})
    putAnnotsEntryAt(page, places[i].second, places[i].first);
  m_bOwnsAnnot = false;
  m_pDict = m_pAnnot->dict;
  m_pAnnot->page = zpPageGetIndex(page);
  zpDocSetModified(zpPageGetDoc(page));
  const bool live = m_pMaster->IsPageBuilt(zpPageGetIndex(page));
  const bool open = m_bPopupOpen && m_bHasPopup;
  COrvaloUnekView* view = m_pView;
  m_pMaster->TakeBackRemoved(this);  // destroys this object when its page is not built
  AnnotListReload(view);
  if (!live) return 0;
  Invalidate();
  if (open) ShowNoteWindow();
  return 0;
}

bool CAnnotNote::AcceptsMouseMode(int mode) {
  return mode == MOUSE_MODE_HAND || mode == MOUSE_MODE_STICKY_NOTE || (mode >= 31 && mode <= MOUSE_MODE_ANNOT_LAST);
}

void CAnnotMovableRect::DrawSelectionFrame(wxDC* dc, const ViewRect& rect) {
  if (dc && m_pView) drawFrame(m_pView, dc, rect, kFrameColour, 2);
}

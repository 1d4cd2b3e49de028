// The page view's annotation layer: its objects by page, the selection and the pages it holds.
#include "gui/annots/annotmaster.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/menu.h>
#include <wx/window.h>

#include "annots/zpacroform.h"
#include "annots/zpfannot.h"
#include "document/zppage.h"
#include "gui/annots/annotlistsync.h"
#include "gui/annots/annotobjects.h"
#include "gui/annots/annotwidget.h"
#include "gui/controls/messagebox.h"
#include "gui/view/drawtools.h"
#include "gui/view/pallexselectrect.h"
#include "gui/view/viewhost.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/zpmatrix.h"

namespace {
constexpr unsigned kStringPaste = 390;  // "Paste"
// The frame's accelerator table while the layer's selection changes.
constexpr int kAccelAnnotSelection = 1003;
}  // namespace

CAnnotMaster::CAnnotMaster(COrvaloUnekView* view) : m_pView(view) {}

CAnnotMaster::~CAnnotMaster() {
  // The view is going: a field's rectangle still being dragged no longer reaches it.
  if (m_pFieldTracker) m_pFieldTracker->DetachView();
  DropNoteTools(true);
  Clear();
}

bool CAnnotMaster::Draw(wxDC* dc, int32_t page) {
  if (!dc) return false;
  // The frame follows its object where the view now shows it (a scroll, a zoom).
  if (auto* selected = dynamic_cast<CAnnotMovableRect*>(m_pSelected); selected && selected->m_nPage == page)
    SyncSelFrame();
  // The shape being drawn shows as its tool's rubber band.
  // A drag frame taken off for a scroll shows again with its object.
  for (CAnnotMovableRect* o = m_pObjects; o; o = o->m_pNext) {
    if (o->m_nPage != page || o == m_pCreating) continue;
    if (!o->Draw(dc)) return false;
    o->RestoreDragFeedback();
  }
  // The rectangle of a field being dragged out, over its page's objects.
  if (m_pFieldTracker && m_pFieldTracker->GetToolPage() == page) m_pFieldTracker->Paint(*dc);
  PaintNoteTool(*dc, page);
  return true;
}

void CAnnotMaster::Destroy(CAnnotMovableRect* object) {
  if (m_pSelected == object) {
    m_pSelected = nullptr;
    DropSelFrame();
  }
  ForgetCreating(object);
  if (m_pPrevSelected == object) m_pPrevSelected = nullptr;
  if (m_pCaptured == object) m_pCaptured = nullptr;
  // A drag frame the object shows goes with it.
  object->HideDragFeedback();
  delete object;
}

void CAnnotMaster::ReleasePage(int32_t page) {
  auto it = m_pages.find(page);
  if (it != m_pages.end()) {
    zpPageRelease(it->second);
    m_pages.erase(it);
  }
  m_finished.erase(page);
  if (m_nBuildingPage == page) m_nBuildingPage = -1;
}

void CAnnotMaster::RemovePages(const int32_t* pages, int32_t count) {
  if (!pages || count <= 0) return;
  for (int32_t i = 0; i < count; i++) {
    const int32_t page = pages[i];
    for (CAnnotMovableRect** link = &m_pObjects; *link;) {
      CAnnotMovableRect* o = *link;
      if (o->m_nPage != page) {
        link = &o->m_pNext;
        continue;
      }
      *link = o->m_pNext;
      Destroy(o);
    }
    ReleasePage(page);
  }
}

void CAnnotMaster::RemovePage(ZPPage* page) {
  if (!page) return;
  const int32_t index = zpPageGetIndex(page);
  RemovePages(&index, 1);
  // The objects deleted with undo on that page go too (the page's records go with it); each
  // holds its own reference to the page.
  for (size_t i = 0; i < m_removed.size();) {
    auto [object, held] = m_removed[i];
    if (held != page) {
      i++;
      continue;
    }
    m_removed.erase(m_removed.begin() + std::ptrdiff_t(i));
    delete object;
    zpPageRelease(held);
  }
  m_pSelected = nullptr;
  DropSelFrame();
  m_pPrevSelected = nullptr;
  m_pCaptured = nullptr;
}

void CAnnotMaster::Clear(bool keepRemoved) {
  DropSelFrame();
  m_pCaptured = nullptr;
  DropNoteTools();
  while (CAnnotMovableRect* o = m_pObjects) {
    m_pObjects = o->m_pNext;
    o->HideDragFeedback();
    delete o;
  }
  m_pActiveField = nullptr;
  // Newest first: a removed object's page goes after it.
  while (!keepRemoved && !m_removed.empty()) {
    auto [object, page] = m_removed.back();
    m_removed.pop_back();
    delete object;
    zpPageRelease(page);
  }
  m_pSelected = nullptr;
  m_pPrevSelected = nullptr;
  for (auto& [index, page] : m_pages) zpPageRelease(page);
  m_pages.clear();
  m_finished.clear();
  m_nBuildingPage = -1;
  m_pFieldTracker.reset();
  m_pClipFieldDict = nullptr;
  m_nClipFieldKind = 0;
  m_nClipFieldPage = -1;
}

int CAnnotMaster::Reload() {
  std::vector<int32_t> built;
  for (const auto& [index, page] : m_pages) built.push_back(index);
  Clear();
  if (!m_pView) return 0;
  for (int32_t page : built) m_pView->BuildPageAnnotations(page);
  return 0;
}

// ---- Pages ------------------------------------------------------------------------------------------

int CAnnotMaster::BeginPage(int32_t page) {
  ZPDoc* pdf = m_pView ? m_pView->GetPdfDoc() : nullptr;
  if (!pdf) pdf = GetViewPdfDoc(m_pView);
  if (!pdf) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "CAnnotMaster::BeginPage: no document");
    return DVK_ERR_INVALID_ARG;
  }
  // Objects built again for a page replace the earlier ones.
  if (m_pages.count(page)) RemovePages(&page, 1);
  ZPPage* record = zpDocGetPage(pdf, page);
  if (!record) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  m_pages[page] = record;
  m_nBuildingPage = page;
  return 0;
}

void CAnnotMaster::FinishPage(int32_t page) {
  if (!m_pages.count(page)) return;
  m_finished[page] = true;
  if (m_nBuildingPage == page) m_nBuildingPage = -1;
}

bool CAnnotMaster::IsPageBuilt(int32_t page) const {
  auto it = m_finished.find(page);
  return it != m_finished.end() && it->second;
}

// ---- Objects ----------------------------------------------------------------------------------------

void CAnnotMaster::AddObject(CAnnotMovableRect* object) {
  if (!object) return;
  object->m_pNext = m_pObjects;
  m_pObjects = object;
}

void CAnnotMaster::Remove(CAnnotMovableRect* object, bool discard) {
  if (!object) return;
  if (m_pSelected) m_pSelected->Invalidate();
  DropSelFrame();
  if (m_pCaptured == object) m_pCaptured = nullptr;
  if (!discard) {
    if (object->m_nObjType == ANNOT_OBJ_WIDGET) static_cast<CAnnotWidget*>(object)->DestroyFieldWindow();
    KeepRemoved(object);
  } else {
    for (CAnnotMovableRect** link = &m_pObjects; *link; link = &(*link)->m_pNext)
      if (*link == object) {
        *link = object->m_pNext;
        Destroy(object);
        break;
      }
  }
  m_pSelected = nullptr;
  m_pPrevSelected = nullptr;
}

bool CAnnotMaster::KeepRemoved(CAnnotMovableRect* object) {
  if (!object) return false;
  if (m_pSelected == object) DropSelFrame();
  if (m_pCaptured == object) m_pCaptured = nullptr;
  auto it = m_pages.find(object->m_nPage);
  if (it == m_pages.end()) return false;
  for (CAnnotMovableRect** link = &m_pObjects; *link; link = &(*link)->m_pNext)
    if (*link == object) {
      *link = object->m_pNext;
      object->m_pNext = nullptr;
      if (m_pSelected == object) m_pSelected = nullptr;
      if (m_pPrevSelected == object) m_pPrevSelected = nullptr;
      zpPageAddRef(it->second);
      m_removed.emplace_back(object, it->second);
      return true;
    }
  return false;
}

bool CAnnotMaster::IsRemoved(const void* object) const {
  return object && std::any_of(m_removed.begin(), m_removed.end(), [&](const auto& r) { return r.first == object; });
}

ZPPage* CAnnotMaster::RemovedPage(const CAnnotMovableRect* object) const {
  for (const auto& [o, page] : m_removed)
    if (o == object) return page;
  return nullptr;
}

bool CAnnotMaster::TakeBackRemoved(CAnnotMovableRect* object) {
  auto it = std::find_if(m_removed.begin(), m_removed.end(), [&](const auto& r) { return r.first == object; });
  if (it == m_removed.end()) return false;
  ZPPage* page = it->second;
  m_removed.erase(it);
  // The page may have moved since: the object goes where its page stands now.
  const int32_t index = zpPageGetIndex(page);
  if (index >= 0 && IsPageBuilt(index)) {
    object->m_nPage = index;
    AddObject(object);
  } else {
    delete object;
  }
  zpPageRelease(page);
  return true;
}

void CAnnotMaster::SetNoteColour(const float rgb[3]) {
  for (int i = 0; i < 3; i++) m_noteColour[i] = std::clamp(rgb[i], 0.0f, 1.0f);
}

int32_t CAnnotMaster::GetObjectCount() const {
  int32_t n = 0;
  for (CAnnotMovableRect* o = m_pObjects; o; o = o->m_pNext) n++;
  return n;
}

CAnnotMovableRect* CAnnotMaster::FindByDict(ZPDict* dict) const {
  if (!dict) return nullptr;
  for (CAnnotMovableRect* o = m_pObjects; o; o = o->m_pNext)
    if (o->m_pDict == dict) return o;
  return nullptr;
}

// ---- Mouse ------------------------------------------------------------------------------------------

bool CAnnotMaster::OnLButtonDown(int mode, const ViewPoint& point) {
  // While a polygon is drawn every press is one of its vertices.
  if (IsDrawingPolygon()) return StartNote(mode, point);
  // A handle of the selection frame takes the press before any object under it; the frame is
  // where its object shows now.
  SyncSelFrame();
  const bool canChange = !m_pView || m_pView->HasPermission(VIEW_PERM_MODIFY);
  for (CAnnotMovableRect* o = m_pObjects; o; o = o->m_pNext) {
    if (m_pSelFrame && m_pSelected && canChange && m_pView) {
      const ViewPoint client = m_pView->GetLayout().ViewToClient(point);
      if (m_pSelFrame->HitTestGrabHandle(client) != 0) return m_pSelFrame->OnButtonDown(client, 1, 0) != 0;
    }
    if (o->OnLButtonDown(mode, point)) return true;
  }
  const bool noteMode = mode == MOUSE_MODE_STICKY_NOTE || (mode >= 31 && mode <= MOUSE_MODE_ANNOT_LAST);
  const bool formMode = mode >= 24 && mode <= MOUSE_MODE_SHAPE_LAST;
  if (formMode) return StartField(mode, point);
  if (!noteMode) return false;
  return StartNote(mode, point);
}

bool CAnnotMaster::HitWidget(const ViewPoint& point) const {
  for (CAnnotMovableRect* o = m_pObjects; o; o = o->m_pNext) {
    if (o->m_nObjType != ANNOT_OBJ_WIDGET || !o->HitTest(point)) continue;
    // Link and icon buttons have no window: the press is theirs (CAnnotWidget::OnLButtonDown).
    const int kind = static_cast<CAnnotWidget*>(o)->m_nFieldType;
    if (kind == ZPFIELD_LINK_BUTTON || kind == ZPFIELD_ICON_BUTTON) continue;
    return true;
  }
  return false;
}

bool CAnnotMaster::OnMouseMove(int mode, unsigned flags, const ViewPoint& point) {
  // The selection frame being moved or resized follows the pointer.
  if (m_pSelFrame && m_pSelFrame->state != SELRECT_IDLE) return TrackSelFrame(flags, point);
  if (m_pCaptured) return m_pCaptured->OnMouseMove(mode, point);
  if (m_pFieldTracker) {
    m_pFieldTracker->Track(flags, point);
    return true;
  }
  if (TrackNote(flags, point)) return true;
  for (CAnnotMovableRect* o = m_pObjects; o; o = o->m_pNext)
    if (o->OnMouseMove(mode, point)) return true;
  return false;
}

bool CAnnotMaster::HoverTest(unsigned flags, const ViewPoint& point) {
  (void)flags;
  for (CAnnotMovableRect* o = m_pObjects; o; o = o->m_pNext)
    if (o->OnMouseMove(-1, point)) return true;
  return false;
}

bool CAnnotMaster::OnLButtonUp(int mode, const ViewPoint& point) {
  if (m_pFieldTracker) {
    EndField();
    return true;
  }
  if (EndNote(mode, point)) {
    EndCapture();
    return true;
  }
  // The object that dragged its own frame ends its drag; the capture goes.
  if (CAnnotMovableRect* captured = m_pCaptured) {
    captured->OnLButtonUp(mode);
    EndCapture();
    return false;
  }
  // A move or resize made with the frame.
  if (m_pSelFrame && m_pSelFrame->state != SELRECT_IDLE) {
    CommitFrame();
    return false;
  }
  for (CAnnotMovableRect* o = m_pObjects; o; o = o->m_pNext)
    if (o->OnLButtonUp(mode)) return true;
  return false;
}

bool CAnnotMaster::OnLButtonDblClk(int mode, const ViewPoint& point) {
  if (IsDrawingPolygon()) {
    FinishPolygon();
    return true;
  }
  for (CAnnotMovableRect* o = m_pObjects; o; o = o->m_pNext)
    if (o->OnLButtonDblClk(mode, point)) return true;
  return false;
}

bool CAnnotMaster::OnContextMenu(int mode, const ViewPoint& point) {
  // A polygon being drawn keeps the right click from everything else.
  if (IsDrawingPolygon()) return true;
  // The first object under the point that shows a menu for the mode has the click. Its menu may
  // take it out of the live list (Delete), so nothing of the list is used after.
  for (CAnnotMovableRect* o = m_pObjects; o; o = o->m_pNext)
    if (o->OnContextMenu(mode, point)) return true;
  // In a form mode a copied field can be pasted on the page under the click.
  const bool formMode = mode >= 24 && mode <= MOUSE_MODE_SHAPE_LAST;
  wxWindow* canvas = m_pView ? m_pView->GetCanvas() : nullptr;
  if (!formMode || !HasCopiedField() || !canvas || !m_pView->HasPermission(VIEW_PERM_MODIFY)) return false;
  enum { kPaste = 1 };
  wxMenu menu;
  menu.Append(kPaste, LoadString(kStringPaste));
  const ViewPoint c = m_pView->GetLayout().ViewToClient(point);
  if (canvas->GetPopupMenuSelectionFromUser(menu, wxPoint(c.x, c.y)) == kPaste) {
    int32_t page = m_pView->GetLayout().PageAtPoint(point);
    if (page < 0) page = m_pView->GetCurPageNum();
    if (page >= 0 && PasteField(m_pView->GetPdfDoc(), page) != 0) ShowLastError();
  }
  return true;
}

// ---- Selection --------------------------------------------------------------------------------------

void CAnnotMaster::Select(CAnnot* object) {
  if (object == m_pSelected) return;
  if (m_pSelected) m_pSelected->Invalidate();
  m_pSelected = object;
  auto* selected = dynamic_cast<CAnnotMovableRect*>(object);
  if (object) {
    m_pPrevSelected = object;
    object->Invalidate();
    // The pane marks the annotation's items while this view is the active one.
    ViewHost* host = ViewHost::Get();
    if (selected && selected->m_nObjType == ANNOT_OBJ_NOTE && (!host || host->ActiveView() == m_pView))
      AnnotListRefreshItems(selected->m_pDict, m_pView ? m_pView->GetPdfDoc() : nullptr);
    // The view takes the keys (arrows, Delete).
    if (wxWindow* canvas = m_pView ? m_pView->GetCanvas() : nullptr; canvas && wxTheApp) canvas->SetFocus();
  }
  BuildSelFrame();
  // The frame's tool keys while an object is selected.
  if (ViewHost* host = ViewHost::Get(); host && m_pView && m_pView->GetCanvas())
    host->SetAcceleratorTable(kAccelAnnotSelection);
}

ZPDict* CAnnotMaster::GetSelectedDict() const {
  auto* o = dynamic_cast<CAnnotMovableRect*>(m_pSelected);
  return o ? o->m_pDict : nullptr;
}

bool CAnnotMaster::SelectByDict(ZPDict* dict) {
  CAnnotMovableRect* o = FindByDict(dict);
  if (!o) return false;
  Select(o);
  return true;
}

bool CAnnotMaster::DeleteByDict(ZPDict* dict) {
  CAnnotMovableRect* o = FindByDict(dict);
  if (!o || o->m_nObjType != ANNOT_OBJ_NOTE) return false;
  return static_cast<CAnnotNote*>(o)->Delete(false) == 0;
}

// ---- Highlights of marked text

namespace {

// The highlight notes of the page that cover one of the points, in list order.
std::vector<CAnnotNote*> highlightsAt(CAnnotMovableRect* objects, int32_t page, const ZPPoint* points, int32_t count) {
  std::vector<CAnnotNote*> found;
  if (!points || count <= 0) return found;
  for (CAnnotMovableRect* o = objects; o; o = o->m_pNext) {
    if (o->m_nObjType != ANNOT_OBJ_NOTE || o->m_nPage != page || o->m_nKind != ZPANNOT_HIGHLIGHT) continue;
    auto* note = static_cast<CAnnotNote*>(o);
    for (int32_t i = 0; i < count; i++)
      if (note->CoversPoint(points[i])) {
        found.push_back(note);
        break;
      }
  }
  return found;
}

}  // namespace

bool CAnnotMaster::HasHighlightAtPoints(int32_t page, const ZPPoint* points, int32_t count, int* closedNote) const {
  const std::vector<CAnnotNote*> found = highlightsAt(m_pObjects, page, points, count);
  if (closedNote)
    for (const CAnnotNote* note : found)
      if (!note->m_bPopupOpen) *closedNote = 1;
  return !found.empty();
}

CAnnotNote** CAnnotMaster::GetHighlightsThatIntersectWithPts(int32_t page, const ZPPoint* points, int32_t count,
                                                              int32_t* found) const {
  if (found) *found = 0;
  const std::vector<CAnnotNote*> notes = highlightsAt(m_pObjects, page, points, count);
  if (notes.empty()) return nullptr;
  auto* out = static_cast<CAnnotNote**>(dvkMalloc(notes.size() * sizeof(CAnnotNote*), "GetHighlightsThatIntersectWithPts"));
  if (!out) return nullptr;
  std::copy(notes.begin(), notes.end(), out);
  if (found) *found = int32_t(notes.size());
  return out;
}

void CAnnotMaster::SetHighlightStyle(const float rgb[3], float opacity) {
  for (int i = 0; i < 3; i++) m_highlightColour[i] = std::clamp(std::isfinite(rgb[i]) ? rgb[i] : 0.0f, 0.0f, 1.0f);
  m_fHighlightOpacity = std::clamp(std::isfinite(opacity) ? opacity : 1.0f, 0.0f, 1.0f);
}

// The comment tools of the annotation layer: sticky notes, shapes, polygons, scribbles, lines and
// stamps drawn on the page. A press of a comment tool makes the note and its engine annotation at
// once; a shape tool then draws its rubber band until the release, whose shape becomes the
// annotation's appearance (or, when nothing was drawn, the annotation goes again without a trace).
#include "gui/annots/annotmaster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include <wx/dc.h>
#include <wx/window.h>

#include "annots/zpannot_appear.h"
#include "annots/zpfannot.h"
#include "annots/zpfannot_edit.h"
#include "content/zpcolour.h"
#include "document/zppage.h"
#include "gui/annots/annotlistsync.h"
#include "gui/annots/annotobjects.h"
#include "gui/annots/usernamedlg.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/drawtools.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/quad.h"

namespace {

enum : int {
  kModeSquare = 31,
  kModeCircle = 32,
  kModePolygon = 33,
  kModeScribble = 34,
  kModeLine = 35,
  kModeStamp = 36,
};

// Sizes of a new note, in page units: its rectangle, and a shape's or stamp's closed pop-up.
constexpr float kNoteWidth = 18, kNoteHeight = 22, kShapePopupSize = 200;
// A sticky note's icon lies 11 pixels up and left of the pointer.
constexpr int kIconOffset = 11;

bool isNoteMode(int mode) { return mode == MOUSE_MODE_STICKY_NOTE || (mode >= kModeSquare && mode <= kModeStamp); }

uint8_t kindOfMode(int mode) {
  switch (mode) {
    case MOUSE_MODE_STICKY_NOTE: return ZPANNOT_TEXT;
    case kModeSquare: return ZPANNOT_SQUARE;
    case kModeCircle: return ZPANNOT_CIRCLE;
    case kModePolygon: return ZPANNOT_POLYGON;
    case kModeScribble: return ZPANNOT_INK;
    case kModeLine: return ZPANNOT_LINE;
    default: return ZPANNOT_STAMP;
  }
}

// A view point as a point of the page in its own orientation.
bool ownPagePoint(COrvaloUnekView* view, int32_t page, const ViewPoint& v, ZPPoint* out) {
  COrvaloUnekViewLayout& layout = view->GetLayout();
  if (layout.ScreenToPagePointOn(page, v, out) != 0) return false;
  DVKQuadSpace space;
  if (layout.GetPageSource() && layout.GetPageSource()->GetViewRotation(page, &space) == 0)
    dvkQuadSpaceRotatePoint(&space, out);
  return true;
}

void setColour(ZPColour* colour, const float rgb[3]) {
  *colour = ZPColour{};
  zpColourSetRGB(colour, rgb[0], rgb[1], rgb[2]);
}

void copyRgb(float to[3], const float from[3]) {
  if (!from) return;
  for (int i = 0; i < 3; i++) to[i] = std::clamp(std::isfinite(from[i]) ? from[i] : 0.0f, 0.0f, 1.0f);
}

// A width that is no number, or below zero, leaves the width as it was.
float saneWidth(float width, float old) { return std::isfinite(width) && width >= 0 ? std::min(width, 1000.0f) : old; }

}  // namespace

bool CAnnotMaster::IsCreatingNote() const {
  return m_pSquareTracker || m_pEllipseTracker || m_pPolygonTracker || m_pScribbleTracker || m_pLineTracker ||
         m_pPendingStamp;
}

bool CAnnotMaster::IsDrawingPolygon() const { return m_pPolygonTracker != nullptr; }

CAnnotMaster::ShapeStyle* CAnnotMaster::StyleOfMode(int mode) {
  switch (mode) {
    case kModeSquare: return &m_squareStyle;
    case kModeCircle: return &m_ellipseStyle;
    case kModePolygon: return &m_polygonStyle;
    case kModeScribble: return &m_scribbleStyle;
    case kModeLine: return &m_lineStyle;
    default: return nullptr;
  }
}

bool CAnnotMaster::StartNote(int mode, const ViewPoint& point) {
  if (!m_pView || !m_pView->GetPdfDoc()) return false;
  // A press while a polygon is drawn places its next corner; one that closes it ends it.
  if (m_pPolygonTracker) {
    // The corner is where the press is, whether or not a move came before it.
    m_pPolygonTracker->Track(0, point);
    if (m_pPolygonTracker->Click(false)) FinishPolygon();
    return true;
  }
  // A comment is drawn in the view's window (its rubber band, its pop-up).
  if (!isNoteMode(mode) || IsCreatingNote() || !m_pView->GetCanvas()) return false;
  const int32_t page = m_pView->GetLayout().PageAtPoint(point);
  if (page < 0 || !m_pages.count(page) || !m_pView->CanComment()) return false;
  Deselect();
  if (!HasProfileUserName()) {
    // The name is asked first; the next press makes the note.
    CUserNameDlg dialog(m_pView->GetCanvas());
    dialog.DoModal();
    return true;
  }
  ichar* name = istrFromWxStringAlloc(GetProfileUserName());
  const std::u16string author = name ? std::u16string(name) : std::u16string();
  free(name);

  const bool sticky = mode == MOUSE_MODE_STICKY_NOTE;
  ZPPoint popupAt{}, iconAt{}, pressAt{};
  const int offset = sticky ? kIconOffset : 0;
  if (!ownPagePoint(m_pView, page, ViewPoint{point.x - 1, point.y - 1}, &popupAt) ||
      !ownPagePoint(m_pView, page, ViewPoint{point.x - offset, point.y - offset}, &iconAt) ||
      !ownPagePoint(m_pView, page, point, &pressAt))
    return false;
  ZPRect rect{iconAt.y, iconAt.x, iconAt.y - kNoteHeight, iconAt.x + kNoteWidth};
  ZPQuad quad{};
  quad.pt[0] = ZPPoint{rect.left, rect.bottom};
  quad.pt[1] = ZPPoint{rect.left, rect.top};
  quad.pt[2] = ZPPoint{rect.right, rect.top};
  quad.pt[3] = ZPPoint{rect.right, rect.bottom};
  const float popupSize = sticky ? 1 : kShapePopupSize;
  const ZPRect popup{popupAt.y, popupAt.x, popupAt.y - popupSize, popupAt.x + popupSize};

  // The shape tools draw their shape detached from the page, in the tool's style.
  switch (mode) {
    case kModeSquare:
      m_pSquareTracker = std::make_unique<RectangleTool>(m_pView, page, false);
      m_pSquareTracker->Begin(point);
      break;
    case kModeCircle:
      m_pEllipseTracker = std::make_unique<EllipseTool>(m_pView, page, false);
      m_pEllipseTracker->Begin(point);
      break;
    case kModePolygon:
      // The polygon's colours are the tool's style, not the frame's drawing attributes.
      m_pPolygonTracker = std::make_unique<PenTool>(m_pView, page, nullptr, false);
      m_pPolygonTracker->Begin(point);
      break;
    case kModeScribble:
      m_pScribbleTracker = std::make_unique<PencilTool>(m_pView, page, false);
      m_pScribbleTracker->Begin(point);
      break;
    case kModeLine:
      m_pLineTracker = std::make_unique<LineTool>(m_pView, page, false);
      m_pLineTracker->Begin(point);
      break;
    default:
      break;
  }

  AnnotNoteInit init{};
  init.rect = &rect;
  init.quad = &quad;
  init.master = this;
  init.author = author.c_str();
  init.open = sticky ? 1 : 0;
  init.popupRect = popup;
  init.view = m_pView;
  init.annot = nullptr;
  init.kind = kindOfMode(mode);
  init.page = page;
  auto* note = new CAnnotNote(init);
  if (int rc = note->CreateAnnot()) {
    (void)rc;
    DropNoteTools();
    Remove(note);
    ShowLastError();
    return true;
  }
  if (COrvaloUnekDoc* doc = m_pView->GetDocument()) doc->SetModifiedFlag(true);

  if (sticky) {
    // The press goes on as the drag that sizes the note's pop-up; the pane edits its text.
    note->StartPlacement(pressAt);
    AnnotListEditContents(note->m_pDict);
    if (COrvaloUnekView::RecordNoteCreateUndo(m_pView, note, note->m_pDict, "add sticky note")) ShowLastError();
    note->Invalidate();
  } else if (mode == kModeStamp) {
    // The press goes on as the drag of the stamp's size.
    m_pPendingStamp = note;
    m_pStampTracker = std::make_unique<RectangleTracker>(m_pView, page);
    m_pStampTracker->Begin(point);
  } else {
    m_pCreating = note;
  }
  return true;
}

bool CAnnotMaster::TrackNote(unsigned flags, const ViewPoint& point) {
  if (m_pStampTracker) m_pStampTracker->Track(flags, point);
  else if (m_pSquareTracker) m_pSquareTracker->Track(flags, point);
  else if (m_pEllipseTracker) m_pEllipseTracker->Track(flags, point);
  else if (m_pPolygonTracker) m_pPolygonTracker->Track(flags, point);
  else if (m_pScribbleTracker) m_pScribbleTracker->Track(flags, point);
  else if (m_pLineTracker) m_pLineTracker->Track(flags, point);
  else return false;
  return true;
}

void CAnnotMaster::EndShape(ZPVisual* shape, const char* undoLabel) {
  CAnnotNote* note = m_pCreating;
  m_pCreating = nullptr;
  if (!note) return;
  if (!shape) {
    // Nothing drawn: the annotation made by the press goes again, without a step.
    const int32_t page = note->m_nPage;
    const ZPRect rect = note->m_rect;
    if (note->Delete(true)) ShowLastError();
    AnnotRedrawArea(m_pView, page, rect);
    return;
  }
  note->SetShape(shape, m_fLineWidth);
  if (note->SetOpacity(m_fOpacity)) ShowLastError();
  Select(note);
  if (COrvaloUnekView::RecordNoteCreateUndo(m_pView, note, note->m_pDict, undoLabel)) ShowLastError();
}

namespace {

// The shape tool's visual, made inside the new annotation's appearance pool: the shape belongs with
// the annotation, and drawing it is no edit of the page's own content.
template <class Tool, class... Args>
ZPVisual* finishInto(ZPPage* page, CAnnotNote* note, Tool& tool, Args&&... args) {
  ZPAnnot* annot = note ? note->GetAnnot() : nullptr;
  if (!page || !annot || !annot->normal.pool) return nullptr;
  ZPAnnotPoolScope pool(page, annot->normal.pool);
  ZPAnnotQuietPage quiet(page);
  return tool.Finish(std::forward<Args>(args)...);
}

}  // namespace

bool CAnnotMaster::EndNote(int mode, const ViewPoint& point) {
  (void)mode;
  if (m_pPendingStamp) {
    CAnnotNote* stamp = m_pPendingStamp;
    m_pPendingStamp = nullptr;
    std::unique_ptr<RectangleTracker> tracker = std::move(m_pStampTracker);
    const bool dragged = tracker && tracker->Finish() == 1;
    if (stamp->ApplyPlacedRect(dragged ? &tracker->result : nullptr)) {
      ShowLastError();
      const int32_t page = stamp->m_nPage;
      const ZPRect rect = stamp->m_rect;
      if (stamp->Delete(true)) ShowLastError();
      AnnotRedrawArea(m_pView, page, rect);
      return true;
    }
    Deselect();
    if (COrvaloUnekView::RecordNoteCreateUndo(m_pView, stamp, stamp->m_pDict, "add stamp")) ShowLastError();
    Select(stamp);
    return true;
  }
  if (m_pPolygonTracker) return true;  // its corners are placed by presses
  CAnnotNote* note = m_pCreating;
  const int32_t index = note ? note->m_nPage : -1;
  auto it = m_pages.find(index);
  ZPPage* page = it != m_pages.end() ? it->second : nullptr;
  ZPColour stroke{}, fill{};
  if (m_pSquareTracker || m_pEllipseTracker) {
    const ShapeStyle& style = m_pSquareTracker ? m_squareStyle : m_ellipseStyle;
    setColour(&stroke, style.stroke);
    setColour(&fill, style.fill);
    ZPVisual* shape = nullptr;
    if (m_pSquareTracker) {
      std::unique_ptr<RectangleTool> tool = std::move(m_pSquareTracker);
      shape = finishInto(page, note, *tool, style.filled ? &fill : nullptr, &stroke, m_fLineWidth, false);
      EndShape(shape, "add square");
    } else {
      std::unique_ptr<EllipseTool> tool = std::move(m_pEllipseTracker);
      shape = finishInto(page, note, *tool, style.filled ? &fill : nullptr, &stroke, m_fLineWidth);
      EndShape(shape, "add ellipse");
    }
    return true;
  }
  if (m_pScribbleTracker) {
    std::unique_ptr<PencilTool> tool = std::move(m_pScribbleTracker);
    tool->TrackEnd(point);
    setColour(&stroke, m_scribbleStyle.stroke);
    setColour(&fill, m_scribbleStyle.fill);
    EndShape(finishInto(page, note, *tool, m_scribbleStyle.filled ? &fill : nullptr, &stroke, m_fLineWidth),
             "add scribble");
    return true;
  }
  if (m_pLineTracker) {
    std::unique_ptr<LineTool> tool = std::move(m_pLineTracker);
    setColour(&stroke, m_lineStyle.stroke);
    EndShape(finishInto(page, note, *tool, nullptr, &stroke, m_fLineWidth), "add line");
    return true;
  }
  return false;
}

void CAnnotMaster::FinishPolygon() {
  if (!m_pPolygonTracker) return;
  std::unique_ptr<PenTool> tool = std::move(m_pPolygonTracker);
  CAnnotNote* note = m_pCreating;
  auto it = m_pages.find(note ? note->m_nPage : -1);
  ZPPage* page = it != m_pages.end() ? it->second : nullptr;
  ZPColour stroke{}, fill{};
  setColour(&stroke, m_polygonStyle.stroke);
  setColour(&fill, m_polygonStyle.fill);
  EndShape(finishInto(page, note, *tool, m_polygonStyle.filled ? &fill : nullptr, &stroke, m_fLineWidth),
           "add polygon");
}

void CAnnotMaster::PaintNoteTool(wxDC& dc, int32_t page) {
  if (m_pStampTracker && m_pStampTracker->GetToolPage() == page) m_pStampTracker->Paint(dc);
  if (m_pSquareTracker && m_pSquareTracker->GetToolPage() == page) m_pSquareTracker->Paint(dc);
  if (m_pEllipseTracker && m_pEllipseTracker->GetToolPage() == page) m_pEllipseTracker->Paint(dc);
  if (m_pPolygonTracker && m_pPolygonTracker->GetToolPage() == page) m_pPolygonTracker->Paint(dc);
  if (m_pScribbleTracker && m_pScribbleTracker->GetToolPage() == page) m_pScribbleTracker->Paint(dc);
  if (m_pLineTracker && m_pLineTracker->GetToolPage() == page) m_pLineTracker->Paint(dc);
}

void CAnnotMaster::DropNoteTools(bool viewGoing) {
  // A comment cut short leaves no half-made annotation on its page (its object goes with the
  // page's or the layer's objects).
  for (CAnnotNote* unfinished : {m_pCreating, m_pPendingStamp})
    if (unfinished && !viewGoing && unfinished->DeleteAnnot()) dvkErrorClear();
  if (viewGoing) {
    if (m_pStampTracker) m_pStampTracker->DetachView();
    if (m_pSquareTracker) m_pSquareTracker->DetachView();
    if (m_pEllipseTracker) m_pEllipseTracker->DetachView();
    if (m_pPolygonTracker) m_pPolygonTracker->DetachView();
    if (m_pScribbleTracker) m_pScribbleTracker->DetachView();
    if (m_pLineTracker) m_pLineTracker->DetachView();
  }
  m_pStampTracker.reset();
  m_pSquareTracker.reset();
  m_pEllipseTracker.reset();
  m_pPolygonTracker.reset();
  m_pScribbleTracker.reset();
  m_pLineTracker.reset();
  m_pCreating = nullptr;
  m_pPendingStamp = nullptr;
}

void CAnnotMaster::ForgetCreating(const CAnnotMovableRect* object) {
  if (object && (object == m_pCreating || object == m_pPendingStamp)) DropNoteTools();
}

int CAnnotMaster::RemoveForUndo(ZPAnnot* annot) {
  if (!annot || !annot->dict) return 0;
  ZPDoc* pdf = m_pView ? m_pView->GetPdfDoc() : nullptr;
  // The page that holds it now (pages may have moved since it was made).
  const int32_t index = pdf ? zpDocFindAnnotPage(pdf, annot->dict) : -1;
  CAnnotMovableRect* object = FindByDict(annot->dict);
  if (object && object->m_nObjType == ANNOT_OBJ_NOTE && object->m_nPage == index &&
      static_cast<CAnnotNote*>(object)->GetAnnot() == annot)
    return static_cast<CAnnotNote*>(object)->Delete(true);
  // No live note of it: the annotation leaves its page, and an object that names it goes too.
  ZPPage* page = index >= 0 ? zpDocGetPage(pdf, index) : nullptr;
  if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  const int rc = zpAnnotDelete(page, annot);
  if (!rc) {
    if (object) {
      object->Invalidate();
      Remove(object);
    }
    zpAnnotFree(annot);
    zpPageSetEdited(page);
  }
  zpPageRelease(page);
  return rc;
}

// ---- Styles

void CAnnotMaster::SetShapeStyle(ShapeStyle& style, const float stroke[3], const float fill[3], bool filled,
                                 float lineWidth) {
  copyRgb(style.stroke, stroke);
  copyRgb(style.fill, fill);
  style.filled = filled;
  m_fLineWidth = saneWidth(lineWidth, m_fLineWidth);
}

void CAnnotMaster::SetSquareStyle(const float stroke[3], const float fill[3], bool filled, float lineWidth) {
  SetShapeStyle(m_squareStyle, stroke, fill, filled, lineWidth);
}

void CAnnotMaster::SetEllipseStyle(const float stroke[3], const float fill[3], bool filled, float lineWidth) {
  SetShapeStyle(m_ellipseStyle, stroke, fill, filled, lineWidth);
}

void CAnnotMaster::SetPolygonStyle(const float stroke[3], const float fill[3], bool filled, float lineWidth) {
  SetShapeStyle(m_polygonStyle, stroke, fill, filled, lineWidth);
}

void CAnnotMaster::SetScribbleStyle(const float stroke[3], const float fill[3], bool filled, float lineWidth) {
  SetShapeStyle(m_scribbleStyle, stroke, fill, filled, lineWidth);
}

void CAnnotMaster::SetLineStyle(const float stroke[3], float lineWidth) {
  copyRgb(m_lineStyle.stroke, stroke);
  m_fLineWidth = saneWidth(lineWidth, m_fLineWidth);
}

void CAnnotMaster::SetOpacity(float opacity) {
  m_fOpacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 1.0f;
}

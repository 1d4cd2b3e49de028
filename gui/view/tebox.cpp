// The text boxes of the in-place text editor: the frame marks of the edited block's boxes (a
// CUnekTextRect per box, whose handles resize the box and whose border moves it, with the red
// overset square as the box's link port), dragging out a new text box with the rubber band,
// creating the box and linking it after the box whose port was pressed, and handing a press held
// still on text to the Object tool.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/string.h>

#include <wx/utils.h>

#include "analysis/dvkpage.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "content/zpguides.h"
#include "document/zppage.h"
#include "edit/dvktextblock.h"
#include "text/zptlchars.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "text/zptlselect.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontsearch.h"
#include "fonts/zpfontsubst.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pallexselectrect.h"
#include "gui/view/autofitdefaults.h"
#include "gui/view/texteditor.h"
#include "gui/view/teundo.h"
#include "gui/view/viewhost.h"
#include "runtime/diag.h"
#include "pdf/zpsettings.h"
#include "edit/dvktextblock.h"
#include "text/zptlchars.h"
#include "runtime/dvkmalloc.h"
#include "runtime/quad.h"
#include "text/zptlautofit.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_chain.h"
#include "text/zptlflowoverset.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptline.h"
#include "text/zptlreflow.h"
#include "platform/gui/refresh.h"

namespace {

bool rectsNear(const ZPRect& a, const ZPRect& b) {
  constexpr float kTolerance = 5e-4f;
  return std::fabs(a.top - b.top) <= kTolerance && std::fabs(a.left - b.left) <= kTolerance &&
         std::fabs(a.bottom - b.bottom) <= kTolerance && std::fabs(a.right - b.right) <= kTolerance;
}

// The quarter turn of a page of the view's document (none without one).
DVKQuadSpace pageQuadSpace(COrvaloUnekView* view, int32_t page) {
  DVKQuadSpace space{};
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  if (DVKDoc* analysis = doc ? doc->GetEditorDoc() : nullptr) dvkDocGetPageQuadSpace(&space, analysis, page);
  return space;
}

// Whether the point (the page's own space) lies on a character of the box: there a press is the
// text's, even where a handle's square or the overset square reaches inside the frame (a box one
// line high has its edge handles and port on the line's ends).
bool OnBoxText(ZPTextGalley* box, ZPPoint point) {
  int64_t guard = int64_t{1} << 20;
  for (ZPTLine* l = box ? zpGalleyGetFirstLine(box) : nullptr; l && l->galley == box && guard-- > 0; l = l->next)
    for (int32_t i = 0; i < l->count; i++) {
      ZPRect r{0, 0, 0, 0};
      if (!zpTLGetCharRect(l, i, &r)) continue;
      dvkRectNormalise(&r);
      if (point.x >= r.left && point.x <= r.right && point.y >= r.bottom && point.y <= r.top) return true;
    }
  return false;
}

// Whether a press inside the mark's frame lands on the box's text, which then takes it.
bool TextTakesPress(CTextEditor& editor, CUnekTextRect* mark, ViewPoint client) {
  const ViewRect& r = mark->frameRect;
  // On the frame's line and outside it the marks keep their reach: only inside is text.
  if (!(client.x > r.left && client.x < r.right && client.y > r.top && client.y < r.bottom)) return false;
  ZPPoint point{0, 0};
  if (!mark->galley || !editor.PagePointOn(mark->page, client, &point)) return false;
  return OnBoxText(reinterpret_cast<ZPTextGalley*>(mark->galley->group), point);
}

ZPQuad quadOf(const ZPRect& r) {
  ZPQuad q;
  q.pt[0] = ZPPoint{r.left, r.bottom};
  q.pt[1] = ZPPoint{r.left, r.top};
  q.pt[2] = ZPPoint{r.right, r.top};
  q.pt[3] = ZPPoint{r.right, r.bottom};
  return q;
}

}  // namespace

// ---- Rules ------------------------------------------------------------------------------------

ZPRect NewTextBoxRect(const ZPRect& band, float fontSize, bool minHeight, bool* usable) {
  ZPRect r = band;
  dvkRectNormalise(&r);
  *usable = r.right - r.left >= 5;
  if (*usable && minHeight && r.top - r.bottom < 1.4f * fontSize) r.top = r.bottom + 1.4f * fontSize;
  return r;
}

float TextBoxFontSize(const char* preference) {
  char* end = nullptr;
  const double v = preference ? strtod(preference, &end) : 0;
  return end && end != preference && v >= 1 && v <= 288 ? float(v) : 12.0f;
}

bool TextBoxOverflows(ZPTextGalley* box) {
  if (!box) return false;
  if (zpGalleyIsOverset(box)) return true;
  // Text the chain's boxes cannot hold runs out of its last box.
  ZPTLine* first = zpGalleyGetFirstLine(box);
  if (!first || zpGalleyGetFitState(zpTLGetFirstLine(first), nullptr) != 1) return false;
  ZPTLine* last = zpTLGetLastLine(first);
  return last && last->galley == box;
}

// ---- Frame marks of the edited block --------------------------------------------------------------

void CTextEditor::BuildFrameMarks(int32_t onPage) {
  if (!m_cursor.CaretLine()) return;
  ZPTextGalley** boxes = nullptr;
  const int32_t count = zpTLGetGalleys(m_cursor.CaretLine(), onPage, textPlus, &boxes);
  for (int32_t i = 0; boxes && i < count; i++) {
    ZPTextGalley* g = boxes[i];
    auto* record = static_cast<GalleyRec*>(dvkMalloc(sizeof(GalleyRec), "GalleyRec"));
    if (!record) break;
    record->group = &g->group.header;
    zpGroupGetBBox(g, &record->box);
    auto* mark = new CUnekTextRect();
    mark->Init(View(), ViewRect{0, 0, 0, 0}, record, zpTLGetPageNum(zpGalleyGetFirstLine(g)));
    frameMarks.push_back(mark);
    PlaceFrameMark(mark);
  }
  free(boxes);
}

void CTextEditor::PlaceFrameMark(CUnekTextRect* mark) {
  if (!mark || !mark->galley) return;
  // The box as the page is shown (zpGroupGetBBox turns it so).
  ZPRect shown = mark->galley->box;
  dvkRectNormalise(&shown);
  const ViewRect c = BandClientRect(View(), mark->page, shown, 0);
  mark->SetFrame(c.top, c.bottom, c.left, c.right, quadOf(shown));
}

void CTextEditor::UpdateFrameMark(CUnekTextRect* mark) {
  if (!mark || !mark->galley) return;
  auto* g = reinterpret_cast<ZPTextGalley*>(mark->galley->group);
  ZPRect now{0, 0, 0, 0};
  zpGroupGetBBox(g, &now);
  if (!rectsNear(now, mark->galley->box)) {
    mark->galley->box = now;
    PlaceFrameMark(mark);
  }
  mark->SetOverset(TextBoxOverflows(g) ? 1 : 0);
}

void CTextEditor::DrawFrameMarks(int withPageFrames) {
  if (framesShown) return;
  const AppPrefs* prefs = GetAppPrefs();
  if (prefs && prefs->showTextBoxes && withPageFrames) DrawAllTextFrames(1);
  if (!withPageFrames || !m_cursor.CaretLine() || !marksEnabled) return;
  // Every box of the chain carries its mark, on whichever page of the view it stands.
  const int32_t onPage = -1;
  if (frameMarks.empty()) BuildFrameMarks(onPage);
  for (CUnekTextRect* mark : frameMarks) {
    UpdateFrameMark(mark);
    mark->DrawFrame(mark->state != SELRECT_IDLE ? 1 : 0);
  }
  DrawGalleyOutline();
  ShowSelection();
  framesPage = View()->GetCurPageNum();
  framesShown = 1;
}

void CTextEditor::EraseFrameMarks(int) {
  const AppPrefs* prefs = GetAppPrefs();
  if (prefs && prefs->showTextBoxes) EraseAllTextFrames();
  if (!framesShown || !marksEnabled || !m_cursor.CaretLine() || !View()->GetCanvas()) return;
  HideSelection();
  // Whatever a mark shows goes (handles, overset square and guides with the frame).
  for (CUnekTextRect* mark : frameMarks) mark->EraseMarks();
  outlineShown = false;
  framesShown = 0;
}

void CTextEditor::FreeFrameMarks() {
  for (CUnekTextRect* mark : frameMarks) {
    GalleyRec* record = mark->galley;
    delete mark;  // its marks leave the view with it
    free(record);
  }
  frameMarks.clear();
  framesShown = 0;
}

// ---- Frame-mark gestures ----------------------------------------------------------------------

int CTextEditor::HitTestFrameMarks(ViewPoint client) {
  if (frameMarks.empty()) return 0;
  if (ViewHost* host = ViewHost::Get(); host && host->WorkMode() != 2) return 0;
  for (CUnekTextRect* mark : frameMarks)
    if (mark->state != SELRECT_IDLE) return mark->dragHandle ? mark->dragHandle : 1;
  for (CUnekTextRect* mark : frameMarks)
    if (int hit = mark->HitTest(client)) return TextTakesPress(*this, mark, client) ? 0 : hit;
  return 0;
}


int CTextEditor::BeginFrameMarkDrag(ViewPoint client) {
  if (frameMarks.empty()) {
    frameHit = 0;
    return 0;
  }
  if (ViewHost* host = ViewHost::Get(); host && host->WorkMode() != 2) return 0;
  // A box of a document that may not be changed shows no handles and takes no drags.
  if (!View()->HasPermission(VIEW_PERM_MODIFY)) return 0;
  for (CUnekTextRect* mark : frameMarks) {
    if (mark->HitTest(client) && TextTakesPress(*this, mark, client)) continue;
    if (!mark->Press(client)) continue;
    frameHit = mark->lastHit;
    if (frameHit == 9) {
      // The link port: the next box dragged out continues this box's text.
      linkTarget = mark->galley ? mark->galley->group : nullptr;
      View()->SetLinkDragging(linkTarget != nullptr);
    }
    return 1;
  }
  frameHit = 0;
  return 0;
}

CUnekTextRect* CTextEditor::DraggedFrameMark() const {
  for (CUnekTextRect* mark : frameMarks)
    if (mark->state == SELRECT_STRETCHING || mark->state == SELRECT_MOVING) return mark;
  return nullptr;
}

void CTextEditor::DragFrameMark(CUnekTextRect* mark, ViewPoint client) {
  mark->DrawFrame(1);
  if (mark->state == SELRECT_MOVING) mark->MoveTo(client);
  else mark->StretchTo(client);
  const ViewPoint v = View()->GetLayout().ClientToView(client);
  lastMouseX = v.x;
  lastMouseY = v.y;
}

int CTextEditor::EndFrameMarkDrag(CUnekTextRect* mark) {
  const bool moved = mark->state == SELRECT_MOVING;
  ZPRect oldBox{0, 0, 0, 0}, newBox{0, 0, 0, 0};
  dvkQuadBounds(&oldBox, &mark->startQuad);
  dvkQuadBounds(&newBox, &mark->quad);
  if (rectsNear(oldBox, newBox) || !mark->galley) {
    if (moved) mark->EndMove();
    else mark->EndStretch(1);
    mark->DrawFrame(0);
    return 1;
  }
  const int32_t onPage = mark->page;
  auto* box = reinterpret_cast<ZPTextGalley*>(mark->galley->group);
  TEUndoGroup group(Select(), u"resize", View()->GetMouseMode());
  HideCaretMark();
  const int32_t index = std::max(m_cursor.CaretIndex(), int32_t{0});
  if (m_cursor.CaretLine()) zpTLGetCharForEdit(m_cursor.CaretLine(), index);
  if (m_cursor.Selection()) zpTLSelectSaveUndo(m_cursor.Selection());
  else if (m_cursor.CaretLine()) zpTLSaveUndoAt(m_cursor.CaretLine(), index);
  ZPRect own = newBox;
  const DVKQuadSpace space = pageQuadSpace(View(), onPage);
  dvkQuadSpaceRotateRect(&space, &own);
  dvkRectNormalise(&own);
  const int rc = zpGalleySetBounds(box, &own);
  if (rc == 0) zpGalleySetCanGrow(box, 0);
  if (wxWindow* canvas = View()->GetCanvas()) {
    for (const ZPRect& r : {oldBox, newBox}) {
      const ViewRect c = BandClientRect(View(), onPage, r, 7);
      RefreshArea(canvas, wxRect(c.left, c.top, c.Width() + 1, c.Height() + 1), true);
    }
  }
  if (moved) mark->EndMove();
  else mark->EndStretch(1);
  FreeFrameMarks();
  if (!m_cursor.SpansText()) m_cursor.DropAnchor();
  ZPTLine* first = zpTLGetFirstLine(zpGalleyGetFirstLine(box));
  int32_t found = 0;
  if (ZPTLine* at = first ? zpTLFindEditChar(first, &found) : nullptr) {
    m_cursor.PlaceCaret(at, found);
  } else if (first) {
    m_cursor.PlaceCaret(first, CaretIndexAtLineEnd(first->count));
  }
  ReflowAndAlign(2);
  DrawFrameMarks(1);
  ShowCaretMark();
  if (rc) dvkErrorClear();
  return 1;
}

void CTextEditor::OnScrollDuringDrag(int direction) {
  CUnekTextRect* mark = DraggedFrameMark();
  wxWindow* canvas = View()->GetCanvas();
  if (!mark || !canvas) return;
  const wxSize size = canvas->GetClientSize();
  COrvaloUnekViewLayout& layout = View()->GetLayout();
  const ViewPoint last = layout.ViewToClient(ViewPoint{lastMouseX, lastMouseY});
  ViewPoint to = last;
  switch (direction) {
    case 0: to.x = 0; break;
    case 1: to.x = size.x - 1; break;
    case 2: to.y = 0; break;
    case 3: to.y = size.y - 1; break;
    default: return;
  }
  const ViewPoint v = layout.ClientToView(to);
  if (v.x == lastMouseX && v.y == lastMouseY) return;
  DragFrameMark(mark, to);
}

// ---- A new text box ---------------------------------------------------------------------------

float CTextEditor::GetToolbarFontSize() {
  // The ribbon's size field comes with the text tool bar; until then the preference holds it.
  const AppPrefs* prefs = GetAppPrefs();
  return TextBoxFontSize(prefs ? prefs->fontSize : nullptr);
}

namespace {
// A font by name: the document's or an installed one, else the font the name stands for.
ZPFont* fontNamed(ZPDoc* pdf, const char* name) {
  ZPFont* font = zpDocFindFont(pdf, name);
  if (!font) font = zpSystemFindFont(pdf, name);
  ZPFontSubstFile file{};
  if (!font && zpFontSubstFindFile(name, ZPFONTSUBST_EXACT, 0, 0, &file) == 0) font = zpSystemFontLoadByPath(pdf, file.path);
  if (!font) dvkErrorClear();
  return font;
}
}  // namespace

ZPFont* CTextEditor::GetCurrentFont() {
  ZPDoc* pdf = Pdf();
  if (!pdf) return nullptr;
  ViewHost* host = ViewHost::Get();
  const AppPrefs* prefs = GetAppPrefs();
  if (prefs && prefs->fontName[0]) {
    if (ZPFont* font = fontNamed(pdf, prefs->fontName)) return font;
  }
  if (host) host->ShowStatusText("Loading default font");
  for (const char* name : {"TimesNewRoman", "Times New Roman", "Times", "Arial"}) {
    if (ZPFont* font = fontNamed(pdf, name)) {
      if (host) host->ShowStatusText("");
      return font;
    }
  }
  if (host) host->ShowStatusText("");
  ShowMessageUtf8("No font available for new text box");
  return nullptr;
}

void CTextEditor::CancelDragCreate() {
  View()->EndMouseTracking();
  if (dragCreating) {
    RemoveBand();
    dragCreating = 0;
    SetTracking(false);
  }
}

int CTextEditor::CreateTextBox(int minHeight) {
  COrvaloUnekDoc* doc = View()->GetDocument();
  ZPDoc* pdf = Pdf();
  if (!doc || !pdf || GetPage() < 0) return 0;
  AttachTextToolBar();
  const float size = GetToolbarFontSize();
  bool usable = false;
  const ZPRect rect = NewTextBoxRect(GetBandRect(), size, minHeight != 0, &usable);
  if (!usable) return 0;
  wxBusyCursor busy;
  DVKPage* analysed = dvkDocGetPage(doc->GetEditorDoc(), GetPage());
  if (!analysed) {
    dvkErrorClear();
    return 0;
  }
  if (View()->ReflowTextBlock(analysed, nullptr, 0) != 0 || !analysed->corePage) {
    dvkPageFree(analysed);
    return 0;
  }
  ZPFont* font = GetCurrentFont();
  if (!font) {
    dvkPageFree(analysed);
    return 0;
  }
  const bool linking = View()->IsLinkDragging() && linkTarget;
  TEUndoGroup group(Select(), u"New Text Box", View()->GetMouseMode());
  ZPTLine* targetFirst = linking ? zpVisualGetTLine(linkTarget) : nullptr;
  if (targetFirst) zpTLSaveChainSnapShots(targetFirst);
  ZPTLine* line = zpPageAddTextGalleyAt(analysed, &rect, font, size);
  if (!line || zpTLSetEndMark(line, ZPTL_PARA_MARK) != 0) {
    dvkPageFree(analysed);
    return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  }
  HoldPage(analysed);
  ZPTextGalley* box = line->galley;
  // A new box fits its text as the frame's text fitting settings say.
  ZPAutofitSettings fitting;
  if (GetDefaultAutofitSettings(&fitting) && (fitting.doShrink || fitting.doStretch) &&
      zpGalleySetAutofit(&fitting, box) != 0)
    dvkErrorClear();
  m_cursor.PlaceAt(line, 0);
  BeginEditing();
  zpGalleySetTextPlus(box, textPlus);
  if (linking) {
    if (targetFirst) {
      // The new box follows the target's chain: its overflow runs on into it.
      ZPTLine* chain = zpTLGalleyAppend(targetFirst, box);
      if (chain) {
        m_cursor.PlaceAt(zpTLGetFirstLine(chain), 0);
      } else {
        dvkErrorClear();
      }
    }
    View()->SetLinkDragging(false);
    linkTarget = nullptr;
    FixTextOnBegin();
    // The caret goes to the start of the text that moved into the new box.
    if (ZPTLine* first = zpGalleyGetFirstLine(box)) {
      m_cursor.PlaceAt(first, 0);
    }
  }
  m_cursor.DropAnchor();
  zpPageSetEdited(analysed->corePage);
  doc->SetModifiedFlag(true);
  InvalidateChain(m_cursor.CaretLine(), true);
  return 0;
}

// ---- Hold on text -----------------------------------------------------------------------------

void CTextEditor::OnHoldTimer() {
  m_timers.Kill(TE_TIMER_HOLD);
  if (!View()->IsTextEditActive()) return;
  // Only a press still held is taken over. A release that the event queue has not delivered yet
  // (a busy moment) still leaves the view's own record saying "down", so the pointer's real state
  // decides: a click must never become a move of its box.
  if (!View()->IsButtonDown() || !wxGetMouseState().LeftIsDown()) return;
  const int flags = heldFlags;
  const ViewPoint at = heldPoint;
  unsigned keys = 0;
  if (flags & TE_MK_SHIFT) keys |= COrvaloUnekView::MOUSE_KEY_SHIFT;
  if (flags & TE_MK_CONTROL) keys |= COrvaloUnekView::MOUSE_KEY_CONTROL;
  // The Object tool takes the press over: the box under it is moved as an object.
  View()->SwitchToObjectForClick(at, keys);
}

// ---- Entering a block -------------------------------------------------------------------------

void CTextEditor::RelinkText() {
  if (!m_cursor.CaretLine()) return;
  COrvaloUnekDoc* doc = View()->GetDocument();
  DVKDoc* analysis = doc ? doc->GetEditorDoc() : nullptr;
  if (!analysis) return;
  ViewHost* host = ViewHost::Get();
  // Each page the chain names is prepared once: its boxes join the chain as they are rebuilt. A
  // page that does not give up its link (a damaged file) must not hold the editor in a loop.
  std::vector<int32_t> done;
  for (int32_t linked = zpTLGetLinkedPage(m_cursor.CaretLine()); linked >= 0;
       linked = m_cursor.CaretLine() ? zpTLGetLinkedPage(m_cursor.CaretLine()) : -1) {
    if (std::find(done.begin(), done.end(), linked) != done.end()) break;
    done.push_back(linked);
    if (host) host->ShowStatusText(wxString::Format("Re-linking text from page %d", linked + 1));
    DVKPage* other = dvkDocGetPage(analysis, linked);
    if (!other) {
      dvkErrorClear();
      break;
    }
    View()->ReflowTextBlock(other, nullptr, 0);
    dvkPageFree(other);
  }
  if (!done.empty() && host) host->ShowStatusText("");
}

void CTextEditor::FixTextOnBegin() {
  if (!m_cursor.CaretLine()) return;
  TEUndoGroup group(Select(), u"Begin Editing", 9);
  int32_t moved = 0;
  if (zpTLFlowOversetText(m_cursor.CaretLine(), &moved) != 0) {
    dvkErrorClear();
    return;
  }
  if (moved > 0) ReflowAndAlign(2);
}

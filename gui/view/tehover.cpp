// The text editor's Text Plus mode and the frames of all text boxes: the box under the mouse gets a
// marching frame (its dashes step on a 100 ms timer), a click starts a box where typing goes (in
// the drawn rectangle, picture or line under it, or a free box), "Show Text Boxes" draws a dotted
// frame round every other text box of the pages shown, and run-around text shows its outline.
// Everything here is state the view's paint draws (PaintBoxMarks).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "analysis/dvkpage.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zppage.h"
#include "text/zptlchars.h"
#include "edit/zptextplus.h"
#include "gui/controls/appprefs.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/text/texttoolbar.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewhost.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/quad.h"
#include "text/zptlautofit.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptline.h"
#include "platform/gui/refresh.h"
#include "text/zppagegalleys.h"

namespace {

constexpr int32_t kMaxLines = 10000000;
// Font size Text Plus looks for boxes with (the view measures no typical size of a page yet).
constexpr float kHoverFontSize = 14;

DVKQuadSpace quadSpaceOf(COrvaloUnekView* view, int32_t page) {
  DVKQuadSpace space{};
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  if (DVKDoc* analysis = doc ? doc->GetEditorDoc() : nullptr) dvkDocGetPageQuadSpace(&space, analysis, page);
  return space;
}

// The client rectangle of a box given in its page's own orientation.
ViewRect ownRectToClient(COrvaloUnekView* view, int32_t page, ZPRect r, int32_t grow) {
  const DVKQuadSpace space = quadSpaceOf(view, page);
  dvkQuadSpaceMapRect(&space, &r);
  return BandClientRect(view, page, r, grow);
}

void refreshRect(COrvaloUnekView* view, const ViewRect& r) {
  if (wxWindow* canvas = view->GetCanvas()) RefreshArea(canvas, wxRect(r.left, r.top, r.Width() + 1, r.Height() + 1), false);
}

int32_t pageOfGroup(ZPVisual* group) {
  ZPTLine* first = group ? zpVisualGetTLine(group) : nullptr;
  return first ? zpTLGetPageNum(first) : -1;
}

// Whether the text group holds a line of the chain.
bool inChain(ZPVisual* group, ZPTLine* chainLine) {
  ZPTLine* first = group ? zpVisualGetTLine(group) : nullptr;
  return first && chainLine && zpTLGetFirstLine(first) == zpTLGetFirstLine(chainLine);
}

}  // namespace

bool MarchingFrameDotOn(int32_t k, int32_t phase) {
  const int32_t at = ((k + phase) % 5 + 5) % 5;
  return at < 2;
}

// ---- Text Plus mode ---------------------------------------------------------------------------

void CTextEditor::SetTextPlusMode(int on) {
  on = on ? 1 : 0;
  if (textPlus == on) return;
  textPlus = on;
  if (!on) {
    const AppPrefs* prefs = GetAppPrefs();
    zpSetShowInvisibles(prefs && prefs->showInvisibles ? 1 : 0);
    return;
  }
  zpSetShowInvisibles(0);
  if (!m_cursor.CaretLine()) return;
  zpTLHideInvisibles(m_cursor.CaretLine());
  InvalidateChangedLines(m_cursor.CaretLine());
  // Text Plus edits only Text Plus boxes.
  ZPTextGalley* box = m_cursor.CaretLine()->galley;
  if (!box || !zpGalleyIsTextPlus(box)) {
    HideCaretMark();
    EraseFrameMarks(0);
    FreeFrameMarks();
    ClearSelection();
    m_cursor.PlaceCaret(nullptr, -1);
    ClearTextToolBar();
  }
}

void CTextEditor::AttachTextToolBar() {
  // One bar serves every view of the frame: it is bound to this editor's view.
  if (TextToolBar* bar = ToolBar()) bar->BindToView(View());
  UpdateUI();
}

void CTextEditor::ShowRuler() {
  // The ruler is the ruler bar's own; the tool bar state follows the caret.
  UpdateUI();
}

// ---- The marching frame -----------------------------------------------------------------------

ViewRect CTextEditor::LinkFrameClientRect() {
  return ownRectToClient(View(), m_linkFrame.Page(), m_linkFrame.Rect(), 0);
}

void CTextEditor::RefreshLinkFrame() {
  const ViewRect r = LinkFrameClientRect();
  refreshRect(View(), ViewRect{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2});
}

void CTextEditor::TrackHover(ViewPoint client) {
  ZPDoc* pdf = Pdf();
  int32_t onPage = -1;
  ZPPoint point{0, 0};
  if (!pdf || !PagePointAt(client, &onPage, &point)) return;
  ZPPage* core = zpDocGetLoadedPage(pdf, onPage);
  ZPTextPlusBox box{};
  if (!core || !zpPageFindTextPlusBox(core, point, kHoverFontSize, 0, &box)) {
    dvkErrorClear();
    StopLinkFrame();
    m_linkFrame.SetGroup(nullptr);
    return;
  }
  if (m_linkFrame.IsOver(onPage, box.rect)) {
    m_linkFrame.SetGroup(box.group);
    return;
  }
  StopLinkFrame();
  m_linkFrame.HoverOver(onPage, box.rect, box.group);
  if (m_cursor.CaretLine() && m_cursor.CaretLine()->galley) {
    // Never the block being edited, nor a box mostly inside it.
    const ZPRect block = m_cursor.CaretLine()->galley->group.header.bbox;  // own space, as the box found
    if (box.group == &m_cursor.CaretLine()->galley->group.header || !HoverBoxMayShowFrame(box.rect, block)) return;
  }
  StartLinkFrame(onPage);
}

void CTextEditor::TrackHoverAtCursor() {
  wxWindow* canvas = View()->GetCanvas();
  if (!canvas) return;
  const wxPoint at = canvas->ScreenToClient(wxGetMousePosition());
  TrackHover(ViewPoint{at.x, at.y});
}

void CTextEditor::StartLinkFrame(int32_t onPage) {
  ZPVisual* group = m_linkFrame.Group();
  if (!textPlus || m_linkFrame.IsShown() || !group) return;
  if (m_cursor.CaretLine() && m_cursor.CaretLine()->galley && group == &m_cursor.CaretLine()->galley->group.header)
    return;
  m_linkFrame.Show(onPage);
  RefreshLinkFrame();
  m_timers.Start(TE_TIMER_LINK_FRAME, 100);
}

void CTextEditor::StepLinkFrame() {
  if (!m_linkFrame.IsShown()) return;
  m_linkFrame.Step();
  RefreshLinkFrame();
}

void CTextEditor::StopLinkFrame() {
  if (m_linkFrame.IsShown()) RefreshLinkFrame();
  KillLinkFrameTimer();
}

void CTextEditor::KillLinkFrameTimer() {
  m_linkFrame.Hide();
  if (m_timers.Running(TE_TIMER_LINK_FRAME)) m_timers.Kill(TE_TIMER_LINK_FRAME);
}

// ---- The Text Plus click ----------------------------------------------------------------------

void CTextEditor::CreateTextBoxAt(int32_t onPage, ViewPoint, ZPPoint pagePoint, int flags) {
  const float size = GetToolbarFontSize();
  const bool ctrl = (flags & TE_MK_CONTROL) != 0, shift = (flags & TE_MK_SHIFT) != 0;
  const bool checkRequest = ctrl && shift;
  SetPage(onPage);
  SetBandRect(ZPRect{pagePoint.y, pagePoint.x, pagePoint.y, pagePoint.x + 72});
  ZPTextPlusBox found{};
  bool have = false;
  ZPDoc* pdf = Pdf();
  if (!(ctrl && !shift) && pdf) {
    ZPPage* core = zpDocGetLoadedPage(pdf, onPage);
    ZPPoint own = pagePoint;
    ToOwnOrientation(onPage, &own);
    have = core && zpPageFindTextPlusBox(core, own, size, checkRequest ? 1 : 0, &found);
    if (have) {
      ZPRect shown = found.rect;
      const DVKQuadSpace space = quadSpaceOf(View(), onPage);
      dvkQuadSpaceMapRect(&space, &shown);
      SetBandRect(shown);
    } else {
      dvkErrorClear();
    }
  }
  const bool checkBox = checkRequest || (have && found.checkBox);
  HideCaretMark();
  EraseFrameMarks(0);
  if (checkRequest) {
    ZPRect band = GetBandRect();
    band.right = band.left + size;
    SetBandRect(band);
  }
  if (CreateTextBox(0) != 0 || !m_cursor.CaretLine() || !m_cursor.CaretLine()->galley) return;
  ZPTextGalley* box = m_cursor.CaretLine()->galley;
  if (!have || found.isLine) {
    zpGalleySetLineState(box, 1);
    if (found.isLine) zpGalleySetVAlign(box, 'B');
    DrawFrameMarks(1);
    ShowCaretMark();
    return;
  }
  zpGalleySetLineState(box, 0);
  if (!checkBox) {
    DrawFrameMarks(1);
    ShowCaretMark();
    return;
  }
  // A check box: one centred "X" that fills the box.
  insertChar('X');
  HideCaretMark();
  EraseFrameMarks(0);
  box = m_cursor.CaretLine() && m_cursor.CaretLine()->galley ? m_cursor.CaretLine()->galley : box;
  zpGalleySetCheckBox(box, 1);
  zpTLSetParaAlign(m_cursor.CaretLine(), 'C');
  zpGalleySetVAlign(box, 'M');
  ZPAutofitSettings fit;
  zpTLAutofitInit(&fit);
  fit.doShrink = fit.shrinkFonts = fit.shrinkLeading = 1;
  zpGalleyApplyAutofit(&fit, box);
  SelectParagraph();
  ZPRect r = GetBandRect();
  dvkRectNormalise(&r);
  SetFontSize(std::max(3.0f, r.top - r.bottom - 3));
  ClearSelection();
  ClearPosition();
}

int CTextEditor::TextPlusPress(int32_t onPage, ViewPoint client, ZPTLine** line, int flags) {
  ZPDoc* pdf = Pdf();
  ZPPage* core = pdf ? zpDocGetLoadedPage(pdf, onPage) : nullptr;
  ZPPoint own{0, 0};
  if (!core || !PagePointOn(onPage, client, &own)) return 0;
  // What the mouse is over now (the hover may not have followed it).
  ZPTextPlusBox box{};
  m_linkFrame.SetGroup(zpPageFindTextPlusBox(core, own, kHoverFontSize, 0, &box) ? box.group : nullptr);
  dvkErrorClear();
  if (!*line && m_linkFrame.Group()) *line = zpVisualGetTLine(m_linkFrame.Group());
  if (!*line) {
    m_cursor.DropCaret();
    DrawFrameMarks(1);
    ZPPoint shown{0, 0};
    COrvaloUnekViewLayout& layout = View()->GetLayout();
    layout.ScreenToPagePointOn(onPage, layout.ClientToView(client), &shown);
    CreateTextBoxAt(onPage, layout.ClientToView(client), shown, flags);
    return 0;
  }
  ZPTextGalley* galley = (*line)->galley;
  if (galley && zpGalleyIsCheckBox(galley)) {
    // A click on a check box turns its mark over and leaves no caret.
    ClearPosition();
    m_cursor.PlaceCaret(zpGalleyGetFirstLine(galley), 0);
    const uint32_t now =
        m_cursor.CaretLine() && m_cursor.CaretLine()->count > 0 ? zpTLGetUnichar(m_cursor.CaretLine(), 0) : 0;
    insertChar(now == 'X' ? '.' : 'X');
    if (m_cursor.CaretLine() && m_cursor.CaretLine()->count > 1) zpTLDeleteChar(m_cursor.CaretLine(), 1);
    ReflowAndAlign(2);
    EraseFrameMarks(0);
    ClearPosition();
    m_cursor.PlaceCaret(-1);
    return 0;
  }
  return -1;
}

// ---- Frames of all text boxes -----------------------------------------------------------------

void CTextEditor::DrawAllTextFrames(int excludeChain) {
  EraseAllTextFrames();
  ZPDoc* pdf = Pdf();
  if (!pdf) return;
  for (int32_t shown : View()->GetVisiblePages()) {
    ZPPage* core = zpDocGetLoadedPage(pdf, shown);
    if (!core) break;
    int32_t count = 0;
    ZPTextGalley** boxes = zpPageGetGalleys(core, &count);
    for (int32_t i = 0; boxes && i < count; i++) {
      ZPTextGalley* g = boxes[i];
      if (!g || g->removed || g->group.header.hidden) continue;
      if (excludeChain && m_cursor.CaretLine() && inChain(&g->group.header, m_cursor.CaretLine())) continue;
      pageFrames.push_back(&g->group.header);
    }
    free(boxes);
  }
  pageFramesShown = true;
  for (ZPVisual* v : pageFrames) {
    ZPRect r{0, 0, 0, 0};
    zpGroupGetBBox(reinterpret_cast<ZPTextGalley*>(v), &r);
    refreshRect(View(), BandClientRect(View(), pageOfGroup(v), r, 6));
  }
}

void CTextEditor::EraseAllTextFrames() {
  if (!pageFramesShown) return;
  for (ZPVisual* v : pageFrames) {
    ZPRect r{0, 0, 0, 0};
    zpGroupGetBBox(reinterpret_cast<ZPTextGalley*>(v), &r);
    refreshRect(View(), BandClientRect(View(), pageOfGroup(v), r, 6));
  }
  pageFrames.clear();
  pageFramesShown = false;
}

void CTextEditor::DrawGalleyOutline() {
  // The outline is computed at each paint from the lines as they stand.
  outlineShown = m_cursor.CaretLine() != nullptr;
}

// ---- Paint ------------------------------------------------------------------------------------

namespace {

// The outline of the chain's run-around text: per run of run-around lines of one box, the left
// and right edges as polylines, closed across top and bottom.
void paintRunaroundOutline(wxDC& dc, COrvaloUnekView* view, ZPTLine* chainLine) {
  std::vector<wxPoint> left, right;
  ZPTextGalley* runBox = nullptr;
  auto flush = [&]() {
    if (left.size() >= 2 && right.size() >= 2) {
      std::vector<wxPoint> ring(left.begin(), left.end());
      ring.insert(ring.end(), right.rbegin(), right.rend());
      ring.push_back(left.front());
      dc.DrawLines(int(ring.size()), ring.data());
    }
    left.clear();
    right.clear();
  };
  int32_t guard = 0;
  for (ZPTLine* l = zpTLGetFirstLine(chainLine); l && guard < kMaxLines; l = l->next, guard++) {
    if (l->count == 0) continue;
    if (!zpTLHasRunaround(l)) {
      flush();
      runBox = nullptr;
      continue;
    }
    if (l->galley != runBox) flush();
    runBox = l->galley;
    ZPRect r{0, 0, 0, 0};
    zpTLGetLineRect(l, &r);
    const ViewRect c = ownRectToClient(view, zpTLGetPageNum(l), r, 0);
    auto edge = [](std::vector<wxPoint>& side, int32_t x, int32_t top, int32_t bottom) {
      if (side.empty()) {
        side = {wxPoint(x, top), wxPoint(x, bottom)};
      } else if (std::abs(side.back().x - x) < 1) {
        side.back().y = bottom;
      } else {
        const int32_t prevBottom = side.back().y;
        side.push_back(wxPoint(x, prevBottom));
        side.push_back(wxPoint(x, bottom));
      }
    };
    edge(left, c.left, c.top, c.bottom);
    edge(right, c.right, c.top, c.bottom);
  }
  flush();
}

}  // namespace

void CTextEditor::PaintBoxMarks(wxDC& dc) {
  const wxPen oldPen = dc.GetPen();
  const wxBrush oldBrush = dc.GetBrush();
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  if (pageFramesShown) {
    wxPen dotted(wxColour(140, 140, 190), 1, wxPENSTYLE_DOT);
    for (ZPVisual* v : pageFrames) {
      auto* g = reinterpret_cast<ZPTextGalley*>(v);
      ZPRect r{0, 0, 0, 0};
      zpGroupGetBBox(g, &r);
      const ViewRect c = BandClientRect(View(), pageOfGroup(v), r, 0);
      dc.SetPen(dotted);
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawRectangle(c.left, c.top, c.Width() + 1, c.Height() + 1);
      if (TextBoxOverflows(g)) {
        // The red square on the right edge, a sixth of the height up from the bottom.
        const int32_t x = c.right, y = c.bottom - c.Height() / 6;
        dc.SetPen(wxPen(*wxRED, 1));
        dc.DrawRectangle(x - 4, y - 4, 8, 8);
      }
    }
  }
  if (outlineShown && framesShown && m_cursor.CaretLine()) {
    dc.SetPen(wxPen(wxColour(80, 200, 220), 1));
    paintRunaroundOutline(dc, View(), m_cursor.CaretLine());
  }
  if (m_linkFrame.IsShown()) {
    const ViewRect r = LinkFrameClientRect();
    const wxPen edge(wxColour(80, 200, 220), 1), outer(wxColour(128, 128, 128), 1);
    int32_t k = 0;
    auto dot = [&](int32_t x, int32_t y, int32_t ox, int32_t oy) {
      if (MarchingFrameDotOn(k++, m_linkFrame.Phase())) {
        dc.SetPen(edge);
        dc.DrawPoint(x, y);
        dc.SetPen(outer);
        dc.DrawPoint(x + ox, y + oy);
      }
    };
    for (int32_t x = r.left; x <= r.right; x++) dot(x, r.top, 0, -1);
    for (int32_t y = r.top; y <= r.bottom; y++) dot(r.right, y, 1, 0);
    for (int32_t x = r.right; x >= r.left; x--) dot(x, r.bottom, 0, 1);
    for (int32_t y = r.bottom; y >= r.top; y--) dot(r.left, y, -1, 0);
  }
  if (dragCreating) PaintBand(dc);
  dc.SetPen(oldPen);
  dc.SetBrush(oldBrush);
}

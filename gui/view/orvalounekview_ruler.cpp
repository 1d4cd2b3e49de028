// The page view's services for the rulers and the paragraph dialogs: the edited block's place on
// its page, the caret paragraph's indents, alignment and tab stops, and the changes the ruler
// makes to them. Ruler values are twips (twentieths of a point), the engine's are points. Also the
// guides dragged out of the rulers onto a page, and the guides the page view shows.
#include <cstdlib>
#include <cmath>
#include <string>
#include <vector>

#include <wx/dc.h>
#include <wx/timer.h>

#include "document/zpdocapi.h"
#include "content/zpguides.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_common.h"
#include "edit/zpselectundo.h"
#include "text/zptlselect.h"
#include "edit/zptlselect_para.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_private.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pageunits.h"
#include "gui/view/rulerguides.h"
#include "gui/view/viewhost.h"
#include "gui/view/texteditor.h"
#include "gui/view/unekselectobj.h"
#include "pdf/zpfobject.h"
#include "platform/gui/strings.h"
#include "runtime/quad.h"
#include "text/zpstyle.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zpbidi.h"
#include "text/zptline.h"
#include "text/zptlstyle.h"
#include "text/zptltab.h"

namespace {

constexpr unsigned kStringModifyTab = 414;  // "Modify Tab"
constexpr unsigned kStringMargin = 415;     // "margin"

// The editor while it edits a block in place; null otherwise.
CTextEditor* editing(COrvaloUnekView& view) {
  CTextEditor* editor = view.FindTextEditor();
  return view.IsTextEditActive() && editor && editor->Cursor().CaretLine() ? editor : nullptr;
}

// The box of the block's text group in the page's own orientation, ordered.
ZPRect blockBox(ZPTLine* line) {
  ZPRect box{0, 0, 0, 0};
  if (line && line->galley) zpGroupGetBBox(line->galley, &box);
  dvkRectNormalise(&box);
  return box;
}

// An undo group with the view's mouse mode that closes on every way out.
class UndoMark {
 public:
  UndoMark(ZPDoc* pdf, unsigned label, int mode) : m_select(pdf ? zpDocGetSelect(pdf) : nullptr) {
    const std::u16string text = LoadString16(label);
    m_open = m_select && zpSelectUndoBeginMarkIChar(m_select, text.c_str(), mode) == 0;
  }
  ~UndoMark() {
    if (m_open) zpSelectUndoEndMark(m_select);
  }
  UndoMark(const UndoMark&) = delete;
  UndoMark& operator=(const UndoMark&) = delete;

 private:
  ZPSelect* m_select;
  bool m_open = false;
};

// After the block's stops changed: laid out again and shown, the document modified.
void tabsChanged(COrvaloUnekView& view, CTextEditor& editor) {
  zpTLSetParaChanged(editor.Cursor().CaretLine());
  if (editor.ReflowAndAlign(2) != 0) ShowLastError();
  editor.InvalidateChangedLines(editor.Cursor().CaretLine());
  if (ZPPage* page = zpTLGetPage(editor.Cursor().CaretLine())) zpPageSetEdited(page);
  if (COrvaloUnekDoc* doc = view.GetDocument()) doc->SetModifiedFlag(true);
}

}  // namespace

ViewTwipsMargins COrvaloUnekView::GetTextBlockTwips(int32_t page) {
  ViewTwipsMargins out;
  CTextEditor* editor = editing(*this);
  if (!editor || !m_pPageSource) return out;
  if (page < 0) page = GetCurPageNum();
  ZPPage* core = zpTLGetPage(editor->Cursor().CaretLine());
  ZPRect pageBox{0, 0, 0, 0};
  if (!core || m_pPageSource->GetDisplayedBox(page, &pageBox) != 0) return out;
  dvkRectNormalise(&pageBox);
  ZPRect box = blockBox(editor->Cursor().CaretLine());
  DVKQuadSpace space;
  zpPageGetQuadSpace(core, &space);
  dvkQuadSpaceMapRect(&space, &box);
  dvkRectNormalise(&box);
  out.left = PointsToTwips(box.left - pageBox.left);
  out.top = PointsToTwips(pageBox.top - box.top);
  out.right = PointsToTwips(pageBox.right - box.right);
  out.bottom = PointsToTwips(box.bottom - pageBox.bottom);
  return out;
}

const ViewParagraphFormat& COrvaloUnekView::GetParagraphFormat(int* extra) {
  m_paraFormat = ViewParagraphFormat{};
  if (extra) *extra = 0;
  CTextEditor* editor = editing(*this);
  if (!editor) return m_paraFormat;
  ZPTLine* line = editor->Cursor().CaretLine();
  m_paraFormat.startIndent = PointsToTwips(zpTLGetParaReal(line, "StartIndent"));
  m_paraFormat.rightIndent = PointsToTwips(zpTLGetParaReal(line, "EndIndent"));
  m_paraFormat.offset = PointsToTwips(zpTLGetParaReal(line, "TextIndent"));
  m_paraFormat.alignment = uint16_t(zpTLGetParaAlign(line) & 0xFF);
  if (zpTLChainHasRTL(line)) m_paraFormat.mask |= VIEW_PFM_RTLPARA;
  if (extra) *extra = zpTLHasRunaround(line) ? 0 : 1;
  return m_paraFormat;
}

int COrvaloUnekView::GetTextAlign(ZPTLSelect* selection, ZPTLine* line, int32_t index) {
  const ZPObj* value = nullptr;
  ZPTLSelect* word = nullptr;
  if (GetSelectedObjectCount() > 0) {
    const UnekSelectObj* tool = FindSelectObj();
    value = zpSelectGetCommonParaAttrib(tool->GetSelection(), GetCurPageNum(), "TextAlign");
  } else if (selection) {
    value = zpTLSelectGetCommonParaAttrib(selection, "TextAlign", nullptr);
  } else if (line) {
    word = zpTLSelectWord(line, index);
    if (!word) return -1;
    value = zpTLSelectGetCommonParaAttrib(word, "TextAlign", nullptr);
  } else {
    return -1;
  }
  const ZPName* name = value && zpObjGetType(value) == ZPOBJ_NAME ? zpObjGetName(value) : nullptr;
  const int code = name ? zpStyleAlignFromName(name) & 0xFF : 0;
  free(word);
  return code;
}

ZPArray* COrvaloUnekView::GetParagraphTabs(int* fromCache) {
  if (fromCache) *fromCache = 0;
  CTextEditor* editor = editing(*this);
  if (!editor) return nullptr;
  if (!editor->Cursor().Selection()) return zpStyleGetTabs(zpTLGetParaAttribs(editor->Cursor().CaretLine(), nullptr));
  if (fromCache) *fromCache = 1;
  if (!m_bTabCacheStale && editor->IsSelectionUnchanged()) return m_pTabCache;
  m_pTabCache = zpTLSelectGetCommonTabs(editor->Cursor().Selection());
  m_bTabCacheStale = false;
  return m_pTabCache;
}

void COrvaloUnekView::ClearTabCache() {
  m_pTabCache = nullptr;
  m_bTabCacheStale = true;
  m_bTabsDirty = true;
}

bool COrvaloUnekView::TakeTabsDirty() {
  const bool dirty = m_bTabsDirty;
  m_bTabsDirty = false;
  return dirty;
}

ZPDict* COrvaloUnekView::AddTab(int type, float position) {
  CTextEditor* editor = editing(*this);
  if (!editor || !HasPermission(VIEW_PERM_MODIFY)) return nullptr;
  ZPDict* tab = nullptr;
  if (editor->Cursor().Selection()) {
    ClearTabCache();
    tab = zpTLSelectAddTab(editor->Cursor().Selection(), type, position);
  } else if (ZPDict* style = zpTLGetParaAttribs(editor->Cursor().CaretLine(), nullptr)) {
    tab = zpStyleAddTab(style, type, position);
    if (tab) zpStyleSetTabInheritsFID(tab, 0);
  }
  if (!tab) {
    ShowLastError();
    return nullptr;
  }
  m_bTabsDirty = true;
  tabsChanged(*this, *editor);
  return tab;
}

namespace {

// The stop's trailing leaders and text-field membership; -1 keeps them.
struct TabFlags {
  int trailers = -1, inheritsFID = -1;
};

int modifyTab(COrvaloUnekView& view, ZPDoc* pdf, int mode, ZPDict* tab, float position, int type, int leader,
              TabFlags flags, bool& dirty) {
  CTextEditor* editor = editing(view);
  if (!editor || !tab || !view.HasPermission(VIEW_PERM_MODIFY)) return 0;
  int rc = 0;
  {
    UndoMark mark(pdf, kStringModifyTab, mode);
    const bool setFlags = flags.trailers != -1 && flags.inheritsFID != -1;
    if (ZPTLSelect* sel = editor->Cursor().Selection()) {
      // The move, even to where the stop is, keeps every selected stop in the undo step.
      rc = zpTLSelectMoveTab(sel, tab, position);
      if (!rc && type != -1) rc = zpTLSelectSetTabType(sel, tab, type);
      if (!rc && leader != -1) rc = zpTLSelectSetTabLeader(sel, tab, leader);
      if (!rc && setFlags) rc = zpTLSelectSetTabFlags(sel, tab, flags.trailers, flags.inheritsFID);
      view.ClearTabCache();
    } else {
      zpTLSaveUndoAt(editor->Cursor().CaretLine(),
                     editor->Cursor().CaretIndex() < 0 ? 0 : editor->Cursor().CaretIndex());
      rc = zpTabSetPos(tab, position);
      if (!rc && type != -1) rc = zpTabSetType(tab, type);
      if (!rc && leader != -1) rc = zpStyleSetTabLeader(tab, leader);
      if (!rc && setFlags) rc = zpStyleSetTabTrailers(tab, flags.trailers);
      if (!rc && setFlags) rc = zpStyleSetTabInheritsFID(tab, flags.inheritsFID);
    }
    dirty = true;
    tabsChanged(view, *editor);
  }
  if (rc) ShowLastError();
  return rc;
}

}  // namespace

int COrvaloUnekView::ModifyTab(ZPDict* tab, float position, int type, int leader) {
  CViewPresetBracket preset(this);
  return modifyTab(*this, Pdf(), m_nMouseMode, tab, position, type, leader, TabFlags{}, m_bTabsDirty);
}

int COrvaloUnekView::ModifyTabOptions(ZPDict* tab, int leader, int trailers, int inheritsFID) {
  CViewPresetBracket preset(this);
  if (!tab) return 0;
  return modifyTab(*this, Pdf(), m_nMouseMode, tab, zpTabGetPos(tab), -1, leader < 0 ? 0 : leader,
                   TabFlags{trailers ? 1 : 0, inheritsFID ? 1 : 0}, m_bTabsDirty);
}

int COrvaloUnekView::RemoveTab(ZPDict* tab) {
  CTextEditor* editor = editing(*this);
  if (!editor || !tab || !HasPermission(VIEW_PERM_MODIFY)) return 0;
  int rc = 0;
  if (editor->Cursor().Selection()) {
    rc = zpTLSelectRemoveTab(editor->Cursor().Selection(), tab);
    ClearTabCache();
  } else {
    rc = zpStyleRemoveTab(zpTLGetParaAttribs(editor->Cursor().CaretLine(), nullptr), tab);
  }
  m_bTabsDirty = true;
  tabsChanged(*this, *editor);
  if (rc) ShowLastError();
  return rc;
}

int COrvaloUnekView::ApplyRulerIndents(int32_t start, int32_t end, int32_t firstLine, int mode) {
  CViewPresetBracket preset(this);
  if (!Pdf()) return 0;
  CTextEditor* editor = editing(*this);
  if (!editor || !HasPermission(VIEW_PERM_MODIFY)) return 1;
  ZPTLine* line = editor->Cursor().CaretLine();
  if (zpTLHasRunaround(line)) {
    // The line's limits come from the outline it flows round: the ruler moves those instead (the
    // editor records its own undo step).
    const ZPRect box = blockBox(line);
    editor->SetLineLimits(box.left + start / 20.0f, box.right - end / 20.0f, mode);
    return 1;
  }
  UndoMark mark(Pdf(), kStringMargin, m_nMouseMode);
  // The layout as it stands goes into this step: undone, it is put back as it was, not left to a
  // reflow that a block which took its first snapshot earlier would not get.
  if (zpTLSaveChainSnapShotsForced(line) != 0) {
    ShowLastError();
    return 1;
  }
  // The three attributes are laid out once, after the last.
  editor->SetReflowDeferred(true);
  editor->SetParaAttribute("TextIndent", firstLine / 20.0f);
  editor->SetParaAttribute("StartIndent", start / 20.0f);
  editor->SetParaAttribute("EndIndent", end / 20.0f);
  editor->SetReflowDeferred(false);
  zpTLSetParaChanged(editor->Cursor().CaretLine());
  if (editor->ReflowAndAlign(2) != 0) ShowLastError();
  editor->InvalidateChangedLines(editor->Cursor().CaretLine());
  if (ZPPage* page = zpTLGetPage(editor->Cursor().CaretLine())) zpPageSetEdited(page);
  if (COrvaloUnekDoc* doc = GetDocument()) doc->SetModifiedFlag(true);
  return 1;
}

// ---- Ruler guides

namespace {

// Guides are drawn in the colour the margin box and guide lines have on the page.
const wxColour kGuideColour(149, 200, 188);

void drawGuideLine(wxDC& dc, bool horizontal, int at, int from, int to) {
  if (horizontal) dc.DrawLine(from, at, to, at);
  else dc.DrawLine(at, from, at, to);
}

}  // namespace

void COrvaloUnekView::TrackHorizontalGuide(wxPoint screen) { TrackGuide(true, screen); }

void COrvaloUnekView::TrackVerticalGuide(wxPoint screen) { TrackGuide(false, screen); }

void COrvaloUnekView::TrackGuide(bool horizontal, wxPoint screen) {
  wxWindow* canvas = GetCanvas();
  if (!canvas || !Pdf()) return;
  const wxPoint client = canvas->ScreenToClient(screen);
  m_nGuideDrag = horizontal ? 1 : 2;
  // Only a move across the guide changes what it shows.
  if (horizontal ? client.y == m_guidePoint.y && m_guidePoint.x != -1
                 : client.x == m_guidePoint.x && m_guidePoint.y != -1)
    return;
  m_guidePoint = ViewPoint{client.x, client.y};
  canvas->Refresh();
  ZPPoint point{0, 0};
  COrvaloUnekViewLayout& layout = GetLayout();
  int32_t page = layout.ScreenToPagePoint(layout.ClientToView(m_guidePoint), &point);
  if (page < 0) page = GetCurPageNum();
  ZPRect box = layout.GetPageBox(page);
  dvkRectNormalise(&box);
  ShowGuideStatus(GuideStatusText(horizontal, box, point, *RulerUnit()));
}

void COrvaloUnekView::ShowGuideStatus(const wxString& text) {
  ViewHost* host = ViewHost::Get();
  if (!host) return;
  m_guideStatus = text;
  host->ShowStatusText(text);
  const wxString* shown = host->LastStatusText();
  if (shown && *shown == text) return;
  // Dropped for coming too soon after the last change: offered again a moment later, unless the
  // drag has ended or moved on by then.
  if (!m_pGuideStatusTimer) {
    m_pGuideStatusTimer = std::make_unique<wxTimer>();
    m_pGuideStatusTimer->Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      if (m_nGuideDrag && !m_guideStatus.empty()) ShowGuideStatus(m_guideStatus);
    });
  }
  m_pGuideStatusTimer->StartOnce(300);
}

void COrvaloUnekView::CancelGuideDrag() {
  const bool shown = m_nGuideDrag != 0;
  m_guidePoint = ViewPoint{-1, -1};
  m_nGuideDrag = 0;
  m_guideStatus.clear();
  if (m_pGuideStatusTimer) m_pGuideStatusTimer->Stop();
  if (shown && GetCanvas()) GetCanvas()->Refresh();
}

namespace {

// The page under the client point (the current page when none) with the point on it as shown.
int32_t guidePage(COrvaloUnekView& view, ViewPoint client, ZPPoint* point) {
  COrvaloUnekViewLayout& layout = view.GetLayout();
  const ViewPoint v = layout.ClientToView(client);
  int32_t page = layout.ScreenToPagePoint(v, point);
  if (page < 0) {
    page = view.GetCurPageNum();
    if (page < 0 || layout.ScreenToPagePointOn(page, v, point) != 0) return -1;
  }
  return page;
}

}  // namespace

void COrvaloUnekView::DropHorizontalGuide(wxPoint screen) {
  if (GetCanvas() && Pdf()) {
    TrackHorizontalGuide(screen);
    DropGuide(true);
  }
  CancelGuideDrag();
}

void COrvaloUnekView::DropVerticalGuide(wxPoint screen) {
  if (GetCanvas() && Pdf()) {
    TrackVerticalGuide(screen);
    DropGuide(false);
  }
  CancelGuideDrag();
}

void COrvaloUnekView::DropGuide(bool horizontal) {
  ZPDoc* pdf = Pdf();
  ZPPoint point{0, 0};
  const int32_t n = guidePage(*this, m_guidePoint, &point);
  ZPPage* page = n >= 0 ? zpDocGetPage(pdf, n) : nullptr;
  if (!page) {
    ShowLastError();
    return;
  }
  const int rc = horizontal ? zpPageAddGuideY(page, point.y) : zpPageAddGuideX(page, point.x);
  zpPageRelease(page);
  if (rc) {
    ShowLastError();
    return;
  }
  if (!zpDocGetShowGuides(pdf)) {
    // The guides are switched on as the menu item does it.
    ViewHost* host = ViewHost::Get();
    if (!host || !host->RunCommand(ID_GRID_SHOWGUIDES) || !zpDocGetShowGuides(pdf)) zpDocSetShowGuides(pdf, 1);
  }
  if (COrvaloUnekDoc* doc = GetDocument()) doc->SetModifiedFlag(true);
}

void COrvaloUnekView::PaintGrid(wxDC& dc) {
  ZPDoc* pdf = Pdf();
  COrvaloUnekViewLayout& layout = GetLayout();
  // The main lines a little darker than the subdivisions, as on the page (grey 0.9 and 0.95).
  const wxPen mainPen(wxColour(230, 230, 230)), subPen(wxColour(242, 242, 242));
  for (int32_t n : GetVisiblePages()) {
    ZPPage* page = zpDocGetLoadedPage(pdf, n);
    if (!page) continue;
    const int32_t count = zpPageGetGridLines(page, nullptr, 0);
    if (count <= 0) continue;
    std::vector<ZPGridLine> lines(static_cast<size_t>(count));
    zpPageGetGridLines(page, lines.data(), count);
    const ViewRect r = layout.ViewRectToClient(GetPageRect(n));
    DVKQuadSpace space;
    zpPageGetQuadSpace(page, &space);
    const bool turned = zpPageGetQuarterTurns(page) & 1;
    auto client = [&](bool vertical, float at) {
      ZPPoint own = vertical ? ZPPoint{at, 0} : ZPPoint{0, at};
      dvkQuadSpaceMapPoint(&space, &own);
      return layout.ViewToClient(layout.PageToScreenPoint(n, own));
    };
    // Lines closer on the screen than a few pixels would only grey the page: the subdivisions
    // (or the whole grid) are left out then.
    int32_t divisions = 1;
    const float spacing = zpDocGetGrid(pdf, &divisions);
    const ViewPoint a = client(true, 0), b = client(true, spacing);
    const int mainGap = std::abs(b.x - a.x) + std::abs(b.y - a.y);
    const bool subsShown = divisions <= 1 || mainGap / (divisions > 1 ? divisions : 1) >= 4;
    if (mainGap < 4) continue;
    for (const ZPGridLine& line : lines) {
      if (!line.main && !subsShown) continue;
      dc.SetPen(line.main ? mainPen : subPen);
      const ViewPoint p = client(line.vertical != 0, line.at);
      const bool across = bool(line.vertical) == turned;
      if (across) drawGuideLine(dc, true, p.y, r.left, r.right);
      else drawGuideLine(dc, false, p.x, r.top, r.bottom);
    }
  }
}

void COrvaloUnekView::PaintGuides(wxDC* dc) {
  ZPDoc* pdf = Pdf();
  if (!dc || !pdf) return;
  const wxPen oldPen = dc->GetPen();
  COrvaloUnekViewLayout& layout = GetLayout();
  if (zpDocGetShowGrid(pdf)) PaintGrid(*dc);
  if (zpDocGetShowGuides(pdf)) {
    dc->SetPen(wxPen(kGuideColour));
    for (int32_t n : GetVisiblePages()) {
      ZPPage* page = zpDocGetLoadedPage(pdf, n);
      if (!page) continue;
      const ViewRect r = layout.ViewRectToClient(GetPageRect(n));
      DVKQuadSpace space;
      zpPageGetQuadSpace(page, &space);
      const bool turned = zpPageGetQuarterTurns(page) & 1;
      for (int vertical = 0; vertical < 2; vertical++) {
        const int32_t count = zpPageGetGuides(page, vertical, nullptr, 0);
        std::vector<float> at(size_t(count > 0 ? count : 0));
        zpPageGetGuides(page, vertical, at.data(), count);
        for (float g : at) {
          if (!(g > 0)) continue;  // a guide at 0 is never shown
          ZPPoint own = vertical ? ZPPoint{g, 0} : ZPPoint{0, g};
          dvkQuadSpaceMapPoint(&space, &own);
          const ViewPoint p = layout.ViewToClient(layout.PageToScreenPoint(n, own));
          // A page turned a quarter shows its own vertical guides across.
          const bool across = bool(vertical) == turned;
          if (across) drawGuideLine(*dc, true, p.y, r.left, r.right);
          else drawGuideLine(*dc, false, p.x, r.top, r.bottom);
        }
      }
    }
  }
  if (m_nGuideDrag && m_guidePoint.x != -1) {
    const wxSize size = GetCanvas() ? GetCanvas()->GetClientSize() : wxSize(0, 0);
    dc->SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    if (m_nGuideDrag == 1 && m_guidePoint.y > 0) drawGuideLine(*dc, true, m_guidePoint.y, 0, size.x);
    if (m_nGuideDrag == 2) drawGuideLine(*dc, false, m_guidePoint.x, 0, size.y);
  }
  dc->SetPen(oldPen);
}

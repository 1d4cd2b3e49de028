// The horizontal ruler: its rules (pixels, ticks, snapping, drag limits, the paragraph record) and
// the bar that draws the markers from its state and sends what is dropped to the page view.
#include "gui/text/rulerbar.h"

#include "gui/text/textvaluedlgs.h"

#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/controls/themecolours.h"
#include "gui/view/orvalounekview_private.h"
#include "gui/view/viewhost.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfobject.h"
#include "platform/gui/profile.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "text/zptltab.h"

// Ruler units; a centimetre is 570 twips here (the rulers' tick spacing is built on it).
const MeasureUnit MeasureUnitTable[kMeasureUnitCount] = {
    {1440, 180, 720, 1440, 90, 2158, 0, ""}, {570, 57, 285, 570, 57, 2162, 1, ""},
    {57, 57, 285, 570, 57, 2519, 1, ""},      {20, 120, 720, 720, 100, 2163, 1, ""},
    {240, 240, 1440, 1440, 120, 2164, 1, ""}, {1440, 180, 720, 1440, 90, 2159, 0, ""},
    {1440, 180, 720, 1440, 90, 2160, 0, ""},  {1440, 180, 720, 1440, 90, 2161, 0, ""},
};

// ---- Rules

RulerUnitRow RulerUnitFromPrefs() {
  int index = appPrefsGetUnits(GetAppPrefs(), 0);
  // A preference outside the table falls back to row 1, whose unit is 570 twips, so the index
  // below stays in bounds.
  if (index < 0 || index >= kMeasureUnitCount) index = 1;
  const MeasureUnit& u = MeasureUnitTable[index];
  return RulerUnitRow{u.twipsPerUnit, u.smallTick, u.mediumTick, u.largeTick, u.nameId};
}

namespace {

// a * b / c rounded half away from zero, as the platform's MulDiv.
int mulDiv(double a, double b, double c) {
  // A zero divisor gives -1, as MulDiv does.
  if (c == 0) return -1;
  const double v = a * b / c;
  // Adding or taking away a half before cutting rounds both signs alike: 2.5 becomes 3 and -2.5
  // becomes -3.
  return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

}  // namespace

// The factors reduce to twips * pixelsPerInch / 1440, so 720 twips at 96 pixels per inch are 48
// pixels.
int RulerTwipsToPixels(int twips, float pixelsPerInch) { return mulDiv(twips, pixelsPerInch * 10000.0, 14400000.0); }
// The reverse of the function above, but whole pixels lose detail: at 96 pixels per inch 10 twips
// become 1 pixel, and that pixel comes back as 15 twips.
int RulerPixelsToTwips(int pixels, float pixelsPerInch) { return mulDiv(pixels, 14400000.0, pixelsPerInch * 10000.0); }

// Works out ticks and numbers in twips, with 0 at the start of the text and negative positions in
// the margin before it. Nothing is drawn here, so the vertical ruler uses it too, passing a page
// height and top margin for the width and left margin.
RulerTicks RulerLayoutTicks(const RulerUnitRow& unit, int textEnd, int pageWidth, int marginLeft, float pixelsPerInch) {
  RulerTicks out;
  // The text length in points. It sizes the table of used numbers and is their upper bound, and a
  // text shorter than 20 twips gets an empty ruler.
  const int count = textEnd / 20;
  if (count < 1 || unit.twipsPerUnit <= 0) return out;
  std::vector<bool> numbered(size_t(count), false);
  // The page edges seen from the text start: a page 12240 wide with a margin of 1440 runs from
  // -1440 to 10800.
  const int right = pageWidth - marginLeft, left = -marginLeft;
  auto ticks = [&](int step, int length) {
    // The end of the text gets no tick, and neither do the page edges, since both loops stop short
    // of them.
    for (int h = 0; h < right; h += step)
      if (h != textEnd) out.ticks.push_back(RulerTick{h, length});
    for (int h = -step; h > left; h -= step) out.ticks.push_back(RulerTick{h, length});
  };
  auto numbers = [&](int step) {
    for (int h = step; h < right; h += step) {
      // Only whole units carry a number. With 1440 twips to the unit and a step of 180, the first
      // seven positions are passed over and 1440 gets the number 1.
      if (h == textEnd || h % unit.twipsPerUnit != 0) continue;
      const int index = h / unit.twipsPerUnit;
      // The bound keeps the index inside the table. The table itself stops a second step from
      // adding a number that an earlier one placed.
      if (index < 1 || index >= count || numbered[size_t(index)]) continue;
      numbered[size_t(index)] = true;
      out.numbers.push_back(RulerNumber{h, index});
    }
  };
  const struct {
    int step, length;
  } steps[] = {{unit.smallStep, 0}, {unit.mediumStep, 1}};
  // A step gets ticks only when they are more than 5 pixels apart, and numbers only above 25. At
  // 72 pixels per inch a step of 180 twips is 9 pixels and gets ticks alone, while one of 720 is
  // 36 pixels and gets both.
  for (const auto& s : steps) {
    if (s.step <= 0) continue;
    const int px = RulerTwipsToPixels(s.step, pixelsPerInch);
    if (px > 5) ticks(s.step, s.length);
    if (px > 25) numbers(s.step);
  }
  // This step has no pixel test, so some numbers remain even at a small zoom.
  if (unit.numberStep > 0) numbers(unit.numberStep);
  std::sort(out.numbers.begin(), out.numbers.end(), [](const RulerNumber& a, const RulerNumber& b) {
    return a.position < b.position;
  });
  return out;
}

int RulerSnap(int position, int textEnd, const std::vector<int>& ticks, float pixelsPerInch, bool rightToLeft) {
  // Twips that look about equally wide at each zoom, a little over 5 pixels: 80 at 96 pixels per
  // inch, 40 at 192.
  const int tolerance = int(80.0 / pixelsPerInch * 96.0 + 0.5);
  // Ticks count from the side where the text starts, so a right-to-left position is mirrored
  // before the comparison and mirrored back on return. With a text end of 9000, position 8000 is
  // compared as 1000.
  const int p = rightToLeft ? textEnd - position : position;
  int snapped = p;
  // The two ends of the text are tried before the ticks, so they win where both are near. Among
  // the ticks, the first in list order within the tolerance is taken.
  if (std::abs(p) < tolerance) {
    snapped = 0;
  } else if (std::abs(p - textEnd) < tolerance) {
    snapped = textEnd;
  } else {
    for (int t : ticks)
      if (std::abs(p - t) < tolerance) {
        snapped = t;
        break;
      }
  }
  return rightToLeft ? textEnd - snapped : snapped;
}

RulerLimits RulerMarkerLimits(RulerMarker marker, char alignment, int start, int firstLine, int end, int marginLeft,
                              int pageWidth) {
  const int left = -marginLeft, right = pageWidth - marginLeft;
  // A tab stop may go anywhere across the page, margins included, and the marker positions are not
  // looked at.
  if (marker == RULER_TAB) return {left, right};
  if (alignment == 'R') {
    switch (marker) {
      case RULER_START: return {left, std::min(firstLine, end)};
      default: return {start, right};
    }
  }
  switch (marker) {
    // The end marker cannot pass the one further in: with start at 0 and first line at 360, it
    // stops at 360. The other two markers may go from the page edge up to the end marker.
    case RULER_END: return {std::max(start, firstLine), right};
    default: return {left, end};
  }
}

ViewParagraphFormat RulerParagraphFromMarkers(char alignment, int start, int firstLine, int end, int textEnd) {
  ViewParagraphFormat f;
  f.mask = VIEW_PFM_RULER;
  f.alignment = uint8_t(alignment);
  f.startIndent = start;
  f.rightIndent = textEnd - end;
  f.offset = alignment == 'R' ? end - firstLine : firstLine - start;
  f.tabCount = 0;
  return f;
}

void RulerMarkersFromParagraph(const ViewParagraphFormat& format, int textEnd, bool indentsFromAttributes, int* start,
                               int* firstLine, int* end) {
  *start = format.startIndent;
  *end = textEnd - format.rightIndent;
  // Without indents from attributes *firstLine is not written, so the caller has to give it a
  // value beforehand.
  if (indentsFromAttributes)
    *firstLine = (format.alignment & 0xFF) == 'R' ? textEnd - format.offset : format.startIndent + format.offset;
}

// ---- Markers

int CRulerItem::ImageLeft() const {
  // The left edge in pixels from the ruler's origin, which Draw adds later. Anchor 6 centres the
  // image on the position, 0 starts it there, and other values end it there: 9 pixels wide and
  // centred on 50, it starts at 46.
  const int x = ruler ? RulerTwipsToPixels(position, ruler->m_fPixelsPerInch) : 0;
  return anchor == 6 ? x - width / 2 : anchor == 0 ? x : x - width;
}

bool CRulerItem::HitTest(wxPoint point) const {
  const int left = ImageLeft();
  return point.x >= left && point.x < left + width && point.y >= top && point.y < top + height;
}

void CRulerItem::Draw(wxDC& dc) const {
  if (!ruler) return;
  const int x = ruler->m_originX + ImageLeft(), y = ruler->m_stripTop + top;
  dc.SetPen(wxPen(wxColour(64, 64, 64)));
  dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  switch (shape) {
    case SHAPE_BOX: dc.DrawRectangle(x, y, width, height); break;
    case SHAPE_UP: {
      const wxPoint p[3] = {{x + width / 2, y}, {x + width - 1, y + height - 1}, {x, y + height - 1}};
      dc.DrawPolygon(3, p);
      break;
    }
    case SHAPE_DOWN: {
      const wxPoint p[3] = {{x, y}, {x + width - 1, y}, {x + width / 2, y + height - 1}};
      dc.DrawPolygon(3, p);
      break;
    }
    case SHAPE_TAB: break;
  }
}

void CRulerItem::Track(int twips, bool shift, bool inside) {
  if (!ruler) return;
  // The limits are applied first and the snap after them; Shift leaves the snap out.
  int p = std::min(maximum, std::max(twips, minimum));
  if (!shift) p = RulerSnap(p, ruler->TextEnd(), ruler->m_ticks, ruler->m_fPixelsPerInch, ruler->m_bRightToLeft);
  SetPosition(p);
  if (!inside || ruler->m_unit.twipsPerUnit <= 0) return;
  const wxString name = LoadString(unsigned(ruler->m_unit.nameId));
  const double per = ruler->m_unit.twipsPerUnit;
  // Right-to-left text is measured from its right edge: with a text end of 9000 and 1440 twips to
  // the unit, position 7560 reads 1.00.
  ruler->ShowStatus(ruler->m_bRightToLeft
                        ? wxString::Format("|<-- %.2f %s --|", (ruler->TextEnd() - position) / per, name)
                        : wxString::Format("|-- %.2f %s -->|", position / per, name));
}

bool CComboRulerItem::HitTest(wxPoint point) const {
  // Remembers which part was hit, because SetPosition behaves differently for each. The box is
  // tested on its own first, so boxHit is refreshed even when the triangle is what was hit.
  boxHit = CRulerItem::HitTest(point);
  return boxHit || triangle.HitTest(point);
}

void CComboRulerItem::SetPosition(int twips) {
  // Dragging by the box takes the linked marker along by the same distance, dragging by the
  // triangle leaves it. Moving from 360 to 720 by the box takes a first line at 720 to 1080. The
  // distance needs the old position, so this comes before the assignment.
  if (boxHit && linked) linked->SetPosition(linked->position + (twips - position));
  position = twips;
  triangle.SetPosition(twips);
}

void CComboRulerItem::SetTop(int pixels) {
  // The triangle sits on top and the box starts right below it.
  triangle.SetTop(pixels);
  top = pixels + triangle.height;
}

void CComboRulerItem::SetAnchor(int kind) {
  anchor = kind;
  triangle.SetAnchor(kind);
}

void CComboRulerItem::SetRuler(CRulerBar* bar) {
  // The triangle is a full item of its own and converts its position through its own ruler
  // pointer, so the pair must share the same one.
  ruler = bar;
  triangle.SetRuler(bar);
}

void CComboRulerItem::SetLimits(int low, int high) {
  CRulerItem::SetLimits(low, high);
  triangle.SetLimits(low, high);
}

void CComboRulerItem::DrawPair(wxDC& dc, bool drawBox) const {
  if (drawBox) CRulerItem::Draw(dc);
  triangle.Draw(dc);
}

void CTabRulerItem::Draw(wxDC& dc) const {
  // Position 0 marks a free slot, so there is nothing to draw.
  if (!ruler || position == 0) return;
  // The tab's kind as its mark: an L for a left stop, mirrored for a right one, a T for a centred
  // one and a T with a dot for a decimal one.
  const int x = ruler->m_originX + ImageLeft(), y = ruler->m_stripTop + top;
  const int mid = x + width / 2, bottom = y + height - 1;
  dc.SetPen(wxPen(*wxBLACK, 2));
  switch (type) {
    case 'L': dc.DrawLine(x, y, x, bottom); dc.DrawLine(x, bottom, x + width, bottom); break;
    case 'R': dc.DrawLine(x + width - 1, y, x + width - 1, bottom); dc.DrawLine(x - 1, bottom, x + width - 1, bottom); break;
    default:
      dc.DrawLine(mid, y, mid, bottom);
      dc.DrawLine(x, bottom, x + width, bottom);
      if (type == 'D' || type == 'S') dc.DrawPoint(x + width, y + 1);
      break;
  }
}

// Off the strip, or with nothing being edited, the stop goes to position 0, where Draw leaves it
// out. It disappears under the pointer, and shows again if the pointer returns to the strip during
// editing.
void CTabRulerItem::Track(int twips, bool shift, bool inside) {
  if (inside && ruler && ruler->m_bActive) CRulerItem::Track(twips, shift, inside);
  else CRulerItem::Track(0, true, false);
}

// ---- The bar

// The frame finds the bar by its class (View > Rulers works once the bar is docked).
wxIMPLEMENT_CLASS(CRulerBar, wxWindow);

CRulerBar::CRulerBar(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxCLIP_SIBLINGS, "Ruler"),
      m_start(9, 6, 8),
      m_firstLine(CRulerItem::SHAPE_DOWN, 9, 8),
      m_end(9, 6, 8) {
  // wxAutoBufferedPaintDC needs this style, and OnPaint clears the whole background itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetLabel("Ruler");
  SetMinSize(wxSize(-1, FromDIP(30)));
  m_stripTop = FromDIP(4);
  // Both end markers carry the first-line marker along when they are dragged by their box.
  m_start.linked = &m_firstLine;
  m_end.linked = &m_firstLine;
  for (CRulerItem* item : {static_cast<CRulerItem*>(&m_start), &m_firstLine, static_cast<CRulerItem*>(&m_end)}) {
    item->SetRuler(this);
  }
  m_start.SetTop(FromDIP(9));
  m_end.SetTop(FromDIP(9));
  m_firstLine.SetTop(-FromDIP(1));
  for (CTabRulerItem& slot : m_tabs) {
    slot.SetRuler(this);
    slot.SetTop(FromDIP(8));
    // Provisional limits; ApplyDragLimits sets the real ones at each press.
    slot.SetLimits(0, 100);
  }
  Bind(wxEVT_PAINT, &CRulerBar::OnPaint, this);
  Bind(wxEVT_IDLE, &CRulerBar::OnIdle, this);
  Bind(wxEVT_LEFT_DOWN, &CRulerBar::OnLeftDown, this);
  Bind(wxEVT_MOTION, &CRulerBar::OnMotion, this);
  Bind(wxEVT_LEFT_UP, &CRulerBar::OnLeftUp, this);
  Bind(wxEVT_RIGHT_DOWN, &CRulerBar::OnRightDown, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CRulerBar::OnCaptureLost, this);
}

int CRulerBar::StripHeight() const { return FromDIP(17); }

COrvaloUnekView* CRulerBar::View() const {
  // A drag stays with the view it began in, even when another one becomes active before the
  // release.
  if (m_pDragView) return m_pDragView;
  ViewHost* host = ViewHost::Get();
  return host ? host->ActiveView() : nullptr;
}

void CRulerBar::ShowStatus(const wxString& text) {
  if (ViewHost* host = ViewHost::Get()) host->ShowStatusText(text);
}

void CRulerBar::SetActive(bool active) {
  if (m_bActive != active) Refresh();
  m_bActive = active;
  Enable(true);
}

void CRulerBar::LoadTabs(ZPArray* tabs) {
  const int textEnd = TextEnd();
  int next = 0;
  // No array counts as an empty one, and stops beyond the number of slots are not shown.
  const int32_t count = tabs ? std::min<int32_t>(zpArrayGetCount(tabs), kTabSlots) : 0;
  for (int32_t j = 0; j < count; j++) {
    ZPObj* item = zpArrayGet(tabs, j);
    ZPDict* tab = item && zpObjGetType(item) == ZPOBJ_DICT ? zpObjGetDict(item) : nullptr;
    if (!tab) continue;
    double points = zpTabGetPos(tab);
    // Stops are stored in points from the side where the text starts. With a text end of 9000
    // twips, or 450 points, a right-to-left stop at 100 lies at 350 points and is shown at 7000
    // twips.
    if (m_bRightToLeft) points = textEnd / 20.0 - points;
    CTabRulerItem& slot = m_tabs[size_t(next++)];
    slot.position = int(points * 20);
    slot.type = zpTabGetType(tab);
    slot.tab = tab;
    slot.hitState = 0;
  }
  // The slots after the last stop are freed, so that PressAt can hand them out and no pointer to
  // an earlier paragraph's stop remains.
  for (size_t k = size_t(next); k < m_tabs.size(); k++) {
    m_tabs[k].position = 0;
    m_tabs[k].tab = nullptr;
    m_tabs[k].hitState = 0;
  }
  m_pTabsShown = tabs;
}

void CRulerBar::RefreshFromView(COrvaloUnekView* view) {
  // The view still has the old indents during a drag, and copying them would pull the marker out
  // of the user's hand.
  if (m_pDragged) return;
  bool changed = false;
  // Notes whether a field really changed. This method runs on idle events, and a repaint each time
  // would keep the bar busy for nothing.
  auto set = [&changed](auto& field, auto value) {
    if (field != value) {
      field = value;
      changed = true;
    }
  };
  set(m_bActive, view && view->IsEditingText());
  const RulerUnitRow unit = RulerUnitFromPrefs();
  if (unit.twipsPerUnit != m_unit.twipsPerUnit || unit.nameId != m_unit.nameId) {
    m_unit = unit;
    m_nUnitIndex = appPrefsGetUnits(GetAppPrefs(), 0);
    changed = true;
  }
  // Without a page the last measurements stay, and only a change of unit or of the editing state
  // is painted.
  if (!view || !view->GetCanvas() || view->GetCurPageNum() < 0) {
    if (changed) Refresh();
    return;
  }
  COrvaloUnekViewLayout& layout = view->GetLayout();
  ZPRect box = layout.GetPageBox(-1);
  dvkRectNormalise(&box);
  set(m_pageWidth, PointsToTwips(box.right - box.left));
  set(m_pageHeight, PointsToTwips(box.top - box.bottom));
  const ViewTwipsMargins margins = view->GetTextBlockTwips();
  set(m_marginLeft, margins.left);
  set(m_marginTop, margins.top);
  set(m_marginRight, margins.right);
  set(m_marginBottom, margins.bottom);

  int extra = 0;
  const ViewParagraphFormat& format = view->GetParagraphFormat(&extra);
  const bool rtl = (format.mask & VIEW_PFM_RTLPARA) != 0;
  const bool rtlChanged = rtl != m_bRightToLeft;
  set(m_bRightToLeft, rtl);
  set(m_alignment, format.alignment ? char(format.alignment & 0xFF) : 'L');
  set(m_bIndentsFromAttributes, extra != 0);
  // Filled with the present positions first, because RulerMarkersFromParagraph may leave the first
  // line alone.
  int start = m_start.position, first = m_firstLine.position, end = m_end.position;
  RulerMarkersFromParagraph(format, TextEnd(), m_bIndentsFromAttributes, &start, &first, &end);
  if (start != m_start.position || first != m_firstLine.position || end != m_end.position) changed = true;
  // Has to come before the SetPosition calls: with boxHit still set from an earlier hit test,
  // moving the start or end marker would shift the first-line marker too.
  m_start.boxHit = m_end.boxHit = false;
  m_start.SetPosition(start);
  m_firstLine.SetPosition(first);
  m_end.SetPosition(end);

  int fromCache = 0;
  ZPArray* tabs = view->GetParagraphTabs(&fromCache);
  // TakeTabsDirty stands first so that it is called on each pass that gets here, whatever the
  // other tests say. A change of direction needs a reload because the slots hold mirrored
  // positions.
  if (view->TakeTabsDirty() || tabs != m_pTabsShown || rtlChanged) {
    LoadTabs(tabs);
    changed = true;
  }

  // The origin: the block's left edge (the page's when nothing is edited) on the bar.
  const ViewRect page = view->GetPageRect(view->GetCurPageNum());
  const ViewPoint client = layout.ViewToClient(ViewPoint{page.left, page.top});
  const double zoom = view->GetZoomFactor();
  const wxPoint onScreen = view->GetCanvas()->ClientToScreen(wxPoint(0, 0));
  // The canvas and the bar are separate windows, so their distance is taken on the screen. It
  // moves a canvas x to the matching x on the bar.
  const int offset = onScreen.x - ClientToScreen(wxPoint(0, 0)).x;
  set(m_originX, offset + int(m_marginLeft * zoom / 20.0 + client.x + 0.5));
  // A point is one pixel at zoom 1, which makes 72 pixels per inch; at zoom 1.5 it is 108, and a
  // margin of 1440 twips is 108 pixels wide here and in the origin above.
  const float ppi = float(zoom * 72.0);
  if (std::fabs(ppi - m_fPixelsPerInch) >= 0.0005f) {
    m_fPixelsPerInch = ppi;
    changed = true;
  }
  if (changed) Refresh();
}

void CRulerBar::OnIdle(wxIdleEvent& event) {
  event.Skip();
  if (IsShownOnScreen()) RefreshFromView(View());
}

void CRulerBar::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  // Filled again below with the ticks that are painted. Track snaps to this list, so a drag
  // catches on the ticks the user can see.
  m_ticks.clear();
  if (!View() || m_unit.twipsPerUnit <= 0) return;
  const int textEnd = TextEnd();
  const int height = StripHeight();
  const wxColour frame = ColourFromRef(GetThemeColour(8));
  wxColour fill = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  // Shows the state by colour: the button face when nothing is edited, white when the indents come
  // from attributes, and a pale blue otherwise.
  if (m_bActive) fill = m_bIndentsFromAttributes ? *wxWHITE : wxColour(220, 230, 245);
  dc.SetPen(wxPen(frame));
  dc.SetBrush(wxBrush(fill));
  const int x0 = ClientX(0), x1 = ClientX(textEnd);
  dc.DrawRectangle(std::min(x0, x1), m_stripTop, std::abs(x1 - x0) + 1, height);

  // Mirrors for drawing only. m_ticks takes the unmirrored positions, since RulerSnap does its own
  // mirroring.
  auto shownX = [&](int p) { return ClientX(m_bRightToLeft ? textEnd - p : p); };
  const RulerTicks layout = RulerLayoutTicks(m_unit, textEnd, m_pageWidth, m_marginLeft, m_fPixelsPerInch);
  const int lengths[2] = {FromDIP(3), FromDIP(5)};
  for (const RulerTick& t : layout.ticks) {
    const int x = shownX(t.position);
    dc.DrawLine(x, m_stripTop + height - lengths[t.length], x, m_stripTop + height);
    m_ticks.push_back(t.position);
  }
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetPixelSize(wxSize(0, FromDIP(8)));
  dc.SetFont(font);
  dc.SetTextForeground(frame);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  for (const RulerNumber& n : layout.numbers) {
    const wxString text = wxString::Format("%d", n.value);
    const wxSize size = dc.GetTextExtent(text);
    dc.DrawText(text, shownX(n.position) - size.x / 2, m_stripTop + height / 2 - size.y / 2 - FromDIP(1));
  }
  for (const CTabRulerItem& slot : m_tabs) slot.Draw(dc);
  if (m_bActive) {
    // The box that moves the first line along appears on one side only: at the start marker for
    // left-aligned text, at the end marker for right-aligned. Centred text shows no first-line
    // marker.
    m_start.DrawPair(dc, m_bIndentsFromAttributes && m_alignment == 'L');
    if (m_bIndentsFromAttributes && m_alignment != 'C') m_firstLine.Draw(dc);
    m_end.DrawPair(dc, m_bIndentsFromAttributes && m_alignment == 'R');
  }
}

bool CRulerBar::InsideStrip(wxPoint client) const {
  // The strip counts as inside across the whole page width, margins included, not just over the
  // text. Stops can therefore be dragged into the margins.
  const int left = ClientX(0) - RulerTwipsToPixels(m_marginLeft, m_fPixelsPerInch);
  const int right = ClientX(m_pageWidth - m_marginLeft);
  return client.x >= left && client.x <= right && client.y >= m_stripTop && client.y < m_stripTop + StripHeight();
}

CTabRulerItem* CRulerBar::TabAt(wxPoint ruler) {
  for (CTabRulerItem& slot : m_tabs)
    if (slot.HitTest(ruler)) return &slot;
  return nullptr;
}

void CRulerBar::ApplyDragLimits() {
  for (auto [item, marker] : {std::pair<CRulerItem*, RulerMarker>{&m_start, RULER_START},
                              {&m_firstLine, RULER_FIRST_LINE},
                              {&m_end, RULER_END}}) {
    // The limits are taken from where the other markers stand at the press and stay fixed for the
    // drag.
    const RulerLimits l = RulerMarkerLimits(marker, m_alignment, m_start.position, m_firstLine.position, m_end.position,
                                            m_marginLeft, m_pageWidth);
    item->SetLimits(l.minimum, l.maximum);
  }
  const RulerLimits tabs = RulerMarkerLimits(RULER_TAB, m_alignment, 0, 0, 0, m_marginLeft, m_pageWidth);
  for (CTabRulerItem& slot : m_tabs) slot.SetLimits(tabs.minimum, tabs.maximum);
}

void CRulerBar::PressAt(wxPoint client, bool shift) {
  if (m_pDragged) return;
  // Where images overlap, the first match below gets the drag: the start marker, then the first
  // line, the end marker and the stops.
  const wxPoint p = RulerPoint(client);
  // Nothing edited: the markers and stops are not shown, and a press takes a free slot, which
  // hands out a guide.
  if (!m_bActive) {
  } else if (m_start.HitTest(p)) m_pDragged = &m_start;
  else if (m_bIndentsFromAttributes && m_firstLine.HitTest(p)) m_pDragged = &m_firstLine;
  else if (m_end.HitTest(p)) m_pDragged = &m_end;
  else if (CTabRulerItem* slot = TabAt(p)) {
    slot->hitState = 2;
    m_pDragged = slot;
  }
  if (!m_pDragged) {
    // The first free slot becomes a new stop or a guide, depending on where it goes. When all
    // slots are taken, the press does nothing.
    for (CTabRulerItem& slot : m_tabs)
      if (slot.position == 0) {
        slot.tab = nullptr;
        // The type last chosen from the context menu, or 'L' when none is stored.
        slot.type = GetProfileInt("Ruler", "TabType", 'L');
        slot.hitState = 3;
        m_pDragged = &slot;
        break;
      }
  }
  if (!m_pDragged) return;
  // Keeps the view for the rest of the drag; from here on View returns this one.
  m_pDragView = View();
  m_pDragged->tracking = true;
  // Must come before MoveTo, whose Track call clamps to these limits.
  ApplyDragLimits();
  MoveTo(client, shift);
}

bool CRulerBar::DraggingGuide(bool inside) const {
  const bool tab = m_pDragged && m_pDragged != &m_start && m_pDragged != &m_end && m_pDragged != &m_firstLine;
  // A stop that was already there (hitState 2) never turns into a guide. A new one is a guide
  // unless it is over the strip while text is edited.
  return tab && m_pDragged->hitState != 2 && !(inside && m_bActive);
}

void CRulerBar::MoveTo(wxPoint client, bool shift) {
  if (!m_pDragged) return;
  const bool inside = InsideStrip(client);
  m_pDragged->Track(TwipsAt(client.x), shift, inside);
  // A new slot off the strip (or any press while nothing is edited) is a guide on its way.
  COrvaloUnekView* view = View();
  if (view && DraggingGuide(inside)) view->TrackHorizontalGuide(ClientToScreen(client));
  else if (view) view->CancelGuideDrag();
  Refresh();
}

void CRulerBar::ReleaseAt(wxPoint client, bool shift) {
  if (!m_pDragged) return;
  // Takes the release point as a last move, so the result is right even when no motion event came
  // just before.
  MoveTo(client, shift);
  CRulerItem* dragged = m_pDragged;
  dragged->tracking = false;
  COrvaloUnekView* view = View();
  const bool inside = InsideStrip(client);
  // A guide is dropped only off the strip; let go over it, the guide is cancelled.
  if (view && DraggingGuide(inside) && !inside) view->DropHorizontalGuide(ClientToScreen(client));
  else if (view) view->CancelGuideDrag();
  ShowStatus(wxString());
  if (m_bActive && view) {
    if (dragged == &m_start || dragged == &m_end || dragged == &m_firstLine) {
      const ViewParagraphFormat f =
          RulerParagraphFromMarkers(m_alignment, m_start.position, m_firstLine.position, m_end.position, TextEnd());
      // Tells the view which marker was moved: 1 for the start, 2 for the end, 0 for the first
      // line.
      const int mode = dragged == &m_start ? 1 : dragged == &m_end ? 2 : 0;
      view->ApplyRulerIndents(f.startIndent, f.rightIndent, f.offset, mode);
    } else {
      DropTab(*static_cast<CTabRulerItem*>(dragged), InsideStrip(client));
    }
  }
  m_start.boxHit = m_end.boxHit = false;
  // Cleared before the refresh below, which returns at once while something is being dragged. The
  // local view pointer still names the drag's view.
  m_pDragged = nullptr;
  m_pDragView = nullptr;
  if (view) {
    RefreshFromView(view);
    int fromCache = 0;
    // Loads the stops even when the refresh saw no change in them, so a slot that was used only
    // for a guide is free again.
    LoadTabs(view->GetParagraphTabs(&fromCache));
  }
  Refresh();
}

void CRulerBar::DropTab(CTabRulerItem& slot, bool inside) {
  COrvaloUnekView* view = View();
  if (!view) return;
  double x = slot.position / 20.0;
  // Undoes the mirroring of LoadTabs: with a text end of 9000 twips, a slot at 7000 is 350 points
  // and is stored as 100.
  if (m_bRightToLeft) x = TextEnd() / 20.0 - x;
  // An existing stop is moved when let go on the strip and removed when let go off it.
  if (slot.tab && slot.hitState == 2) {
    if (!inside) view->RemoveTab(slot.tab);
    else view->ModifyTab(slot.tab, float(x), -1, -1);
  } else if (inside && slot.position != 0) {
    // A new stop; one dragged off the strip became a guide and leaves no stop.
    slot.tab = view->AddTab(slot.type, float(x));
  }
  slot.hitState = 0;
}

void CRulerBar::ChooseTabType(wxPoint client, int type) {
  CTabRulerItem* slot = TabAt(RulerPoint(client));
  COrvaloUnekView* view = View();
  if (!slot || !slot->tab || !view) return;
  // Read before ModifyTab, so that the comparison at the end still has the earlier type.
  const int old = zpTabGetType(slot->tab);
  view->ModifyTab(slot->tab, zpTabGetPos(slot->tab), type, -1);
  int fromCache = 0;
  LoadTabs(view->GetParagraphTabs(&fromCache));
  Refresh();
  // PressAt reads this value, so the next new stop gets the type chosen here.
  if (type != old) WriteProfileInt("Ruler", "TabType", type);
}

void CRulerBar::EditTabOptions(CTabRulerItem* slot) {
  COrvaloUnekView* view = View();
  if (!slot || !slot->tab || !view) return;
  CTabOptions dialog(slot->tab, wxGetTopLevelParent(this));
  // The page is not drawn again under the dialog, before or after.
  view->SetSkipPaints(1);
  const int answer = dialog.DoModal();
  view->SetSkipPaints(1);
  if (answer != IDOK) return;
  view->ModifyTabOptions(slot->tab, dialog.Leader(), dialog.Trailers(), dialog.InheritsFID());
  int fromCache = 0;
  LoadTabs(view->GetParagraphTabs(&fromCache));
  Refresh();
}

void CRulerBar::OnLeftDown(wxMouseEvent& event) {
  PressAt(event.GetPosition(), event.ShiftDown());
  // With the capture, motion and release also arrive from outside the bar, which removing a stop
  // and placing a guide depend on. It is taken only when the press picked something up.
  if (m_pDragged && !HasCapture()) CaptureMouse();
}

void CRulerBar::OnMotion(wxMouseEvent& event) {
  if (m_pDragged && event.LeftIsDown()) MoveTo(event.GetPosition(), event.ShiftDown());
}

void CRulerBar::OnLeftUp(wxMouseEvent& event) {
  if (HasCapture()) ReleaseMouse();
  ReleaseAt(event.GetPosition(), event.ShiftDown());
}

void CRulerBar::OnCaptureLost(wxMouseCaptureLostEvent&) {
  if (!m_pDragged) return;
  // The drag ends where it is, without a guide.
  if (COrvaloUnekView* view = View()) view->CancelGuideDrag();
  m_pDragged->tracking = false;
  m_pDragged = nullptr;
  m_pDragView = nullptr;
  Refresh();
}

void CRulerBar::OnRightDown(wxMouseEvent& event) {
  const wxPoint client = event.GetPosition();
  CTabRulerItem* slot = m_bActive ? TabAt(RulerPoint(client)) : nullptr;
  if (!slot || !slot->tab) return;
  // The menu uses the type letters as item ids, so this one must differ from them: 'L' is 76, 'C'
  // 67, 'R' 82 and 'D' 68.
  enum { kOptions = 101 };
  wxMenu menu;
  const struct {
    int type;
    unsigned text;
  } items[] = {{'L', 458}, {'C', 464}, {'R', 471}, {'D', 473}};
  for (const auto& item : items) menu.AppendCheckItem(item.type, LoadString(item.text))->Check(slot->type == item.type);
  menu.AppendSeparator();
  menu.Append(kOptions, LoadString(472));
  // Closing the menu without a choice gives an id that matches none of the cases below.
  const int chosen = GetPopupMenuSelectionFromUser(menu, client);
  if (chosen == kOptions) {
    EditTabOptions(slot);
  } else if (chosen == 'L' || chosen == 'C' || chosen == 'R' || chosen == 'D') {
    ChooseTabType(client, chosen);
  }
}

// ---- The vertical ruler

wxIMPLEMENT_CLASS(CVRulerBar, wxWindow);

CVRulerBar::CVRulerBar(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxCLIP_SIBLINGS, "VRuler") {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetLabel("VRuler");
  SetMinSize(wxSize(FromDIP(20), -1));
  Bind(wxEVT_PAINT, &CVRulerBar::OnPaint, this);
  Bind(wxEVT_IDLE, &CVRulerBar::OnIdle, this);
  Bind(wxEVT_LEFT_DOWN, &CVRulerBar::OnLeftDown, this);
  Bind(wxEVT_MOTION, &CVRulerBar::OnMotion, this);
  Bind(wxEVT_LEFT_UP, &CVRulerBar::OnLeftUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CVRulerBar::OnCaptureLost, this);
}

void CVRulerBar::PressAt(wxPoint client) {
  if (m_bDragging) return;
  m_bDragging = true;
  // Kept until the release, so the guide ends up in the view where the drag started.
  m_pDragView = View();
  MoveTo(client);
}

void CVRulerBar::MoveTo(wxPoint client) {
  if (!m_bDragging) return;
  if (COrvaloUnekView* view = View()) view->TrackVerticalGuide(ClientToScreen(client));
}

void CVRulerBar::ReleaseAt(wxPoint client) {
  if (!m_bDragging) return;
  MoveTo(client);
  // Over the ruler itself the guide is dropped; anywhere else it lands where the pointer is.
  const bool overRuler = wxRect(GetClientSize()).Contains(client);
  if (COrvaloUnekView* view = View()) {
    if (overRuler) view->CancelGuideDrag();
    else view->DropVerticalGuide(ClientToScreen(client));
  }
  if (ViewHost* host = ViewHost::Get()) host->ShowStatusText(wxString());
  m_bDragging = false;
  m_pDragView = nullptr;
}

void CVRulerBar::OnLeftDown(wxMouseEvent& event) {
  PressAt(event.GetPosition());
  // Guides are placed outside the ruler, so without the capture the moves and the release there
  // would not reach it.
  if (m_bDragging && !HasCapture()) CaptureMouse();
}

void CVRulerBar::OnMotion(wxMouseEvent& event) {
  if (m_bDragging && event.LeftIsDown()) MoveTo(event.GetPosition());
}

void CVRulerBar::OnLeftUp(wxMouseEvent& event) {
  if (HasCapture()) ReleaseMouse();
  ReleaseAt(event.GetPosition());
}

void CVRulerBar::OnCaptureLost(wxMouseCaptureLostEvent&) {
  if (!m_bDragging) return;
  // The system has taken the mouse away, so no release will follow; the guide is given up and the
  // drag state is cleared for the next press.
  if (COrvaloUnekView* view = View()) view->CancelGuideDrag();
  m_bDragging = false;
  m_pDragView = nullptr;
}

int CVRulerBar::StripWidth() const { return FromDIP(17); }

COrvaloUnekView* CVRulerBar::View() const {
  if (m_pDragView) return m_pDragView;
  ViewHost* host = ViewHost::Get();
  return host ? host->ActiveView() : nullptr;
}

std::vector<VRulerPageScale> CVRulerBar::PageScales(COrvaloUnekView* view) const {
  std::vector<VRulerPageScale> out;
  if (!view || !view->GetCanvas()) return out;
  COrvaloUnekViewLayout& layout = view->GetLayout();
  const double zoom = view->GetZoomFactor();
  const int offset = view->GetCanvas()->ClientToScreen(wxPoint(0, 0)).y - ClientToScreen(wxPoint(0, 0)).y;
  for (int32_t page : view->GetVisiblePages()) {
    ZPRect box = layout.GetPageBox(page);
    dvkRectNormalise(&box);
    VRulerPageScale scale{page, 0, 0, PointsToTwips(box.top - box.bottom), 0};
    // The edited block's margins on its own page; the page's edges elsewhere.
    const ViewTwipsMargins m = view->GetTextBlockTwips(page);
    // Only the current page can hold the block being edited. The other visible pages get margins
    // of 0, so their scale starts at the page's top edge.
    const bool blockHere = view->IsEditingText() && page == view->GetCurPageNum();
    scale.marginTop = blockHere ? m.top : 0;
    // What the margins leave: a page 15840 high with 1440 above and below gives 12960.
    scale.textEnd = scale.pageHeight - scale.marginTop - (blockHere ? m.bottom : 0);
    const ViewRect r = view->GetPageRect(page);
    const ViewPoint client = layout.ViewToClient(ViewPoint{r.left, r.top});
    // Twips to pixels at this zoom, rounded: a top margin of 1440 is 72 pixels at zoom 1.
    scale.originY = offset + client.y + int(scale.marginTop * zoom / 20.0 + 0.5);
    out.push_back(scale);
  }
  return out;
}

void CVRulerBar::OnIdle(wxIdleEvent& event) {
  event.Skip();
  if (!IsShownOnScreen()) return;
  COrvaloUnekView* view = View();
  const RulerUnitRow unit = RulerUnitFromPrefs();
  // Without a view the last scale is kept, so losing the view does not count as a zoom change.
  const float ppi = view ? float(view->GetZoomFactor() * 72.0) : m_fPixelsPerInch;
  std::vector<VRulerPageScale> scales = PageScales(view);
  // The sizes are compared first because std::equal is given no end for the second list.
  const bool same = scales.size() == m_shown.size() &&
                    std::equal(scales.begin(), scales.end(), m_shown.begin(), [](const auto& a, const auto& b) {
                      return a.page == b.page && a.originY == b.originY && a.textEnd == b.textEnd;
                    });
  if (same && unit.twipsPerUnit == m_unit.twipsPerUnit && std::fabs(ppi - m_fPixelsPerInch) < 0.0005f) return;
  m_unit = unit;
  m_fPixelsPerInch = ppi;
  // OnPaint draws from this copy, so the next idle pass compares against what was last painted.
  m_shown = std::move(scales);
  Refresh();
}

void CVRulerBar::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  if (!View() || m_unit.twipsPerUnit <= 0) return;
  const wxColour frame = ColourFromRef(GetThemeColour(8));
  const int strip = StripWidth();
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetPixelSize(wxSize(0, FromDIP(8)));
  dc.SetFont(font);
  dc.SetTextForeground(frame);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const int lengths[2] = {FromDIP(3), FromDIP(5)};
  for (const VRulerPageScale& s : m_shown) {
    // Each page has its own origin, so the same twips land at a different height for each of them.
    auto y = [&](int twips) { return s.originY + RulerTwipsToPixels(twips, m_fPixelsPerInch); };
    dc.SetPen(wxPen(frame));
    dc.SetBrush(wxBrush(*wxWHITE));
    dc.DrawRectangle(0, y(0), strip, RulerTwipsToPixels(s.textEnd, m_fPixelsPerInch));
    const RulerTicks t = RulerLayoutTicks(m_unit, s.textEnd, s.pageHeight, s.marginTop, m_fPixelsPerInch);
    for (const RulerTick& tick : t.ticks) dc.DrawLine(strip - lengths[tick.length], y(tick.position), strip, y(tick.position));
    for (const RulerNumber& n : t.numbers) {
      const wxString text = wxString::Format("%d", n.value);
      const wxSize size = dc.GetTextExtent(text);
      dc.DrawText(text, strip / 2 - size.x / 2 - FromDIP(1), y(n.position) - size.y / 2);
    }
  }
}

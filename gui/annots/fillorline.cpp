// The fill/line preview.
#include "gui/annots/fillorline.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "gui/controls/colourvalue.h"

namespace {

// The pen colour of the diagonal that DrawSwatch puts across a swatch of kind COLOUR_KIND_NONE.
const wxColour kNoColourStroke(128, 0, 0);

// The swap icon: a curved arrow with a head at each end, in the top-left 10 x 10 pixels.
void drawSwapIcon(wxDC& dc, const wxPoint& at) {
  dc.SetPen(wxPen(*wxBLACK, 1));
  // DrawArc fills its sector with the current brush, so the brush is transparent for the curve and
  // turns black only for the arrow heads.
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  // wxDC draws arcs counter-clockwise: from (8,8) to (1,1) around (1,8), a quarter circle of
  // radius 7.
  dc.DrawArc(at.x + 8, at.y + 8, at.x + 1, at.y + 1, at.x + 1, at.y + 8);
  const wxPoint left[3] = {{at.x, at.y + 1}, {at.x + 3, at.y - 1}, {at.x + 3, at.y + 3}};
  const wxPoint bottom[3] = {{at.x + 8, at.y + 9}, {at.x + 6, at.y + 6}, {at.x + 10, at.y + 6}};
  dc.SetBrush(*wxBLACK_BRUSH);
  dc.DrawPolygon(3, left);
  dc.DrawPolygon(3, bottom);
}

// A question mark of the given pixel height at a point (the icons of a mixed colour).
void drawQuestion(wxDC& dc, const wxPoint& at, int height) {
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  // Width 0 leaves the character width to the font; only the pixel height is fixed.
  font.SetPixelSize(wxSize(0, height));
  font.MakeBold();
  dc.SetFont(font);
  dc.SetTextForeground(*wxBLACK);
  dc.DrawText("?", at);
}

}  // namespace

void FillOrLineSquares(const wxRect& item, wxRect* line, wxRect* fill) {
  const int w = item.GetWidth(), h = item.GetHeight();
  // GetRight and GetBottom name the last pixel inside, so 1 is added to get edges just past the
  // item. In a 48 x 48 item at the origin the line square covers 0 to 31 and the fill square 16 to
  // 47 on both axes, which overlap in 16 to 31.
  const int l = item.GetLeft(), t = item.GetTop(), r = item.GetRight() + 1, b = item.GetBottom() + 1;
  *line = wxRect(wxPoint(l, t), wxPoint(l + 2 * w / 3 - 1, t + 2 * h / 3 - 1));
  *fill = wxRect(wxPoint(r - 2 * w / 3, b - 2 * h / 3), wxPoint(r - 1, b - 1));
}

// In a low control this area reaches into the fill square: at 24 pixels high that square starts at
// row 8, and the icon covers rows 0 to 9.
wxRect FillOrLineSwapRect(const wxRect& item) { return wxRect(item.GetRight() + 1 - 10, item.GetTop(), 10, 10); }

CFillOrLine::CFillOrLine(wxWindow* parent, wxWindowID id, const wxSize& size)
    : COddButton(parent, id, ODD_BUTTON_PUSH, size), m_background(GetThemeColour(15)) {}

// Reading resets the count. It counts requests, not actual paints, since several Refresh calls may
// end in one paint.
int CFillOrLine::TakeRepaints() {
  const int n = m_nRepaints;
  m_nRepaints = 0;
  return n;
}

bool CFillOrLine::SetLineSwatch(int32_t kind, COLORREF colour) {
  if (kind == m_nLineKind && colour == m_lineColour) return false;
  m_nLineKind = kind;
  m_lineColour = colour;
  m_nRepaints++;
  // No background erase is needed, because DrawItem fills the whole rectangle itself. That avoids
  // flicker.
  Refresh(false);
  return true;
}

bool CFillOrLine::SetFillSwatch(int32_t kind, COLORREF colour) {
  if (kind == m_nFillKind && colour == m_fillColour) return false;
  m_nFillKind = kind;
  m_fillColour = colour;
  m_nRepaints++;
  Refresh(false);
  return true;
}

bool CFillOrLine::SetActiveSwatch(int32_t kind, COLORREF colour) {
  // Single mode draws only the line swatch, so the colour goes there even when the fill is the
  // active one.
  return m_bLineActive || m_bSingle ? SetLineSwatch(kind, colour) : SetFillSwatch(kind, colour);
}

void CFillOrLine::SetActiveLine(bool line) {
  m_bLineActive = line;
  // Unlike the swatch setters, this asks for a repaint even when the state stays the same.
  m_nRepaints++;
  Refresh(false);
}

void CFillOrLine::SwapSwatches() {
  // Kind and colour move together, as a colour means nothing without its kind. The active flag
  // stays, so the front square now shows what the back one had.
  std::swap(m_nLineKind, m_nFillKind);
  std::swap(m_lineColour, m_fillColour);
  m_nRepaints++;
  Refresh(false);
}

void CFillOrLine::Squares(wxRect* line, wxRect* fill) const { FillOrLineSquares(wxRect(GetClientSize()), line, fill); }

bool CFillOrLine::HitSwapIconAt(const wxPoint& at) const {
  // Single mode draws no swap icon, so nothing can be hit there.
  return !m_bSingle && FillOrLineSwapRect(wxRect(GetClientSize())).Contains(at);
}

bool CFillOrLine::HitActiveSwatchAt(const wxPoint& at) const {
  if (m_bSingle) return wxRect(GetClientSize()).Contains(at);
  wxRect line, fill;
  Squares(&line, &fill);
  // The front square wins where the two overlap.
  return (m_bLineActive ? line : fill).Contains(at);
}

bool CFillOrLine::HitInactiveSwatchAt(const wxPoint& at) const {
  // The front square is ruled out first, which gives it the overlap. In a 48 x 48 control with the
  // line active, (20,20) is active and (35,35) inactive. Neither square test excludes the swap
  // icon, so a caller has to ask for that first.
  if (m_bSingle || HitActiveSwatchAt(at)) return false;
  wxRect line, fill;
  Squares(&line, &fill);
  return (m_bLineActive ? fill : line).Contains(at);
}

void CFillOrLine::DrawSwatch(wxDC& dc, const wxRect& rect, int32_t kind, COLORREF colour, bool hollow) {
  const int l = rect.GetLeft(), t = rect.GetTop(), r = rect.GetRight() + 1, b = rect.GetBottom() + 1;
  const int w = rect.GetWidth(), h = rect.GetHeight();
  // For these two kinds the stored colour is ignored and the square is white, so that the stroke
  // or the question marks show up.
  const bool plain = kind == COLOUR_KIND_NONE || kind == COLOUR_KIND_MIXED;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(plain ? *wxWHITE : ColourFromRef(colour)));
  dc.DrawRectangle(wxRect(wxPoint(l + 2, t + 2), wxPoint(r - 1, b - 1)));
  // Cuts out the middle third, which makes the line colour look like a frame. A square 32 wide at
  // 0 has its hole from 11 to 22.
  if (hollow) {
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(wxRect(wxPoint(l + w / 3 + 1, t + h / 3 + 1), wxPoint(r - w / 3, b - h / 3)));
  }
  if (kind == COLOUR_KIND_NONE) {
    dc.SetPen(wxPen(kNoColourStroke, 3));
    dc.DrawLine(r - 1, t + 1, l + 2, b - 2);
  } else if (kind == COLOUR_KIND_MIXED) {
    // A wide hollow swatch gets a small question mark in each corner, since its middle is cut out.
    // Below 26 pixels, hollow or not, there is room for just one small mark. Otherwise a large one
    // is centred: at width 32 it starts 8 pixels in.
    if (hollow && w > 25) {
      for (const wxPoint& at : {wxPoint(l + 5, t + 5), wxPoint(l + 5, b - 15), wxPoint(r - 13, t + 5),
                                wxPoint(r - 13, b - 15)})
        drawQuestion(dc, at, 10);
    } else if (w < 26) {
      drawQuestion(dc, wxPoint(l + 8, t + 5), 10);
    } else {
      drawQuestion(dc, wxPoint(l + (w - 16) / 2, t + (h - 32) / 2), 32);
    }
  }
  // A sunken edge, then a black outline.
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  // DrawLine leaves out its end point, so the top edge runs to r + 1 to include column r.
  dc.DrawLine(l, b, l, t);
  dc.DrawLine(l, t, r + 1, t);
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
  dc.DrawLine(l + 1, b, r, b);
  dc.DrawLine(r, b, r, t);
  dc.SetPen(*wxBLACK_PEN);
  // With a transparent brush the rectangle is an outline only and leaves the swatch inside intact.
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(wxRect(wxPoint(l + 1, t + 1), wxPoint(r - 1, b - 1)));
}

void CFillOrLine::DrawItem(wxDC& dc, const wxRect& rect, bool focused) {
  // The background goes first and covers everything, since the repaints asked for here do not
  // erase.
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(ColourFromRef(m_background)));
  dc.DrawRectangle(rect);
  if (m_bSingle) {
    DrawSwatch(dc, rect, m_nLineKind, m_lineColour, false);
  } else {
    wxRect line, fill;
    FillOrLineSquares(rect, &line, &fill);
    // The inactive square is drawn first so that the active one covers it in the overlap, matching
    // the hit tests. The line square is hollow in either order, which tells it from the fill.
    if (m_bLineActive) {
      DrawSwatch(dc, fill, m_nFillKind, m_fillColour, false);
      DrawSwatch(dc, line, m_nLineKind, m_lineColour, true);
    } else {
      DrawSwatch(dc, line, m_nLineKind, m_lineColour, true);
      DrawSwatch(dc, fill, m_nFillKind, m_fillColour, false);
    }
    // Drawn after both squares so that it stays visible where a small control makes them overlap.
    drawSwapIcon(dc, FillOrLineSwapRect(rect).GetTopLeft());
  }
  if (focused) wxRendererNative::Get().DrawFocusRect(this, dc, rect);
}

// The colour buttons.
#include "gui/annots/colourbuttons.h"

#include <algorithm>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

namespace {

// The component of a colour a button is told: none when negative.
COLORREF refOf(int red, int green, int blue) {
  // Components above the range are clamped, so 300 becomes 255. SetFill and SetLine turn negative
  // ones into "none" before they call this.
  return RGB(unsigned(std::clamp(red, 0, 255)), unsigned(std::clamp(green, 0, 255)), unsigned(std::clamp(blue, 0, 255)));
}

// Takes the margin off all four sides: a 14 x 14 rectangle at (1, 1) shrunk by 3 is 8 x 8 at (4,
// 4).
wxRect shrunk(const wxRect& r, int by) { return wxRect(r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by); }

wxColour shadowColour() { return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW); }

// Shadow colour on the left and top edges and highlight on the right and bottom ones make the
// rectangle look sunken.
void frame3D(wxDC& dc, const wxRect& r) {
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.SetPen(wxPen(shadowColour()));
  dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetLeft(), r.GetTop());
  dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetTop());
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
  dc.DrawLine(r.GetRight(), r.GetTop(), r.GetRight(), r.GetBottom());
  dc.DrawLine(r.GetRight(), r.GetBottom(), r.GetLeft(), r.GetBottom());
}

bool wantsShadow(const ToolbarButtonDraw& how) {
  return how.highlighted && !how.customising && how.shadows && !how.pressed && !how.disabled;
}

// The image with a button's colours drawn over it. The colours are drawn on a plain picture of a
// key colour and copied over, opaque, so that an image with transparent parts shows them too.
template <class Button>
wxBitmap drawOver(const Button& button, const wxBitmap& image, const ToolbarButtonDraw& how) {
  // An invalid image comes back as it is, since it has no pixels to convert.
  if (!image.IsOk()) return image;
  wxImage picture = image.ConvertToImage();
  const int w = picture.GetWidth(), h = picture.GetHeight();
  const wxColour key(255, 0, 255);
  wxBitmap overlay(w, h, 24);
  {
    // The inner block ends the memory DC, which has to let go of the bitmap before the bitmap is
    // converted to an image.
    wxMemoryDC dc(overlay);
    dc.SetBackground(wxBrush(key));
    dc.Clear();
    button.OnDraw(dc, wxRect(0, 0, w, h), how);
  }
  const wxImage drawn = overlay.ConvertToImage();
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const unsigned char r = drawn.GetRed(x, y), g = drawn.GetGreen(x, y), b = drawn.GetBlue(x, y);
      if (r == key.Red() && g == key.Green() && b == key.Blue()) continue;
      picture.SetRGB(x, y, r, g, b);
      // A drawn pixel over a transparent part of the image would stay invisible with the image's
      // own alpha.
      if (picture.HasAlpha()) picture.SetAlpha(x, y, 255);
    }
  return wxBitmap(picture);
}

}  // namespace

wxImage ColourButtonFace(int width, int height, COLORREF colour, bool noColour) {
  const int w = width - 10, h = height - 10;
  if (w <= 0 || h <= 0) return wxImage();
  wxImage face(w, h);
  // Places the stripe for no colour: with w = 16, n is 15 and row 5 paints x from 9 to 11. Each
  // row further down moves it one pixel to the left.
  const int n = w - 1;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      COLORREF c = colour;
      if (y == 0 || y == h - 1 || x == 0 || x == w - 1) c = 0xC0C0C0;
      else if (noColour) c = x >= n - y - 1 && x <= n - y + 1 ? COLORREF(128) : COLORREF(0xFFFFFF);
      // A COLORREF holds red in its lowest byte, then green, then blue, so 128 alone is a dark
      // red.
      face.SetRGB(x, y, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    }
  return face;
}

// The bitmap made here only holds the place until SetColour supplies a face. Its sides are at
// least 1, because a small button would otherwise ask for an empty or negative bitmap.
CColourButton::CColourButton(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxBitmapButton(parent, id, wxBitmap(std::max(1, size.x - 10), std::max(1, size.y - 10)), wxDefaultPosition, size) {}

void CColourButton::SetColour(COLORREF colour, bool noColour) {
  m_colour = colour;
  m_bNoColour = noColour;
  const wxSize size = GetSize();
  const wxImage face = ColourButtonFace(size.x, size.y, colour, noColour);
  // A button too small for a face keeps its last bitmap, while GetColour already reports the new
  // colour.
  if (face.IsOk()) SetBitmap(wxBitmap(face));
  Refresh(false);
}

// One negative component is enough for no fill. The last colour then stays in m_fill, so GetFill
// still returns it and IsFillShown has to be asked first.
void CColourToolbarButton::SetFill(bool noFill, int red, int green, int blue) {
  m_bNoFill = noFill || red < 0 || green < 0 || blue < 0;
  if (!m_bNoFill) m_fill = refOf(red, green, blue);
}

void CColourToolbarButton::SetLine(bool noLine, int red, int green, int blue) {
  m_bNoLine = noLine || red < 0 || green < 0 || blue < 0;
  if (!m_bNoLine) m_line = refOf(red, green, blue);
}

// Paints from back to front: shadow, fill, line, then the 3-D frame over the outermost pixels.
// With neither fill nor line the image is left untouched.
void CColourToolbarButton::OnDraw(wxDC& dc, const wxRect& imageRect, const ToolbarButtonDraw& how) const {
  if (m_bNoFill && m_bNoLine) return;
  const wxRect rect = shrunk(imageRect, 1);
  if (wantsShadow(how)) {
    wxRect shadow = rect;
    shadow.Offset(2, 2);
    // Without a line only the inner square is painted, so the shadow shrinks to go with it.
    if (m_bNoLine) shadow = shrunk(shadow, 3);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(shadowColour()));
    dc.DrawRectangle(shadow);
  }
  const wxColour fill = how.disabled ? shadowColour() : ColourFromRef(m_fill);
  const wxColour line = how.disabled ? shadowColour() : ColourFromRef(m_line);
  if (!m_bNoFill) {
    // For a 16 x 16 image at (0, 0), rect is 14 x 14 at (1, 1) and the fill becomes 9 x 9 at (4,
    // 4), which leaves a gap inside the 2-pixel line.
    wxRect inner = shrunk(rect, 3);
    inner.width += 1;
    inner.height += 1;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(fill));
    dc.DrawRectangle(inner);
  }
  if (!m_bNoLine) {
    // A 2-pixel frame inside the rectangle.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(line, 1));
    dc.DrawRectangle(rect);
    dc.DrawRectangle(shrunk(rect, 1));
  }
  if (!how.flat) frame3D(dc, rect);
}

wxBitmap CColourToolbarButton::DrawOver(const wxBitmap& image, const ToolbarButtonDraw& how) const {
  return drawOver(*this, image, how);
}

void CSimpleColourButton::OnDraw(wxDC& dc, const wxRect& imageRect, const ToolbarButtonDraw& how) const {
  if (m_bNoColour) return;
  const int strip = how.largeImages ? 10 : 5;
  // For an image 16 high at y 0 and a strip of 5, the strip starts at 16 - 5 + 1 = 12 and covers
  // rows 12 to 16, the last one just below the image.
  wxRect rect(imageRect.GetLeft(), imageRect.GetBottom() + 1 - strip + 1, imageRect.GetWidth(), strip);
  if (wantsShadow(how)) {
    wxRect shadow = rect;
    shadow.Offset(2, 2);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(shadowColour()));
    dc.DrawRectangle(shadow);
  }
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(how.disabled ? shadowColour() : ColourFromRef(m_colour)));
  dc.DrawRectangle(rect);
  if (!how.flat) frame3D(dc, rect);
}

wxBitmap CSimpleColourButton::DrawOver(const wxBitmap& image, const ToolbarButtonDraw& how) const {
  return drawOver(*this, image, how);
}

// Buttons that show a colour without opening anything themselves: the dialogs' colour button
// (its face a bitmap of the colour), the tool bar's Fill Colour button (the fill as a square and
// the line as a frame inside its image) and the tool bar button with a colour strip under its
// image.
#pragma once
#include <wx/bmpbuttn.h>
#include <wx/image.h>

#include "gui/controls/themecolours.h"

// The face of a colour button of a w x h window: (w - 10) x (h - 10), a light grey border, the
// colour inside; with no colour white with a red 3-pixel stripe from the top-right corner down to
// the left. An empty image when the button is too small for one.
wxImage ColourButtonFace(int width, int height, COLORREF colour, bool noColour);

class CColourButton : public wxBitmapButton {
 public:
  CColourButton(wxWindow* parent, wxWindowID id, const wxSize& size);
  // The face for the colour (replacing the last one).
  void SetColour(COLORREF colour, bool noColour);
  COLORREF GetColour() const { return m_colour; }
  bool IsNoColour() const { return m_bNoColour; }

 private:
  COLORREF m_colour = 0;
  bool m_bNoColour = false;
};

// How the tool bar draws a button at the moment (the kit's drawing hook's arguments).
struct ToolbarButtonDraw {
  bool highlighted = false;
  bool customising = false;
  bool disabled = false;
  bool pressed = false;      // checked or pressed
  bool shadows = false;      // the look wants shadows under highlighted images
  bool flat = true;          // the look draws no 3-D frames
  bool largeImages = false;  // the bar shows large images
};

// The Fill Colour button (command 1273): fill shown, black; line hidden, black, until told.
class CColourToolbarButton {
 public:
  static constexpr unsigned kCommand = 1273;
  CColourToolbarButton() = default;
  // A component of -1 means none.
  void SetFill(bool noFill, int red, int green, int blue);
  void SetLine(bool noLine, int red, int green, int blue);
  bool IsFillShown() const { return !m_bNoFill; }
  bool IsLineShown() const { return !m_bNoLine; }
  COLORREF GetFill() const { return m_fill; }
  COLORREF GetLine() const { return m_line; }
  // Drawn after the bar has drawn the button: over the image's rectangle as last drawn.
  void OnDraw(wxDC& dc, const wxRect& imageRect, const ToolbarButtonDraw& how) const;
  // The button's image with the colours drawn over it, as the bar shows it.
  wxBitmap DrawOver(const wxBitmap& image, const ToolbarButtonDraw& how) const;

 private:
  bool m_bNoFill = false, m_bNoLine = true;
  COLORREF m_fill = 0, m_line = 0;
};

// A tool bar button with one colour as a strip under its image. Nothing in the program gives it a
// colour, so it draws its first ones: black, on.
class CSimpleColourButton {
 public:
  void SetColour(COLORREF colour, bool noColour) {
    m_colour = colour;
    m_bNoColour = noColour;
  }
  void OnDraw(wxDC& dc, const wxRect& imageRect, const ToolbarButtonDraw& how) const;
  wxBitmap DrawOver(const wxBitmap& image, const ToolbarButtonDraw& how) const;

 private:
  COLORREF m_colour = 0;
  bool m_bNoColour = false;
};

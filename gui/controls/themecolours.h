// Theme colours: the controls ask for the colour of a Windows system-colour role (COLOR_ index)
// and get the one the active look uses, so owner-drawn controls follow a light or dark theme.
// Colours are red | green << 8 | blue << 16.
#pragma once
#include <cstdint>

#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/window.h>

using COLORREF = uint32_t;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) { return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16; }

enum : int {
  COLOR_BACKGROUND = 1,
  COLOR_ACTIVECAPTION = 2,
  COLOR_INACTIVECAPTION = 3,
  COLOR_MENU = 4,
  COLOR_WINDOW = 5,
  COLOR_WINDOWFRAME = 6,
  COLOR_MENUTEXT = 7,
  COLOR_WINDOWTEXT = 8,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
  COLOR_MENUHILIGHT = 29,
};

// The colour set of the look: taken from the system, then adjusted by the active visual manager.
struct ThemeColourSet {
  COLORREF barFace;           // tool bars (the system's button face unless the manager has its own)
  COLORREF barText;           // text on bars (the system's button text unless the manager has its own)
  COLORREF activeCaption;
  COLORREF grayText;
  COLORREF window;            // the visual manager's window colour
  COLORREF windowFrame;
  COLORREF highlight;
  COLORREF highlightText;
  COLORREF btnFace;
  COLORREF btnHighlight;
  COLORREF btnDkShadow;
  COLORREF btnLight;
  COLORREF dialogBackground;  // the manager's dialog background, CLR_INVALID for none
};

// The system's colours (the desktop theme's under a window system, a light default without one).
ThemeColourSet SystemThemeColours();
// The set in use; SystemThemeColours until a visual manager sets its own.
const ThemeColourSet& GetThemeColourSet();
void SetThemeColourSet(const ThemeColourSet& set);

// The colour of a COLOR_ role; 0 (black) for a role the look has no colour for.
COLORREF GetThemeColour(int id);
// The colour of a solid brush; CLR_INVALID for another style or a null brush.
COLORREF GetSolidBrushColour(const wxBrush& brush);
// The background the look gives a dialog window; CLR_INVALID when it gives none (or no window).
COLORREF GetDialogBackgroundColour(const wxWindow* dialog);

wxColour ColourFromRef(COLORREF colour);
COLORREF RefFromColour(const wxColour& colour);  // CLR_INVALID for an invalid colour

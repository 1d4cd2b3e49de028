/*
 * Keeps one set of theme colours for the whole process and answers lookups by COLOR_ role from it.
 * The first lookup fills the set from the system unless a caller has already stored its own.
 * Colours travel as packed integers and become wxColour just where wxWidgets is called, with
 * CLR_INVALID standing for "no colour".
 */
#include "gui/controls/themecolours.h"

#include <mutex>

#include <wx/app.h>
#include <wx/log.h>
#include <wx/settings.h>

namespace {
// The colours are the desktop's, the same for every window of the process: one record, made on
// first use, behind its lock.
struct ThemeColourState {
  std::mutex lock;
  bool set = false;
  ThemeColourSet colours;
};
ThemeColourState& themeColourState() {
  static ThemeColourState state;
  return state;
}
}  // namespace

// Unpacks red from the low byte: 0x00D77800 gives red 0, green 120, blue 215. CLR_INVALID would
// come out as plain white, so test for it before converting.
wxColour ColourFromRef(COLORREF c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

COLORREF RefFromColour(const wxColour& c) { return c.IsOk() ? RGB(c.Red(), c.Green(), c.Blue()) : CLR_INVALID; }

ThemeColourSet SystemThemeColours() {
  // The cast fails for a console application as well as for no application at all;
  // wxSystemSettings needs a GUI one.
  if (!dynamic_cast<wxApp*>(wxApp::GetInstance())) {
    // No window system to ask: the light colours of a default desktop.
    return {RGB(240, 240, 240), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(109, 109, 109), RGB(255, 255, 255),
            RGB(100, 100, 100), RGB(0, 120, 215),   RGB(255, 255, 255), RGB(240, 240, 240), RGB(255, 255, 255),
            RGB(105, 105, 105), RGB(227, 227, 227), RGB(240, 240, 240)};
  }
  auto sys = [](wxSystemColour c) { return RefFromColour(wxSystemSettings::GetColour(c)); };
  // Values are matched to ThemeColourSet by position, here and in the fallback above, so a field
  // added or moved there must be moved in both lists. The button face serves three fields:
  // barFace, btnFace and dialogBackground.
  return {sys(wxSYS_COLOUR_BTNFACE),     sys(wxSYS_COLOUR_BTNTEXT),   sys(wxSYS_COLOUR_ACTIVECAPTION),
          sys(wxSYS_COLOUR_GRAYTEXT),    sys(wxSYS_COLOUR_WINDOW),    sys(wxSYS_COLOUR_WINDOWFRAME),
          sys(wxSYS_COLOUR_HIGHLIGHT),   sys(wxSYS_COLOUR_HIGHLIGHTTEXT), sys(wxSYS_COLOUR_BTNFACE),
          sys(wxSYS_COLOUR_BTNHIGHLIGHT), sys(wxSYS_COLOUR_3DDKSHADOW), sys(wxSYS_COLOUR_3DLIGHT),
          sys(wxSYS_COLOUR_BTNFACE)};
}

const ThemeColourSet& GetThemeColourSet() {
  ThemeColourState& state = themeColourState();
  std::lock_guard<std::mutex> hold(state.lock);
  // The system is asked while the lock is held; SystemThemeColours must not call back into this
  // function, as the mutex is not recursive.
  if (!state.set) {
    state.colours = SystemThemeColours();
    state.set = true;
  }
  return state.colours;
}

void SetThemeColourSet(const ThemeColourSet& set) {
  ThemeColourState& state = themeColourState();
  std::lock_guard<std::mutex> hold(state.lock);
  state.colours = set;
  // Marking the set as filled keeps a later first lookup from overwriting it with the system's
  // colours.
  state.set = true;
}

COLORREF GetThemeColour(int id) {
  const ThemeColourSet& c = GetThemeColourSet();
  // Several roles share a field, so changing windowFrame, for example, also changes
  // COLOR_BTNSHADOW.
  switch (id) {
    case COLOR_BACKGROUND: return c.barFace;
    case COLOR_ACTIVECAPTION:
    case COLOR_MENUHILIGHT: return c.activeCaption;
    case COLOR_INACTIVECAPTION:
    case COLOR_GRAYTEXT: return c.grayText;
    case COLOR_MENU:
    case COLOR_WINDOW: return c.window;
    case COLOR_WINDOWFRAME:
    case COLOR_BTNSHADOW: return c.windowFrame;
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT: return c.barText;
    case COLOR_HIGHLIGHT: return c.highlight;
    case COLOR_HIGHLIGHTTEXT: return c.highlightText;
    case COLOR_BTNFACE: return c.btnFace;
    case COLOR_BTNHIGHLIGHT: return c.btnHighlight;
    case COLOR_3DDKSHADOW: return c.btnDkShadow;
    case COLOR_3DLIGHT: return c.btnLight;
    default:
      wxLogDebug("Missing colour id value: %d", id);
      return 0;
  }
}

COLORREF GetSolidBrushColour(const wxBrush& brush) {
  if (!brush.IsOk() || brush.GetStyle() != wxBRUSHSTYLE_SOLID) return CLR_INVALID;
  return RefFromColour(brush.GetColour());
}

COLORREF GetDialogBackgroundColour(const wxWindow* dialog) {
  if (!dialog) return CLR_INVALID;
  COLORREF background = GetThemeColourSet().dialogBackground;
  if (background == CLR_INVALID) return CLR_INVALID;
  return GetSolidBrushColour(wxBrush(ColourFromRef(background)));
}

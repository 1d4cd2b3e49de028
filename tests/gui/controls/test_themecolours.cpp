// Theme colours: each system-colour role reads its field of the look's colour set.
#include <gtest/gtest.h>

#include "gui/controls/themecolours.h"

namespace {
// A set whose fields all differ, so a role that reads the wrong field shows.
ThemeColourSet Distinct() {
  ThemeColourSet s{};
  // The loop walks the set as an array, which needs barFace to be the first field and every field
  // to be a COLORREF. Field 0 gets RGB(10, 20, 30), field 1 RGB(11, 21, 31), and none comes out as
  // 0, the black expected of roles without a colour.
  COLORREF* fields = &s.barFace;
  for (int i = 0; i < int(sizeof s / sizeof(COLORREF)); ++i) fields[i] = RGB(10 + i, 20 + i, 30 + i);
  return s;
}

struct ScopedColours {
  // Member initialisers run before the constructor body, so this holds the previous set before the
  // new one replaces it.
  ThemeColourSet saved = GetThemeColourSet();
  explicit ScopedColours(const ThemeColourSet& s) { SetThemeColourSet(s); }
  ~ScopedColours() { SetThemeColourSet(saved); }
};
}  // namespace

TEST(ThemeColours, EachRoleReadsItsColour) {
  const ThemeColourSet s = Distinct();
  ScopedColours use(s);
  struct Case {
    int id;
    COLORREF colour;
  } cases[] = {
      {COLOR_BACKGROUND, s.barFace},         {COLOR_ACTIVECAPTION, s.activeCaption},
      {COLOR_MENUHILIGHT, s.activeCaption},  {COLOR_INACTIVECAPTION, s.grayText},
      {COLOR_GRAYTEXT, s.grayText},          {COLOR_MENU, s.window},
      {COLOR_WINDOW, s.window},              {COLOR_WINDOWFRAME, s.windowFrame},
      {COLOR_BTNSHADOW, s.windowFrame},      {COLOR_WINDOWTEXT, s.barText},
      {COLOR_BTNTEXT, s.barText},            {COLOR_HIGHLIGHT, s.highlight},
      {COLOR_HIGHLIGHTTEXT, s.highlightText}, {COLOR_BTNFACE, s.btnFace},
      {COLOR_BTNHIGHLIGHT, s.btnHighlight},  {COLOR_3DDKSHADOW, s.btnDkShadow},
      {COLOR_3DLIGHT, s.btnLight},
  };
  for (const Case& c : cases) EXPECT_EQ(GetThemeColour(c.id), c.colour) << c.id;
  // Roles the look has no colour for are black.
  for (int id : {0, 7, 9, 10, 11, 12, 19, 23, 28, 30, -1}) EXPECT_EQ(GetThemeColour(id), 0u) << id;
}

TEST(ThemeColours, BarFaceFollowsButtonFaceUntilTheLookHasItsOwn) {
  ScopedColours use(SystemThemeColours());
  EXPECT_EQ(GetThemeColour(COLOR_BACKGROUND), GetThemeColour(COLOR_BTNFACE));
  ThemeColourSet own = SystemThemeColours();
  own.barFace = RGB(43, 87, 154);
  // Set directly, without a second guard: the one above still puts back the set that was there
  // before the test.
  SetThemeColourSet(own);
  EXPECT_NE(GetThemeColour(COLOR_BACKGROUND), GetThemeColour(COLOR_BTNFACE));
  EXPECT_EQ(GetThemeColour(COLOR_BACKGROUND), RGB(43, 87, 154));
}

TEST(ThemeColours, SolidBrushesOnly) {
  // A COLORREF keeps red in its lowest byte, so pure red is 0x0000FF and not 0xFF0000.
  EXPECT_EQ(GetSolidBrushColour(wxBrush(wxColour(255, 0, 0))), 0x0000FFu);
  EXPECT_EQ(GetSolidBrushColour(wxBrush(wxColour(1, 2, 3), wxBRUSHSTYLE_CROSSDIAG_HATCH)), CLR_INVALID);
  // Missing input gives CLR_INVALID and not 0, since 0 is a real colour, black.
  EXPECT_EQ(GetSolidBrushColour(wxNullBrush), CLR_INVALID);
  EXPECT_EQ(GetDialogBackgroundColour(nullptr), CLR_INVALID);
  EXPECT_EQ(RefFromColour(wxColour()), CLR_INVALID);
  // Three different components, so that swapping red and blue would show.
  EXPECT_EQ(ColourFromRef(RGB(1, 2, 3)), wxColour(1, 2, 3));
}

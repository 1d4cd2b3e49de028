// The field windows' rules as tables: the font a field's font name stands for (case matters,
// Courier below 10 points is Arial), the window a widget gets by kind, flags and hidden state,
// field colours as colour references, and the size a window shows an automatic font size in.
#include <gtest/gtest.h>

#include "annots/zpacroform.h"
#include "gui/annots/annotwidget.h"
#include "gui/annots/widgetfield.h"

TEST(WidgetFieldRules, StandardFontsMapToTheirFacesWeightsAndSlants) {
  const struct Case {
    const char* name;
    double size;
    const char* face;
    int height;
    bool bold, italic;
  } cases[] = {
      {"Helvetica-Bold", 20, "Arial", 20, true, false},  // a 10-point field at zoom 200 %
      {"Helvetica", 12, "Arial", 12, false, false},
      {"HelveticaBoldOblique", 8, "Arial", 8, true, true},
      {"Courier", 9.4, "Arial", 9, false, false},
      {"Courier", 9.5, "Courier", 10, false, false},
      {"Courier-Bold-Oblique", 12, "Courier", 12, true, true},
      {"Times-Roman", 11, "Times New Roman", 11, false, false},
      {"TimesBoldItalic", 11, "Times New Roman", 11, true, true},
      {"Times-Italic", 10.5, "Times New Roman", 11, false, true},
      {"helvetica", 12, "helvetica", 12, false, false},  // names compare exactly
      {"DejaVu Sans", 12, "DejaVu Sans", 12, false, false},
  };
  for (const Case& c : cases) {
    const FieldLogFont f = MapStandardFont(c.name, c.size);
    EXPECT_EQ(f.face, c.face) << c.name << " " << c.size;
    EXPECT_EQ(f.height, c.height) << c.name << " " << c.size;
    EXPECT_EQ(f.bold, c.bold) << c.name;
    EXPECT_EQ(f.italic, c.italic) << c.name;
  }
}

TEST(WidgetFieldRules, EachWidgetGetsTheWindowOfItsKindFlagsAndHiddenState) {
  const struct Case {
    int kind;
    uint32_t flags;
    bool hidden;
    WidgetWindowKind window;
  } cases[] = {
      {ZPFIELD_BUTTON, 0, false, WIDGET_WND_CHECK},
      {ZPFIELD_BUTTON, ZPFIELD_RADIO, false, WIDGET_WND_RADIO},
      {ZPFIELD_BUTTON, ZPFIELD_RADIO | ZPFIELD_PUSHBUTTON, false, WIDGET_WND_RADIO},
      {ZPFIELD_BUTTON, ZPFIELD_PUSHBUTTON, false, WIDGET_WND_BUTTON},
      {ZPFIELD_BUTTON, 0, true, WIDGET_WND_NONE},  // a hidden button has none
      {ZPFIELD_TEXT, 0, false, WIDGET_WND_TEXT},
      {ZPFIELD_TEXT, ZPFIELD_READONLY, false, WIDGET_WND_NONE},
      {ZPFIELD_TEXT, 0, true, WIDGET_WND_NONE},
      {ZPFIELD_CHOICE, ZPFIELD_COMBO, false, WIDGET_WND_COMBO},
      {ZPFIELD_CHOICE, 0, false, WIDGET_WND_LIST},
      {ZPFIELD_CHOICE, 0, true, WIDGET_WND_LIST},  // hidden right after it is made; a Hide action can show it
      {ZPFIELD_SIGNATURE, 0, false, WIDGET_WND_NONE},
      {ZPFIELD_LINK_BUTTON, ZPFIELD_PUSHBUTTON, false, WIDGET_WND_NONE},
      {ZPFIELD_ICON_BUTTON, ZPFIELD_PUSHBUTTON, false, WIDGET_WND_NONE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WidgetWindowKindOf(c.kind, c.flags, c.hidden), c.window) << c.kind << " " << c.flags << " " << c.hidden;
}

TEST(WidgetFieldRules, ColoursAndAutomaticFontSizes) {
  const int32_t red[3] = {255, 0, 0}, none[3] = {-1, -1, -1}, odd[3] = {300, 128, -5};
  EXPECT_EQ(FieldColourRef(red), 0x0000FFu);
  EXPECT_EQ(FieldColourRef(none), CLR_INVALID);
  EXPECT_EQ(FieldColourRef(nullptr), CLR_INVALID);
  EXPECT_EQ(FieldColourRef(odd), RGB(255, 128, 0));
  ZPAcroForm f{};
  f.rect = ZPRect{702, 100, 680, 300};  // 22 points high
  f.fontSize = 10;
  EXPECT_EQ(FieldShownFontSize(&f), 10);
  f.fontSize = 0;  // automatic: a line of the box, at most 12
  EXPECT_NEAR(FieldShownFontSize(&f), 12, 1e-9);
  f.rect = ZPRect{712, 100, 700, 300};  // 12 points high
  EXPECT_NEAR(FieldShownFontSize(&f), 8.4, 1e-9);
  f.flags = ZPFIELD_MULTILINE;
  EXPECT_EQ(FieldShownFontSize(&f), 12);
}

TEST(WidgetFieldRules, ALinkButtonOpensOnlyWebAddresses) {
  const struct Case {
    const char* stored;
    const char* opened;
  } cases[] = {
      {"www.example.org/help", "http://www.example.org/help"},
      {"http://example.org", "http://example.org"},
      {"https://example.org/a?b=1", "https://example.org/a?b=1"},
      {"javascript:alert('http://x')", ""},  // contains "http://", but is no web address
      {"file:///etc/passwd#http://x", ""},
      {"", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LinkButtonAddress(c.stored), c.opened) << (c.stored ? c.stored : "null");
}

// The rules of the form-field properties pages that follow from values alone: the pages and title
// of each kind of field, the visibility list, the font-size and thickness lists, check styles and
// the text page's boxes and flags.
#include <gtest/gtest.h>

#include <cstring>

#include "annots/zpacroform.h"
#include "gui/annots/widgetprefsrules.h"
#include "gui/annots/widgetprefssheet.h"

TEST(WidgetPrefsRules, PagesAndTitleFollowTheFieldKind) {
  using P = std::vector<WidgetPrefsPageKind>;
  struct Case {
    int type;
    uint32_t flags;
    P pages;
    const char* title;
  } cases[] = {
      {ZPFIELD_BUTTON, ZPFIELD_RADIO, {WPP_GENERAL, WPP_APPEAR, WPP_RADIO_OPTIONS}, "Radio Field Properties"},
      // A radio button that also carries the Pushbutton flag is a radio button.
      {ZPFIELD_BUTTON, ZPFIELD_RADIO | ZPFIELD_PUSHBUTTON, {WPP_GENERAL, WPP_APPEAR, WPP_RADIO_OPTIONS},
       "Radio Field Properties"},
      {ZPFIELD_BUTTON, 0, {WPP_GENERAL, WPP_APPEAR, WPP_RADIO_OPTIONS}, "Checkbox Field Properties"},
      {ZPFIELD_BUTTON, ZPFIELD_PUSHBUTTON, {WPP_GENERAL, WPP_APPEAR, WPP_BUTTON_OPTIONS, WPP_ACTION},
       "Button Field Properties"},
      {ZPFIELD_TEXT, 0, {WPP_GENERAL, WPP_APPEAR, WPP_TEXT_OPTIONS}, "Text Field Properties"},
      {ZPFIELD_CHOICE, ZPFIELD_COMBO, {WPP_GENERAL, WPP_APPEAR, WPP_COMBO_OPTIONS}, "Combo box Field Properties"},
      {ZPFIELD_CHOICE, 0, {WPP_GENERAL, WPP_APPEAR, WPP_COMBO_OPTIONS}, "List box Field Properties"},
      {ZPFIELD_SIGNATURE, 0, {WPP_GENERAL, WPP_APPEAR}, "Signature Field Properties"},
      {0, 0, {}, "Field Preferences"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(WidgetPrefsPagesFor(c.type, c.flags), c.pages);
    EXPECT_STREQ(WidgetPrefsTitleFor(c.type, c.flags), c.title);
  }
}

TEST(WidgetPrefsRules, VisibilityListAndFlags) {
  struct Case {
    uint32_t f;
    int entry;
  } cases[] = {{2, WIDGET_HIDDEN},   {6, WIDGET_HIDDEN},          {32, WIDGET_HIDDEN}, {36, WIDGET_HIDDEN_PRINTABLE},
               {4, WIDGET_VISIBLE}, {0, WIDGET_VISIBLE_NO_PRINT}, {8, WIDGET_VISIBLE_NO_PRINT}};
  for (const Case& c : cases) EXPECT_EQ(WidgetVisibilityFromFlags(c.f), c.entry) << c.f;
  EXPECT_EQ(WidgetVisibilityFlags(WIDGET_VISIBLE), 4u);
  EXPECT_EQ(WidgetVisibilityFlags(WIDGET_HIDDEN), 6u);
  EXPECT_EQ(WidgetVisibilityFlags(WIDGET_VISIBLE_NO_PRINT), 0u);
  EXPECT_EQ(WidgetVisibilityFlags(WIDGET_HIDDEN_PRINTABLE), 36u);
  // NoZoom (8) and Locked (128) stay; Hidden, Print and NoView follow the entry.
  EXPECT_EQ(WidgetApplyVisibility(8 | 128 | 32 | 2, WIDGET_VISIBLE), 8u | 128u | 4u);
}

TEST(WidgetPrefsRules, FontSizesThicknessAndStyles) {
  struct Size {
    int size, entry, snapped;
  } sizes[] = {{0, 0, 6},  {6, 0, 6},   {7, 1, 8},    {8, 1, 8},   {9, 2, 9},    {10, 3, 10},
               {11, 4, 12}, {12, 4, 12}, {13, 5, 14}, {14, 5, 14}, {15, 6, 18}, {40, 6, 18}};
  for (const Size& s : sizes) {
    EXPECT_EQ(WidgetFontSizeEntry(s.size), s.entry) << s.size;
    EXPECT_EQ(WidgetSnapFontSize(s.size), s.snapped) << s.size;
  }
  EXPECT_EQ(WidgetFontBaseName(0), nullptr);
  EXPECT_STREQ(WidgetFontBaseName(8), "Helvetica-BoldOblique");
  EXPECT_STREQ(kWidgetFontNames[8], "Helvetica-Bold-Oblique");
  EXPECT_STREQ(WidgetFontBaseName(12), "Times-BoldItalic");
  EXPECT_EQ(WidgetThicknessEntry(0), 0);
  EXPECT_EQ(WidgetThicknessEntry(2), 1);
  EXPECT_EQ(WidgetThicknessEntry(3), 2);
  EXPECT_EQ(WidgetThicknessWidth(1), 2);
  EXPECT_EQ(WidgetCheckStyleFor("l", false), 1);
  EXPECT_EQ(WidgetCheckStyleFor("", true), 1);
  EXPECT_EQ(WidgetCheckStyleFor("", false), 0);
  EXPECT_EQ(WidgetCheckStyleFor("ll", false), 0);
  EXPECT_STREQ(WidgetCheckStyleCaption(5), "H");
  EXPECT_STREQ(WidgetCheckStyleCaption(-1), "4");
}

TEST(WidgetPrefsRules, TextPageBoxes) {
  // A password field: multi-line, file selection and spelling off; unchecking the password turns
  // multi-line and spelling on, and file selection only with scrolling and no limit.
  WidgetTextBoxes b = WidgetTextBoxesFor(WIDGET_TX_PASSWORD, 0);
  EXPECT_TRUE(b.checked[WTB_PASSWORD]);
  EXPECT_FALSE(b.enabled[WTB_MULTILINE] || b.enabled[WTB_FILESELECT] || b.enabled[WTB_SPELLING]);
  WidgetTextBoxClicked(&b, WTB_PASSWORD, false);
  EXPECT_TRUE(b.enabled[WTB_MULTILINE] && b.enabled[WTB_SPELLING] && b.enabled[WTB_FILESELECT]);
  b = WidgetTextBoxesFor(WIDGET_TX_PASSWORD | WIDGET_TX_DONOTSCROLL, 20);
  WidgetTextBoxClicked(&b, WTB_PASSWORD, false);
  EXPECT_FALSE(b.enabled[WTB_FILESELECT]);
  // A limit of 20 checks its box; unchecking it leaves the number's edit enabled.
  b = WidgetTextBoxesFor(0, 20);
  EXPECT_TRUE(b.checked[WTB_LIMIT] && b.limitEditEnabled);
  WidgetTextBoxClicked(&b, WTB_LIMIT, false);
  EXPECT_TRUE(b.limitEditEnabled);
  // File selection: everything else off.
  b = WidgetTextBoxesFor(WIDGET_TX_FILESELECT | WIDGET_TX_DONOTSPELLCHECK, 0);
  EXPECT_TRUE(b.checked[WTB_FILESELECT]);
  EXPECT_FALSE(b.enabled[WTB_MULTILINE] || b.enabled[WTB_SCROLL] || b.enabled[WTB_LIMIT] || b.limitEditEnabled);
  WidgetTextBoxClicked(&b, WTB_FILESELECT, false);
  EXPECT_TRUE(b.defaultValueEnabled && b.enabled[WTB_MULTILINE] && b.enabled[WTB_SCROLL] && b.enabled[WTB_PASSWORD]);
  // The flags: the five bits from the boxes, every other bit kept.
  b = WidgetTextBoxesFor(0, 0);
  EXPECT_TRUE(b.checked[WTB_SCROLL] && b.checked[WTB_SPELLING]);
  b.checked[WTB_SCROLL] = false;
  b.checked[WTB_MULTILINE] = true;
  EXPECT_EQ(WidgetTextFlags(ZPFIELD_READONLY | WIDGET_TX_PASSWORD | 0x1000000, b),
            ZPFIELD_READONLY | 0x1000000u | WIDGET_TX_MULTILINE | WIDGET_TX_DONOTSCROLL);
  // A list box never gets Edit, a combo box never MultiSelect.
  EXPECT_EQ(WidgetChoiceFlags(0, false, true, true, true), WIDGET_CH_MULTISELECT);
  EXPECT_EQ(WidgetChoiceFlags(WIDGET_CH_COMBO | 2, true, true, true, false),
            WIDGET_CH_COMBO | 2u | WIDGET_CH_SORT | WIDGET_CH_EDIT | WIDGET_CH_DONOTSPELLCHECK);
  EXPECT_EQ(WidgetActionEntryFor(4), WIDGET_ACTION_NONE);
  EXPECT_EQ(WidgetActionEntryFor(5), WIDGET_ACTION_UNCHANGED);
  EXPECT_EQ(WidgetActionEntryFor(6), WIDGET_ACTION_UNCHANGED);
}

// The text tool bar's rules without a display: the line-spacing flag of a leading, the size text
// it shows, the fixed fields it cuts names into, and the size it gives new text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gui/controls/appprefs.h"
#include "gui/text/texttoolbar.h"

namespace {

// The bar keeps the names it shows as the last font of the preferences: tests put them back.
struct KeptFontPreference {
  AppPrefs* prefs = GetAppPrefs();
  char name[sizeof prefs->fontName];
  KeptFontPreference() { std::memcpy(name, prefs->fontName, sizeof name); }
  ~KeptFontPreference() { std::memcpy(prefs->fontName, name, sizeof name); }
};

TEST(TextToolBarRules, OnlyAnAutoLeadingOfOneOfTheThreeFactorsSetsALineSpacingFlag) {
  struct Row {
    const char* mode;
    bool hasLeading;
    float leading;
    SpacingFlag want;
  } rows[] = {
      {"Auto", true, 18, SpacingFlag::None},  // 18 / 1.2 = 15
      {"Auto", true, 1.8f, SpacingFlag::OneAndHalf},
      {"Auto", true, 1.2f, SpacingFlag::Single},
      {"Auto", true, 2.4f, SpacingFlag::Double},
      {"Auto", true, 1.8005f, SpacingFlag::OneAndHalf},  // within 0.0005 of 1.5 after / 1.2
      {"Auto", true, 1.81f, SpacingFlag::None},
      {"Exactly", true, 1.2f, SpacingFlag::None},
      {"AtLeast", true, 2.4f, SpacingFlag::None},
      {"", true, 1.8f, SpacingFlag::None},  // no mode counts as Exactly
      {"Auto", false, 0, SpacingFlag::None},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.mode) + " " + std::to_string(r.leading));
    EXPECT_EQ(LineSpacingOfLeading(r.mode, r.hasLeading, r.leading), r.want);
  }
}

TEST(TextToolBarRules, TheSizeTextDropsATrailingPointZeroAndIsEmptyForNoSize) {
  struct Row {
    float size;
    const char* want;
  } rows[] = {
      {12, "12"}, {10.5f, "10.5"}, {12.04f, "12"}, {7.25f, "7.2"}, {0, ""}, {-1, ""},
  };
  TextToolBar bar;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.size);
    bar.SetFontSizeText(r.size);
    EXPECT_STREQ(bar.fontSizeText, r.want);
  }
  // A size whose text is longer than the field keeps its first 19 characters.
  bar.SetFontSizeText(1e25f);
  EXPECT_EQ(std::strlen(bar.fontSizeText), 19u);
}

TEST(TextToolBarRules, ALongFontNameIsCutWithoutSplittingACharacter) {
  KeptFontPreference kept;
  TextToolBar bar;
  // 98 letters and a two-byte letter: 100 bytes, one more than the field holds.
  const std::string name = std::string(98, 'a') + "\xC3\xA9";
  bar.SetFontName(name.c_str());
  EXPECT_EQ(std::string(bar.fontName), std::string(98, 'a'));
  const std::string shorter = std::string(97, 'b') + "\xC3\xA9";
  bar.SetFontName(shorter.c_str());
  EXPECT_EQ(std::string(bar.fontName), shorter);
  EXPECT_EQ(std::string(kept.prefs->fontName), shorter);
}

TEST(TextToolBarRules, NewTextTakesTheRememberedSizeOnlyBetweenOneAnd288Points) {
  AppPrefs* prefs = GetAppPrefs();
  ASSERT_NE(prefs, nullptr);
  char kept[sizeof prefs->fontSize];
  std::memcpy(kept, prefs->fontSize, sizeof kept);
  struct Row {
    const char* remembered;
    float want;
  } rows[] = {{"14", 14}, {"10.5", 10.5f}, {"288", 288}, {"300", 9}, {"0.5", 9}, {"", 9}, {"big", 9}};
  const TextToolBar bar;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.remembered);
    std::strncpy(prefs->fontSize, r.remembered, sizeof prefs->fontSize - 1);
    EXPECT_FLOAT_EQ(bar.GetFontSizeForNewText(9), r.want);
  }
  std::memcpy(prefs->fontSize, kept, sizeof kept);
}

TEST(TextToolBarRules, ThePlaceholdersAndNoNameChooseNoFont) {
  KeptFontPreference kept;
  std::strcpy(kept.prefs->fontName, "Times-Roman");
  TextToolBar bar;
  EXPECT_EQ(bar.SelectFontByName(nullptr), nullptr);
  EXPECT_EQ(bar.SelectFontByName(u"No Common Font"), nullptr);
  EXPECT_EQ(bar.SelectFontByName(u"Select Font"), nullptr);
  bar.SetFontName("No Common Font");
  EXPECT_EQ(bar.GetChosenFont(), nullptr);
  // A placeholder is no font to remember for new text.
  EXPECT_STREQ(kept.prefs->fontName, "Times-Roman");
}

}  // namespace

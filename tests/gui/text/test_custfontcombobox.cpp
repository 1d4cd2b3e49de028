// The font list box's rules, without a display: which names draw in the box's own font with a
// sample of glyphs, and which entry a font name selects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/text/custfontcombobox.h"

namespace {

TEST(FontListBoxRules, SymbolFontsAreNamedInTheBoxFontWithASample) {
  const struct {
    const char* name;
    bool symbol;
    std::u16string sample;
  } cases[] = {
      {"Symbol", true, {0x22, 0x51, 0x57, 0x44}},
      {"Wingdings 2", true, {0x21, 0x22, 0x25, 0x24}},
      {"wingdings", true, {0x22, 0x51, 0x57, 0x44}},  // the sample looks for the exact case
      {"Webdings", true, {0x22, 0x51, 0x57, 0x44}},
      {"ITC Zapf Dingbats", true, {0x22, 0x51, 0x57, 0x44}},
      {"Liberation Serif", false, {}},
      {"Nimbus Sans", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsSymbolFontName(c.name), c.symbol);
    if (c.symbol) EXPECT_EQ(SymbolFontSample(c.name), c.sample);
  }
}

TEST(FontListBoxRules, ANameSelectsItsExactEntryElseItsTidiedOne) {
  const std::vector<std::string> names = {"ABCDEF+Times-Roman", "Helvetica", "", "Liberation Sans", "Helvetica"};
  const struct {
    const char* name;
    int entry;
  } cases[] = {
      {"", 0},
      {"EditControl", 0},
      {"Helvetica", 1},             // the first exact match
      {"Liberation Sans", 3},
      {"Times-Roman", 0},           // the subset prefix is dropped when names are tidied
      {"LiberationSans", 3},        // so are spaces
      {"Courier", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FontEntryForName(names, c.name), c.entry);
  }
  EXPECT_EQ(FontEntryForName({}, "Helvetica"), -1);
}

TEST(FontListBoxRules, AFontJustUsedGoesToTheTopOnce) {
  using Items = std::vector<std::string>;
  const struct {
    const char* what;
    Items items;
    const char* name;
    size_t top;
    bool changed;
    Items after;
  } cases[] = {
      {"already first", {"Arial", "Times"}, "Arial", 0, false, {"Arial", "Times"}},
      {"already first after Any", {"Any", "Arial", "Times"}, "Arial", 1, false, {"Any", "Arial", "Times"}},
      {"moves up", {"Arial", "Times", "Courier"}, "Courier", 0, true, {"Courier", "Arial", "Times"}},
      {"moves up below Any", {"Any", "Arial", "Times"}, "Times", 1, true, {"Any", "Times", "Arial"}},
      {"new", {"Any", "Arial"}, "Symbol", 1, true, {"Any", "Symbol", "Arial"}},
      {"an empty list", {}, "Arial", 0, true, {"Arial"}},
      {"no name", {"Arial"}, "", 0, false, {"Arial"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Items items = c.items;
    EXPECT_EQ(PutRecentFontFirst(items, c.name, c.top), c.changed);
    EXPECT_EQ(items, c.after);
  }
}

}  // namespace

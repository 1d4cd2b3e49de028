// The tree's item mark-up: <b> and <i> make an item bold or italic and are not shown; entities
// stand for their characters; anything else shows as written.
#include <gtest/gtest.h>

#include "gui/controls/xhtmltree.h"

TEST(XHtmlTreeMarkup, TagsSetTheFontAndEntitiesTheirCharacters) {
  struct Case {
    const char* text;
    const char* plain;
    bool bold, italic;
  } cases[] = {
      {"<i><b>Map</b></i>", "Map", true, true},
      {"<B>Roads</B>", "Roads", true, false},
      {"Rivers &amp; lakes &lt;1&gt;", "Rivers & lakes <1>", false, false},
      {"Fish &chips; a&b", "Fish &chips; a&b", false, false},  // not an entity: as written
      {"<u>under</u>lined", "underlined", false, false},    // other tags are dropped
      {"cut <b here", "cut b here", false, false},           // a '<' without '>' is dropped alone
      {"", "", false, false},
  };
  for (const Case& c : cases) {
    bool bold = !c.bold, italic = !c.italic;
    EXPECT_EQ(CXHtmlTree::GetPlainText(wxString::FromUTF8(c.text), &bold, &italic).utf8_string(), c.plain) << c.text;
    EXPECT_EQ(bold, c.bold) << c.text;
    EXPECT_EQ(italic, c.italic) << c.text;
  }
}

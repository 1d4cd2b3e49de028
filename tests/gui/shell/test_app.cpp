// The application object's rules that need no display: themes, registered messages, the
// update-check query.
#include <gtest/gtest.h>

#include <set>

#include "gui/shell/orvalounek.h"
#include "platform/gui/events.h"

namespace {

TEST(App, GuiThemesPickTheirVisualStyleAndBorder) {
  struct Case {
    int theme, style, border;
  } cases[] = {
      {1, 25, 0x606060}, {2, 27, 0x606060}, {3, 39, 0xA0A0A0},
      {0, 36, 0x606060}, {-1, 36, 0x606060}, {7, 36, 0x606060},  // unknown themes: the 2022 look
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GuiThemeToVisualStyle(c.theme), c.style) << c.theme;
    EXPECT_EQ(VisualStyleBorderColour(GuiThemeToVisualStyle(c.theme)), c.border) << c.theme;
  }
  EXPECT_EQ(VisualStyleBorderColour(28), 0xA0A0A0);
  EXPECT_EQ(VisualStyleBorderColour(26), -1);
}

TEST(App, RegisteredMessagesAreDistinctAndSharedByName) {
  const wxEventType all[] = {WM_STATICTREE_SEL_CHANGE,      WM_STATICTREE_USER_EDIT_TEXT, WM_STATICTREE_PROPERTIES,
                             WM_STATICTREE_CONTENTS_DICT,   WM_XHTMLTREE_CHECKBOX_CLICKED, WM_XHTMLTREE_ITEM_EXPANDED,
                             WM_XHTMLTREE_DISPLAY_TOOLTIP,  WM_XHTMLTREE_INIT_TOOLTIP,    WM_ANNOT_SEL_CHANGE_DICT,
                             WM_ANNOT_FILL_TREE,            WM_XHYPERLINK_CLICKED};
  std::set<wxEventType> seen(std::begin(all), std::end(all));
  EXPECT_EQ(seen.size(), std::size(all));
  EXPECT_EQ(seen.count(wxEVT_NULL), 0u);
  // A window that registers the same name later gets the same event type.
  EXPECT_EQ(RegisterWindowMessage("WM_ANNOT_FILL_TREE"), WM_ANNOT_FILL_TREE);
}

TEST(App, UpdateQueryFitsAndCarriesTheLanguage) {
  std::string query = UpdateCheckQuery("de");
  EXPECT_LT(query.size(), 512u);
  EXPECT_EQ(query.rfind("major=5&minor=0&build=0&", 0), 0u) << query;
  EXPECT_NE(query.find("&lang=de&bits=64&"), std::string::npos) << query;
  // A language code far too long is cut, never written past the buffer.
  EXPECT_LT(UpdateCheckQuery(wxString('x', 2000)).size(), 512u);
}

}  // namespace

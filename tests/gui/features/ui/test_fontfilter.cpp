// The rules of the "Bookmark Font Filters" list: "All fonts" stands for an empty list, the current
// font is added once (never twice, never without one), deleting the last filter brings "All fonts"
// back, and OK stores only real filters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/features/ui/fontfilterdlg.h"

namespace {

std::vector<std::string> names(const FontFilterList& list) {
  std::vector<std::string> out;
  for (const FontFilterList::Entry& e : list.Entries()) out.push_back(e.name);
  return out;
}

TEST(FontFilterList, AllFontsStandsForNoFilterAndTheCurrentFontIsAddedOnce) {
  FontFilterList list({}, "Helvetica-Bold", nullptr);
  EXPECT_EQ(names(list), std::vector<std::string>{FontFilterAllFontsText()});
  EXPECT_FALSE(list.CanDelete(0)) << "All fonts is no filter";
  EXPECT_TRUE(list.CanAdd());
  EXPECT_TRUE(list.Add());
  EXPECT_EQ(names(list), std::vector<std::string>{"Helvetica-Bold"});
  EXPECT_FALSE(list.CanAdd()) << "once per opening";
  EXPECT_FALSE(list.Add());
  EXPECT_TRUE(list.CanDelete(0));
  EXPECT_EQ(list.Filters().size(), 1u);
  EXPECT_EQ(list.Delete({0}), 0);
  EXPECT_EQ(names(list), std::vector<std::string>{FontFilterAllFontsText()});
  EXPECT_TRUE(list.Filters().empty());
}

TEST(FontFilterList, AListedOrMissingCurrentFontCannotBeAddedAndDeletingKeepsTheRestInOrder) {
  struct Case {
    std::vector<std::string> filters;
    std::string current;
    bool canAdd;
  } cases[] = {
      {{"times-roman", "helvetica-bold"}, "Helvetica-Bold", false},
      {{"times-roman"}, "", false},
      {{"times-roman"}, "Courier", true},
  };
  for (const Case& c : cases) {
    std::vector<FontFilterList::Entry> entries;
    for (const std::string& n : c.filters) entries.push_back({n, nullptr, true});
    FontFilterList list(entries, c.current, nullptr);
    EXPECT_EQ(list.CanAdd(), c.canAdd) << c.current;
  }
  FontFilterList list({{"a", nullptr, true}, {"b", nullptr, true}, {"c", nullptr, true}}, "", nullptr);
  EXPECT_EQ(list.Delete({2, 0}), 0) << "the last removed index, within the list";
  EXPECT_EQ(names(list), std::vector<std::string>{"b"});
  EXPECT_EQ(list.Delete({}), -1);
}

}  // namespace

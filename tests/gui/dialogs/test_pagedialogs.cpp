// The page range a page dialog reads: numbers and runs, each page once and in order, anything else
// refused whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/dialogs/pagedialogs.h"

TEST(PageRange, ReadsNumbersAndRunsOnceEachInOrder) {
  struct Case {
    const char* text;
    std::vector<int32_t> pages;  // empty: refused
  } cases[] = {
      {"2-3", {1, 2}},
      {"1,3-4", {0, 2, 3}},
      {" 5 ", {4}},
      {"4-5, 1", {0, 3, 4}},
      {"2,2,1-3", {0, 1, 2}},
      {"1-1", {0}},
      {"", {}},
      {"0", {}},
      {"6", {}},
      {"3-2", {}},
      {"1,,2", {}},
      {"1-", {}},
      {"-2", {}},
      {"1-2-3", {}},
      {"a", {}},
      {"1.5", {}},
      {"2,", {}},
      {"99999999999999999999", {}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> pages = {7};
    EXPECT_EQ(ParsePageRange(c.text, 5, &pages), !c.pages.empty()) << c.text;
    EXPECT_EQ(pages, c.pages) << c.text;
  }
  std::vector<int32_t> pages;
  EXPECT_FALSE(ParsePageRange("1", 0, &pages));
}

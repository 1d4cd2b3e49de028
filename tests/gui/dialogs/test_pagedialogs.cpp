// The page range a page dialog reads (numbers and runs, each page once and in order, anything else
// refused whole), the names of a split's files and the page-label style choices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/dialogs/pagedialogs.h"
#include "gui/dialogs/pagelabelsdialog.h"
#include "gui/dialogs/splitdocdialog.h"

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

// A split names each part by its first and last page; the last part takes what remains.
TEST(SplitDocument, NamesEachPartByItsPages) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* folder;
    int32_t pages, perFile;
    Names files;
  } cases[] = {
      {"/out", 5, 2, {"/out/r-001-002.pdf", "/out/r-003-004.pdf", "/out/r-005-005.pdf"}},
      {"/out/", 4, 2, {"/out/r-001-002.pdf", "/out/r-003-004.pdf"}},
      {"/out", 3, 5, {"/out/r-001-003.pdf"}},
      {"/out", 2, 1, {"/out/r-001-001.pdf", "/out/r-002-002.pdf"}},
      {"/out", 1200, 1000, {"/out/r-001-1000.pdf", "/out/r-1001-1200.pdf"}},
      {"/out", 5, 0, {}},
      {"/out", 5, -3, {}},
      {"/out", 0, 2, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitDocumentFileNames(c.folder, "r", c.pages, c.perFile), c.files) << c.pages << "/" << c.perFile;
}

TEST(PageLabels, StyleChoicesAndTheirNames) {
  const struct {
    const char* style;
    int index;
  } cases[] = {{nullptr, 0}, {"D", 1}, {"R", 2}, {"r", 3}, {"A", 4}, {"a", 5}, {"X", 1}, {"", 1}};
  for (const auto& c : cases) EXPECT_EQ(PageLabelStyleIndex(c.style), c.index) << (c.style ? c.style : "none");
  for (int i = 1; i <= 5; i++) EXPECT_EQ(PageLabelStyleIndex(PageLabelStyleName(i)), i);
  EXPECT_EQ(PageLabelStyleName(0), nullptr);
  EXPECT_EQ(PageLabelStyleName(6), nullptr);
  EXPECT_EQ(PageLabelStyleName(-1), nullptr);
}

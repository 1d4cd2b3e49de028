// The across-pages dialog's questions and page choice, without a display.
#include <gtest/gtest.h>

#include "gui/dialogs/acrosspagesdialog.h"

namespace {

// Checks the warning text for pages that differ from the source page, and that a null document
// yields no such pages. Page indexes go in 0-based and come out 1-based, so {4} reads "Page 5";
// the flag switches the wording from cloning to deleting.
TEST(AcrossPagesDialog, TheSizeQuestionNamesUpToThreePagesFromOne) {
  EXPECT_TRUE(AcrossPagesSizeQuestion({}, false).empty());
  const wxString one = AcrossPagesSizeQuestion({4}, false);
  EXPECT_TRUE(one.StartsWith("Page 5 has a different size or rotation to the source page.")) << one;
  EXPECT_NE(one.Find("cloned objects may appear in the wrong position on this page."), wxNOT_FOUND) << one;
  const wxString two = AcrossPagesSizeQuestion({1, 2}, true);
  EXPECT_TRUE(two.StartsWith("Pages 2 and 3 have different sizes (or rotations)")) << two;
  EXPECT_NE(two.Find("Objects may be deleted from the wrong position on these pages."), wxNOT_FOUND) << two;
  // From three pages on, the text adds "possibly others", so the list need not be complete.
  const wxString three = AcrossPagesSizeQuestion({0, 5, 9}, false);
  EXPECT_TRUE(three.StartsWith("Pages 1, 6, 10, and possibly others")) << three;
  EXPECT_TRUE(three.EndsWith("Do you wish to continue?")) << three;
}

TEST(AcrossPagesDialog, NoDocumentMeansNoDifferingPage) {
  const std::vector<int32_t> range = {0, 1, 2, 3, 4};
  EXPECT_TRUE(AcrossPagesDiffering(nullptr, 0, range).empty());
}

}  // namespace

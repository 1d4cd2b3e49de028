// The arithmetic of a split: how many parts, what each part's file is called and the progress of
// each part.
#include <gtest/gtest.h>

#include "document/zpdocsplit.h"

namespace {

TEST(DocSplit, PartCountsTakeTheRemainderAsALastPartAndRefuseEmptyParts) {
  const struct {
    int32_t pages, perPart, parts;
  } cases[] = {{10, 3, 4}, {10, 4, 3}, {10, 5, 2}, {10, 10, 1}, {10, 11, 1}, {1, 1, 1},
               {10, 0, 0}, {10, -3, 0}, {0, 3, 0}, {-1, 3, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(zpDocSplitPartCount(c.pages, c.perPart), c.parts) << c.pages << " by " << c.perPart;
}

TEST(DocSplit, PartFilesAndProgressFollowThePartNumbers) {
  EXPECT_EQ(zpDocSplitPartPath("/tmp/out", "report", 1, 4), "/tmp/out/report-001-004.pdf");
  EXPECT_EQ(zpDocSplitPartPath("/tmp/out/", "report", 9, 10), "/tmp/out/report-009-010.pdf");
  EXPECT_EQ(zpDocSplitPartPath("f", "b", 1000, 1234), "f/b-1000-1234.pdf");
  // Three parts report 33, 66 and 100: the whole part, never rounded up.
  EXPECT_EQ(zpDocSplitPercent(1, 3), 33);
  EXPECT_EQ(zpDocSplitPercent(2, 3), 66);
  EXPECT_EQ(zpDocSplitPercent(3, 3), 100);
  EXPECT_EQ(zpDocSplitPercent(1, 0), 100);
}

TEST(DocSplit, ANullDocumentOrNoPagesAPartIsRefused) {
  int32_t written = 7;
  EXPECT_EQ(zpDocSplit(nullptr, "/tmp", "b", 3, nullptr, &written), 24);
  EXPECT_EQ(written, 0);
}

}  // namespace

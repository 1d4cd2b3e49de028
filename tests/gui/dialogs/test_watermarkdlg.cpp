// The watermark dialog's rules: which pages a restriction keeps (even page numbers are odd
// indexes), and the percentage an opacity entry names.
#include <gtest/gtest.h>

#include <vector>

#include "gui/dialogs/watermarkdlg.h"

// Checks three pure functions of the watermark dialog without opening it: page selection over an
// inclusive range of zero-based indexes, the reading of an opacity entry, and the size of a batch.
TEST(WatermarkRules, ARestrictionKeepsEvenOrOddPageNumbers) {
  EXPECT_EQ(WatermarkPages(0, 5, 0), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(WatermarkPages(0, 5, 1), (std::vector<int32_t>{1, 3, 5})) << "pages 2, 4 and 6";
  EXPECT_EQ(WatermarkPages(0, 5, 2), (std::vector<int32_t>{0, 2, 4})) << "pages 1, 3 and 5";
  EXPECT_EQ(WatermarkPages(2, 2, 1), (std::vector<int32_t>{}));
  EXPECT_EQ(WatermarkPages(3, 1, 0), (std::vector<int32_t>{}));
}

TEST(WatermarkRules, AnOpacityEntryNamesItsPercentage) {
  EXPECT_EQ(WatermarkOpacityPercent("100% - Solid"), 100);
  EXPECT_EQ(WatermarkOpacityPercent("75%"), 75);
  EXPECT_EQ(WatermarkOpacityPercent("25% - Faint"), 25);
  // An entry without a percentage, like one above 100, gives 100.
  EXPECT_EQ(WatermarkOpacityPercent("Solid"), 100);
  EXPECT_EQ(WatermarkOpacityPercent("250%"), 100);
}

TEST(WatermarkRules, ARunLongerThanTheBatchPreferenceGoesInBatches) {
  // The smaller of the run and the preference is used: 400 against 150 gives 150, and 5 against
  // 150 gives 5.
  EXPECT_EQ(WatermarkBatchSize(400, 150), 150);
  EXPECT_EQ(WatermarkBatchSize(150, 150), 150) << "a run of one batch is not batched";
  EXPECT_EQ(WatermarkBatchSize(5, 150), 5);
  EXPECT_EQ(WatermarkBatchSize(400, 0), 150) << "an unset preference counts as the default";
  EXPECT_EQ(WatermarkBatchSize(400, -3), 150);
  // An empty run still gives 1, so the size is never zero.
  EXPECT_EQ(WatermarkBatchSize(0, 150), 1);
}

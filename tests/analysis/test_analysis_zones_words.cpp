// Zones and the word array of a page: ids, tiny boxes, kept zones, dead zones, growth of the array
// and the text pool.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "analysis/dvkwords.h"
#include "analysis/dvkzones.h"
#include "analysis_testutil.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

std::vector<int> zoneIds(DVKPage* page) {
  std::vector<int> ids;
  for (DVKZone* zone = page->zones; zone; zone = zone->next) ids.push_back(zone->id);
  return ids;
}

}  // namespace

TEST(AnalysisZones, IdsCountEveryOfferedBoxAndZonesAreClippedToTheCropBox) {
  BarePage bare;
  DVKPage* page = bare.page;
  ZPRect big{900, -50, 100, 300};   // top, left, bottom, right: overhangs the crop box
  ZPRect thin{500, 10, 499.5f, 200};  // under 1 point high
  ZPRect small{103, 10, 100, 13};   // under 4 both ways
  ZPRect ok{300, 10, 100, 200};
  EXPECT_EQ(zoneAdd(page, &big, 0, 0), 0);
  EXPECT_EQ(zoneAdd(page, &thin, -1, 0), 0);
  EXPECT_EQ(zoneAdd(page, &small, -1, 0), 0);
  EXPECT_EQ(zoneAdd(page, &ok, -1, 0), 0);
  EXPECT_EQ(zoneAdd(page, &ok, 17, DVK_ZONE_KEPT), 0);
  // Dropped boxes use up their ids; the list is newest first.
  EXPECT_EQ(zoneIds(page), (std::vector<int>{17, 4, 0}));
  EXPECT_EQ(page->zoneCount, 5);
  DVKZone* whole = zoneFind(page, 0);
  ASSERT_NE(whole, nullptr);
  EXPECT_FLOAT_EQ(whole->box.top, 800);
  EXPECT_FLOAT_EQ(whole->box.left, 0);
  EXPECT_FLOAT_EQ(whole->box.right, 300);
  EXPECT_EQ(zoneMaxId(page), 17);
  EXPECT_EQ(zoneFind(page, 2), nullptr);

  // A synthetic zone takes the next id; freeing the synthetic zones removes every zone from 1 up
  // except kept ones.
  EXPECT_EQ(zoneAddSynthetic(page, &ok, DVK_ZONE_BEAD), 6);
  zoneFreeSynthetic(page);
  EXPECT_EQ(page->synthZones, nullptr);
  EXPECT_EQ(zoneIds(page), (std::vector<int>{17, 0}));
  zoneRemove(page, 17);
  EXPECT_EQ(zoneIds(page), (std::vector<int>{17, 0}));

  zoneFreeAll(page);
  EXPECT_EQ(page->zones, nullptr);
  EXPECT_EQ(page->zoneCount, 0);
}

TEST(AnalysisZones, DeadZonesNumberOnAndRefuseTinyBoxes) {
  BarePage bare;
  struct Case {
    ZPRect box;
    int32_t id;
  } cases[] = {
      {{10, 0, 7, 3}, 0},      // under 4 both ways
      {{10, 0, 7, 50}, 1},     // low but wide
      {{100, 0, 0, 2}, 2},     // narrow but high
  };
  for (const Case& c : cases) EXPECT_EQ(zoneAddDead(bare.page, &c.box), c.id);
  zoneFreeDead(bare.page);
  EXPECT_EQ(bare.page->deadZones, nullptr);
}

TEST(AnalysisZones, OutOfMemoryIsReported) {
  BarePage bare;
  ZPRect ok{300, 10, 100, 200};
  dvkErrorClear();
  dvkMallocFailAfter(1);
  EXPECT_EQ(zoneAdd(bare.page, &ok, -1, 0), DVK_ERR_NO_MEMORY);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY);
  dvkMallocFailAfter(1);
  EXPECT_EQ(zoneAddSynthetic(bare.page, &ok, 0), 0);
  dvkMallocFailAfter(1);
  EXPECT_EQ(zoneAddDead(bare.page, &ok), 0);
  dvkMallocFailAfter(0);
  EXPECT_EQ(bare.page->zones, nullptr);
  dvkErrorClear();
}

TEST(AnalysisWords, TheArrayGrowsKeepingItsWordsAndASpareElement) {
  BarePage bare;
  DVKPage* page = bare.page;
  const int n = 1000;  // several growths
  for (int i = 0; i < n; i++) {
    DVKWord* word = wordsAppend(page);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->entity, 255);
    EXPECT_EQ(word->text, nullptr);
    word->zoneId = i;
  }
  ASSERT_EQ(page->wordCount, n);
  EXPECT_GE(page->wordRoom, n + 1);
  for (int i = 0; i < n; i++) ASSERT_EQ(page->words[i].zoneId, i);
  EXPECT_EQ(page->words[n].zoneId, 0);  // the spare element is zeroed

  const char16_t text[] = u"word";
  ichar* copy = wordsPoolText(page, text, 3);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::u16string(copy), u"wor");
  ichar* empty = wordsPoolText(page, nullptr, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], 0);
  EXPECT_EQ(wordsPoolText(page, nullptr, 2), nullptr);

  wordsFree(page);
  EXPECT_EQ(page->words, nullptr);
  EXPECT_EQ(page->wordCount, 0);
  EXPECT_EQ(page->textPool, nullptr);
}

TEST(AnalysisWords, AFailedGrowthKeepsTheWordsThereAre) {
  BarePage bare;
  ASSERT_NE(wordsAppend(bare.page), nullptr);
  bare.page->words[0].zoneId = 7;
  // Fill the first allocation, then make the next growth fail.
  while (bare.page->wordCount + 2 <= bare.page->wordRoom) ASSERT_NE(wordsAppend(bare.page), nullptr);
  int64_t count = bare.page->wordCount;
  dvkMallocFailAfter(1);
  EXPECT_EQ(wordsAppend(bare.page), nullptr);
  dvkMallocFailAfter(0);
  EXPECT_EQ(bare.page->wordCount, count);
  EXPECT_EQ(bare.page->words[0].zoneId, 7);
  dvkErrorClear();
}

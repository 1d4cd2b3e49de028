// Zone look-ups, the pruning passes and the tagging of paragraph items, on page objects filled by
// hand.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvktextscan.h"
#include "analysis/dvkwords.h"
#include "analysis/dvkzones.h"
#include "analysis_testutil.h"
#include "analysis/dvkdisplay.h"

namespace {

// Boxes are written top, left, bottom, right.
ZPRect box(float top, float left, float bottom, float right) { return ZPRect{top, left, bottom, right}; }

// Ids come in list order, head first. zoneAdd puts a new zone at the head, so the expected lists
// below read newest to oldest: zones added as 0, 50 are read as {50, 0}.
std::vector<int> zoneIds(DVKPage* page) {
  std::vector<int> ids;
  for (DVKZone* zone = page->zones; zone; zone = zone->next) ids.push_back(zone->id);
  return ids;
}

DVKWord* addWord(DVKPage* page, const ZPRect& where) {
  DVKWord* word = wordsAppend(page);
  word->box = where;
  // Coordinates grow upwards, so top minus bottom is the positive height of the box.
  word->size = where.top - where.bottom;
  return word;
}

// A paragraph item of n lines inside where.
DVKParaInfo* addPara(DVKPage* page, const ZPRect& where, int lines) {
  // The reset empties the builder, so that page->firstLine at the end is this paragraph's own
  // first line even after an earlier call. EXPECT is used because gtest's ASSERT macros only work
  // in functions returning void.
  EXPECT_EQ(lineBuilderReset(page), 0);
  // The lines share the height evenly and touch: 690 to 600 in three lines gives 690-660, 660-630
  // and 630-600. lines must be at least 1.
  float height = (where.top - where.bottom) / static_cast<float>(lines);
  for (int i = 0; i < lines; i++) {
    DVKLine* line = lineAlloc(page);
    ZPRect r{where.top - height * static_cast<float>(i), where.left, where.top - height * static_cast<float>(i + 1),
             where.right};
    dvkRectToQuad(&line->quad, &r);
    lineBuilderAppend(page, line);
  }
  return dvkPageAddParaInfo(page, page->firstLine);
}

}  // namespace

TEST(Zones, BoxInsideUsesHeightWhenHorizontallyInsideElseArea) {
  ZPRect zone = box(500, 100, 100, 400);
  struct Case {
    ZPRect word;
    // The share of the word's area that must be inside. It decides only for words sticking out
    // sideways; those cases lie within the zone's height, so the area share equals the width
    // share, as in 100 of 110.
    int percent;
    int inside;
  } cases[] = {
      {box(520, 150, 480, 200), 90, 0},   // horizontally inside: 20 of 40 high is not more than half
      {box(515, 150, 480, 200), 90, 1},   // 20 of 35: more than half
      {box(530, 150, 480, 200), 90, 0},   // 20 of 50
      {box(300, 90, 290, 200), 90, 1},    // sticks out 10 of 110 wide: 90.9 per cent inside
      {box(300, 80, 290, 200), 90, 0},    // 20 of 120: 83 per cent
      {box(300, 80, 290, 200), 50, 1},    // a kept zone asks for half
      {box(300, 410, 290, 450), 50, 0},   // apart
  };
  for (const Case& c : cases) EXPECT_EQ(zoneBoxInside(&c.word, &zone, c.percent), c.inside) << dvkRectToText(&c.word);
  EXPECT_EQ(zoneKeepPercent(DVK_ZONE_KEPT | DVK_ZONE_PREFERRED), 50);
  EXPECT_EQ(zoneKeepPercent(DVK_ZONE_SYNTHETIC), 90);
}

TEST(Zones, LookUpPrefersMarkedZonesThenTheSmallest) {
  BarePage bare;
  DVKPage* page = bare.page;
  page->mediaBox = page->cropBox;
  ZPRect word = box(310, 110, 300, 150);
  EXPECT_EQ(zoneFindForRect(page, &word), nullptr);  // a page without zones
  // The by-value look-up has no null to return: without a zone it gives id 0, the id the
  // whole-page zone also uses.
  EXPECT_EQ(zoneInfoForRect(page, &word).id, 0);

  ZPRect whole = page->cropBox;
  ASSERT_EQ(zoneAdd(page, &whole, 0, 0), 0);
  ZPRect elsewhere = box(700, 400, 600, 500);
  // With -1 zoneAdd picks an id itself; a caller that needs it reads it from page->zones straight
  // afterwards.
  ASSERT_EQ(zoneAdd(page, &elsewhere, -1, 0), 0);
  EXPECT_EQ(zoneFindForRect(page, &word)->id, 0);  // in no other zone

  ZPRect large = box(600, 50, 100, 500), small = box(400, 100, 250, 300);
  ASSERT_EQ(zoneAdd(page, &large, 10, 0), 0);
  ASSERT_EQ(zoneAdd(page, &small, 11, 0), 0);
  // Both new zones hold the word; 11 covers 200 by 150, 10 covers 450 by 500.
  EXPECT_EQ(zoneFindForRect(page, &word)->id, 11);

  // Preferred zones beat smaller plain ones; of two preferred, the older wins.
  ASSERT_EQ(zoneAdd(page, &large, 20, DVK_ZONE_PREFERRED), 0);
  ASSERT_EQ(zoneAdd(page, &large, 21, DVK_ZONE_PREFERRED), 0);
  // Zones 20 and 21 have the same box, so size cannot decide. 21 stands nearer the head of the
  // list, so taking the first match would give the wrong one.
  EXPECT_EQ(zoneFindForRect(page, &word)->id, 20);
  DVKZone info = zoneInfoForRect(page, &word);
  EXPECT_EQ(info.id, 20);
  // The copy is cut off from the page's list, so it cannot be used to walk on to other zones.
  EXPECT_EQ(info.next, nullptr);
}

TEST(Zones, SyntheticZonesBecomeClippedZonesInTheOrderMade) {
  BarePage bare;
  DVKPage* page = bare.page;
  ZPRect over = box(900, 500, 700, 700), inner = box(300, 10, 100, 200);
  int32_t first = zoneAddSynthetic(page, &over, DVK_ZONE_BEAD);
  int32_t second = zoneAddSynthetic(page, &inner, 0);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  // The ids were already given out when the boxes were recorded. This call puts the zones on the
  // page in that order, each at the head, which is why 2 comes before 1.
  ASSERT_EQ(zoneAddSynthetics(page), 0);
  EXPECT_EQ(zoneIds(page), (std::vector<int>{2, 1}));
  DVKZone* bead = zoneFind(page, 1);
  EXPECT_EQ(bead->flags, DVK_ZONE_BEAD | DVK_ZONE_SYNTHETIC);
  EXPECT_FLOAT_EQ(bead->box.top, 800);   // the crop box
  EXPECT_FLOAT_EQ(bead->box.right, 600);
}

TEST(Zones, ZonesThatCutWordsGoUnlessTheyAreBeadsKeptOrCells) {
  BarePage bare;
  DVKPage* page = bare.page;
  ZPRect whole = page->cropBox;
  ASSERT_EQ(zoneAdd(page, &whole, 0, 0), 0);
  ZPRect kept = box(700, 300, 500, 500);
  ASSERT_EQ(zoneAdd(page, &kept, -1, DVK_ZONE_KEPT | DVK_ZONE_PREFERRED), 0);
  ZPRect cutting = box(400, 100, 300, 200), cell = box(400, 120, 300, 200), clean = box(250, 10, 200, 90);
  ASSERT_EQ(zoneAdd(page, &cutting, -1, DVK_ZONE_SYNTHETIC), 0);
  int cuttingId = page->zones->id;
  ASSERT_EQ(zoneAdd(page, &cell, -1, DVK_ZONE_SYNTHETIC | DVK_ZONE_TABLE_CELL), 0);
  ASSERT_EQ(zoneAdd(page, &clean, -1, DVK_ZONE_SYNTHETIC), 0);
  int cleanId = page->zones->id;
  // Straddles the left edge of both boxes; a word already in a zone is left alone.
  addWord(page, box(360, 80, 350, 150));
  // With 40 of 70 units inside, this word would cost the clean zone its place if its zoneId were
  // not set.
  addWord(page, box(230, 50, 220, 120))->zoneId = 7;
  ASSERT_EQ(zonePruneCut(page), 0);
  EXPECT_EQ(zoneFind(page, cuttingId), nullptr);
  EXPECT_NE(zoneFind(page, cleanId), nullptr);
  // Left are the whole page, the kept zone, the cell and the clean zone.
  EXPECT_EQ(zoneIds(page).size(), 4u);

  // An article bead stops the removals for its word.
  ZPRect bead = box(400, 100, 300, 200);
  ASSERT_EQ(zoneAdd(page, &bead, -1, DVK_ZONE_SYNTHETIC | DVK_ZONE_BEAD), 0);
  ASSERT_EQ(zonePruneCut(page), 0);
  EXPECT_EQ(page->zones->flags & DVK_ZONE_BEAD, DVK_ZONE_BEAD);
}

TEST(Zones, MoreThanTwentyCutZonesClearEverySyntheticZone) {
  BarePage bare;
  DVKPage* page = bare.page;
  ZPRect whole = page->cropBox;
  ASSERT_EQ(zoneAdd(page, &whole, 0, 0), 0);
  ZPRect kept = box(700, 300, 500, 500);
  ASSERT_EQ(zoneAdd(page, &kept, 50, DVK_ZONE_KEPT), 0);
  ZPRect other = box(200, 10, 100, 100);
  ASSERT_EQ(zoneAdd(page, &other, 60, DVK_ZONE_SYNTHETIC), 0);  // cuts nothing
  for (int i = 0; i < 21; i++) {
    // The left edges run from 100 to 120, all inside the word's 80 to 150, so each of the 21 zones
    // cuts it.
    ZPRect z = box(400, 100 + static_cast<float>(i), 300, 250);
    ASSERT_EQ(zoneAdd(page, &z, 100 + i, DVK_ZONE_SYNTHETIC), 0);
  }
  addWord(page, box(360, 80, 350, 150));
  ASSERT_EQ(zonePruneCut(page), 0);
  // Zone 60 is swept away with the rest although no word touches it; the two survivors lack the
  // synthetic flag.
  EXPECT_EQ(zoneIds(page), (std::vector<int>{50, 0}));
}

TEST(Zones, ZonesOverlappingAKeptZoneWithoutHoldingItGo) {
  BarePage bare;
  DVKPage* page = bare.page;
  ZPRect whole = page->cropBox;
  ASSERT_EQ(zoneAdd(page, &whole, 0, 0), 0);
  ZPRect holder = box(700, 50, 100, 550), crossing = box(450, 50, 350, 550), userBox = box(500, 100, 300, 500);
  ASSERT_EQ(zoneAdd(page, &holder, 1, 0), 0);
  ASSERT_EQ(zoneAdd(page, &crossing, 2, 0), 0);
  ASSERT_EQ(zoneAdd(page, &userBox, 3, DVK_ZONE_KEPT | DVK_ZONE_PREFERRED), 0);
  // The page has no words, so only the overlap with the kept zone can remove anything. Zone 2
  // reaches from 350 to 450 and misses parts of the kept 300 to 500, while 1 and 0 enclose it.
  ASSERT_EQ(zonePruneCut(page), 0);
  EXPECT_EQ(zoneIds(page), (std::vector<int>{3, 1, 0}));
}

TEST(Zones, ZonesFramingAPictureGo) {
  BarePage bare;
  DVKPage* page = bare.page;
  page->mediaBox = page->cropBox;
  ZPRect whole = page->cropBox;
  ASSERT_EQ(zoneAdd(page, &whole, 0, 0), 0);
  ZPRect framing = box(502, 98, 299, 401), twice = box(501, 99, 300, 400), loose = box(510, 90, 290, 410);
  ASSERT_EQ(zoneAdd(page, &framing, 1, 0), 0);
  ASSERT_EQ(zoneAdd(page, &twice, 2, 0), 0);
  ASSERT_EQ(zoneAdd(page, &loose, 3, 0), 0);
  ASSERT_EQ(zoneAdd(page, &twice, 4, DVK_ZONE_KEPT), 0);
  auto* picture = reinterpret_cast<DVKImage*>(ditemCreate(DITEM_PICTURE, page));
  ASSERT_NE(picture, nullptr);
  picture->hdr.box = box(500, 100, 300, 400);  // 1/25 is 8 high, 12 wide
  page->images = picture;
  ASSERT_EQ(zonePruneForImages(page), 0);
  // Zone 3 is 10 off on each side: within the 12 allowed across but over the 8 allowed in height,
  // so it stays. Zone 4 has the box of the removed zone 2 and stays because it is kept.
  EXPECT_EQ(zoneIds(page), (std::vector<int>{4, 3, 0}));
  ASSERT_EQ(zoneTagImages(page), 0);
  // Zones 4, 3 and 0 all hold the picture; 4 is the smallest.
  EXPECT_EQ(picture->hdr.zone, 4);
  picturesFree(page);
}

TEST(Zones, SparseZonesGoAndParagraphsTakeTheirZone) {
  BarePage bare;
  DVKPage* page = bare.page;
  page->mediaBox = page->cropBox;
  ZPRect whole = page->cropBox;
  ASSERT_EQ(zoneAdd(page, &whole, 0, 0), 0);
  ZPRect full = box(700, 50, 500, 300), sparse = box(400, 50, 300, 300), keptBox = box(250, 50, 150, 300),
         synthetic = box(700, 350, 500, 550);
  ASSERT_EQ(zoneAdd(page, &full, 1, 0), 0);
  ASSERT_EQ(zoneAdd(page, &sparse, 2, 0), 0);
  ASSERT_EQ(zoneAdd(page, &keptBox, 3, DVK_ZONE_KEPT), 0);
  ASSERT_EQ(zoneAdd(page, &synthetic, 4, DVK_ZONE_SYNTHETIC), 0);
  DVKParaInfo* inFull = addPara(page, box(690, 60, 600, 290), 3);
  DVKParaInfo* inSparse = addPara(page, box(390, 60, 370, 290), 1);
  ASSERT_NE(inFull, nullptr);
  ASSERT_NE(inSparse, nullptr);
  ASSERT_EQ(zonePruneSparse(page), 0);
  // Zone 1's paragraph fills about 41 per cent of its area, zone 2's about 18. Zones 3 and 4 hold
  // no paragraph at all and stay through their flags, and the whole page stays however empty.
  EXPECT_EQ(zoneIds(page), (std::vector<int>{4, 3, 1, 0}));
  ASSERT_EQ(zoneTagParas(page), 0);
  EXPECT_EQ(inFull->hdr.zone, 1);
  // Its own zone 2 is gone, so the paragraph falls back to the whole page. Tagging before pruning
  // would test something else.
  EXPECT_EQ(inSparse->hdr.zone, 0);
}

TEST(Zones, DeadZonesHoldQuadsByNinetyPerCent) {
  BarePage bare;
  DVKPage* page = bare.page;
  ZPRect dead = box(500, 100, 300, 400);
  // Success is 1 here, not the 0 that zoneAdd returns.
  ASSERT_EQ(zoneAddDead(page, &dead), 1);
  ZPQuad in{}, out{};
  // The first box lies wholly in the dead zone; the second has 20 of its 100 units of width
  // inside, so touching the zone is not enough.
  ZPRect inBox = box(400, 150, 390, 250), outBox = box(400, 380, 390, 480);
  dvkRectToQuad(&in, &inBox);
  dvkRectToQuad(&out, &outBox);
  EXPECT_EQ(zoneIsDead(page, &in), 1);
  EXPECT_EQ(zoneIsDead(page, &out), 0);
}

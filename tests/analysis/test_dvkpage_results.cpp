// The page object's services to the analysis: font names compared without their style words, the
// user-drawn box items found on a page, and the progress share of a page without table boxes.
#include <gtest/gtest.h>

#include <string>

#include "analysis/analysis_testutil.h"
#include "analysis/dvkanalyse.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkzones.h"
#include "analysis/pending_driver.h"
#include "annots/dvkannot.h"
#include "document/dvkdoc.h"
#include "analysis/runway.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"

namespace {

TEST(PageFontNames, StyleWordsAreLeftOutOfTheComparison) {
  struct Case {
    const char* a;
    const char* b;
    int compare;
    int equal;
  } cases[] = {
      {"Times-Roman", "times", 0, 1},            // "roman" after a hyphen goes
      {"Roman", "", 1, 1},                       // at the start it stays, except for equality
      {"Arial-ItalicRegular", "ARIAL", 0, 1},
      {"Arial-Bold", "Arial", 1, 1},             // bold counts only for the comparison
      {"Arial-BoldItalic", "Arial-Bold", 0, 1},
      {"Courier", "Helvetica", -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dvkFontStyleNameCompare(c.a, c.b), c.compare) << c.a << " / " << c.b;
    EXPECT_EQ(dvkFontStyleNameEqual(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }
  // Only the first 127 bytes count.
  std::string longA(127, 'x'), longB(127, 'x');
  EXPECT_EQ(dvkFontStyleNameEqual((longA + "a").c_str(), (longB + "b").c_str()), 1);
}

struct DocWithItems {
  Runway* runway = runwayCreate(nullptr);
  DVKProgress* progress = dvkProgressCreate(100);
  DVKDoc doc{};
  BarePage bare;

  DocWithItems() {
    doc.runway = runway;
    doc.pageCount = 3;
    runwaySetProgress(runway, progress);
    bare.page->document = &doc;
    const ZPRect box{700, 100, 500, 300};
    struct Item {
      const char* kind;
      int32_t first, last;
    } items[] = {{DVK_ANNOT_KIND_ZONE_BOX, 0, 0}, {DVK_ANNOT_KIND_LINK, 0, 0},     {DVK_ANNOT_KIND_ZONE_BOX, 1, 2},
                 {DVK_ANNOT_KIND_TABLE_BOX, 2, 2}, {DVK_ANNOT_KIND_ZONE_BOX, 0, 2}, {DVK_ANNOT_KIND_TABLE_BOX, 1, 2}};
    DVKAnnot** tail = &doc.itemList;
    for (const Item& i : items) {
      *tail = dvkAnnotNew(i.kind, &box, i.first, i.last);
      tail = &(*tail)->next;
    }
  }
  ~DocWithItems() {
    bare.page->document = nullptr;
    dvkAnnotListFree(doc.itemList);
    runwaySetProgress(runway, nullptr);
    dvkProgressFree(progress);
    runwayFree(runway);
  }
};

TEST(PageBoxItems, ZoneAndTableBoxesAreThoseCoveringThePage) {
  DocWithItems items;
  DVKPage* page = items.bare.page;
  EXPECT_EQ(dvkPageCountTableBoxes(page), 0);
  page->pageIndex = 2;
  EXPECT_EQ(dvkPageCountTableBoxes(page), 2);
  page->pageIndex = 3;
  EXPECT_EQ(dvkPageCountTableBoxes(page), -1);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);

  page->pageIndex = 0;
  ASSERT_EQ(analyseZoneBoxes(page), 0);
  int zones = 0;
  for (DVKZone* zone = page->zones; zone; zone = zone->next, zones++) {
    EXPECT_EQ(zone->flags, DVK_ZONE_PREFERRED | DVK_ZONE_KEPT);
    EXPECT_GT(zone->id, 0);
  }
  EXPECT_EQ(zones, 2);

  // Without a table box the page still reports the share of the table step.
  EXPECT_EQ(analyseTableBoxes(page, 7.5f), 0);
  EXPECT_FLOAT_EQ(dvkProgressGetDone(items.progress), 7.5f);
}

}  // namespace

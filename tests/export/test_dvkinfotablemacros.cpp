// The info-table and index macros over a hand-made page: definition rows per font and per distinct
// paragraph style, the indexes content refers to them by, PARACOUNT, and their errors.
#include <gtest/gtest.h>

#include <string>

#include "analysis/dvkparastats.h"
#include "analysis/dvkstats.h"
#include "analysis/dvktextscan.h"
#include "export/dvkinfotablemacros.h"
#include "export/dvkstyle.h"
#include "fonts/dvkcharmap.h"
#include "macros/macros_testutil.h"
#include "pdf_testutil.h"

namespace {

class InfoTable : public PageMacroTest {
 protected:
  ScopedZpd zpd;
  DVKOutputMap* map = nullptr;
  DVKStyle* style = nullptr;
  DVKLine* paras[3] = {};
  DVKGalley* galley = nullptr;
  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    PageMacroTest::SetUp();
    pp->page->cropBox = ZPRect{792, 0, 0, 612};
    // Three paragraphs: the first and the last start at x = 72, the middle one at x = 100.
    auto a = pp->words({{u"Alpha", 72, 120}}, 700);
    auto b = pp->words({{u"Beta", 100, 140}}, 680);
    auto c = pp->words({{u"Gamma", 72, 130}}, 660);
    paras[0] = pp->line(a);
    paras[1] = pp->line(b);
    paras[2] = pp->line(c);
    galley = pp->galley({pp->para({paras[0]}), pp->para({paras[1]}), pp->para({paras[2]})});
    galley->hdr.box = ZPRect{710, 72, 660, 140};
    map = dvkOutputMapCreate();
    style = dvkStyleCreate();
    ASSERT_TRUE(map && style);
    dvkStyleSetOutputMap(style, map);
    ASSERT_EQ(dvkCSSStyleSetDef(style, "ParaDef", "r[IINDEX] [POSX]"), 0);
    ASSERT_EQ(dvkCSSStyleSetDef(style, "FontDef", "f[FONTINDEX 10]"), 0);
    runwaySetStyle(runway, style);
    statsGet(pp->doc)->fontCount = 2;
  }
  void TearDown() override {
    runwaySetStyle(runway, nullptr);
    dvkPageFreeParaStats(pp->page);
    dvkStyleFree(style);
    dvkOutputMapFree(map);
    PageMacroTest::TearDown();
  }
};

TEST_F(InfoTable, ParagraphStylesAreListedOnceAndIndexedByTheirFirst) {
  // A, B, A: two rows, and the third paragraph refers to the first's.
  EXPECT_EQ(expand("[INFOTABLE ParaDef]"), "r0 72.00\nr1 100.00\n");
  const char* indexes[] = {"0", "1", "0"};
  const char* counts[] = {"0", "1", "2"};
  for (int i = 0; i < 3; i++) {
    pp->page->currentParagraph = paras[i];
    EXPECT_EQ(expand("[PARAINDEX]"), indexes[i]) << i;
    EXPECT_EQ(expand("[PARACOUNT]"), counts[i]) << i;
  }
  // The statistics are the page's until its analysis goes.
  ASSERT_NE(dvkPageParaStats(pp->page), nullptr);
  EXPECT_EQ(dvkPageParaStats(pp->page)->count, 3);
}

TEST_F(InfoTable, GeneralSettingsAreTheStylesTheWordsUse) {
  // Bold black text in font 0, italic red text in font 1.
  ASSERT_GE(styleXrefAdd(pp->doc, 0, 0, 1), 0);
  ASSERT_GE(styleXrefAdd(pp->doc, 1, 0xff0000, 2), 0);
  ASSERT_EQ(dvkCSSStyleSetDef(style, "GenSetDef", "g[IINDEX][IGISBOLD b][IGISITALIC i][IGISBASECOL * c][GENSETINDEX]"), 0);
  EXPECT_EQ(expand("[INFOTABLE GenSetDef]"), "g0b0\ng1ic1\n");
  EXPECT_EQ(expand("[GENSETINDEX]"), "-1");  // no row after the table
}

TEST_F(InfoTable, DocumentRowsIndexesAndErrors) {
  EXPECT_EQ(expand("[INFOTABLE FontDef]"), "f10\nf11\n");
  EXPECT_EQ(expand("[IINDEX]|[IINDEX 5]"), "1|6");  // the last row's index stays
  EXPECT_EQ(expand("[INFOTABLE Unknown]"), "error 24");
  pp->page->currentParagraph = paras[1];
  EXPECT_EQ(expand("[PARAINDEX]"), "1");  // the inside mark went with the failed table
  EXPECT_EQ(expand("[INFOTABLE FontDef ColorDef]"), "error 7");
  EXPECT_EQ(expand("[IGISBOLD yes no]"), "error 25");
  // The galley whose box is the current zone, with offsets held inside the galley list.
  pp->page->currentZoneBox = galley->hdr.box;
  EXPECT_EQ(expand("[GALLEYINDEX]|[GALLEYINDEX -1]|[GALLEYINDEX 1]|[GALLEYINDEX 2]"), "0|0|1|0");
  EXPECT_EQ(expand("[GALLEYINDEX many]"), "error 12");
  pp->page->currentZoneBox = ZPRect{1, 1, 0, 2};
  EXPECT_EQ(expand("[GALLEYINDEX]"), "error 15");
  EXPECT_EQ(expand("[IMAGEINDEX]"), "error 15");
  runwaySetStyle(runway, nullptr);
  EXPECT_EQ(expand("[INFOTABLE FontDef]"), "error 25");
  noPage();
  runwaySetStyle(runway, style);
  EXPECT_EQ(expand("[INFOTABLE ParaDef]"), "error 25");
  EXPECT_EQ(expand("[PARAINDEX]"), "error 25");
}

}  // namespace

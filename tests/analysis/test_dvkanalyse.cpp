// The page analysis driver: the order of its runs, the rescan loop and its cap, the right-to-left
// stages, failures that end the analysis, and table items built from recorded table structures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analysis_testutil.h"
#include "analysis/dvkanalyse.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvkpage.h"
#include "analysis/dvktableanalysis.h"
#include "analysis/dvktablemodel.h"
#include "analysis/dvktextscan.h"
#include "document/doc_testutil.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "pdf_bytes_testutil.h"
#include "runtime/diag.h"
#include "runtime/quad.h"
#include "tool_testutil.h"

namespace {

// What the stand-in steps saw, and what they are told to do.
struct Script {
  std::vector<std::string> log;
  int rescansLeft = 0;     // runs that still ask for a rescan
  int stepsResult = 0;     // what a run of the steps returns
  int statsResult = 0;
  int wordsResult = 0;
  bool silent = false;     // a failing run records no error
};
Script* script = nullptr;

DVKPage* statsPage = nullptr;  // analysed again from inside the gathering when set

int fakeStats(DVKDoc*, int32_t) {
  script->log.push_back("stats");
  if (statsPage) analysePage(statsPage);
  if (script->statsResult) DVKERR(script->statsResult, "statistics failed");
  return script->statsResult;
}
int fakeWords(DVKPage*, int) {
  script->log.push_back("words");
  if (script->wordsResult) DVKERR(script->wordsResult, "words failed");
  return script->wordsResult;
}
int fakeSteps(DVKPage* page) {
  script->log.push_back("steps");
  if (script->rescansLeft > 0) {
    script->rescansLeft--;
    page->rescan = 1;
  }
  if (script->stepsResult && !script->silent) DVKERR(script->stepsResult, "steps failed");
  return script->stepsResult;
}
int fakeReorder(DVKPage*) {
  script->log.push_back("reorder");
  return 0;
}
int fakeSort(DVKPage*) {
  script->log.push_back("sort");
  return 0;
}
int fakeReverse(DVKPage*) {
  script->log.push_back("reverse");
  return 0;
}

class AnalyseDriverTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  Runway* runway = nullptr;
  DVKDoc* doc = nullptr;
  DVKPage* page = nullptr;
  Script steps;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    runway = runwayCreate(nullptr);
    ASSERT_NE(runway, nullptr);
    std::string path = dir.file("one.pdf");
    writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] >>"}));
    doc = dvkDocOpen(runway, path.c_str(), 0);
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    page = dvkDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr);
    script = &steps;
    DVKAnalyseSteps fakes{fakeStats, fakeWords, fakeSteps, fakeReorder, fakeSort, fakeReverse};
    analyseSetSteps(&fakes);
  }
  void TearDown() override {
    analyseSetSteps(nullptr);
    script = nullptr;
    dvkPageFree(page);
    statsFree(doc);
    dvkDocFree(doc);
    runwayFree(runway);
  }
  int count(const char* what) const {
    int n = 0;
    for (const std::string& s : steps.log) n += s == what;
    return n;
  }
};

TEST_F(AnalyseDriverTest, RescansRepeatTheRunsUpToTheCap) {
  struct Case {
    int rescans;
    int runs;
  } cases[] = {{0, 1}, {2, 3}, {DVK_ANALYSE_MAX_RUNS - 1, DVK_ANALYSE_MAX_RUNS}, {1000, DVK_ANALYSE_MAX_RUNS}};
  for (const Case& c : cases) {
    analyseClear(page, 1);
    dvkDocSetPageStat(doc, 0, 1);  // gathered: the statistics are not asked for again
    steps.log.clear();
    steps.rescansLeft = c.rescans;
    EXPECT_EQ(analysePage(page), 0) << c.rescans;
    EXPECT_EQ(count("steps"), c.runs) << c.rescans;
    // A left-to-right page builds its words again for every run.
    EXPECT_EQ(count("words"), c.runs) << c.rescans;
    EXPECT_EQ(count("stats"), 0) << c.rescans;
    // Past the cap the last complete run stands as the result.
    EXPECT_EQ(page->analysed, 1) << c.rescans;
    EXPECT_EQ(page->rescan, 0) << c.rescans;
  }
}

TEST_F(AnalyseDriverTest, FailuresEndTheAnalysisWithTheirCode) {
  // Statistics first: their failure is the page's failure, with nothing run.
  steps.statsResult = DVK_ERR_NO_MEMORY;
  EXPECT_EQ(analysePage(page), DVK_ERR_NO_MEMORY);
  EXPECT_EQ(steps.log, std::vector<std::string>{"stats"});
  EXPECT_EQ(page->analysed, 0);

  // Gathering that analyses the page itself does not gather again.
  steps = Script{};
  statsPage = page;
  EXPECT_EQ(analysePage(page), 0);
  statsPage = nullptr;
  EXPECT_EQ(steps.log, (std::vector<std::string>{"stats", "words", "steps"}));
  analyseClear(page, 1);

  steps = Script{};
  steps.wordsResult = DVK_ERR_NO_MEMORY;
  EXPECT_EQ(analysePage(page), DVK_ERR_NO_MEMORY);
  EXPECT_EQ(count("steps"), 0);
  EXPECT_EQ(page->analysed, 0);

  // A failed run is not repeated even when it asked for a rescan.
  steps = Script{};
  steps.rescansLeft = 5;
  steps.stepsResult = DVK_ERR_CANCEL;
  EXPECT_EQ(analysePage(page), DVK_ERR_CANCEL);
  EXPECT_EQ(count("steps"), 1);
  EXPECT_EQ(page->analysed, 0);
  EXPECT_EQ(page->rescan, 0);

  // A run that fails without saying why still leaves its code recorded for the caller.
  steps = Script{};
  steps.stepsResult = DVK_ERR_INTERNAL;
  steps.silent = true;
  EXPECT_EQ(analysePage(page), DVK_ERR_INTERNAL);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INTERNAL);
  EXPECT_NE(std::string(dvkErrorGetMessage()), "");
}

// The whole analysis on a page whose text is a single paragraph: the scan never finishes a
// paragraph of its own, so the last one is the first to need the galley store.
TEST(AnalysePage, APageOfOneParagraphIsOneGalley) {
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  TempDir dir;
  std::string path = dir.file("one.pdf");
  const std::string content = "BT /F1 12 Tf 72 700 Td (Only one line of text here) Tj ET";
  writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R"
                           " /Resources << /Font << /F1 5 0 R >> >> >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                               "\nendstream",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  Runway* runway = runwayCreate(nullptr);
  ASSERT_NE(runway, nullptr);
  DVKDoc* doc = dvkDocOpen(runway, path.c_str(), 0);
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  DVKPage* page = dvkDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(dvkPageAnalyse(page), 0) << dvkErrorGetMessage();
  ASSERT_NE(page->galleyInfo, nullptr);
  EXPECT_EQ(page->galleyInfo->count, 1);
  dvkPageFree(page);
  statsFree(doc);
  dvkDocFree(doc);
  runwayFree(runway);
}

TEST_F(AnalyseDriverTest, RightToLeftPagesRunThreeStagesAndFlipOnce) {
  doc->features |= DVK_FEATURE_HEBREW;
  dvkDocSetPageStat(doc, 0, 1);
  EXPECT_EQ(analysePage(page), 0);
  EXPECT_EQ(steps.log, (std::vector<std::string>{"words", "steps", "reorder", "steps", "sort", "steps", "reverse"}));
  EXPECT_EQ(page->analysed, 1);
  ASSERT_NE(page->quadSpace, nullptr);
  EXPECT_EQ(page->quadSpace->quadMapper, dvkQuadMapFlip);
  // The page box is the crop box seen through the flip: still the whole page.
  EXPECT_FLOAT_EQ(std::max(page->pageBox.left, page->pageBox.right), 600);

  // Analysed again, the page keeps one flip: a second would mirror it back.
  analyseClear(page, 1);
  steps.log.clear();
  EXPECT_EQ(analysePage(page), 0);
  EXPECT_NE(page->quadSpace->innerQuadMapper, dvkQuadMapFlip);

  // For article-thread export the Latin words are adjusted at once: two runs.
  analyseClear(page, 1);
  steps.log.clear();
  page->threadFlag = 1;
  EXPECT_EQ(analysePage(page), 0);
  EXPECT_EQ(steps.log, (std::vector<std::string>{"words", "steps", "reorder", "steps", "reverse"}));
}

TEST(AnalyseBuildTables, CellsFollowTheRecordedGridWithTheirZonesItems) {
  BarePage bare;
  DVKPage* page = bare.page;
  ASSERT_EQ(ginfoCreate(page), 0);
  auto galleyIn = [&](int32_t zone) {
    DVKGalley* g = galleyCreate(page, page->galleyInfo);
    g->hdr.zone = zone;
    return g;
  };
  DVKGalley* wide = galleyIn(5);
  DVKGalley* lower = galleyIn(7);
  DVKGalley* outside = galleyIn(0);  // in no cell's zone
  auto* picture = reinterpret_cast<DVKImage*>(ditemCreate(DITEM_PICTURE, page));
  picture->hdr.zone = 6;
  page->images = picture;

  // 2 x 3: a cell two columns wide, a cell two rows high, an empty cell and a row span below.
  DVKPageTable* ts = pageTableCreate(page, 2, 3);
  ASSERT_NE(ts, nullptr);
  auto at = [&](int r, int c) -> DVKPageTableCell& { return ts->cells[r * 3 + c]; };
  at(0, 0) = {0, 5, 2, 1, 0, {}};
  at(0, 2) = {0, 6, 1, 2, 0, {}};
  at(1, 0) = {0, 7, 0, 1, 0, {}};   // a span of 0 reads as 1
  at(1, 1) = {0, 0, 1, 1, 0, {}};
  at(1, 2) = {1, 6, 9, 1, 0, {}};   // covered from above; its span is kept inside the grid

  analyseBuildTables(page);
  ASSERT_EQ(tableCount(page), 1);
  DVKTable* table = page->tables;
  ASSERT_EQ(tableRowCount(table), 2);

  struct Want {
    int colSpan, rowSpan, continuation, filler;
    std::vector<DVKItemHeader*> items;
  };
  std::vector<std::vector<Want>> want = {
      {{2, 1, 0, 0, {&wide->hdr}}, {1, 1, 1, 0, {}}, {1, 2, 0, 0, {&picture->hdr}}},
      {{1, 1, 0, 0, {&lower->hdr}}, {1, 1, 0, 0, {}}, {1, 1, 0, 1, {}}},
  };
  for (int r = 0; r < 2; r++) {
    DVKRow* row = tableGetRow(table, r);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->cellCount, 3) << "row " << r;
    int c = 0;
    for (DVKCell* cell = row->cells; cell; cell = cell->next, c++) {
      const Want& w = want[r][c];
      EXPECT_EQ(cell->colSpan, w.colSpan) << r << "," << c;
      EXPECT_EQ(cell->rowSpan, w.rowSpan) << r << "," << c;
      EXPECT_EQ(cell->continuation, w.continuation) << r << "," << c;
      EXPECT_EQ(cell->filler, w.filler) << r << "," << c;
      std::vector<DVKItemHeader*> items;
      for (DVKItemHeader* item = cell->items; item; item = item->cellNext) items.push_back(item);
      EXPECT_EQ(items, w.items) << r << "," << c;
    }
  }
  EXPECT_EQ(outside->hdr.flags & DITEM_FLAG_IN_CELL, 0u);

  // A structure is built once.
  analyseBuildTables(page);
  EXPECT_EQ(tableCount(page), 1);
}

}  // namespace

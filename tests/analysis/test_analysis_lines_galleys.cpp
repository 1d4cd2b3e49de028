// Line chains, paragraph items and galleys: the builder's chain, a paragraph item owning its
// lines, galleys holding paragraphs up to their limit.
#include <gtest/gtest.h>

#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis_testutil.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

// A line whose quad is the axis-aligned box (top, left, bottom, right).
DVKLine* boxLine(DVKPage* page, ZPRect box) {
  DVKLine* line = lineAlloc(page);
  line->quad = ZPQuad{{{box.left, box.bottom}, {box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}}};
  return line;
}

}  // namespace

TEST(AnalysisLines, TheBuilderChainsLinesAndAParagraphItemTakesThemOver) {
  BarePage bare;
  DVKPage* page = bare.page;
  ASSERT_EQ(lineBuilderReset(page), 0);
  ASSERT_NE(page->dummyLine, nullptr);
  EXPECT_EQ(page->currentLine, page->dummyLine);
  EXPECT_EQ(page->firstLine, nullptr);

  DVKLine* first = boxLine(page, {700, 100, 688, 400});
  DVKLine* second = boxLine(page, {686, 50, 674, 380});
  lineBuilderAppend(page, first);
  lineBuilderAppend(page, second);
  EXPECT_EQ(page->firstLine, first);
  EXPECT_EQ(page->currentLine, second);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(page->dummyLine->next, nullptr);  // the dummy line never joins a chain

  DVKParaInfo* para = dvkPageAddParaInfo(page, page->firstLine);
  ASSERT_NE(para, nullptr);
  EXPECT_EQ(para->hdr.kind, DITEM_PARAINFO);
  EXPECT_EQ(para->hdr.entity, DVK_ENTITY_NONE);
  EXPECT_EQ(para->hdr.page, page);
  EXPECT_EQ(first->paragraph, para);
  EXPECT_EQ(second->paragraph, para);
  EXPECT_FLOAT_EQ(para->hdr.box.top, 700);
  EXPECT_FLOAT_EQ(para->hdr.box.left, 50);
  EXPECT_FLOAT_EQ(para->hdr.box.bottom, 674);
  EXPECT_FLOAT_EQ(para->hdr.box.right, 400);
  EXPECT_EQ(page->paraInfoCount, 1);

  ASSERT_EQ(lineBuilderReset(page), 0);
  DVKParaInfo* other = dvkPageAddParaInfo(page, boxLine(page, {600, 0, 590, 10}));
  EXPECT_EQ(page->paraInfos, other);  // newest first
  EXPECT_EQ(other->nextPara, para);

  // The items free their lines (the sanitizer build checks nothing is left).
  dvkPageFreeParaInfo(page);
  EXPECT_EQ(page->paraInfos, nullptr);
}

TEST(AnalysisGalleys, GalleysHoldParagraphsInOrderUpToTheirLimit) {
  BarePage bare;
  DVKPage* page = bare.page;
  ASSERT_EQ(ginfoCreate(page), 0);
  GalleyInfo* info = page->galleyInfo;
  ASSERT_NE(info, nullptr);

  DVKParaInfo* para = dvkPageAddParaInfo(page, boxLine(page, {500, 100, 480, 300}));
  DVKParaInfo* lower = dvkPageAddParaInfo(page, boxLine(page, {470, 90, 450, 310}));
  ASSERT_TRUE(para && lower);

  // Enough galleys that the buffer moves its data.
  DVKGalley* galley = nullptr;
  for (int i = 0; i < 300; i++) {
    galley = galleyCreate(page, info);
    ASSERT_NE(galley, nullptr);
    EXPECT_EQ(galley->index, i);
  }
  EXPECT_EQ(info->count, 300);
  EXPECT_EQ(info->galleys[299], galley);
  EXPECT_EQ(galley->hdr.kind, DITEM_GALLEY);

  ASSERT_EQ(galleyAddPara(galley, para), 0);
  ASSERT_EQ(galleyAddPara(galley, lower), 0);
  EXPECT_EQ(galley->paraCount, 2);
  EXPECT_EQ(galley->paras[0], para->lines);
  EXPECT_EQ(galley->paras[1], lower->lines);
  EXPECT_FLOAT_EQ(galley->hdr.box.top, 500);
  EXPECT_FLOAT_EQ(galley->hdr.box.left, 90);
  EXPECT_FLOAT_EQ(galley->hdr.box.bottom, 450);
  EXPECT_FLOAT_EQ(galley->hdr.box.right, 310);

  while (galley->paraCount < DVK_GALLEY_MAX_PARAS) ASSERT_EQ(galleyAddPara(galley, para), 0);
  EXPECT_EQ(galleyAddPara(galley, para), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(galley->paraCount, DVK_GALLEY_MAX_PARAS);
  dvkErrorClear();

  // Clearing keeps the record and its buffer for the next analysis.
  galleyInfoClear(info);
  EXPECT_EQ(info->count, 0);
  ASSERT_NE(info->store, nullptr);
  DVKGalley* again = galleyCreate(page, info);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->index, 0);
}

TEST(AnalysisGalleys, AGalleyThatCannotBeStoredIsNotKept) {
  BarePage bare;
  ASSERT_EQ(ginfoCreate(bare.page), 0);
  GalleyInfo* info = bare.page->galleyInfo;
  dvkMallocFailAfter(1);
  EXPECT_EQ(galleyCreate(bare.page, info), nullptr);
  // The galley is made, then storing it fails.
  dvkMallocFailAfter(2);
  EXPECT_EQ(galleyCreate(bare.page, info), nullptr);
  dvkMallocFailAfter(0);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY);
  EXPECT_EQ(info->count, 0);
  dvkErrorClear();
}

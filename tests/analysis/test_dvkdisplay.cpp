// Display items: their entity at creation, writing an item of no known kind, linking a set for
// output, and which galleys, tables and pictures a rectangle collects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/analysis_testutil.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvkpage.h"
#include "analysis/dvktablemodel.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdisplay.h"
#include "analysis/dvkentity.h"
#include "analysis/runway.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"

namespace {

std::vector<DVKItemHeader*> collected(DVKBuffer* buffer) {
  auto** data = reinterpret_cast<DVKItemHeader**>(dvkBufferGetData(buffer));
  size_t n = static_cast<size_t>(dvkBufferGetLength(buffer)) / sizeof(DVKItemHeader*);
  return std::vector<DVKItemHeader*>(data, data + n);
}

TEST(DisplayItems, ItemsTakeTheEntityOfTheirKindFromTheRunContext) {
  Runway* runway = runwayCreate(nullptr);
  ASSERT_NE(runway, nullptr);
  for (const char* name : {"Text", "Headline", "Photo"}) ASSERT_GE(entityAdd(runway, name), 0);
  DVKDoc doc{};
  doc.runway = runway;
  BarePage bare;
  bare.page->document = &doc;
  bare.page->pageIndex = 4;
  struct Case {
    int32_t kind;
    int32_t entity;
  } cases[] = {{DITEM_GALLEY, entityLookup(runway, "Text")},
               {DITEM_TABLE, entityLookup(runway, "Text")},
               {DITEM_PICTURE, entityLookup(runway, "Photo")},
               {DITEM_PARAINFO, DVK_ENTITY_NONE}};
  for (const Case& c : cases) {
    DVKItemHeader* item = ditemCreate(c.kind, bare.page);
    ASSERT_NE(item, nullptr);
    ditemTakeEntity(item);
    EXPECT_EQ(item->entity, c.entity) << c.kind;
    EXPECT_EQ(item->pageIndex, 4) << c.kind;
    ditemFree(item);
  }
  // Without the entity in the table, none.
  bare.page->document = nullptr;
  DVKItemHeader* loose = ditemCreate(DITEM_GALLEY, bare.page);
  ditemTakeEntity(loose);
  EXPECT_EQ(loose->entity, DVK_ENTITY_NONE);
  ditemFree(loose);
  dvkErrorClear();
  EXPECT_EQ(ditemCreate(5, bare.page), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  runwayFree(runway);
}

TEST(DisplayItems, WritingAParagraphItemFailsAndMarksItWritten) {
  BarePage bare;
  DVKItemHeader* para = ditemCreate(DITEM_PARAINFO, bare.page);
  EXPECT_EQ(ditemOutput(para, nullptr, 0), DVK_ERR_UNEXPECTED_FORMAT);
  EXPECT_EQ(para->written, 1);
  ditemFree(para);
}

TEST(DisplayItems, LinkingASetChainsItsRunsOfGalleys) {
  BarePage bare;
  ASSERT_EQ(ginfoCreate(bare.page), 0);
  DVKGalley* before = galleyCreate(bare.page, bare.page->galleyInfo);
  DVKGalley* g1 = galleyCreate(bare.page, bare.page->galleyInfo);
  DVKGalley* g2 = galleyCreate(bare.page, bare.page->galleyInfo);
  DVKGalley* g3 = galleyCreate(bare.page, bare.page->galleyInfo);
  auto* picture = reinterpret_cast<DVKImage*>(ditemCreate(DITEM_PICTURE, bare.page));
  bare.page->images = picture;

  // G1, G2, P: one chain G1 -> G2 after the previous galley, its head leading on to P.
  DVKItemHeader* set[] = {&g1->hdr, &g2->hdr, &picture->hdr};
  g2->hdr.next = &g3->hdr;  // stale links go
  EXPECT_EQ(ditemLinkChain(set, 3, before), nullptr);
  EXPECT_EQ(before->next, g1);
  EXPECT_EQ(g1->prev, before);
  EXPECT_EQ(g1->next, g2);
  EXPECT_EQ(g1->hdr.next, &picture->hdr);
  EXPECT_EQ(g2->hdr.next, nullptr);
  for (DVKItemHeader* item : set) {
    EXPECT_EQ(item->written, 1);
    EXPECT_NE(item->flags & DITEM_FLAG_CHAIN_FIXED, 0u);
  }

  // P, G3: a galley after a picture has no predecessor and ends the set.
  DVKItemHeader* tail[] = {&picture->hdr, &g3->hdr};
  EXPECT_EQ(ditemLinkChain(tail, 2, before), g3);
  EXPECT_EQ(g3->prev, nullptr);
  EXPECT_EQ(picture->hdr.next, &g3->hdr);
  EXPECT_EQ(g3->next, nullptr);
}

TEST(DisplayItems, ARectangleCollectsWhatLiesMostlyInside) {
  const ZPRect square{100, 0, 0, 100}, mostly{100, 1.4f, 0, 200}, less{100, 2.5f, 0, 200}, apart{100, 300, 0, 400};
  EXPECT_EQ(ditemMostlyInside(&square, &mostly), 1);
  EXPECT_EQ(ditemMostlyInside(&square, &less), 0);
  EXPECT_EQ(ditemMostlyInside(&square, &apart), 0);
  BarePage bare;
  ASSERT_EQ(ginfoCreate(bare.page), 0);
  const ZPRect rect{100, 0, 0, 100};  // top, left, bottom, right
  auto galley = [&](float left, float right) {
    DVKGalley* g = galleyCreate(bare.page, bare.page->galleyInfo);
    g->hdr.box = ZPRect{50, left, 40, right};
    return g;
  };
  DVKBuffer* buffer = dvkBufferCreateX();

  // 98.5 per cent inside is collected; 97 per cent only as the best of the partial overlaps.
  DVKGalley* inside = galley(-1.5f, 98.5f);
  DVKGalley* partial = galley(-3, 97);
  galley(-50, 50);  // a smaller share
  EXPECT_EQ(ditemCollectGalleysInRect(buffer, bare.page, &rect), 1);
  EXPECT_EQ(collected(buffer), std::vector<DVKItemHeader*>{&inside->hdr});
  dvkBufferClear(buffer);
  inside->hdr.box = ZPRect{50, 200, 40, 300};
  EXPECT_EQ(ditemCollectGalleysInRect(buffer, bare.page, &rect), 1);
  EXPECT_EQ(collected(buffer), std::vector<DVKItemHeader*>{&partial->hdr});

  // A caption whose picture lies inside stays out and blocks the fallback.
  dvkBufferClear(buffer);
  auto* picture = reinterpret_cast<DVKImage*>(ditemCreate(DITEM_PICTURE, bare.page));
  picture->region = ZPRect{90, 10, 60, 90};
  bare.page->images = picture;
  DVKGalley* caption = galley(10, 90);
  caption->captionOf = picture;
  EXPECT_EQ(ditemCollectGalleysInRect(buffer, bare.page, &rect), 0);

  // Pictures and tables already written are left out.
  dvkBufferClear(buffer);
  EXPECT_EQ(ditemCollectPicturesInRect(buffer, bare.page, &rect), 1);
  picture->hdr.written = 1;
  EXPECT_EQ(ditemCollectPicturesInRect(buffer, bare.page, &rect), 0);
  DVKTable* first = tableCreate(bare.page, nullptr);
  first->hdr.box = ZPRect{90, 10, 60, 90};
  DVKTable* second = tableCreate(bare.page, nullptr);
  second->hdr.box = ZPRect{30, 10, 20, 90};
  DVKTable* out = tableCreate(bare.page, nullptr);
  out->hdr.box = ZPRect{30, 10, 20, 190};
  dvkBufferClear(buffer);
  EXPECT_EQ(ditemCollectTablesInRect(buffer, bare.page, &rect), 2);
  EXPECT_EQ(collected(buffer), (std::vector<DVKItemHeader*>{&first->hdr, &second->hdr}));
  dvkBufferFree(buffer);
}

}  // namespace

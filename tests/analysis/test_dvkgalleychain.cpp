// Galley chains and reading order: how galleys are linked down columns and in which order a page's
// galleys are read.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "analysis/dvkgalleychain.h"
#include "analysis/dvktablemodel.h"
#include "annots/dvkannot.h"
#include "test_dvkgalley_fixture.h"

namespace {

// Two columns 240 wide with a gutter of 20 between 290 and 310.
constexpr float kLeft[2] = {50, 310};
constexpr float kRight[2] = {290, 550};

// Four galleys of three lines down each column, left column first (their source order).
std::vector<DVKGalley*> twoColumns(GalleyPage& t, float firstTop = 750) {
  std::vector<DVKGalley*> source;
  // The index in source is column * 4 + row, so 0 to 3 are the left column and 4 to 7 the right;
  // source[5] is the second galley on the right. Tests rely on this order.
  for (int c = 0; c < 2; c++)
    for (int i = 0; i < 4; i++) source.push_back(t.alone(t.para(kLeft[c], kRight[c], firstTop - float(i) * 150, 3)));
  return source;
}

// Positions in source of the galleys sorted into reading order, starting from the reverse of
// creation order so that the sort has work to do.
std::vector<int> readingOrder(GalleyPage& t, const std::vector<DVKGalley*>& source) {
  // Sorts a copy, leaving the page's own array and the galleys' indexes alone.
  std::vector<DVKGalley*> galleys(t.info()->galleys, t.info()->galleys + t.info()->count);
  std::reverse(galleys.begin(), galleys.end());
  galleysSortReadingOrder(galleys.data(), int32_t(galleys.size()));
  std::vector<int> order;
  // A galley that is not in source gets source.size(), which no expected order contains, so it
  // shows up as a mismatch.
  for (DVKGalley* g : galleys) order.push_back(int(std::find(source.begin(), source.end(), g) - source.begin()));
  return order;
}

// The order 0, 1, 2 and so on: what readingOrder gives when source was listed in reading order.
std::vector<int> identity(size_t n) {
  std::vector<int> v(n);
  for (size_t i = 0; i < n; i++) v[i] = int(i);
  return v;
}

}  // namespace

TEST(GalleyOrder, OneColumnReadsTopDown) {
  GalleyPage t;
  std::vector<DVKGalley*> source;
  for (int i = 0; i < 6; i++) source.push_back(t.alone(t.para(50, 290, 780 - float(i) * 120, 3)));
  EXPECT_EQ(readingOrder(t, source), identity(6));
}

TEST(GalleyOrder, TwoColumnsReadLeftColumnThenRight) {
  GalleyPage t;
  std::vector<DVKGalley*> source = twoColumns(t);
  EXPECT_EQ(readingOrder(t, source), identity(8));
  // A line of the right column that reaches a few points into the gutter changes nothing.
  source[5]->hdr.box.left = kRight[0] - 4;
  // The box now starts at 286, 4 units inside the left column, so the sort must put up with a
  // small overlap instead of treating the galley as one that spans both columns.
  EXPECT_EQ(readingOrder(t, source), identity(8));
}

TEST(GalleyOrder, AHeadingAcrossBothColumnsComesFirstAndAFootnoteLast) {
  GalleyPage t;
  std::vector<DVKGalley*> source;
  // A centred title: its left edge lies right of the left column's.
  source.push_back(t.alone(t.para(150, 450, 790, 1, 18)));
  // The columns start at 740 to clear the title, whose baseline is at 772. The title has index 0,
  // the columns 1 to 8 and the footnote 9.
  for (DVKGalley* g : twoColumns(t, 740)) source.push_back(g);
  source.push_back(t.alone(t.para(50, 550, 60, 1, 7)));
  EXPECT_EQ(readingOrder(t, source), identity(10));
}

TEST(GalleyOrder, LinesDrawnRowByRowReadAsTwoColumnsAndChainDownEach) {
  GalleyPage t;
  std::vector<DVKGalley*> left, right;
  // Lines alternate between the columns, so the newest galley is on the other side whenever a line
  // is offered. Each line therefore opens a galley of its own, and joining them down the columns
  // is left to the linking step.
  for (int row = 0; row < 10; row++) {
    float baseline = 700 - float(row) * 12;
    for (int c = 0; c < 2; c++) {
      ASSERT_EQ(t.feed(dvkPageAddParaInfo(t.page, t.line(kLeft[c], kRight[c], baseline, 10, {u"lorem", u"ipsum"}))), 0);
      (c ? right : left).push_back(t.galley(t.info()->count - 1));
    }
  }
  ASSERT_EQ(t.info()->count, 20);  // no paragraph continues a galley of the other column
  std::vector<DVKGalley*> source = left;
  source.insert(source.end(), right.begin(), right.end());
  EXPECT_EQ(readingOrder(t, source), identity(20));

  // Links must exist before the chains are identified, because a head is a galley without a
  // parent. Run the other way round, all 20 would count as heads.
  ASSERT_EQ(galleyLinkColumns(t.info()), 0);
  ASSERT_EQ(identifyGalleyChains(t.page), 0);
  ASSERT_EQ(t.info()->headCount, 2);
  // Heads come out with the left column first, and each stands for a chain of ten lines.
  EXPECT_EQ(t.info()->heads[0], left[0]);
  EXPECT_EQ(t.info()->heads[1], right[0]);
  // Ten galleys have nine links, hence the bound.
  for (int i = 0; i + 1 < 10; i++) {
    EXPECT_EQ(left[size_t(i)]->next, left[size_t(i) + 1]);
    EXPECT_EQ(right[size_t(i)]->next, right[size_t(i) + 1]);
  }
  for (int i = 0; i < 20; i++) EXPECT_FALSE(galleyHasCircularLink(t.galley(i)));
}

TEST(GalleyOrder, UserOrderBoxesNumberTheGalleysTheyHold) {
  GalleyPage t;
  std::vector<DVKGalley*> source = twoColumns(t);
  // Box 1 around the right column, box 2 around the left: the right column reads first.
  ZPRect rightBox{780, 300, 100, 560}, leftBox{780, 40, 100, 300};
  DVKAnnot* first = dvkAnnotNew("Dravik Order Box", &rightBox, 0, 0);
  // Lies between the two order boxes in the list but is of another kind; it must not use up a
  // number, or the left column would get 3.
  DVKAnnot* other = dvkAnnotNew("Dravik Zone Box", &leftBox, 0, 0);
  DVKAnnot* second = dvkAnnotNew("Dravik Order Box", &leftBox, 0, 0);
  // Covers the same area as second and differs in its last two arguments. The left column must
  // keep key 2 and not take a number from this box.
  DVKAnnot* elsewhere = dvkAnnotNew("Dravik Order Box", &leftBox, 3, 4);
  first->next = other;
  other->next = second;
  second->next = elsewhere;
  t.doc->itemList = first;

  ASSERT_EQ(pageApplyOrderBoxes(t.page), 0);
  for (int i = 0; i < 4; i++) {
    // Boxes are numbered from 1 in list order, whatever their place on the page, and a galley
    // takes the number of the box that holds it.
    EXPECT_EQ(source[size_t(i)]->orderKey, 2);
    EXPECT_EQ(source[size_t(i) + 4]->orderKey, 1);
  }
  EXPECT_EQ(readingOrder(t, source), (std::vector<int>{4, 5, 6, 7, 0, 1, 2, 3}));
  // Galleys of one box follow each other whatever their edges.
  EXPECT_TRUE(galleyFollowsInColumn(source[4], source[5], 1));
  // Frees the whole chain from its first entry; the pointer in the document is then cleared so
  // that it does not dangle when the page is torn down.
  dvkAnnotListFree(first);
  t.doc->itemList = nullptr;
}

TEST(GalleyGeometry, RelativePositionCodes) {
  GalleyPage t;
  DVKGalley* a = t.alone(t.para(100, 200, 700, 1));
  // The box is set directly to round numbers, as the relation is worked out from the boxes and the
  // lines do not matter here.
  a->hdr.box = ZPRect{700, 100, 600, 200};
  struct Case {
    const char* name;
    ZPRect b;
    int32_t code;
  };
  // The code tells where b lies from a: 1 above, 2 below, 4 right, 8 left, and 16 for overlapping.
  // Sides add up, so above left is 1 + 8 = 9 and below right 2 + 4 = 6. In the last case the boxes
  // share the heights 680 to 700, yet b counts as higher as well as to the right: 4 + 1 = 5.
  const Case cases[] = {
      {"above left, apart", {800, 0, 750, 50}, 9},   {"below right, apart", {500, 300, 400, 400}, 6},
      {"overlapping", {650, 150, 550, 250}, 16},      {"level to the right", {700, 250, 600, 350}, 4},
      {"straight above", {800, 100, 750, 200}, 1},   {"straight below", {550, 100, 450, 200}, 2},
      {"level to the left", {700, 0, 600, 50}, 8},   {"right and mostly higher", {780, 250, 680, 350}, 5},
  };
  DVKGalley* b = t.alone(t.para(100, 200, 500, 1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b->hdr.box = c.b;
    EXPECT_EQ(galleyRelPos(a, b), c.code);
  }
}

TEST(GalleyGeometry, LineContactDecidesTheSameColumn) {
  GalleyPage t;
  // Two lines: 710-700 and 690-680.
  DVKLine* a1 = t.line(50, 290, 700, 10, {u"one"});
  a1->next = t.line(50, 290, 680, 10, {u"two"});
  DVKGalley* a = t.alone(dvkPageAddParaInfo(t.page, a1));
  struct Case {
    const char* name;
    float baseline;  // of b's one line, 10 high
    int32_t contact;
  };
  // With a's lines at 710-700 and 690-680, b's line covers 610-600, 705-695 or 688-678. The second
  // meets only a's first line and the third only its last, which is what tells code 2 from code 3.
  const Case cases[] = {
      {"apart", 600, 1},
      {"overlapping a's first line by 5", 695, 2},
      {"overlapping a's last line", 678, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new page for each case, so that b is tested against a page with one other galley.
    GalleyPage u;
    DVKLine* u1 = u.line(50, 290, 700, 10, {u"one"});
    u1->next = u.line(50, 290, 680, 10, {u"two"});
    DVKGalley* ua = u.alone(dvkPageAddParaInfo(u.page, u1));
    DVKGalley* ub = u.alone(dvkPageAddParaInfo(u.page, u.line(60, 280, c.baseline, 10, {u"three"})));
    EXPECT_EQ(galleyLineContact(ua, ub), c.contact);
    EXPECT_TRUE(galleyInSameColumn(ua, ub));  // one above the other, centred
    int32_t contact = 0;
    // Asked only for the overlap with the first line; for the other contacts the test leaves the
    // answer open.
    if (c.contact == 2) {
      EXPECT_FALSE(galleyCanFollow(ua, ub, &contact));  // lines printed over each other
    }
  }
  // A short line in the gap between a's lines: the boxes meet, no lines do.
  DVKGalley* b = t.alone(dvkPageAddParaInfo(t.page, t.line(60, 280, 692, 6, {u"x"})));
  // The line fills 698 to 692, strictly between a's lines at 700 and 690. Code 4 marks this, and
  // unlike the three cases above it rules out one column.
  EXPECT_EQ(galleyLineContact(a, b), 4);
  EXPECT_FALSE(galleyInSameColumn(a, b));
}

TEST(GalleyChains, LoopsAreFoundAndNeverKept) {
  GalleyPage t;
  DVKGalley* a = t.alone(t.para(50, 290, 750, 3));
  DVKGalley* b = t.alone(t.para(50, 290, 700, 3));
  DVKGalley* c = t.alone(t.para(50, 290, 650, 3));
  a->next = b;
  b->prev = a;
  // A plain chain of two must not be taken for a loop; the link from c back to a, set below, is
  // what closes one.
  EXPECT_FALSE(galleyHasCircularLink(a));
  b->next = c;
  c->prev = b;
  c->next = a;
  a->prev = c;
  EXPECT_TRUE(galleyHasCircularLink(a));
  ZPRect box{};
  galleyChainBox(a, &box);  // a loop ends the walk
  // The box still covers the chain from a's top, although the walk has no natural end.
  EXPECT_FLOAT_EQ(box.top, 750);
  EXPECT_EQ(identifyGalleyChains(t.page), 0);
  // Code that goes through the heads finds nothing on such a page, so a loop must be kept from
  // forming in the first place.
  EXPECT_EQ(t.info()->headCount, 0);  // every galley has a parent
}

TEST(GalleyChains, NeighboursLinkUnlessSortingIsOff) {
  for (uint32_t features : {0u, uint32_t(DVK_FEATURE_NO_SORTING)}) {
    SCOPED_TRACE(features);
    GalleyPage t(features);
    DVKGalley* a = t.alone(t.para(50, 290, 750, 3));
    DVKGalley* b = t.alone(t.para(50, 290, 700, 3));
    // Both linking passes run, since the feature has to stop each of them; a link made by either
    // would fail the test.
    ASSERT_EQ(galleyLinkNeighbours(t.info()), 0);
    ASSERT_EQ(galleyLinkColumns(t.info()), 0);
    EXPECT_EQ(a->next, features ? nullptr : b);
    EXPECT_EQ(b->prev, features ? nullptr : a);
  }
}

TEST(GalleyChains, HeadsLeaveOutChildrenAndAbsorbedGalleys) {
  GalleyPage t;
  DVKGalley* a = t.alone(t.para(50, 290, 750, 3));
  DVKGalley* b = t.alone(t.para(50, 290, 600, 3));
  // Not kept in a variable: its only part is to be absent from the heads, though it has no parent.
  t.alone(t.para(50, 290, 450, 1, 10, DVK_LINE_ABSORBED));
  DVKGalley* d = t.alone(t.para(50, 290, 300, 3));
  a->next = b;
  b->prev = a;
  ASSERT_EQ(identifyGalleyChains(t.page), 0);
  // Of the four galleys, b is left out as a child of a and the absorbed one by its flag.
  ASSERT_EQ(t.info()->headCount, 2);
  EXPECT_EQ(t.info()->heads[0], a);
  EXPECT_EQ(t.info()->heads[1], d);
  EXPECT_EQ(a->hdr.written, 1);  // visited
}

TEST(GalleyChains, MergingJoinsParagraphsUpToTheLimit) {
  GalleyPage t;
  DVKGalley* a = t.alone(t.para(50, 290, 750, 1));
  // Appending goes to the newest galley, so a must receive its paragraphs before b is made.
  for (int i = 1; i < 100; i++) galleyAppendPara(t.info(), t.para(50, 290, 750 - float(i) * 2, 1));
  DVKGalley* b = t.alone(t.para(50, 290, 500, 1));
  for (int i = 1; i < 100; i++) galleyAppendPara(t.info(), t.para(50, 290, 500 - float(i) * 2, 1));
  ASSERT_EQ(galleyMerge(t.page, 0), 0);
  EXPECT_EQ(t.info()->count, 2);  // refused: 200 paragraphs
  EXPECT_EQ(a->paraCount, 100);

  GalleyPage u;
  DVKGalley* x = u.alone(u.para(50, 290, 750, 2));
  DVKGalley* y = u.alone(u.para(40, 290, 700, 2));
  DVKGalley* z = u.alone(u.para(50, 290, 600, 2));
  // Saved first, because the merge takes y off the page while its lines live on in x.
  DVKLine* yFirst = y->paras[0];
  x->next = y;
  y->prev = x;
  ASSERT_EQ(galleyMerge(u.page, 0), 0);
  ASSERT_EQ(u.info()->count, 2);
  EXPECT_EQ(u.galley(0), x);
  EXPECT_EQ(u.galley(1), z);
  // z moves from slot 2 to slot 1 and its index must follow, as a galley's index is its place in
  // the array.
  EXPECT_EQ(z->index, 1);
  EXPECT_EQ(x->paraCount, 2);
  EXPECT_EQ(x->paras[1], yFirst);
  EXPECT_EQ(x->next, nullptr);
  // The merged box takes in y, whose left edge at 40 lies outside x's 50.
  EXPECT_FLOAT_EQ(x->hdr.box.left, 40);
  // The heads are up to date again after the merge without a separate call: x and z.
  EXPECT_EQ(u.info()->headCount, 2);
  (void)b;
}

TEST(GalleyChains, RectanglesAndVerticalLinesFindGalleys) {
  GalleyPage t;
  DVKGalley* a = t.alone(t.para(50, 290, 750, 3));
  DVKGalley* b = t.alone(t.para(50, 290, 600, 3));
  DVKGalley* c = t.alone(t.para(310, 550, 750, 3));
  int32_t n = 0;
  // The rectangle ends at 300 on the right, so it takes in a and b whole and leaves out c, which
  // starts at 310.
  ZPRect all{800, 0, 500, 300};
  DVKGalley** found = galleysInRect(t.page, &all, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(found[0], a);
  EXPECT_EQ(found[1], b);
  // The caller frees the array; the galleys in it stay with the page.
  free(found);
  // Nothing lies 98 per cent inside: the galley with the largest share alone.
  ZPRect part{800, 0, 700, 300};
  found = galleysInRect(t.page, &part, &n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(found[0], a);
  free(found);

  // The page is not single-column: only the galleys the line crosses.
  t.page->columnMode = 2;
  // 400 falls within c's 310 to 550 and right of the other two.
  found = galleysThruVLine(t.page, 400, 0, &n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(found[0], c);
  free(found);
  // 300 runs down the gutter. An empty result is null with a count of zero, so there is nothing to
  // free.
  EXPECT_EQ(galleysThruVLine(t.page, 300, 0, &n), nullptr);
  EXPECT_EQ(n, 0);
}

TEST(GalleyChains, APageWithATableIsNeverSingleColumn) {
  GalleyPage t;
  // A single galley across the full width would pass for one column; the table alone turns the
  // answer round, and an all-zero one is enough.
  t.alone(t.para(50, 550, 750, 3));
  t.page->tables = static_cast<DVKTable*>(calloc(1, sizeof(DVKTable)));
  EXPECT_FALSE(pageColumnCount(t.page));
  EXPECT_EQ(t.page->columnMode, 2);
}

TEST(GalleyChains, TheColumnVerdictIsKeptOnlyOnceTheScanIsOver) {
  GalleyPage t;
  for (int i = 0; i < 4; i++) t.alone(t.para(kLeft[0], kRight[0], 750 - float(i) * 150, 3));
  // Mid-scan, with only the top of the left column made, the page looks like one column; the
  // answer must not stand for the rest of the page.
  DVKLine* open = t.line(kLeft[1], kRight[1], 750, 10, {u"lorem"});
  // A line still open marks the scan as unfinished.
  t.page->firstLine = t.page->currentLine = open;
  EXPECT_TRUE(pageColumnCount(t.page));
  // 0 means undecided, so the next call works the answer out anew; 2 is the stored verdict for
  // more than one column.
  EXPECT_EQ(t.page->columnMode, 0);
  // Both pointers are cleared before the line is freed, so that the page does not keep a freed
  // line and the scan counts as over.
  t.page->firstLine = nullptr;
  t.page->currentLine = nullptr;
  lineChainFree(open);
  for (int i = 0; i < 4; i++) t.alone(t.para(kLeft[1], kRight[1], 750 - float(i) * 150, 3));
  EXPECT_FALSE(pageColumnCount(t.page));
  EXPECT_EQ(t.page->columnMode, 2);
}

TEST(GalleyChains, OnASingleColumnPageSideBySideColumnsJoinLeftToRight) {
  GalleyPage t;
  DVKGalley* column[3];
  for (int c = 0; c < 3; c++) {
    // Columns 160 wide with gutters of 20: 40 to 200, 220 to 380 and 400 to 560, all with the same
    // top and bottom.
    float left = 40 + float(c) * 180;
    column[c] = t.alone(t.para(left, left + 160, 750, 4));
  }
  // Level with nothing: neither top nor bottom within 5 units of a column's.
  DVKGalley* aside = t.alone(t.para(580, 740, 600, 2));
  t.page->columnMode = 1;  // as the column analysis finds a page of one story
  ASSERT_EQ(galleyChainColumns(t.page), 0);
  EXPECT_EQ(column[0]->next, column[1]);
  EXPECT_EQ(column[1]->next, column[2]);
  EXPECT_EQ(column[2]->next, nullptr);
  EXPECT_EQ(aside->prev, nullptr);
  ASSERT_EQ(identifyGalleyChains(t.page), 0);
  // The first column heads the chain of three, and the galley left unlinked is a head of its own.
  ASSERT_EQ(t.info()->headCount, 2);
  EXPECT_EQ(t.info()->heads[0], column[0]);
  EXPECT_FALSE(galleyHasCircularLink(column[0]));
}

TEST(GalleyOrder, ParagraphsOfATitledTwoColumnPageFormOneGalleyPerBlockInReadingOrder) {
  GalleyPage t;
  // Offers a paragraph as the text scan would and returns the galley it ended up in, which is the
  // newest one whether the paragraph joined or opened it.
  auto fed = [&](DVKParaInfo* p) {
    EXPECT_EQ(t.feed(p), 0);
    return t.galley(t.info()->count - 1);
  };
  std::vector<DVKGalley*> source;
  source.push_back(fed(t.para(150, 450, 790, 1, 18)));
  for (int c = 0; c < 2; c++) {
    DVKGalley* column = nullptr;
    for (int i = 0; i < 4; i++) {
      // Tops are 40 apart and a paragraph is 34 high, which leaves a gap of 6, close enough to
      // join.
      DVKGalley* g = fed(t.para(kLeft[c], kRight[c], 740 - float(i) * 40, 3));
      if (column) {
        // From the second paragraph on, feeding must return the same galley; a new one would mean
        // the column broke up.
        EXPECT_EQ(g, column);
      }
      column = g;
    }
    source.push_back(column);
  }
  source.push_back(fed(t.para(50, 550, 60, 1, 7)));
  ASSERT_EQ(t.info()->count, 4);
  EXPECT_EQ(readingOrder(t, source), identity(4));
  EXPECT_EQ(source[1]->paraCount, 4);
}

TEST(GalleyChains, FollowingInAColumnNeedsTheSameZoneCellAndFlowAndACentreInTheOther) {
  struct Case {
    const char* name;
    int expected;
    std::function<void(DVKGalley* a, DVKGalley* b)> change;
  };
  // Static, so that the lambda can take its address without a capture.
  static DVKCell cell;
  // The first case changes nothing and follows; the others alter one condition each. Moving b by
  // 260 puts it at 310 to 550 with its centre at 430, outside a's 50 to 290, which fails unless
  // both carry the same order key. Raising it by 200 puts its top at 900, above a's 750. Entity 1
  // is "Headline", which does not flow.
  const Case cases[] = {
      {"straight below", 1, [](DVKGalley*, DVKGalley*) {}},
      {"another zone", 0, [](DVKGalley*, DVKGalley* b) { b->hdr.zone = 4; }},
      {"in a table cell", 0, [](DVKGalley*, DVKGalley* b) { b->cell = &cell; }},
      {"chain fixed", 0, [](DVKGalley* a, DVKGalley*) { a->hdr.flags |= DITEM_FLAG_CHAIN_FIXED; }},
      {"not flowing text", 0, [](DVKGalley*, DVKGalley* b) { b->hdr.entity = 1; }},
      {"beside, not centred", 0,
       [](DVKGalley*, DVKGalley* b) {
         b->hdr.box.left += 260;
         b->hdr.box.right += 260;
       }},
      {"beside, in one order box", 1,
       [](DVKGalley* a, DVKGalley* b) {
         b->hdr.box.left += 260;
         b->hdr.box.right += 260;
         a->orderKey = b->orderKey = 3;
       }},
      {"the later one higher up", 0,
       [](DVKGalley*, DVKGalley* b) {
         b->hdr.box.top += 200;
         b->hdr.box.bottom += 200;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GalleyPage t;
    DVKGalley* a = t.alone(t.para(50, 290, 750, 3));
    DVKGalley* b = t.alone(t.para(50, 290, 700, 3));
    // Changes are made to the finished galleys, so only the fields named in the case differ; the
    // lines keep their places.
    c.change(a, b);
    EXPECT_EQ(galleyFollowsInColumn(a, b, 1), c.expected);
  }
}

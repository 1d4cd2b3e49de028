// Illustration analysis: ruling lines and drawn rectangles from the page's drawings, corner
// segments dropped, illustration boxes merged, user image boxes made render zones, and the walk
// giving up on a page that is too complex.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_testutil.h"
#include "analysis/dvkillus.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkrenderzone.h"
#include "annots/dvkannot.h"
#include "document/doc_testutil.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "pdf_bytes_testutil.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "tool_testutil.h"

namespace {

// A bare page whose document carries only the feature and analysis-mode bits.
struct ModePage {
  BarePage bare;
  DVKDoc* doc;
  DVKPathCollector collector{};
  explicit ModePage(uint8_t modeBits, uint32_t features = 0) {
    // The record is zeroed and then given just its two bit fields, so it is released with plain
    // free and not with dvkDocFree.
    doc = static_cast<DVKDoc*>(calloc(1, sizeof(DVKDoc)));
    doc->analysisFlags = modeBits;
    doc->features = features;
    bare.page->document = doc;
    collector.page = bare.page;
    collector.doc = doc;
  }
  ~ModePage() {
    // `bare` is destroyed after this body has run. Without the reset its page would still point at
    // the freed document.
    bare.page->document = nullptr;
    free(doc);
  }
  DVKPage* page() { return bare.page; }
};

// Gives the rules in the order of the page's list, which need not be the order they were added in.
// The tests use a fixed index only where they expect a single rule.
std::vector<DVKRule*> rules(DVKPage* page) {
  std::vector<DVKRule*> list;
  for (DVKRule* r = page->rules; r; r = r->next) list.push_back(r);
  return list;
}

// Walks the chain itself instead of trusting a stored count.
int32_t pictureCount(DVKPage* page) {
  int32_t n = 0;
  for (DVKImage* p = page->images; p; p = p->nextImage) n++;
  return n;
}

// The length covers the content alone; the line break before endstream is not part of it.
std::string stream(const std::string& content) {
  return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// An open one-page document with the given content stream.
struct DrawnPage {
  // Members are destroyed in reverse order and only after the destructor's body, so these three
  // outlive the page, the document and the runway.
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  Runway* runway = nullptr;
  DVKDoc* doc = nullptr;
  DVKPage* page = nullptr;
  explicit DrawnPage(const std::string& content) {
    runway = runwayCreate(nullptr);
    std::string path = dir.file("drawn.pdf");
    // The references rely on the position in this list: catalog 1, page tree 2, page 3, content
    // stream 4. An object put in between would shift them.
    writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R >>",
                             stream(content)}));
    doc = dvkDocOpen(runway, path.c_str(), 0);
    // If opening fails, page stays null; the tests check it before they touch the document.
    if (doc) page = dvkDocGetPage(doc, 0);
  }
  ~DrawnPage() {
    // Taken down from the inside out: the page, then the statistics reached through the document,
    // then the document, and last the runway it was opened with.
    if (page) dvkPageFree(page);
    if (doc) {
      statsFree(doc);
      dvkDocFree(doc);
    }
    runwayFree(runway);
  }
  // A ZPRect lists top, left, bottom, right, so {500, 50, 400, 250} is 200 wide and 100 high. A
  // new item goes to the head of the list, so the last one added is met first.
  void addImageBox(const ZPRect& rect) {
    DVKAnnot* item = dvkAnnotNew(DVK_ANNOT_KIND_IMAGE_BOX, &rect, 0, 0);
    ASSERT_NE(item, nullptr);
    item->next = doc->itemList;
    doc->itemList = item;
  }
};

}  // namespace

TEST(IllusRules, TwoPointAndRectangleSubpathsBecomeRulesOnlyWhenLongAndAllowed) {
  struct Case {
    const char* name;
    // Bit 2 lets vertical rules through and bit 4 horizontal ones. 7 sets both, 5 = 4 + 1 leaves
    // the verticals out and 3 = 2 + 1 the horizontals, so the same strokes that give a rule under
    // 7 give none.
    uint8_t mode;
    std::vector<ZPPoint> points;
    int rules;
    ZPPoint a, b;  // the stored ends: top first or left first
  } cases[] = {
      {"vertical 30 high", 7, {{100, 100}, {100, 130}}, 1, {100, 130}, {100, 100}},
      {"vertical 20 high", 7, {{100, 100}, {100, 120}}, 0, {}, {}},
      {"horizontal 120 wide", 7, {{220, 50}, {100, 50}}, 1, {100, 50}, {220, 50}},
      {"horizontal 90 wide", 7, {{100, 50}, {190, 50}}, 0, {}, {}},
      {"slanted", 7, {{100, 100}, {200, 200}}, 0, {}, {}},
      {"vertical without mode bit 2", 5, {{100, 100}, {100, 130}}, 0, {}, {}},
      {"horizontal without mode bit 4", 3, {{220, 50}, {100, 50}}, 0, {}, {}},
      {"thin rectangle", 7, {{10, 10}, {10.5f, 10}, {10.5f, 40}, {10, 40}, {10, 10}}, 1, {10, 40}, {10, 10}},
  };
  for (const Case& c : cases) {
    ModePage mode(c.mode);
    mode.collector.pointCount = 0;
    for (const ZPPoint& p : c.points) mode.collector.points[mode.collector.pointCount++] = p;
    // Handles the collected points as one subpath and empties the collector, even when no rule
    // comes of it; otherwise the next subpath would be joined to these points.
    illusFlushPath(&mode.collector);
    EXPECT_EQ(mode.collector.pointCount, 0) << c.name;
    std::vector<DVKRule*> found = rules(mode.page());
    ASSERT_EQ(static_cast<int>(found.size()), c.rules) << c.name;
    if (c.rules) {
      // The ends are put in order whatever way the path was drawn: (220, 50) to (100, 50) is
      // stored from 100 to 220. The thin rectangle, half a point wide, comes out as one line along
      // its left edge at x = 10.
      EXPECT_FLOAT_EQ(found[0]->a.x, c.a.x) << c.name;
      EXPECT_FLOAT_EQ(found[0]->a.y, c.a.y) << c.name;
      EXPECT_FLOAT_EQ(found[0]->b.x, c.b.x) << c.name;
      EXPECT_FLOAT_EQ(found[0]->b.y, c.b.y) << c.name;
    }
  }
}

TEST(IllusRules, CloseDuplicatesAreAddedOnceAndRectanglesMeetingThePageBecomeSyntheticZones) {
  ModePage mode(7);
  ASSERT_EQ(ruleAddVertical(&mode.collector, {100, 100}, {100, 200}), 0);
  // Drawn from the top down, while the first went from the bottom up. Put in order, the tops (100,
  // 200) and (101, 199) and the bottoms (100, 100) and (100.5, 101) differ by 1 at most. A
  // duplicate is dropped without an error, so the call still returns 0.
  ASSERT_EQ(ruleAddVertical(&mode.collector, {101, 199}, {100.5f, 101}), 0);  // both ends within 2
  ASSERT_EQ(ruleAddVertical(&mode.collector, {104, 200}, {104, 100}), 0);     // 4 points away
  EXPECT_EQ(rules(mode.page()).size(), 2u);

  ZPRect box{300, 50, 200, 250};
  ASSERT_EQ(illusAddRectPath(&mode.collector, &box), 0);
  ASSERT_NE(mode.page()->synthZones, nullptr);
  ModePage exportMode(0);  // no rectangle zones without mode bit 1
  ASSERT_EQ(illusAddRectPath(&exportMode.collector, &box), 0);
  EXPECT_EQ(exportMode.page()->synthZones, nullptr);
}

TEST(IllusRules, CornersAreDroppedStraightContinuationsStay) {
  ModePage mode(7);
  // A box corner at (100, 300): a vertical and a horizontal stroke meeting there.
  ruleAddVertical(&mode.collector, {100, 300}, {100, 200});
  // Starts one point to the right of the vertical stroke, so strokes that nearly touch also count
  // as meeting.
  ruleAddHorizontal(&mode.collector, {101, 300}, {300, 300});
  // A horizontal rule continued by another in line.
  ruleAddHorizontal(&mode.collector, {50, 500}, {200, 500});
  // The same one-point gap as at the corner, but both strokes run in one direction. It is the
  // change of direction that drops segments, not the meeting as such.
  ruleAddHorizontal(&mode.collector, {201, 500}, {400, 500});
  illusDropSharedSegments(mode.page());
  std::vector<DVKRule*> left = rules(mode.page());
  ASSERT_EQ(left.size(), 2u);
  for (DVKRule* r : left) EXPECT_FLOAT_EQ(r->a.y, 500);

  // The rule from 50 to 200 at height 500 covers 60 to 190 and lies between 550 and 450. The next
  // two calls each break one of these conditions: 510 is still above the rule, and 20 lies left of
  // its start.
  EXPECT_EQ(ruleHorizontalBetween(mode.page(), {60, 550}, {190, 450}), 1);
  EXPECT_EQ(ruleHorizontalBetween(mode.page(), {60, 550}, {190, 510}), 0);  // not between
  EXPECT_EQ(ruleHorizontalBetween(mode.page(), {20, 550}, {190, 450}), 0);   // not spanned
}

TEST(IllusBoxes, NearBoxesMergeInChainsAndImageBoxesDropThoseTheyOverlap) {
  ModePage mode(1);
  DVKPage* page = mode.page();
  ZPRect a{200, 100, 100, 200};
  ZPRect b{200, 210, 100, 300};  // 10 points right of a
  ZPRect c{200, 310, 100, 400};  // 10 points right of b
  ZPRect far{600, 100, 500, 200};  // 300 points above
  ZPRect apart{200, 420, 100, 500};  // 20 points right of c
  for (const ZPRect* r : {&a, &b, &c, &far, &apart}) ASSERT_NE(illusBoxAdd(page, r), nullptr);
  // Gaps of 10 join and a gap of 20 does not: a, b and c become one box from 100 to 400, `far` and
  // `apart` stay alone, and five boxes are now three.
  ASSERT_EQ(illusMergeBoxes(page), 0);
  EXPECT_EQ(page->illusBoxCount, 3);
  int n = 0;
  bool merged = false;
  for (DVKIllusBox* item = page->illusBoxes; item; item = item->next, n++) {
    if (item->box.left == 100 && item->box.right == 400) merged = true;
  }
  EXPECT_EQ(n, 3);
  EXPECT_TRUE(merged);

  // A box that only the union of two later ones comes near joins them too, whatever the order.
  for (bool firstLast : {false, true}) {
    ModePage grown(1);
    // x is near neither y nor z. Those two merge into a box from 150 to 400 across and 100 to 400
    // up, which overlaps x. Comparing each pair of the original boxes once would miss this, so a
    // grown box has to be compared again.
    ZPRect x{200, 100, 100, 200};
    ZPRect y{400, 150, 300, 260};  // 100 above x
    ZPRect z{330, 270, 100, 400};  // 10 right of y, 70 right of x
    const ZPRect* order[3] = {&x, &y, &z};
    if (firstLast) std::swap(order[0], order[2]);
    for (const ZPRect* r : order) ASSERT_NE(illusBoxAdd(grown.page(), r), nullptr);
    ASSERT_EQ(illusMergeBoxes(grown.page()), 0);
    ASSERT_EQ(grown.page()->illusBoxCount, 1) << firstLast;
    EXPECT_FLOAT_EQ(grown.page()->illusBoxes->box.left, 100);
    EXPECT_FLOAT_EQ(grown.page()->illusBoxes->box.top, 400);
  }

  // Reaches from 550 to 650 in height and so overlaps only `far`, which ends at 600. A partial
  // overlap is enough to drop a box: 3 - 1 = 2.
  ZPRect user{650, 150, 550, 160};
  ASSERT_EQ(illusDropBoxesIn(page, &user), 0);
  EXPECT_EQ(page->illusBoxCount, 2);
}

TEST(IllusPage, ThinRectangleGivesOneRuleAndImageBoxesBecomeRenderZones) {
  // A filled rectangle 0.5 wide and 30 high, then a stroke 200 long. Both long sides of the
  // rectangle would pass as vertical rules, yet they must count as one.
  DrawnPage drawn("0 0 0 RG 1 w 100 100 0.5 30 re f\n200 700 m 400 700 l S\n");
  ASSERT_NE(drawn.page, nullptr) << dvkErrorGetMessage();
  drawn.doc->analysisFlags = 7;
  drawn.addImageBox(ZPRect{500, 50, 400, 250});
  drawn.addImageBox(ZPRect{0, 0, 0, 0});  // an empty box stands for the whole page
  ASSERT_EQ(illusScanPage(drawn.page), 0) << dvkErrorGetMessage();
  std::vector<DVKRule*> found = rules(drawn.page);
  ASSERT_EQ(found.size(), 2u);  // the rectangle's rule once, and the stroke
  int vertical = 0;
  for (DVKRule* r : found) {
    if (std::abs(r->a.x - r->b.x) < 1) {
      vertical++;
      EXPECT_GT(r->a.y, r->b.y);
    }
  }
  EXPECT_EQ(vertical, 1);
  ASSERT_EQ(pictureCount(drawn.page), 2);
  for (DVKImage* p = drawn.page->images; p; p = p->nextImage) {
    EXPECT_TRUE(p->hdr.flags & DVK_IMAGE_FLAG_USER_BOX);
    EXPECT_GT(p->pictureNumber, 0);
    // The page is 600 wide, so these limits also hold the empty box, once it has become the whole
    // page, within the page's width.
    EXPECT_GE(p->hdr.box.left, 0);
    EXPECT_LE(p->hdr.box.right, 600);
  }
}

TEST(IllusPage, FullPageRenderZoneSkipsTheWalkAndTakesOneImageBox) {
  // A stroke 200 high, which would give a rule in mode 7. That no rule is found below therefore
  // shows that the drawings were not walked.
  DrawnPage drawn("100 100 m 100 300 l S\n");
  ASSERT_NE(drawn.page, nullptr) << dvkErrorGetMessage();
  drawn.doc->analysisFlags = 7;
  drawn.doc->features |= DVK_FEATURE_FULL_PAGE_RENDER_ZONE;
  drawn.addImageBox(ZPRect{500, 50, 400, 250});
  drawn.addImageBox(ZPRect{300, 50, 200, 250});
  ASSERT_EQ(illusScanPage(drawn.page), 0);
  EXPECT_EQ(drawn.page->rules, nullptr);
  EXPECT_EQ(pictureCount(drawn.page), 1);
}

TEST(IllusPage, TooComplexPageGivesUpWithTheMessageAndAddsNoImageBox) {
  std::string content;
  // Six separate vertical strokes at x = 50, 90 and so on up to 250, each long enough to become a
  // rule.
  for (int i = 0; i < 6; i++) content += std::to_string(50 + 40 * i) + " 100 m " + std::to_string(50 + 40 * i) + " 300 l S\n";
  DrawnPage drawn(content);
  ASSERT_NE(drawn.page, nullptr) << dvkErrorGetMessage();
  drawn.doc->analysisFlags = 7;
  drawn.addImageBox(ZPRect{500, 50, 400, 250});
  runwaySetLimit(drawn.runway, RUNWAY_LIMIT_PAGE_COMPLEXITY, 3);
  // Static because the callback is a plain function pointer: its lambda can capture nothing, so it
  // can't reach a local variable. It is cleared since its contents would outlast a repeated run of
  // the test.
  static std::vector<std::string> messages;
  messages.clear();
  DVKProgress* progress = dvkProgressCreate(100);
  dvkProgressSetCallbacks(progress, [](void*, int level, const char* text) {
    if (level == 0) messages.push_back(text);
  }, nullptr, nullptr, nullptr, nullptr);
  runwaySetProgress(drawn.runway, progress);

  // The walk reports giving up as an error, while illusScanPage takes that error, returns 0 and
  // leaves out the image boxes. A caller of the scan can't tell from its result that the page was
  // cut short.
  EXPECT_EQ(illusWalkPage(drawn.page), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(rules(drawn.page).size(), 3u);  // the rules found before it stay, no more than the limit
  EXPECT_EQ(illusScanPage(drawn.page), 0);
  EXPECT_EQ(pictureCount(drawn.page), 0);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "Aborting illustration analysis due to page complexity");

  runwaySetLimit(drawn.runway, RUNWAY_LIMIT_PAGE_COMPLEXITY, 6);  // exactly at the limit: no give-up
  EXPECT_EQ(illusScanPage(drawn.page), 0);
  EXPECT_EQ(pictureCount(drawn.page), 1);
  // The runway is freed only when `drawn` goes out of scope, after the progress object, so it must
  // let go of the pointer first.
  runwaySetProgress(drawn.runway, nullptr);
  dvkProgressFree(progress);
}

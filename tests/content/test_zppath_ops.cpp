// Path operators run over hand-written content streams of a one-page PDF: the segments they store,
// the paint types, clips and their groups, shading regions, widths and bounds, and bad operands.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "content/zpcontentstate.h"
#include "content/zpgstate.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "content_testutil.h"
#include "document/zppage.h"
#include "pdf/zpsettings.h"
#include "pdf/zpparsecontext.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

// A one-page PDF (MediaBox 0 0 200 100) whose content stream is the given text, with a Shading
// resource Sh; the page's display list is loaded.
class PathOperators : public ContentFileTest {
 protected:
  ZPVisual* load(const std::string& content) {
    return loadContent(content, "0 0 200 100",
                       "<< /Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] "
                       "/Function << /FunctionType 2 /Domain [0 1] /N 1 >> >> >> >>");
  }

  // Every visual in depth-first order.
  std::vector<ZPVisual*> all(ZPVisual* first) {
    std::vector<ZPVisual*> out;
    for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) out.push_back(v);
    return out;
  }

  std::vector<ZPPath*> paths(ZPVisual* first) {
    std::vector<ZPPath*> out;
    for (ZPVisual* v : all(first))
      if (v->type == ZPVISUAL_PATH) out.push_back(reinterpret_cast<ZPPath*>(v));
    return out;
  }
};

struct Seg {
  int kind;
  std::vector<float> values;
};

std::vector<Seg> segmentsOf(const ZPPath* p) {
  std::vector<Seg> out;
  for (const ZPPathSeg* s = p->segments; s; s = s->next) {
    const float* v = zpPathSegValues(s);
    out.push_back({zpPathSegKind(s), std::vector<float>(v, v + zpPathSegCount(s))});
  }
  return out;
}

void expectSegments(const ZPPath* p, const std::vector<Seg>& expected) {
  std::vector<Seg> got = segmentsOf(p);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); i++) {
    EXPECT_EQ(got[i].kind, expected[i].kind) << "segment " << i;
    ASSERT_EQ(got[i].values.size(), expected[i].values.size()) << "segment " << i;
    for (size_t k = 0; k < got[i].values.size(); k++) EXPECT_NEAR(got[i].values[k], expected[i].values[k], 1e-4);
  }
}

TEST_F(PathOperators, ConstructionOperatorsStoreTheirSegmentsInPageSpace) {
  ZPVisual* first = load("2 0 0 2 10 10 cm 1 2 m 3 4 l 1 1 2 2 3 3 c 4 4 5 5 v 6 6 7 7 y h S");
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  auto ps = paths(first);
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0]->paintType, ZPPAINT_STROKE);
  expectSegments(ps[0], {{ZPSEG_MOVE, {12, 14}},
                         {ZPSEG_LINE, {16, 18}},
                         {ZPSEG_CURVE, {12, 12, 14, 14, 16, 16}},
                         {ZPSEG_CURVE_V, {18, 18, 20, 20}},
                         {ZPSEG_CURVE_Y, {22, 22, 24, 24}},
                         {ZPSEG_CLOSE, {}}});
  EXPECT_NEAR(page->run->gstate.currentPoint.x, 24, 1e-4);
}

TEST_F(PathOperators, RectanglesAndMovesFollowTheirRules) {
  // re gives a move, three lines and a close; a following h adds no second close; two moves in a
  // row collapse into the later one.
  ZPVisual* first = load("10 20 30 40 re h f 10 10 m 20 20 m 30 30 l S");
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  auto ps = paths(first);
  ASSERT_EQ(ps.size(), 2u);
  expectSegments(ps[0], {{ZPSEG_MOVE, {10, 20}},
                         {ZPSEG_LINE, {40, 20}},
                         {ZPSEG_LINE, {40, 60}},
                         {ZPSEG_LINE, {10, 60}},
                         {ZPSEG_CLOSE, {}}});
  EXPECT_TRUE(zpPathIsRectangle(&ps[0]->header));
  expectSegments(ps[1], {{ZPSEG_MOVE, {20, 20}}, {ZPSEG_LINE, {30, 30}}});
}

TEST_F(PathOperators, EachPaintingOperatorGivesItsPaintType) {
  struct Case {
    const char* op;
    uint16_t paint;
    bool closes;
  } cases[] = {
      {"S", ZPPAINT_STROKE, false},        {"s", ZPPAINT_STROKE, true},
      {"f", ZPPAINT_FILL, false},          {"F", ZPPAINT_FILL, false},
      {"f*", ZPPAINT_FILL_EO, false},      {"B", ZPPAINT_FILL_STROKE, false},
      {"B*", ZPPAINT_FILL_STROKE_EO, false}, {"b", ZPPAINT_FILL_STROKE, true},
      {"b*", ZPPAINT_FILL_STROKE_EO, true}, {"n", ZPPAINT_NONE, false},
  };
  std::string content;
  for (const Case& c : cases) content += std::string("0 0 m 10 0 l 10 10 l ") + c.op + "\n";
  ZPVisual* first = load(content);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  auto ps = paths(first);
  ASSERT_EQ(ps.size(), std::size(cases));
  for (size_t i = 0; i < ps.size(); i++) {
    EXPECT_EQ(ps[i]->paintType, cases[i].paint) << cases[i].op;
    auto segs = segmentsOf(ps[i]);
    EXPECT_EQ(segs.back().kind == ZPSEG_CLOSE, cases[i].closes) << cases[i].op;
  }
}

TEST_F(PathOperators, RedactCountAndTooComplexFlagBelongToOneReading) {
  ZPVisual* first = load("/Redact BMC 0 0 m 10 0 l S 0 0 5 5 re f EMC 1 1 m 2 2 l S");
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  auto ps = paths(first);
  ASSERT_EQ(ps.size(), 3u);
  EXPECT_EQ(ps[0]->redactMark, 1);
  EXPECT_EQ(ps[1]->redactMark, 1);
  EXPECT_EQ(ps[2]->redactMark, 0);
  EXPECT_EQ(page->run->redactionCount, 2);
  EXPECT_EQ(zpPageSetTooComplex(page, 1), 0);
  EXPECT_EQ(zpPageIsTooComplex(page), 1);
  // A page read again counts afresh.
  zpPageDiscardContents(page);
  ASSERT_NE(zpPageGetVisList(page, &status), nullptr);
  EXPECT_EQ(page->run->redactionCount, 2);
  EXPECT_EQ(zpPageIsTooComplex(page), 0);
}

TEST_F(PathOperators, ClipsAreMadeAtThePaintingOperatorAfterThePaintedPath) {
  ZPVisual* first = load(
      "q 0 0 100 50 re W n 5 5 150 150 re f Q "
      "q 20 20 30 30 re W* S 1 1 m 2 2 l S Q 60 60 5 5 re f");
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  // First: a Clip group whose clip path (18) governs the fill (which reaches outside it, so the
  // clip is not redundant); it ends at Q.
  ASSERT_TRUE(zpGroupIsClip(first));
  ZPVisual* clip = zpGroupGetFirstChild(first);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(reinterpret_cast<ZPPath*>(clip)->paintType, ZPPAINT_CLIP);
  ASSERT_NE(clip->next, nullptr);
  EXPECT_EQ(reinterpret_cast<ZPPath*>(clip->next)->paintType, ZPPAINT_FILL);
  EXPECT_EQ(clip->next->next, nullptr);
  // Second: the stroke of the clip's own path comes before its Clip group (it is not clipped).
  ZPVisual* stroke = first->next;
  ASSERT_NE(stroke, nullptr);
  ASSERT_EQ(stroke->type, ZPVISUAL_PATH);
  EXPECT_EQ(reinterpret_cast<ZPPath*>(stroke)->paintType, ZPPAINT_STROKE);
  ZPVisual* group2 = stroke->next;
  ASSERT_TRUE(zpGroupIsClip(group2));
  auto* clip2 = reinterpret_cast<ZPPath*>(zpGroupGetFirstChild(group2));
  EXPECT_EQ(clip2->paintType, ZPPAINT_CLIP_EO);
  // The clip has its own copy of the segments.
  EXPECT_NE(clip2->segments, reinterpret_cast<ZPPath*>(stroke)->segments);
  EXPECT_EQ(segmentsOf(clip2).size(), segmentsOf(reinterpret_cast<ZPPath*>(stroke)).size());
  // After Q the last fill is outside every group.
  ZPVisual* last = group2->next;
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->type, ZPVISUAL_PATH);
  EXPECT_EQ(last->next, nullptr);
  EXPECT_EQ(zpVisualGetParent(last), nullptr);
}

TEST_F(PathOperators, ClipsThatEncloseNothingStillClip) {
  // W n with nothing built, and a clip of one line: each is kept as a clip path of no area in its
  // own Clip group, so nothing drawn under it shows; the sh under the line clip is recorded inside.
  ZPVisual* first = load("q W n 10 10 m 20 20 l h W n /Sh sh Q 0 0 5 5 re f");
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  ASSERT_TRUE(zpGroupIsClip(first));
  auto* empty = reinterpret_cast<ZPPath*>(zpGroupGetFirstChild(first));
  EXPECT_EQ(empty->paintType, ZPPAINT_CLIP);
  EXPECT_TRUE(dvkRectIsEmpty(&empty->header.bbox));
  ZPVisual* inner = empty->header.next;
  ASSERT_TRUE(zpGroupIsClip(inner));
  auto* line = reinterpret_cast<ZPPath*>(zpGroupGetFirstChild(inner));
  EXPECT_EQ(line->paintType, ZPPAINT_CLIP);
  EXPECT_EQ(segmentsOf(line).size(), 3u);
  ASSERT_NE(line->header.next, nullptr);
  EXPECT_EQ(reinterpret_cast<ZPPath*>(line->header.next)->paintType, ZPPAINT_SHADE);
  ZPVisual* after = first->next;
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(reinterpret_cast<ZPPath*>(after)->paintType, ZPPAINT_FILL);
  EXPECT_EQ(page->run->gstate.emptyClipPending, 0);
}

// The painting events of our display list, counted as mutool trace names them.
std::map<std::string, int> eventCounts(ZPVisual* first) {
  std::map<std::string, int> counts;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
    if (v->type != ZPVISUAL_PATH) continue;
    switch (reinterpret_cast<ZPPath*>(v)->paintType) {
      case ZPPAINT_FILL_STROKE:
      case ZPPAINT_FILL_STROKE_EO: counts["fill_path"]++; counts["stroke_path"]++; break;
      case ZPPAINT_FILL:
      case ZPPAINT_FILL_EO: counts["fill_path"]++; break;
      case ZPPAINT_STROKE: counts["stroke_path"]++; break;
      case ZPPAINT_SHADE: counts["fill_shade"]++; break;
      case ZPPAINT_CLIP:
      case ZPPAINT_CLIP_EO: counts["clip_path"]++; break;
      default: break;
    }
  }
  return counts;
}

// Every clip here governs something drawn: the page's own tidying drops clips that govern nothing,
// which mutool still reports.
TEST_F(PathOperators, PaintingAndClipCountsMatchMutool) {
  if (!have("mutool")) GTEST_SKIP() << "mutool is not installed";
  const std::string content =
      "q 0 0 100 50 re W n 5 5 150 150 re f Q 1 0 0 RG 10 10 m 50 50 l S 20 20 30 30 re B "
      "0 0 m 10 0 l 10 10 l b* q 30 30 40 40 re W* S 0 0 100 100 re f Q 1 1 m 2 2 l n "
      "q 0 0 m 10 10 l h W n /Sh sh Q q W n 1 1 m 3 3 l s Q q 0 0 5 5 re W f* 0 0 50 50 re f Q "
      "0 0 m 5 0 l 5 5 l h B*";
  ZPVisual* first = load(content);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  ToolRun trace = runStdout("mutool trace " + q(contentFile()));
  ASSERT_EQ(trace.status, 0) << trace.out;
  std::map<std::string, int> theirs;
  for (const char* event : {"fill_path", "stroke_path", "clip_path", "fill_shade"}) {
    std::string tag = std::string("<") + event;
    for (size_t at = trace.out.find(tag); at != std::string::npos; at = trace.out.find(tag, at + 1)) theirs[event]++;
  }
  EXPECT_EQ(eventCounts(first), theirs) << trace.out;
}

TEST_F(PathOperators, ShadingRegionsCoverTheClipOrTheMediaBox) {
  ZPVisual* first = load("/Sh sh q 10 10 20 30 re W n /Sh sh Q");
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  auto ps = paths(first);
  ASSERT_EQ(ps.size(), 3u);  // region, clip, region
  ZPPath* whole = ps[0];
  EXPECT_EQ(whole->paintType, ZPPAINT_SHADE);
  EXPECT_EQ(whole->fillColour.kind, ZP_CS_SHADE);
  EXPECT_STREQ(zpNameGetStr(whole->fillColour.patternName), "Sh");
  ASSERT_NE(whole->fillColour.patternDict, nullptr);
  EXPECT_TRUE(zpPathPaintsPattern(&whole->header));
  expectSegments(whole, {{ZPSEG_RECT, {-5, -5, 205, 105}}});
  ZPPath* clipped = ps[2];
  EXPECT_EQ(clipped->paintType, ZPPAINT_SHADE);
  EXPECT_NEAR(clipped->header.bbox.left, 10 - 5, 0.6);
  EXPECT_NEAR(clipped->header.bbox.right, 30 + 5, 0.6);
  EXPECT_NEAR(clipped->header.bbox.top, 40 + 5, 0.6);
  EXPECT_EQ(zpVisualGetParent(&clipped->header), zpVisualGetParent(&ps[1]->header));
}

TEST_F(PathOperators, WideLinesKeepTheirWidthAndWidenTheirBounds) {
  ZPVisual* first = load("5000 w 0 50 m 100 50 l S 0.2 w 0 50 m 100 50 l S 10 w 0 50 m 100 50 l f");
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  auto ps = paths(first);
  ASSERT_EQ(ps.size(), 3u);
  // The width a saved page writes is the one the content gave.
  EXPECT_FLOAT_EQ(ps[0]->lineWidth, 5000);
  EXPECT_FLOAT_EQ(ps[0]->effectiveWidth, 5000);
  EXPECT_FLOAT_EQ(zpPathGetLineWidthOf(&ps[0]->header), 5000);
  EXPECT_NEAR(ps[0]->header.bbox.top, 50 + 2500, 0.01);
  // A thin stroke widens by at least 0.5; a fill is not widened.
  EXPECT_NEAR(ps[1]->header.bbox.top, 50.5, 1e-4);
  EXPECT_NEAR(ps[1]->header.bbox.bottom, 49.5, 1e-4);
  EXPECT_NEAR(ps[2]->header.bbox.top, 50, 1e-4);
  // The thread's plain-box switch turns the widening off.
  uint8_t was = zpSetPlainBBoxes(1);
  ZPRect plain{};
  zpPathComputeBBox(&plain, &ps[0]->header);
  zpSetPlainBBoxes(was);
  EXPECT_NEAR(plain.top, 50, 1e-4);
}

TEST_F(PathOperators, BadOperandsAreRecordedOrRepaired) {
  // Missing operands fail their operator (the page still loads with what was right); coordinates
  // beyond a million, 1e38 among them, land on the CropBox edge; a missing shading paints nothing.
  const std::string big = "100000000000000000000000000000000000000";
  ZPVisual* first = load("10 m l 0 0 m 2000000 -2000000 l S q " + big + " 0 0 " + big +
                         " 0 0 cm 0 1 m 1 1 l S Q /Nope sh 5 5 m 6 6 l S");
  ASSERT_NE(first, nullptr);
  auto ps = paths(first);
  ASSERT_GE(ps.size(), 2u);
  expectSegments(ps[0], {{ZPSEG_MOVE, {0, 0}}, {ZPSEG_LINE, {200, 0}}});
  EXPECT_EQ(ps.size(), 3u);
  for (ZPPath* p : ps)
    for (const Seg& s : segmentsOf(p))
      for (float x : s.values) EXPECT_TRUE(std::isfinite(x) && std::fabs(x) <= 1000000);
  expectSegments(ps.back(), {{ZPSEG_MOVE, {5, 5}}, {ZPSEG_LINE, {6, 6}}});
}

TEST_F(PathOperators, StrokesUnderASkewedCtmBecomeFilledParallelograms) {
  ZPVisual* first = load(
      "0 0 1 0 0 0 RG q 1 0 3 1 0 0 cm 2 w 0 J 10 0 m 10 20 l S Q "
      "q 1 0 3 1 0 0 cm 2 w 1 J 10 0 m 10 20 l S Q");
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  auto ps = paths(first);
  ASSERT_EQ(ps.size(), 2u);
  EXPECT_EQ(ps[0]->paintType, ZPPAINT_FILL_EO);
  EXPECT_EQ(segmentsOf(ps[0]).size(), 5u);
  EXPECT_EQ(ps[1]->paintType, ZPPAINT_STROKE);
}

TEST_F(PathOperators, DeepUnbalancedSavesAndManySegmentsStayBounded) {
  std::string content;
  for (int i = 0; i < 1000; i++) content += "q 0 0 10 10 re W n ";
  content += "0 0 m";
  for (int i = 0; i < 20000; i++) content += " " + std::to_string(i % 200) + " " + std::to_string(i % 97) + " l";
  content += " S";
  ZPVisual* first = load(content);
  ASSERT_NE(first, nullptr);
  auto ps = paths(first);
  ASSERT_FALSE(ps.empty());
  EXPECT_EQ(zpPathSegmentCount(&ps.back()->header), 20001);
}

TEST_F(PathOperators, OperatorSoupLeavesFiniteBoundedPaths) {
  // Deterministic soups of path operators, wild numbers and unbalanced saves: every page loads
  // into a list whose points are finite and on or near the page.
  const char* tokens[] = {"m", "l", "c", "v", "y", "re", "h", "S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n",
                          "W", "W*", "q", "Q", "/Sh sh", "/No sh", "0", "1", "-5", "50.5", "1e38", "2000000",
                          "-99999999", "3 0 0 3 0 0 cm", "0 0 0 0 0 0 cm", "[1 2] 0 d", "7 w", "0.0001"};
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  for (int round = 0; round < 40; round++) {
    std::string content;
    for (int i = 0; i < 400; i++) content += std::string(tokens[next() % std::size(tokens)]) + " ";
    ZPVisual* first = load(content);
    ASSERT_NE(page, nullptr);
    for (ZPPath* p : paths(first))
      for (const Seg& s : segmentsOf(p))
        for (float x : s.values) ASSERT_TRUE(std::isfinite(x) && std::fabs(x) <= 1000000) << content;
  }
}

}  // namespace

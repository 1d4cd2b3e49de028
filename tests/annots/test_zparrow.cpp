// Arrow heads and line endings: heads built on lines read from content, the line shortened under
// them and given back its ends, the group dictionary, repainting, and a saved page as other
// readers see it.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>
#include "annots/zparrow.h"
#include "content/content_testutil.h"
#include "content/zpgroup.h"
#include "content/zpcolour.h"
#include "content/zpvisual_style.h"
#include "document/zppage.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "content/zpvisual_transform.h"

namespace {

constexpr float kTol = 1e-3f;
const char* kMediaBox = "-20 -20 120 20";
const double kDeg = 3.14159265358979323846 / 180;

// The points of a path in order (control points included) and whether it closes.
std::vector<ZPPoint> pointsOf(ZPVisual* v) {
  std::vector<ZPPoint> out;
  for (ZPPathSeg* s = reinterpret_cast<ZPPath*>(v)->segments; s; s = s->next) {
    const float* f = zpPathSegValues(s);
    if (zpPathSegKind(s) == ZPSEG_CLOSE) continue;
    for (uint32_t k = 0; k + 1 < zpPathSegCount(s); k += 2) out.push_back(ZPPoint{f[k], f[k + 1]});
  }
  return out;
}

struct Box {
  float left, right, bottom, top;
};

Box boxOf(ZPVisual* v) {
  Box b{1e9f, -1e9f, 1e9f, -1e9f};
  for (const ZPPoint& p : pointsOf(v)) {
    b.left = std::min(b.left, p.x), b.right = std::max(b.right, p.x);
    b.bottom = std::min(b.bottom, p.y), b.top = std::max(b.top, p.y);
  }
  return b;
}

ZPPath* asPath(ZPVisual* v) { return reinterpret_cast<ZPPath*>(v); }

class ArrowTest : public ContentFileTest {
 protected:
  ZPVisual* line = nullptr;

  // Loads the content (page space is user space) and takes its first path as the line.
  void load(const std::string& content, const std::string& file = "") {
    line = nullptr;
    ZPVisual* first = nullptr;
    if (file.empty()) {
      first = loadContent(content, kMediaBox);
    } else {
      close();
      doc = zpDocOpen(file.c_str());
      ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
      page = zpDocGetPage(doc, 0);
      ASSERT_NE(page, nullptr);
      first = zpPageGetVisList(page, &status);
    }
    ASSERT_EQ(status, 0) << dvkErrorGetMessage();
    for (ZPVisual* v = first; v && !line; v = zpVisualWalkNext(v))
      if (v->type == ZPVISUAL_PATH) line = v;
    ASSERT_NE(line, nullptr);
  }

  ZPPoint startOf(ZPVisual* v) { return pointsOf(v).front(); }
  ZPPoint endOf(ZPVisual* v) { return pointsOf(v).back(); }

  std::vector<ZPVisual*> heads() {
    std::vector<ZPVisual*> out;
    for (ZPVisual* h = line->next; h; h = h->next) out.push_back(h);
    return out;
  }

  void set(int start, int end) { ASSERT_EQ(zpPathSetArrowHeads(page, line, start, end), 0) << dvkErrorGetMessage(); }

  std::pair<int, int> ends() {
    int s = -9, e = -9;
    EXPECT_EQ(zpPathGetArrowEnds(line, &s, &e), 0);
    return {s, e};
  }
};

// A line from (0, 0) to (100, 0) of width 1, stroked red.
const char* kLine = "1 0 0 RG 1 w 0 0 m 100 0 l S";

TEST_F(ArrowTest, SettingAnEndingWrapsTheLineInAnArrowsGroupInItsPlace) {
  ASSERT_NO_FATAL_FAILURE(load(kLine));
  ASSERT_NO_FATAL_FAILURE(set(0, 7));
  ZPVisual* group = zpPathGetArrowGroup(line);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(page->head->next, group);
  EXPECT_EQ(zpGroupGetKind(group), ZPGROUP_ARROWS);
  EXPECT_EQ(zpGroupGetFirstChild(group), line);
  EXPECT_EQ(zpDictGetIntEntry(reinterpret_cast<ZPGroup*>(group)->attributes, "EA"), 7);
  EXPECT_EQ(ends(), std::make_pair(0, 7));
  ASSERT_EQ(heads().size(), 1u);
  EXPECT_EQ(zpPathIsArrowHead(heads()[0]), 1);
  EXPECT_EQ(zpPathIsArrowHead(line), 0);
  EXPECT_EQ(zpPathGetArrowGroup(group), nullptr) << "a group is no path";
  // The group's box takes in the head.
  EXPECT_NEAR(group->bbox.top, 6 * std::sin(40 * kDeg), 0.6);
}

// Each shape on the line: where the line now ends, where the head's points lie and how it paints.
// Removing the heads gives the line its ends back.
TEST_F(ArrowTest, EachEndingShortensTheLineUnderItsHead) {
  const float c40 = 6 * std::cos(40 * kDeg), s40 = 6 * std::sin(40 * kDeg);
  struct Case {
    const char* name;
    int start, end;
    float lineStart, lineEnd;
    Box head;
    uint16_t paint;
  } cases[] = {
      {"bar at the start", 1, 0, 0.5f, 100, {0.5f, 0.5f, -2, 2}, ZPPAINT_STROKE},
      {"filled square at the start", 2, 0, 4, 100, {0, 4, -2, 2}, ZPPAINT_FILL},
      {"open circle at the end", 0, 5, 0, 95.5f, {95.5f, 99.5f, -2, 2}, ZPPAINT_STROKE},
      {"closed arrow at the end, its tip on the old end", 0, 7, 0, 97, {100 - c40, 100, -s40, s40}, ZPPAINT_FILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(load(kLine));
    ASSERT_NO_FATAL_FAILURE(set(c.start, c.end));
    EXPECT_NEAR(startOf(line).x, c.lineStart, kTol);
    EXPECT_NEAR(endOf(line).x, c.lineEnd, kTol);
    ASSERT_EQ(heads().size(), 1u);
    ZPVisual* head = heads()[0];
    const Box b = boxOf(head);
    EXPECT_NEAR(b.left, c.head.left, kTol);
    EXPECT_NEAR(b.right, c.head.right, kTol);
    EXPECT_NEAR(b.bottom, c.head.bottom, kTol);
    EXPECT_NEAR(b.top, c.head.top, kTol);
    EXPECT_EQ(asPath(head)->paintType, c.paint);
    const ZPColour& paint = c.paint == ZPPAINT_FILL ? asPath(head)->fillColour : asPath(head)->strokeColour;
    EXPECT_EQ(zpColourCompare(&paint, &asPath(line)->strokeColour), 0) << "heads take the line's stroke colour";
    zpPathRemoveArrowHeads(page, line);
    EXPECT_TRUE(heads().empty());
    EXPECT_NEAR(startOf(line).x, 0, kTol);
    EXPECT_NEAR(endOf(line).x, 100, kTol);
  }
}

TEST_F(ArrowTest, EverySubpathOfAPolylineGetsItsEndHead) {
  ASSERT_NO_FATAL_FAILURE(load("1 w 0 0 m 50 0 l 50 50 l 0 60 m 100 60 l S"));
  ASSERT_NO_FATAL_FAILURE(set(0, 9));
  // An open arrow's tip stands where the strokes' outer edges meet, a little beyond the old end.
  const float out = 1 / (2 * std::sin(40 * kDeg)) - 1;
  std::vector<ZPPoint> p = pointsOf(line);
  ASSERT_EQ(p.size(), 5u);
  EXPECT_NEAR(p[2].y, 50 - out, kTol);
  EXPECT_NEAR(p[4].x, 100 - out, kTol);
  std::vector<ZPVisual*> h = heads();
  ASSERT_EQ(h.size(), 2u);
  for (ZPVisual* head : h) {
    EXPECT_EQ(asPath(head)->paintType, ZPPAINT_STROKE);
    const ZPPoint tip = pointsOf(head)[1];
    EXPECT_TRUE((std::fabs(tip.x - p[2].x) < kTol && std::fabs(tip.y - p[2].y) < kTol) ||
                (std::fabs(tip.x - p[4].x) < kTol && std::fabs(tip.y - p[4].y) < kTol));
  }
  zpPathRemoveArrowHeads(page, line);
  p = pointsOf(line);
  EXPECT_NEAR(p[2].y, 50, kTol);
  EXPECT_NEAR(p[4].x, 100, kTol);
}

// A curve whose first control point sits on its start is aimed at its second control point, and
// the first one moves with the start.
TEST_F(ArrowTest, ACurveStartingOnItsControlPointAimsAtTheNext) {
  ASSERT_NO_FATAL_FAILURE(load("1 w 0 0 m 0 0 50 50 100 0 c S"));
  ASSERT_NO_FATAL_FAILURE(set(7, 0));
  std::vector<ZPPoint> p = pointsOf(line);
  const float moved = 3 / std::sqrt(2.0f);
  EXPECT_NEAR(p[0].x, moved, kTol);
  EXPECT_NEAR(p[0].y, moved, kTol);
  EXPECT_NEAR(p[1].x, moved, kTol);
  EXPECT_NEAR(p[1].y, moved, kTol);
  zpPathRemoveArrowHeads(page, line);
  p = pointsOf(line);
  for (int k = 0; k < 2; k++) {
    EXPECT_NEAR(p[k].x, 0, kTol);
    EXPECT_NEAR(p[k].y, 0, kTol);
  }
}

TEST_F(ArrowTest, MinusOneKeepsAnEndAndAChangeRebuildsTheHeadsOnce) {
  ASSERT_NO_FATAL_FAILURE(load(kLine));
  ASSERT_NO_FATAL_FAILURE(set(7, 0));
  ASSERT_NO_FATAL_FAILURE(set(-1, 3));
  EXPECT_EQ(ends(), std::make_pair(7, 3));
  EXPECT_EQ(heads().size(), 2u);
  EXPECT_NEAR(startOf(line).x, 3, kTol);
  EXPECT_NEAR(endOf(line).x, 95.5f, kTol);
  // The same kinds again change nothing.
  ASSERT_NO_FATAL_FAILURE(set(7, -1));
  EXPECT_EQ(heads().size(), 2u);
  EXPECT_NEAR(startOf(line).x, 3, kTol);
  // No endings: the heads go and the line is whole again.
  ASSERT_NO_FATAL_FAILURE(set(0, 0));
  EXPECT_TRUE(heads().empty());
  EXPECT_NEAR(startOf(line).x, 0, kTol);
  EXPECT_NEAR(endOf(line).x, 100, kTol);
}

// Building heads that are already there, or removing heads that are gone, must not move the ends
// again; and insets on a line shorter than them never turn the line round.
TEST_F(ArrowTest, EndsMoveOnceAndNeverCrossOnAShortLine) {
  ASSERT_NO_FATAL_FAILURE(load("1 w 0 0 m 4 0 l S"));
  ASSERT_NO_FATAL_FAILURE(set(7, 7));
  const float a = startOf(line).x, b = endOf(line).x;
  EXPECT_LT(a, b);
  EXPECT_GT(a, 0);
  EXPECT_LT(b, 4);
  zpPathAddArrowHeads(page, line);
  EXPECT_EQ(heads().size(), 2u);
  EXPECT_FLOAT_EQ(startOf(line).x, a);
  EXPECT_FLOAT_EQ(endOf(line).x, b);
  for (int k = 0; k < 2; k++) {
    zpPathRemoveArrowHeads(page, line);
    EXPECT_NEAR(startOf(line).x, 0, kTol);
    EXPECT_NEAR(endOf(line).x, 4, kTol);
  }
}

// Moving or turning an Arrows group takes its heads off, moves the line and builds them again on it.
TEST_F(ArrowTest, ATransformedGroupBuildsItsHeadsAgainOnTheMovedLine) {
  ASSERT_NO_FATAL_FAILURE(load(kLine));
  set(0, 7);
  ZPVisual* group = zpPathGetArrowGroup(line);
  ASSERT_NE(group, nullptr);
  const ZPMatrix shift{1, 0, 0, 1, 10, 5};
  ASSERT_EQ(zpGroupTransform(page, group, &shift, 1), 0) << dvkErrorGetMessage();
  EXPECT_NEAR(startOf(line).x, 10, kTol);
  EXPECT_NEAR(endOf(line).x, 107, kTol);
  EXPECT_NEAR(endOf(line).y, 5, kTol);
  std::vector<ZPVisual*> made = heads();
  ASSERT_EQ(made.size(), 1u) << "one end head, made once";
  EXPECT_NEAR(boxOf(made[0]).right, 110, kTol);
}

// The heads are drawn for the line's width and in its stroke colour: changing either draws them
// again once, on the line as it was shortened once.
TEST_F(ArrowTest, AWidthOrColourChangeOfTheLineDrawsItsHeadsAgain) {
  ASSERT_NO_FATAL_FAILURE(load(kLine));
  set(0, 7);
  const float before = boxOf(heads().at(0)).top;
  ASSERT_EQ(zpVisualSetLineWidth(page, line, 2, 2), 0) << dvkErrorGetMessage();
  ASSERT_EQ(heads().size(), 1u);
  EXPECT_GT(boxOf(heads()[0]).top, before + 1) << "the head grows with the line";
  EXPECT_NEAR(boxOf(heads()[0]).right, 100, kTol);
  const float end = endOf(line).x;
  EXPECT_LT(end, 97);

  ZPColour blue{};
  zpColourSetRGB(&blue, 0, 0, 1);
  ASSERT_EQ(zpVisualChangeStrokeColour(page, line, &blue, 0), 0) << dvkErrorGetMessage();
  ASSERT_EQ(heads().size(), 1u);
  EXPECT_EQ(zpColourCompare(&asPath(heads()[0])->fillColour, &blue), 0);
  EXPECT_NEAR(endOf(line).x, end, kTol) << "shortened once";
  ZPColour green{};
  zpColourSetRGB(&green, 0, 1, 0);
  ASSERT_EQ(zpVisualChangeFillColour(page, line, &green, 1, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(heads().size(), 1u);
  EXPECT_NEAR(endOf(line).x, end, kTol);
}

TEST_F(ArrowTest, GuidesGetNoEndings) {
  ASSERT_NO_FATAL_FAILURE(load(kLine));
  asPath(line)->guideFlags = ZPGUIDE_HORIZONTAL;
  ASSERT_NO_FATAL_FAILURE(set(0, 7));
  EXPECT_EQ(zpPathGetArrowGroup(line), nullptr);
  EXPECT_EQ(endOf(line).x, 100);
  EXPECT_EQ(ends(), std::make_pair(0, 0));
  // A guide in an Arrows group reports none either.
  asPath(line)->guideFlags = 0;
  ASSERT_NO_FATAL_FAILURE(set(0, 7));
  asPath(line)->guideFlags = ZPGUIDE_HORIZONTAL;
  EXPECT_EQ(ends(), std::make_pair(0, 0));
  int s = 0;
  EXPECT_EQ(zpPathGetArrowEnds(line, &s, nullptr), DVK_ERR_INVALID_ARG);
}

TEST_F(ArrowTest, KindsOutOfRangeFailAndChangeNothing) {
  struct Case {
    int start, end;
    const char* message;
  } cases[] = {{11, 0, "Start Arrow head"}, {-2, 7, "Start Arrow head"}, {0, 11, "End Arrow head"}, {7, -5, "End Arrow head"}};
  ASSERT_NO_FATAL_FAILURE(load(kLine));
  ASSERT_NO_FATAL_FAILURE(set(7, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(zpPathSetArrowHeads(page, line, c.start, c.end), DVK_ERR_OUT_OF_RANGE);
    EXPECT_NE(std::string(dvkErrorGetMessage()).find(c.message), std::string::npos) << dvkErrorGetMessage();
    EXPECT_EQ(ends(), std::make_pair(7, 0));
    EXPECT_EQ(heads().size(), 1u);
    EXPECT_NEAR(startOf(line).x, 3, kTol);
  }
  // A visual that is no path has no ends to set.
  ZPVisual* image = zpVisualCreate(page->visPool, ZPVISUAL_IMAGE, nullptr);
  EXPECT_EQ(zpPathSetArrowHeads(page, image, 0, 7), DVK_ERR_TYPE_CHECK);
}

TEST_F(ArrowTest, RepaintingGivesEachHeadThePaintOfItsKind) {
  ASSERT_NO_FATAL_FAILURE(load(kLine));
  ASSERT_NO_FATAL_FAILURE(set(2, 3));
  ZPVisual* group = zpPathGetArrowGroup(line);
  std::vector<ZPVisual*> h = heads();
  ASSERT_EQ(h.size(), 2u);
  auto spoil = [&] {
    for (ZPVisual* head : h) {
      asPath(head)->paintType = ZPPAINT_NONE;
      zpColourSetRGB(&asPath(head)->strokeColour, 0, 0, 1);
    }
  };
  spoil();
  zpArrowGroupRepaintHeads(group, line);
  EXPECT_EQ(asPath(h[0])->paintType, ZPPAINT_NONE) << "a change to the line leaves the heads to be rebuilt";
  zpArrowGroupRepaintHeads(group, h[1]);
  EXPECT_EQ(asPath(h[0])->paintType, ZPPAINT_FILL) << "the start's filled square";
  EXPECT_EQ(zpColourCompare(&asPath(h[0])->fillColour, &asPath(line)->strokeColour), 0);
  EXPECT_EQ(asPath(h[1])->paintType, ZPPAINT_STROKE) << "the end's open square";
  EXPECT_EQ(zpColourCompare(&asPath(h[1])->strokeColour, &asPath(line)->strokeColour), 0);
  // A line that does not stroke shows no heads.
  asPath(line)->paintType = ZPPAINT_FILL;
  zpArrowGroupRepaintHeads(group, h[0]);
  EXPECT_EQ(asPath(h[0])->paintType, ZPPAINT_NONE);
  EXPECT_EQ(asPath(h[1])->paintType, ZPPAINT_NONE);
}

TEST_F(ArrowTest, IntegerEntriesAndGroupEnds) {
  ASSERT_NO_FATAL_FAILURE(load(kLine));
  ZPDict* d = zpDictCreate(doc);
  ASSERT_EQ(zpDictPutName(d, "SA", "Big"), 0);
  EXPECT_EQ(zpDictGetIntEntry(nullptr, "EA"), -1);
  EXPECT_EQ(zpDictGetIntEntry(d, "EA"), -1);
  EXPECT_EQ(zpDictGetIntEntry(d, "SA"), -1) << "a name is no integer";
  int s = -9, e = -9;
  zpArrowGroupGetEnds(d, &s, &e);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 0);
  ASSERT_EQ(zpArrowGroupSetEnds(d, 4, -1), 0);
  EXPECT_EQ(zpDictGetIntEntry(d, "SA"), 4);
  EXPECT_EQ(zpDictGetIntEntry(d, "EA"), -1) << "-1 is not written";
  ASSERT_EQ(zpDictSetIntEntry(d, "EA", 10), 0);
  zpArrowGroupGetEnds(d, &s, &e);
  EXPECT_EQ(s, 4);
  EXPECT_EQ(e, 10);
}

TEST_F(ArrowTest, TypedGroupsTakeTheVisualsMatrixOrGiveTheirOwnGroupAType) {
  ASSERT_NO_FATAL_FAILURE(load(kLine));
  ZPVisual* path = zpVisualCreate(page->visPool, ZPVISUAL_PATH, nullptr);
  asPath(path)->editMatrix = ZPMatrix{2, 0, 0, 2, 5, 5};
  ZPVisual* g = zpGroupCreateTyped(page, nullptr, ZPGROUP_BORDER, path, "Border");
  ASSERT_NE(g, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpGroupGetKind(g), ZPGROUP_BORDER);
  EXPECT_EQ(zpGroupGetFirstChild(g), path);
  const ZPMatrix m = *zpGroupGetMatrix(g);
  EXPECT_EQ(m.a, 2);
  EXPECT_EQ(m.e, 5);
  ZPDict* attributes = reinterpret_cast<ZPGroup*>(g)->attributes;
  ZPObj* type = zpDictProbe(attributes, "Type");
  ASSERT_NE(type, nullptr);
  EXPECT_STREQ(zpNameGetStr(type->payload.name), "Border");
  // A group given keeps its members and gets a dictionary of its own.
  ASSERT_EQ(zpGroupCreateTyped(page, g, ZPGROUP_ARROWS, nullptr, "Arrow"), g);
  EXPECT_NE(reinterpret_cast<ZPGroup*>(g)->attributes, attributes);
  EXPECT_EQ(zpGroupGetKind(g), ZPGROUP_ARROWS);
  EXPECT_EQ(zpGroupGetFirstChild(g), path);
  EXPECT_EQ(zpGroupCreateTyped(nullptr, nullptr, ZPGROUP_ARROWS, path, "Arrow"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
}

// ---- The saved page ---------------------------------------------------------------------------

struct Traced {
  bool fill;
  std::vector<ZPPoint> points;  // page space
};

// The paths mutool traces on the first page, mapped back into page space for kMediaBox.
std::vector<Traced> trace(const std::string& file) {
  const ToolRun r = runStdout("mutool trace " + q(file) + " 2>/dev/null");
  std::vector<Traced> out;
  std::istringstream lines(r.out);
  std::string l;
  double m[6] = {1, 0, 0, 1, 0, 0};
  auto attr = [](const std::string& s, const std::string& name) {
    const size_t at = s.find(" " + name + "=\"");
    if (at == std::string::npos) return std::string();
    const size_t from = at + name.size() + 3;
    return s.substr(from, s.find('"', from) - from);
  };
  while (std::getline(lines, l)) {
    const size_t lead = l.find_first_not_of(' ');
    if (lead == std::string::npos) continue;
    l = l.substr(lead);
    if (l.rfind("<stroke_path", 0) == 0 || l.rfind("<fill_path", 0) == 0) {
      out.push_back(Traced{l.rfind("<fill_path", 0) == 0, {}});
      std::istringstream t(attr(l, "transform"));
      for (double& v : m) t >> v;
    } else if (!out.empty() && (l.rfind("<moveto", 0) == 0 || l.rfind("<lineto", 0) == 0)) {
      const double x = std::stod(attr(l, "x")), y = std::stod(attr(l, "y"));
      const double dx = m[0] * x + m[2] * y + m[4], dy = m[1] * x + m[3] * y + m[5];
      out.back().points.push_back(ZPPoint{float(dx - 20), float(20 - dy)});
    }
  }
  return out;
}

float rightmost(const Traced& t) {
  float x = -1e9f;
  for (const ZPPoint& p : t.points) x = std::max(x, p.x);
  return x;
}

TEST_F(ArrowTest, ASavedPageDrawsTheShortenedLineAndItsHeadAndReadsBackAsAnArrowsGroup) {
  if (!have("mutool") || !have("qpdf")) GTEST_SKIP() << "mutool and qpdf are needed";
  // With the editor's layout data on, a reopened file's structure is the editor's own: its groups
  // are read back as groups.
  struct Pallex {
    int32_t was = zpSetAddPallexInfo(1);
    ~Pallex() { zpSetAddPallexInfo(was); }
  } pallex;
  ASSERT_NO_FATAL_FAILURE(load("1 w 0 0 m 100 0 l S"));
  ASSERT_NO_FATAL_FAILURE(set(0, 7));
  const std::string with = dir.file("with.pdf"), without = dir.file("without.pdf");
  ASSERT_EQ(zpSerialise(with.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  zpPathRemoveArrowHeads(page, line);
  ASSERT_EQ(zpSerialise(without.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  for (const std::string& file : {with, without}) {
    const ToolRun check = run("qpdf --check " + q(file));
    EXPECT_EQ(check.status, 0) << check.out;
  }

  std::vector<Traced> paths = trace(with);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_FALSE(paths[0].fill);
  EXPECT_NEAR(rightmost(paths[0]), 97, 0.01);
  EXPECT_TRUE(paths[1].fill);
  EXPECT_NEAR(rightmost(paths[1]), 100, 0.01);
  paths = trace(without);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_FALSE(paths[0].fill);
  EXPECT_NEAR(rightmost(paths[0]), 100, 0.01);

  // Read back, the group keeps its ending and its head, and lets the line go whole again.
  ASSERT_NO_FATAL_FAILURE(load("", with));
  EXPECT_EQ(ends(), std::make_pair(0, 7));
  ASSERT_EQ(heads().size(), 1u);
  EXPECT_NEAR(endOf(line).x, 97, kTol);
  zpPathRemoveArrowHeads(page, line);
  EXPECT_NEAR(endOf(line).x, 100, kTol);
}

}  // namespace

// Strokes read under a matrix that is no similarity keep their width and dashes in user units, the
// writer strokes them under that matrix again, and an edit of the width or of the shape falls back
// to the page width.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/zppath.h"
#include "content/zpvisual_style.h"
#include "content/zpvisual_transform.h"
#include "content_testutil.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfobject.h"

namespace {

class StrokeMatrixRead : public ContentFileTest {
 protected:
  std::vector<ZPPath*> paths(ZPVisual* v) {
    std::vector<ZPPath*> out;
    for (; v; v = v->next) {
      if (v->type == ZPVISUAL_GROUP) {
        for (ZPPath* p : paths(zpGroupGetFirstChild(v))) out.push_back(p);
      } else if (v->type == ZPVISUAL_PATH) {
        out.push_back(reinterpret_cast<ZPPath*>(v));
      }
    }
    return out;
  }
};

// The user-space stroke of the one stroked path of each page: the width, the dash lengths, or none
// for a matrix that keeps the pen round.
TEST_F(StrokeMatrixRead, TheWidthAndDashesAreKeptInUserUnits) {
  struct Case {
    const char* content;
    bool user;
    float width;
    std::vector<float> dashes;
  };
  const Case cases[] = {
      {"1 0 0.8 1 0 0 cm 0.12 w 0 0 m 10 10 l 20 0 l S", true, 0.12f, {}},
      {"595 0 0 0.5 0 0 cm 0.12 w 0 0 m 0.1 10 l 0.2 0 l S", true, 0.12f, {}},
      {"2 w 3 0 0 1 0 0 cm 0 0 m 10 10 l 20 0 l S", true, 2, {}},
      {"3 0 0 1 0 0 cm 2 w 0 0 m 10 10 l 20 0 l S", true, 2, {}},
      {"3 0 0 1 0 0 cm 0 0 m 10 10 l 20 0 l S", true, 1, {}},
      {"/L gs 3 0 0 1 0 0 cm 0 0 m 10 10 l 20 0 l S", true, 4, {}},
      {"4 0 0 1 0 0 cm [6 3] 1 d 3 w 0 0 m 10 10 l S", true, 3, {6, 3}},
      {"[5] 0 d 2 0 0 0.5 0 0 cm 0 0 m 10 10 l S", true, 1, {5, 5}},
      // Similarities keep today's page width.
      {"2 0 0 2 0 0 cm 3 w 0 0 m 10 10 l S", false, 0, {}},
      {"0.6 0.8 -0.8 0.6 0 0 cm 3 w 0 0 m 10 10 l S", false, 0, {}},
      {"0 1 1 0 0 0 cm 3 w 0 0 m 10 10 l S", false, 0, {}},
      // A fill has no pen.
      {"3 0 0 1 0 0 cm 2 w 0 0 10 10 re f", false, 0, {}},
  };
  for (const Case& c : cases) {
    ZPVisual* first = loadContent(c.content, "0 0 100 100", "<< /ExtGState << /L << /LW 4 >> >> >>");
    ASSERT_EQ(status, 0) << c.content << ": " << dvkErrorGetMessage();
    auto ps = paths(first);
    ASSERT_EQ(ps.size(), 1u) << c.content;
    ZPUserStroke pen{};
    ASSERT_EQ(zpPathGetUserStroke(&ps[0]->header, &pen), c.user ? 1 : 0) << c.content;
    if (!c.user) continue;
    EXPECT_NEAR(pen.width, c.width, 1e-6) << c.content;
    ZPArray* dashes = ps[0]->dashArray;
    ASSERT_EQ(dashes ? zpArrayGetCount(dashes) : 0, static_cast<int32_t>(c.dashes.size())) << c.content;
    for (size_t i = 0; i < c.dashes.size(); i++)
      EXPECT_NEAR(zpObjGetReal(zpArrayGet(dashes, static_cast<int32_t>(i))) / pen.dashScale, c.dashes[i], 1e-5)
          << c.content;
  }
}

// Written again, such a stroke is drawn under its matrix with its own width and dashes, its points
// land where they were, and the writer's state is the one before: the page-width stroke after it
// still sets its width and ends the dash.
TEST_F(StrokeMatrixRead, TheWriterStrokesUnderTheMatrixAndLeavesItsStateAlone) {
  const std::string content =
      "q 1 0 0.8 1 0 0 cm [4 2] 0 d 0.12 w 0 0 1 RG 10.3 20.7 m 40 60 l 45 10 50 80 70 70 c 10 10 30 30 re S Q "
      "q 595 0 0 0.5 0 0 cm 0.12 w 0.0123 10 m 0.0871 150 l S Q "
      "0.12 w 5 5 m 90 5 l S";
  // What a reader strokes: the user width (0 for a page-width stroke), the page width, whether
  // dashed, and the points along the outline (a rectangle as its four corners, as it comes back).
  struct Stroke {
    float userWidth;
    float pageWidth;
    bool dashed;
    std::vector<float> points;
  };
  auto strokes = [&](ZPVisual* first) {
    std::vector<Stroke> out;
    for (ZPPath* p : paths(first)) {
      ZPUserStroke pen{};
      Stroke s{zpPathGetUserStroke(&p->header, &pen) ? pen.width : 0, p->effectiveWidth, p->dashArray != nullptr, {}};
      for (ZPPathSeg* g = p->segments; g; g = g->next) {
        const float* v = zpPathSegValues(g);
        if (zpPathSegKind(g) == ZPSEG_RECT) {
          for (float x : {v[0], v[1], v[2], v[1], v[2], v[3], v[0], v[3]}) s.points.push_back(x);
        } else {
          for (uint32_t k = 0; k < zpPathSegCount(g); k++) s.points.push_back(v[k]);
        }
      }
      out.push_back(s);
    }
    return out;
  };
  ZPVisual* first = loadContent(content);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  std::vector<Stroke> before = strokes(first);
  ASSERT_EQ(before.size(), 3u);
  EXPECT_GT(before[0].userWidth, 0);
  EXPECT_GT(before[1].userWidth, 0);
  std::string text = written(first);
  EXPECT_NE(text.find("1 0 0.8 1 0 0 cm"), std::string::npos) << text;
  EXPECT_NE(text.find("595 0 0 0.5 0 0 cm"), std::string::npos) << text;
  EXPECT_EQ(text.find("71.4"), std::string::npos) << text;
  ZPVisual* again = loadContent(text);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage() << "\n" << text;
  std::vector<Stroke> after = strokes(again);
  ASSERT_EQ(after.size(), 3u) << text;
  for (size_t i = 0; i < 3; i++) {
    EXPECT_NEAR(after[i].userWidth, before[i].userWidth, 1e-6) << i << "\n" << text;
    EXPECT_NEAR(after[i].pageWidth, before[i].pageWidth, 1e-4) << i << "\n" << text;
    EXPECT_EQ(after[i].dashed, before[i].dashed) << i << "\n" << text;
    ASSERT_EQ(after[i].points.size(), before[i].points.size()) << i << "\n" << text;
    for (size_t k = 0; k < before[i].points.size(); k++)
      EXPECT_NEAR(after[i].points[k], before[i].points[k], 0.001) << i << " value " << k << "\n" << text;
  }
}

// After its width is set or it is moved by editing, the path is written with its page width, as
// every edited path is.
TEST_F(StrokeMatrixRead, AnEditedStrokeFallsBackToItsPageWidth) {
  ZPVisual* first = loadContent("3 0 0 1 0 0 cm 2 w 10 10 m 20 20 l 30 10 l S");
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  auto ps = paths(first);
  ASSERT_EQ(ps.size(), 1u);
  ASSERT_EQ(zpPathGetUserStroke(&ps[0]->header, nullptr), 1);
  ASSERT_EQ(zpVisualSetLineWidth(page, &ps[0]->header, 5, 5), 0);
  EXPECT_EQ(zpPathGetUserStroke(&ps[0]->header, nullptr), 0);
  std::string text = written(first);
  EXPECT_EQ(text.find(" cm"), std::string::npos) << text;
  EXPECT_NE(text.find("5 w"), std::string::npos) << text;

  first = loadContent("3 0 0 1 0 0 cm 2 w 10 10 m 20 20 l 30 10 l S");
  ps = paths(first);
  ASSERT_EQ(ps.size(), 1u);
  ZPMatrix shift{1, 0, 0, 1, 5, 0};
  ASSERT_EQ(zpPathTransform(page, &ps[0]->header, &shift, 1), 0);
  EXPECT_EQ(zpPathGetUserStroke(&ps[0]->header, nullptr), 0);
}

}  // namespace

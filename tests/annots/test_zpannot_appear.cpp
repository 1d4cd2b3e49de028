// Annotation appearances read from stored streams: the form's BBox and Matrix fitted to the
// annotation rectangle, appearance states, hostile streams, and the opacity the list carries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "annots/annot_testutil.h"
#include "annots/zpannot_appear.h"
#include "annots/zpfannot.h"
#include "content/zpgroup.h"
#include "content/zpgstate.h"
#include "content/zpvisual.h"
#include "runtime/dvkchainbuff.h"

namespace {

constexpr float kTol = 0.01f;

std::string square(const std::string& rect, const std::string& ap, const std::string& extra = "") {
  return "<< /Type /Annot /Subtype /Square /Rect [" + rect + "] /AP " + ap + " " + extra + " >>";
}

using AppearanceTest = AnnotPageTest;

// The list's bounds, relative to the rectangle's lower-left corner: the BBox, mapped by the
// Matrix, lands on the rectangle whatever its place and turn.
TEST_F(AppearanceTest, BBoxAndMatrixAreFittedToTheRectangle) {
  struct Row {
    const char* what;
    std::string dict;      // BBox and Matrix of the form
    std::string content;   // fills its BBox
    std::string rect;
    ZPRect expected;       // top, left, bottom, right
  };
  const std::vector<Row> rows = {
      {"stretched along x only", "/BBox [0 0 100 50]", "0 0 100 50 re f", "20 200 220 250", {50, 0, 0, 200}},
      {"box away from the origin", "/BBox [10 10 60 35]", "10 10 50 25 re f", "50 50 150 100", {50, 0, 0, 100}},
      {"turned by its Matrix", "/BBox [0 0 80 40] /Matrix [0 1 -1 0 0 0]", "0 0 80 40 re f", "120 80 160 160",
       {80, 0, 0, 40}},
      {"same size", "/BBox [0 0 30 30]", "0 0 30 30 re f", "5 5 35 35", {30, 0, 0, 30}},
  };
  std::vector<std::string> extra;
  for (size_t i = 0; i < rows.size(); i++) {
    extra.push_back(form(rows[i].dict, rows[i].content));
    extra.push_back(square(rows[i].rect, "<< /N " + std::to_string(kFirstExtra + 2 * i) + " 0 R >>"));
  }
  std::string annots = "[";
  for (size_t i = 0; i < rows.size(); i++) annots += std::to_string(kFirstExtra + 2 * i + 1) + " 0 R ";
  open(annots + "]", extra);
  std::vector<ZPAnnot*> got = records();
  ASSERT_EQ(got.size(), rows.size());
  for (size_t i = 0; i < rows.size(); i++) {
    ASSERT_NE(got[i]->normal.list, nullptr) << rows[i].what;
    const ZPRect& box = got[i]->normal.box;
    EXPECT_NEAR(box.left, rows[i].expected.left, kTol) << rows[i].what;
    EXPECT_NEAR(box.bottom, rows[i].expected.bottom, kTol) << rows[i].what;
    EXPECT_NEAR(box.right, rows[i].expected.right, kTol) << rows[i].what;
    EXPECT_NEAR(box.top, rows[i].expected.top, kTol) << rows[i].what;
    // The appearance is one form group: the annotation's opacity applies to it as a whole.
    EXPECT_TRUE(zpVisualIsFormGroup(got[i]->normal.list)) << rows[i].what;
    EXPECT_EQ(got[i]->normal.list->next, nullptr) << rows[i].what;
  }
}

// A zero rectangle (the widget reader's) fits nothing: the form is drawn in its own space.
TEST_F(AppearanceTest, ZeroRectangleKeepsTheFormSpace) {
  open("", {form("/BBox [10 10 60 35]", "10 10 50 25 re f")});
  ZPObj* value = zpDocGetObj(doc, zpRefPack(kFirstExtra, 0));
  ASSERT_NE(value, nullptr);
  ASSERT_EQ(value->kind, ZPOBJ_STREAM);
  DVKChain* pool = dvkChainCreate(ZPANNOT_POOL_BLOCK);
  ZPRect zero{};
  ZPVisual* list = zpAnnotReadAppearanceStream(page, value->payload.stream, pool, &zero);
  ASSERT_NE(list, nullptr);
  ZPRect box = zpVisualGetBBox(list);
  dvkRectNormalise(&box);
  EXPECT_NEAR(box.left, 10, kTol);
  EXPECT_NEAR(box.right, 60, kTol);
  EXPECT_NEAR(box.bottom, 10, kTol);
  EXPECT_NEAR(box.top, 35, kTol);
  dvkChainFree(pool);
}

// An appearance entry that is a dictionary of states draws the state AS names; without AS, or
// with AS naming no state, the annotation has no appearance but keeps its record.
TEST_F(AppearanceTest, AppearanceStatesFollowAS) {
  const std::string states = "<< /N << /On 5 0 R /Off 6 0 R >> /D << /On 6 0 R >> >>";
  open("[7 0 R 8 0 R 9 0 R]", {form("/BBox [0 0 10 10]", "0 0 10 10 re f"), form("/BBox [0 0 10 10]", "0 0 5 5 re f"),
                               square("0 0 20 20", states, "/AS /Off"), square("0 0 20 20", states),
                               square("0 0 20 20", states, "/AS /Missing")});
  std::vector<ZPAnnot*> got = records();
  ASSERT_EQ(got.size(), 3u);
  ASSERT_NE(got[0]->normal.list, nullptr);
  ZPObj* off = zpDocGetObj(doc, zpRefPack(6, 0));
  ASSERT_TRUE(off && off->kind == ZPOBJ_STREAM);
  EXPECT_EQ(zpAnnotGetNormalStream(page, got[0]), off->payload.stream);
  // The down appearance has no Off state: it takes the normal one.
  EXPECT_EQ(got[0]->down.list, got[0]->normal.list);
  EXPECT_EQ(got[1]->normal.list, nullptr);
  EXPECT_EQ(got[2]->normal.list, nullptr);
  EXPECT_EQ(zpAnnotGetNormalStream(page, got[2]), nullptr);
}

// Streams that draw themselves, boxes and matrices that cannot be fitted, entries of the wrong
// kind: each annotation is read in bounded time, keeps its record, and the page renders.
TEST_F(AppearanceTest, HostileAppearancesAreBounded) {
  // Form i is object 5 + 2i and its annotation 6 + 2i.
  auto drawing = [](const char* name, int n) {
    return std::string("/BBox [0 0 10 10] /Resources << /XObject << /") + name + " " + std::to_string(n) + " 0 R >> >>";
  };
  const std::vector<std::string> forms = {
      form(drawing("Me", 5), "0 0 5 5 re f /Me Do"),  // draws itself
      form("/Matrix [1 0 0 1 0 0]", "0 0 5 5 re f"),  // no BBox
      form("/BBox [0 0 10 10] /Matrix [0 0 0 0 0 0]", "0 0 5 5 re f"),  // cannot be inverted
      form("/BBox [0 0 10 10] /Matrix [1e38 0 0 1e38 1e38 1e38]", "0 0 5 5 re f"),
      form("/BBox [5 5 5 5]", "0 0 5 5 re f"),  // an empty box
      form("/BBox (not an array) /Matrix [1 0]", "0 0 5 5 re f"),
      form(drawing("B", 19), "0 0 5 5 re f /B Do"),  // 17 and 19 draw each other
      form(drawing("A", 17), "1 1 5 5 re f /A Do"),
      "(a string, not a stream)",
      form("/BBox [0 0 10 10]", std::string(40, 'q') + " 0 0 5 5 re f"),
  };
  std::vector<std::string> extra;
  for (size_t i = 0; i < forms.size(); i++) {
    extra.push_back(forms[i]);
    extra.push_back(square("10 10 50 50", "<< /N " + std::to_string(kFirstExtra + 2 * i) + " 0 R >>"));
  }
  const int next = kFirstExtra + 2 * static_cast<int>(forms.size());
  extra.push_back(square("0 0 10 10", "<< /N 17 0 R >>", "/AS /X"));                // a stream: AS not asked
  extra.push_back("<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /AP 7 >>");  // AP no dictionary
  std::string annots = "[";
  for (size_t i = 0; i < forms.size(); i++) annots += std::to_string(kFirstExtra + 2 * i + 1) + " 0 R ";
  annots += std::to_string(next) + " 0 R " + std::to_string(next + 1) + " 0 R]";
  std::string path = open(annots, extra);
  std::vector<ZPAnnot*> got = records();
  ASSERT_EQ(got.size(), forms.size() + 2);
  EXPECT_NE(got[0]->normal.list, nullptr);  // what it drew before drawing itself
  EXPECT_NE(got[6]->normal.list, nullptr);
  EXPECT_EQ(got[8]->normal.list, nullptr);
  EXPECT_NE(got[forms.size()]->normal.list, nullptr);
  // An AP that is no dictionary stores nothing: the Square is drawn from its rectangle.
  EXPECT_NE(got[forms.size() + 1]->normal.list, nullptr);
  // The page with these drawn: no crash, no hang, a picture.
  close();
  ToolRun r = tvtool("render " + q(path) + " 1 " + q(dir.file("hostile.png")) + " --dpi 36");
  EXPECT_EQ(r.status, 0) << r.out;
}

// The opacity a stored appearance already carries is taken back, within 0..1 and never divided by
// an opacity of 0.
TEST(AppearanceOpacity, CompensationIsBounded) {
  struct Row {
    float opacity, alpha, expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Row> rows = {
      {0.0f, 0.6f, 0.6f}, {1e-9f, 0.6f, 0.6f}, {nan, 0.6f, 0.6f}, {1.0f, 0.6f, 0.6f},
      {0.5f, 0.25f, 0.5f}, {0.5f, 1.0f, 1.0f}, {0.25f, 0.6f, 1.0f},
  };
  for (const Row& row : rows) {
    ZPVisual v{};
    v.type = ZPVISUAL_PATH;
    v.alphaOverride = 1;
    v.alpha = row.alpha;
    zpAnnotCompensateOpacity(&v, row.opacity);
    EXPECT_FLOAT_EQ(v.alpha, row.expected) << "opacity " << row.opacity << ", alpha " << row.alpha;
    EXPECT_TRUE(v.alpha >= 0.0f && v.alpha <= 1.0f);
  }
}

}  // namespace

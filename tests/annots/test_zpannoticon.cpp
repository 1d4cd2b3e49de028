// Built appearances of annotations that store none, and writing a record's list back as its
// appearance stream: quads read in either producer order, the squiggle's points, every kind drawn
// inside its rectangle, hostile geometry, and what a written appearance leaves in the dictionary.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "annots/annot_testutil.h"
#include "annots/zpannot.h"
#include "annots/zpannot_appear.h"
#include "annots/zpannoticon.h"
#include "annots/zpfannot.h"
#include "annots/zpfannot_write.h"
#include "content/zpgstate.h"
#include "content/zpvisual.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/dvkchainbuff.h"

namespace {

std::string annot(const std::string& subtype, const std::string& entries = "",
                  const std::string& rect = "10 10 110 50") {
  return "<< /Type /Annot /Subtype /" + subtype + " /Rect [" + rect + "] " + entries + " >>";
}

ZPRect bounds(ZPVisual* list) {
  ZPRect box = zpVisualGetBBox(list);
  for (ZPVisual* v = list->next; v; v = v->next) {
    ZPRect b = zpVisualGetBBox(v);
    dvkRectUnion(&box, &box, &b);
  }
  return box;
}

using AnnotIconTest = AnnotPageTest;

TEST_F(AnnotIconTest, QuadsAreReadInEitherProducerOrderAndOnlyWhole) {
  struct Row {
    std::string quads;
    int count;
    float bottom, top;  // of the first quad's bottom-left and top-left corners
  } rows[] = {
      {"[10 40 60 40 10 10 60 10]", 1, 10, 40},                   // upper-left, upper-right, lower-left, lower-right
      {"[10 10 60 10 60 40 10 40]", 1, 10, 40},                   // counter-clockwise from lower-left
      {"[10 40 60 40 10 10 60 10 1 2 3 4]", 1, 10, 40},           // 12 numbers: one whole quad
      {"[10 40 60 40 10 10 60]", 0, 0, 0},                        // 7 numbers
      {"[10 40 60 40 (x) 10 60 10 10 40 60 40 10 10 60 10]", 1, 10, 40},  // a quad with a string skipped
      {"[1e30 40 60 40 10 10 60 10]", 0, 0, 0},                   // beyond the coordinate range
      {"(not an array)", 0, 0, 0},
  };
  std::vector<std::string> extra;
  for (const Row& row : rows) extra.push_back(annot("Underline", "/QuadPoints " + row.quads));
  open(refs(kFirstExtra, static_cast<int>(extra.size())), extra);
  for (size_t i = 0; i < std::size(rows); i++) {
    ZPDict* dict = zpPageGetAnnot(page, static_cast<int32_t>(i));
    ZPQuad quads[4];
    ASSERT_EQ(zpAnnotReadQuads(dict, quads, 4), rows[i].count) << rows[i].quads;
    if (!rows[i].count) continue;
    EXPECT_FLOAT_EQ(quads[0].pt[0].y, rows[i].bottom) << rows[i].quads;
    EXPECT_FLOAT_EQ(quads[0].pt[1].y, rows[i].top) << rows[i].quads;
    EXPECT_FLOAT_EQ(quads[0].pt[0].x, quads[0].pt[1].x) << rows[i].quads;
  }
}

TEST(AnnotIcon, SquigglePointCountFollowsTheWidth) {
  for (auto [width, n] : std::vector<std::pair<float, int>>{{18, 10}, {20, 10}, {101, 50}, {0, 10}, {-5, 10},
                                                           {NAN, 10}, {1e9f, ZPANNOT_MAX_POINTS}})
    EXPECT_EQ(zpSquigglyPointCount(width), n) << width;
}

// Every kind with a builder, without a stored appearance and with or without C, gets a list that
// lies inside its rectangle (lists are relative to its lower-left corner).
TEST_F(AnnotIconTest, AnnotationsWithoutAppearancesAreDrawnInsideTheirRectangles) {
  const std::vector<std::string> bodies = {
      annot("Square", "/C [1 0 0] /BS << /W 3 >>"),
      annot("Circle", "/IC [0 0 1]"),
      annot("Ink", "/InkList [[12 12 50 48 108 12]]"),
      annot("Line", "/L [12 12 108 48] /C [0.5]"),
      annot("Polygon", "/Vertices [12 12 60 48 108 12]"),
      annot("Highlight", "/QuadPoints [10 50 110 50 10 10 110 10]"),
      annot("StrikeOut", "/QuadPoints [10 50 110 50 10 10 110 10] /C [0 0 1]"),
      annot("Underline", "/QuadPoints [10 50 110 50 10 10 110 10]"),
      annot("Squiggly", "/QuadPoints [10 50 110 50 10 10 110 10]"),
      annot("Caret", "/C [0 1 0]"),
      annot("Stamp", "/Name /Draft"),
  };
  open(refs(kFirstExtra, static_cast<int>(bodies.size())), bodies);
  std::vector<ZPAnnot*> got = records();
  ASSERT_EQ(got.size(), bodies.size());
  for (size_t i = 0; i < got.size(); i++) {
    ZPAnnot* a = got[i];
    ASSERT_NE(a->normal.list, nullptr) << bodies[i];
    ZPRect box = bounds(a->normal.list);
    EXPECT_GE(box.left, -0.01f) << bodies[i];
    EXPECT_GE(box.bottom, -0.01f) << bodies[i];
    EXPECT_LE(box.right, 100.01f) << bodies[i];
    EXPECT_LE(box.top, 40.01f) << bodies[i];
    EXPECT_GT(box.right - box.left, 50) << bodies[i];
  }
  // Building for the records is reading: the page's content is not marked edited, and the page's
  // own list, read on the way (the last annotation is parsed first), lives in the page's pool.
  EXPECT_EQ(page->editCount, 0u);
  ASSERT_NE(page->head->next, nullptr);
  for (ZPAnnot* a : got) EXPECT_FALSE(dvkChainContains(a->normal.pool, page->head->next));
}

// Text running upwards: the strike-out runs through the quad's middle along the text, and the
// underline along its bottom edge (the right side of the quad), inside the rectangle.
TEST_F(AnnotIconTest, TurnedQuadsAreStruckAndUnderlinedAlongTheirText) {
  const std::string quad = "/QuadPoints [10 10 10 110 30 10 30 110]";
  open(refs(kFirstExtra, 2), {annot("StrikeOut", quad, "10 10 30 110"), annot("Underline", quad, "10 10 30 110")});
  std::vector<ZPAnnot*> got = records();
  ASSERT_EQ(got.size(), 2u);
  ASSERT_NE(got[0]->normal.list, nullptr);
  ASSERT_NE(got[1]->normal.list, nullptr);
  ZPRect strike = bounds(got[0]->normal.list), under = bounds(got[1]->normal.list);
  EXPECT_NEAR((strike.left + strike.right) / 2, 10, 0.01);
  EXPECT_LT(strike.right - strike.left, 2);
  EXPECT_NEAR(strike.top - strike.bottom, 100, 1.01);
  EXPECT_NEAR((under.left + under.right) / 2, 19.5, 0.01);
  EXPECT_LT(under.right - under.left, 2);
}

TEST_F(AnnotIconTest, HostileGeometryIsSkippedNeverACrash) {
  const std::vector<std::string> bodies = {
      annot("Highlight", "/QuadPoints [10 50 110 50 10 10 110]"),              // odd length
      annot("Highlight", "/QuadPoints [(a) (b) (c) (d) (e) (f) (g) (h)]"),      // not numbers
      annot("Ink", "/InkList [[[12 12 50 48]] 5 (x) [12] null [1e38 1e38 5 5]]"),  // nested wrongly
      annot("Ink", "/InkList 7"),
      annot("Line", "/L [12 12 108]"),
      annot("Polygon", "/Vertices [1e30 1e30 -1e30 -1e30]"),
      annot("Square", "/BS << /W 1e30 >>", "-1e30 -1e30 1e30 1e30"),
      annot("Squiggly", "/QuadPoints [0 1 999999 1 0 0 999999 0]"),
      annot("Caret", "", "5 5 5 5"),
  };
  open(refs(kFirstExtra, static_cast<int>(bodies.size())), bodies);
  std::vector<ZPAnnot*> got = records();
  // Valid annotations are kept, drawn or not; a bogus Rect alone decides nothing here.
  EXPECT_GE(got.size(), bodies.size() - 1);
  for (ZPAnnot* a : got) {
    if (!a->normal.list) continue;
    ZPRect box = bounds(a->normal.list);
    EXPECT_TRUE(std::isfinite(box.left) && std::isfinite(box.right) && std::isfinite(box.top) &&
                std::isfinite(box.bottom));
  }
}

ZPArray* arrayOf(ZPDict* dict, const char* key) {
  ZPObj* value = dict ? zpDictProbe(dict, key) : nullptr;
  return value && value->kind == ZPOBJ_ARRAY ? value->payload.array : nullptr;
}

TEST_F(AnnotIconTest, WrittenAppearanceKeepsColourAsTheFileGaveIt) {
  open(refs(kFirstExtra, 3), {annot("Highlight", "/QuadPoints [10 50 110 50 10 10 110 10]"),
                              annot("Square", "/C [0.5]"), annot("Circle", "/C [0 1 0]")});
  std::vector<ZPAnnot*> got = records();
  ASSERT_EQ(got.size(), 3u);
  for (ZPAnnot* a : got) ASSERT_EQ(zpAnnotWriteAppearance(page, a, a->normal.list, 0), 0) << dvkErrorGetMessage();
  for (ZPAnnot* a : got) {
    ZPStream* n = zpAnnotGetAppearanceStream(a->dict, 1);
    ASSERT_NE(n, nullptr);
    ZPRect bbox{};
    ASSERT_EQ(zpRectFromArray(&bbox, arrayOf(n->dict, "BBox")), 0);
    EXPECT_FLOAT_EQ(bbox.left, 10);
    EXPECT_FLOAT_EQ(bbox.top, 50);
    ZPArray* matrix = arrayOf(n->dict, "Matrix");
    ASSERT_NE(matrix, nullptr);
    float e = 0;
    EXPECT_TRUE(zpObjGetFiniteNumber(zpArrayGet(matrix, 4), &e));
    EXPECT_FLOAT_EQ(e, -10);
  }
  // A colourless highlight stays colourless; a grey C is not rewritten as RGB numbers in its place.
  EXPECT_EQ(zpDictProbe(got[0]->dict, "C"), nullptr);
  ASSERT_NE(arrayOf(got[1]->dict, "C"), nullptr);
  EXPECT_EQ(zpArrayGetCount(arrayOf(got[1]->dict, "C")), 1);
  // Recolouring rewrites the list, C and the stream.
  ASSERT_EQ(zpAnnotSetMarkupColour(page, got[1], 0, 0, 1), 0);
  ZPArray* c = arrayOf(got[1]->dict, "C");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(zpArrayGetCount(c), 3);
  float blue = 0;
  EXPECT_TRUE(zpObjGetFiniteNumber(zpArrayGet(c, 2), &blue));
  EXPECT_FLOAT_EQ(blue, 1);
  float rgb[3] = {}, width = 0;
  int found = 0;
  zpAnnotGetStrokeColour(got[1], rgb, &found, &width);
  EXPECT_EQ(found, 1);
  EXPECT_FLOAT_EQ(rgb[2], 1);
  EXPECT_FLOAT_EQ(rgb[0], 0);
  // Writing appearances is not an edit of the page's content.
  EXPECT_EQ(page->editCount, 0u);
  EXPECT_EQ(zpAnnotSetMarkupColour(page, got[2], 2, 0, 0), DVK_ERR_OUT_OF_RANGE);
}

TEST_F(AnnotIconTest, StampNamesComeFromTheFixedList) {
  open(refs(kFirstExtra, 1), {annot("Stamp", "/Name /Draft")});
  std::vector<ZPAnnot*> got = records();
  ASSERT_EQ(got.size(), 1u);
  for (const char* name : {"Approved", "SBApproved", "SHSignHere", "Rejected"}) {
    EXPECT_EQ(zpStampAnnotSetName(page, got[0], name, nullptr, -1), 0) << name;
    EXPECT_TRUE(got[0]->normal.changed);
  }
  for (const char* name : {"../../etc/passwd", "approved", "", "Approved.pdf", "/tmp/x"})
    EXPECT_EQ(zpStampAnnotSetName(page, got[0], name, nullptr, -1), DVK_ERR_INVALID_ARG) << name;
  EXPECT_STREQ(zpAnnotGetIcon(got[0]), "Rejected");
  // A user stamp's index must name one of the settings' list (none here).
  EXPECT_EQ(zpStampAnnotSetName(page, got[0], "Approved", nullptr, 0), DVK_ERR_OUT_OF_RANGE);
}

}  // namespace

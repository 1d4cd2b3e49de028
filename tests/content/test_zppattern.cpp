// Pattern colours on pages read from files: the count of pattern-painted visuals and the
// many-patterns switch it sets for one operation, shading patterns approximated through their
// Matrix and the CTM of their colour, pattern matrices, images inside tiling patterns, stroked lines
// turned into rectangles and rectangles drawn on the page.
#include <cmath>
#include <string>
#include <vector>
#include "content/zpimage.h"
#include "content/zppattern.h"
#include "content/zpshading.h"
#include "content_testutil.h"
#include "pdf/zpfarray.h"
#include "pdf/zpsettings.h"

namespace {

const char* kGood =
    "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] "
    "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";
const char* kBroken = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Function << /FunctionType 2 /Domain [0 1] /N 1 >> >>";

class Pattern : public ContentFileTest {
 protected:
  // A one-page file whose Resources may name objects 5 and on, given as extra object bodies.
  ZPVisual* loadWith(const std::string& content, const std::string& resources,
                     const std::vector<std::string>& extra = {}) {
    return loadContent(content, "0 0 200 100", resources, extra);
  }

  static std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += s;
    return out;
  }

  // Paths after the anchor.
  static std::vector<ZPPath*> after(ZPVisual* anchor) {
    std::vector<ZPPath*> out;
    for (ZPVisual* v = anchor->next; v; v = v->next)
      if (v->type == ZPVISUAL_PATH) out.push_back(reinterpret_cast<ZPPath*>(v));
    return out;
  }
};

TEST_F(Pattern, CountSetsTheSwitchAboveOneHundred) {
  for (int n : {100, 101}) {
    SCOPED_TRACE(n);
    ZPManyPatternsScope scope;
    ASSERT_NE(loadWith(repeat("/Sh sh ", n) + "0 0 5 5 re f", std::string("<< /Shading << /Sh ") + kGood + " >> >>"),
              nullptr);
    ASSERT_EQ(status, 0) << dvkErrorGetMessage();
    EXPECT_EQ(zpPageCountPatterns(page), n);
    EXPECT_EQ(zpGetManyPatterns(), n > 100 ? 1 : 0);
  }
  // Pattern fills inside groups count too; the count stops above one hundred.
  ZPManyPatternsScope scope;
  ASSERT_NE(loadWith("q 0 0 50 50 re W n " + repeat("/Pattern cs /P scn 0 0 5 5 re f ", 150) + "Q",
                     std::string("<< /Pattern << /P << /PatternType 2 /Shading ") + kGood + " >> >> >>"),
            nullptr);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpPageCountPatterns(page), 101);
  EXPECT_EQ(zpGetManyPatterns(), 1);
}

TEST_F(Pattern, ShadingAPageLeavesTheSwitchAsItWas) {
  // One operation on a page with many patterns draws coarse steps; the next page finds the switch
  // as it was, also after a shading that fails to load.
  struct Case {
    const char* shading;
    int status;
    size_t strips;
  };
  for (uint8_t before : {0, 1}) {
    for (const Case& c : {Case{kGood, 0, 5}, Case{kBroken, DVK_ERR_NO_SUCH_OBJECT, 0}}) {
      SCOPED_TRACE(std::to_string(before) + c.shading);
      ZPManyPatternsScope scope;
      zpSetManyPatterns(before);
      ZPVisual* first = loadWith(repeat("/Sh sh ", 101), std::string("<< /Shading << /Sh ") + c.shading + " >> >>");
      ASSERT_NE(first, nullptr);
      // The strips go to a chain of the drawing's own: the page's list and the region stay as read.
      ZPVisual* head = zpVisualCreate(page->visPool, ZPVISUAL_PATH, nullptr);
      ASSERT_NE(head, nullptr);
      ZPVisual* anchor = head;
      const ZPColour fill = reinterpret_cast<ZPPath*>(first)->fillColour;
      EXPECT_EQ(zpPageShadeVisual(page, first, &anchor), c.status) << dvkErrorGetMessage();
      EXPECT_EQ(zpGetManyPatterns(), before);
      EXPECT_EQ(after(head).size(), c.strips);
      EXPECT_EQ(zpVisualListCount(first), 101);
      const ZPColour& now = reinterpret_cast<ZPPath*>(first)->fillColour;
      EXPECT_EQ(now.kind, ZP_CS_SHADE);
      EXPECT_EQ(now.patternDict, fill.patternDict);
      EXPECT_EQ(reinterpret_cast<ZPPath*>(first)->priorFill, nullptr);
    }
  }
  // A page with few patterns draws fine steps even when the switch was left on.
  ZPManyPatternsScope scope;
  zpSetManyPatterns(1);
  ZPVisual* first = loadWith("/Sh sh", std::string("<< /Shading << /Sh ") + kGood + " >> >>");
  ASSERT_NE(first, nullptr);
  ZPVisual* anchor = first;
  ASSERT_EQ(zpPageShadeVisual(page, first, &anchor), 0) << dvkErrorGetMessage();
  EXPECT_EQ(after(first).size(), 40u);
  EXPECT_EQ(zpGetManyPatterns(), 1);
}

TEST_F(Pattern, ShadingPatternsFollowTheirMatrixAndTheColoursCTM) {
  // Axis 0..100 moved by the pattern's Matrix (x + 20) then the CTM of scn (x / 2): 10..60.
  ZPVisual* first = loadWith(
      "0.5 0 0 1 0 0 cm /Pattern cs /P scn 0 0 400 100 re f",
      std::string("<< /Pattern << /P << /PatternType 2 /Matrix [1 0 0 1 20 0] /Shading ") + kGood + " >> >> >>");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  ZPVisual* anchor = first;
  ASSERT_EQ(zpPageShadeVisual(page, first, &anchor), 0) << dvkErrorGetMessage();
  std::vector<ZPPath*> strips = after(first);
  ASSERT_EQ(strips.size(), 40u);
  float lo = 1e9f, hi = -1e9f;
  for (ZPPath* s : strips) {
    lo = std::fmin(lo, s->header.bbox.left);
    hi = std::fmax(hi, s->header.bbox.right);
  }
  EXPECT_NEAR(lo, 10, 1e-3);
  EXPECT_NEAR(hi, 60, 1e-3);
  // The shading of sh is placed by the CTM of the operator.
  first = loadWith("1 0 0 1 0 0 cm 1.5 0 0 1 30 0 cm /Sh sh", std::string("<< /Shading << /Sh ") + kGood + " >> >>");
  ASSERT_NE(first, nullptr);
  anchor = first;
  ASSERT_EQ(zpPageShadeVisual(page, first, &anchor), 0) << dvkErrorGetMessage();
  lo = 1e9f;
  hi = -1e9f;
  for (ZPPath* s : after(first)) {
    lo = std::fmin(lo, s->header.bbox.left);
    hi = std::fmax(hi, s->header.bbox.right);
  }
  EXPECT_NEAR(lo, 30, 1e-3);
  EXPECT_NEAR(hi, 180, 1e-3);
  // A tiling pattern is drawn by the rasteriser.
  first = loadWith("/Pattern cs /T scn 0 0 10 10 re f",
                   "<< /Pattern << /T 5 0 R >> >>",
                   {"<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 5 5] /XStep 5 /YStep 5 /Resources << >> "
                    "/Length 0 >>\nstream\n\nendstream"});
  ASSERT_NE(first, nullptr);
  anchor = first;
  EXPECT_EQ(zpPageShadeVisual(page, first, &anchor), DVK_ERR_NOT_IN_VERSION);
}

TEST_F(Pattern, TilingMatricesFollowATransform) {
  ZPVisual* first = loadWith(
      "/Pattern cs /T scn 0 0 10 10 re f /Pattern cs /S scn 0 0 10 10 re f /Pattern cs /N scn 0 0 10 10 re f",
      std::string("<< /Pattern << /T 5 0 R /S << /PatternType 2 /Matrix [1 0 0 1 3 3] /Shading ") + kGood +
          " >> /N << /Matrix [1 0 0 1 0 0] >> >> >>",
      {"<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 5 5] /XStep 5 /YStep 5 /Matrix [1 0 0 1 5 5] "
       "/Resources << >> /Length 0 >>\nstream\n\nendstream"});
  ASSERT_NE(first, nullptr);
  ZPPath* tiling = reinterpret_cast<ZPPath*>(first);
  ZPPath* shading = reinterpret_cast<ZPPath*>(first->next);
  ZPPath* untyped = reinterpret_cast<ZPPath*>(first->next->next);
  const ZPMatrix twice{2, 0, 0, 2, 0, 0};
  ASSERT_EQ(zpPatternTransformMatrix(&tiling->fillColour, &twice), 0) << dvkErrorGetMessage();
  float six[6];
  ZPDict* dict = zpStreamGetDict(tiling->fillColour.patternStream);
  ASSERT_NE(dict, nullptr);
  ASSERT_EQ(zpArrayGetMatrix(six, zpDictGet(dict, "Matrix", ZPOBJ_ARRAY)->payload.array), 0);
  EXPECT_FLOAT_EQ(six[0], 2);
  EXPECT_FLOAT_EQ(six[3], 2);
  EXPECT_FLOAT_EQ(six[4], 10);
  EXPECT_FLOAT_EQ(six[5], 10);
  // Shading patterns follow as well; a pattern without PatternType fails.
  ASSERT_EQ(zpPatternTransformMatrix(&shading->fillColour, &twice), 0);
  ASSERT_EQ(zpArrayGetMatrix(six, zpDictGet(shading->fillColour.patternDict, "Matrix", ZPOBJ_ARRAY)->payload.array), 0);
  EXPECT_FLOAT_EQ(six[0], 2);
  EXPECT_FLOAT_EQ(six[4], 6);
  EXPECT_EQ(zpPatternTransformMatrix(&untyped->fillColour, &twice), DVK_ERR_NOT_AVAILABLE);
  // A path's pattern placement follows the path.
  ASSERT_EQ(zpPathTransformPattern(&shading->header, &twice, 0), 0);
  EXPECT_FLOAT_EQ(shading->fillColour.patternMatrix.a, 2);
}

TEST_F(Pattern, TheImageOfATilingPatternBecomesAnImage) {
  const std::string image =
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 "
      "/Filter /ASCIIHexDecode /Length 9 >>\nstream\n00FF00FF>\nendstream";
  const std::string tiling =
      "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 2 2] /XStep 2 /YStep 2 "
      "/Resources << /XObject << /Form 7 0 R /Im 6 0 R >> >> /Length 0 >>\nstream\n\nendstream";
  const std::string form = "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length 0 >>\nstream\n\nendstream";
  ZPVisual* first = loadWith("/Pattern cs /T scn 10 20 40 30 re f 0 g 0 0 5 5 re f", "<< /Pattern << /T 5 0 R >> >>",
                             {tiling, image, form});
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpPathHasImagePattern(page, first), 1);
  EXPECT_NE(zpPathGetImagePattern(page, first), nullptr);
  EXPECT_EQ(zpPathHasImagePattern(page, first->next), 0);  // a plain fill
  ZPVisual* im = zpPathImagePatternToImage(page, first);
  ASSERT_NE(im, nullptr) << dvkErrorGetMessage();
  ZPImage* record = zpVisualGetImage(im);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->width, 2u);
  EXPECT_EQ(record->height, 2u);
  EXPECT_NEAR(im->bbox.left, 10, 1e-3);
  EXPECT_NEAR(im->bbox.right, 50, 1e-3);
  EXPECT_NEAR(im->bbox.bottom, 20, 1e-3);
  EXPECT_NEAR(im->bbox.top, 50, 1e-3);
  EXPECT_EQ(zpPathImagePatternToImage(page, first->next), nullptr);
}

TEST_F(Pattern, StrokedLinesBecomeRectangles) {
  struct Case {
    const char* content;
    int converted;
    ZPRect box;  // top, left, bottom, right
  };
  const Case cases[] = {
      {"10 w 0 50 m 100 50 l S", 1, {55, 0, 45, 100}},
      {"10 w 2 J 0 50 m 100 50 l S", 1, {55, -5, 45, 105}},
      {"4 w 30 10 m 30 90 l S", 1, {90, 28, 10, 32}},
      {"10 w 1 J 0 50 m 100 50 l S", 0, {}},   // round caps
      {"10 w 0 50 m 100 60 l S", 0, {}},       // slanted
      {"10 w 0 50 m 100 50 l 0 0 l S", 0, {}}, // three points
      {"0 50 100 10 re S", 0, {}},
      {"0 0 m 100 0 l f", 0, {}},              // filled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    ZPVisual* first = loadWith(std::string(c.content) + " 1 1 1 RG 0 0 m 1 1 l S", "<< >>");
    ASSERT_NE(first, nullptr);
    ZPVisual* following = first->next;
    ZPVisual* made = nullptr;
    ASSERT_EQ(zpPathStrokeToRect(page, first, &made), c.converted);
    if (!c.converted) {
      EXPECT_EQ(made, nullptr);
      EXPECT_EQ(zpPageGetFirstVisual(page), first);
      continue;
    }
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(zpPageGetFirstVisual(page), made);  // in the line's place, the line gone
    EXPECT_EQ(made->next, following);
    EXPECT_EQ(zpPathGetPaintType(made), ZPPAINT_FILL);
    EXPECT_NEAR(made->bbox.left, c.box.left, 1e-3);
    EXPECT_NEAR(made->bbox.right, c.box.right, 1e-3);
    EXPECT_NEAR(made->bbox.bottom, c.box.bottom, 1e-3);
    EXPECT_NEAR(made->bbox.top, c.box.top, 1e-3);
  }
}

TEST_F(Pattern, DrawRectAppendsAFilledRectangle) {
  ZPVisual* first = loadWith("0 0 5 5 re f", "<< >>");
  ASSERT_NE(first, nullptr);
  ZPColour red{};
  zpColourSetRGB(&red, 1, 0, 0);
  ZPRect rect{40, 30, 10, 20};  // top, left, bottom, right: left above right is normalised
  ZPVisual* v = zpPageDrawRect(page, &rect, nullptr, "Rectangle", 0, nullptr, &red, 0);
  ASSERT_NE(v, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpPageGetLastVisual(page), v);
  EXPECT_EQ(zpPathGetPaintType(v), ZPPAINT_FILL);
  EXPECT_EQ(reinterpret_cast<ZPPath*>(v)->fillColour.kind, ZP_CS_DEVICE_RGB);
  EXPECT_NEAR(v->bbox.left, 20, 1e-3);
  EXPECT_NEAR(v->bbox.right, 30, 1e-3);
  EXPECT_NEAR(v->bbox.bottom, 10, 1e-3);
  EXPECT_NEAR(v->bbox.top, 40, 1e-3);
  ZPRect bogus{1e8f, 0, 0, 10};
  EXPECT_EQ(zpPageDrawRect(page, &bogus, nullptr, "", 0, nullptr, &red, 0), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
}

}  // namespace

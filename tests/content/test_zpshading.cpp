// Axial and radial shadings: loading from shading dictionaries, colours through the shading's
// functions, and the strips and discs that approximate them, judged by the colour they give at
// points of the region.
#include <cmath>
#include <optional>
#include <string>
#include <vector>
#include "content/zpshading.h"
#include "content/zpfunction.h"
#include "content_testutil.h"
#include "pdf/zpsettings.h"

namespace {

struct RGB {
  float r, g, b;
};

// Whether a point lies in what an approximation path fills.
bool fills(const ZPVisual* v, float x, float y) {
  const auto* path = reinterpret_cast<const ZPPath*>(v);
  const ZPPathSeg* s = path->segments;
  if (!s) return false;
  if (zpPathSegKind(s) == ZPSEG_RECT) {
    const float* r = zpPathSegValues(s);
    return x >= r[0] && x <= r[2] && y >= r[1] && y <= r[3];
  }
  if (zpPathSegKind(s) == ZPSEG_CIRCLE) {
    bool inside = false;
    for (; s; s = s->next) {
      const float* c = zpPathSegValues(s);
      if (std::hypot(x - c[0], y - c[1]) <= c[2]) inside = !inside;
    }
    return inside;
  }
  std::vector<ZPPoint> poly;
  for (; s; s = s->next)
    if (zpPathSegKind(s) == ZPSEG_MOVE || zpPathSegKind(s) == ZPSEG_LINE)
      poly.push_back({zpPathSegValues(s)[0], zpPathSegValues(s)[1]});
  bool inside = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const ZPPoint& a = poly[i];
    const ZPPoint& b = poly[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

class Shading : public PageTest {
 protected:
  ZPT2P* record = nullptr;
  ZPVisual* anchor = nullptr;
  ZPVisual* first = nullptr;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PageTest::SetUp());
    record = zpT2PCreate();
    ASSERT_NE(record, nullptr);
    anchor = append(path(ZPPAINT_NONE));
    first = anchor;
  }
  void TearDown() override {
    zpT2PFree(record);
    PageTest::TearDown();
  }

  ZPDict* dict(const std::string& text) { return value(text, ZPOBJ_DICT).payload.dict; }

  // A red-to-blue shading of the type with the coordinates, Extend and an optional Domain.
  std::string shading(int type, const std::string& coords, const std::string& extend = "[false false]",
                      const std::string& domain = "") {
    return "<< /ShadingType " + std::to_string(type) + " /ColorSpace /DeviceRGB /Coords [" + coords +
           "] /Extend " + extend + (domain.empty() ? "" : " /Domain [" + domain + "]") +
           " /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";
  }

  int load(const std::string& text, const ZPMatrix& ctm = ZPMatrix{1, 0, 0, 1, 0, 0}) {
    zpShadingSetMatrix(record, &ctm);
    return zpT2PLoadShading(page, dict(text), record);
  }

  // Builds the approximation over the region; the paths follow the anchor.
  void approximate(ZPRect region) {
    ZPVisual* at = anchor;
    ASSERT_EQ(zpShadingApproximate(page, record, nullptr, nullptr, &region, &at, 0), 0) << dvkErrorGetMessage();
  }

  std::vector<ZPVisual*> paths() {
    std::vector<ZPVisual*> out;
    for (ZPVisual* v = anchor->next; v; v = v->next) out.push_back(v);
    return out;
  }

  // The colour drawn at a point: the last path in drawing order that fills it.
  std::optional<RGB> colourAt(float x, float y) {
    std::optional<RGB> found;
    for (ZPVisual* v : paths()) {
      if (!fills(v, x, y)) continue;
      const ZPColour& c = reinterpret_cast<ZPPath*>(v)->fillColour;
      found = RGB{c.components[0], c.components[1], c.components[2]};
    }
    return found;
  }
};

// Region 0..100 x 0..50 in (top, left, bottom, right) order.
constexpr ZPRect kRegion{50, 0, 0, 100};

TEST_F(Shading, AxialHonoursExtendAtBothEnds) {
  struct Case {
    const char* extend;
    bool before, after;
  };
  for (const Case& c : {Case{"[false false]", false, false}, Case{"[true false]", true, false},
                        Case{"[false true]", false, true}, Case{"[true true]", true, true}}) {
    // Horizontal, vertical and slanted axes take their own builders.
    for (const char* coords : {"20 10 80 10", "50 5 50.3 45", "20 5 80 45"}) {
      SCOPED_TRACE(std::string(c.extend) + " " + coords);
      PageTest::TearDown();
      zpT2PFree(record);
      SetUp();
      ASSERT_EQ(load(shading(2, coords, c.extend)), 0) << dvkErrorGetMessage();
      approximate(kRegion);
      float s[3], e[3];
      zpShadingGetEnds(record, s, e);
      const float dx = e[0] - s[0], dy = e[1] - s[1];
      // Points a little before the start and after the end, along the axis.
      const float bx = s[0] - dx * 0.1f, by = s[1] - dy * 0.1f, ax = e[0] + dx * 0.1f, ay = e[1] + dy * 0.1f;
      auto before = colourAt(bx, by);
      auto after = colourAt(ax, ay);
      EXPECT_EQ(before.has_value(), c.before);
      EXPECT_EQ(after.has_value(), c.after);
      if (before) {
        EXPECT_FLOAT_EQ(before->r, 1);
        EXPECT_FLOAT_EQ(before->b, 0);
      }
      if (after) {
        EXPECT_FLOAT_EQ(after->r, 0);
        EXPECT_FLOAT_EQ(after->b, 1);
      }
      // Just inside the ends: the end colours within one strip.
      auto nearStart = colourAt(s[0] + dx * 0.01f, s[1] + dy * 0.01f);
      auto nearEnd = colourAt(e[0] - dx * 0.01f, e[1] - dy * 0.01f);
      ASSERT_TRUE(nearStart && nearEnd);
      EXPECT_NEAR(nearStart->r, 1, 1.0 / 40 + 0.01);
      EXPECT_NEAR(nearEnd->b, 1, 1.0 / 40 + 0.01);
    }
  }
}

TEST_F(Shading, StripsCoverTheRegionWithTheColourOfTheirPlace) {
  // Every point between the ends is drawn with the colour of its parameter (within a strip); with
  // both ends extended, every point of the region is drawn.
  for (const char* coords : {"20 10 80 10", "80 10 20 10", "50 5 50 45", "10 45 90 5", "30 5 70 45"}) {
    SCOPED_TRACE(coords);
    PageTest::TearDown();
    zpT2PFree(record);
    SetUp();
    ASSERT_EQ(load(shading(2, coords, "[true true]")), 0) << dvkErrorGetMessage();
    approximate(kRegion);
    float s[3], e[3];
    zpShadingGetEnds(record, s, e);
    const double dx = e[0] - s[0], dy = e[1] - s[1], len2 = dx * dx + dy * dy;
    for (float x = 0.25f; x < 100; x += 1.7f) {
      for (float y = 0.25f; y < 50; y += 2.3f) {
        auto colour = colourAt(x, y);
        ASSERT_TRUE(colour) << x << "," << y;
        const double t = std::clamp(((x - s[0]) * dx + (y - s[1]) * dy) / len2, 0.0, 1.0);
        EXPECT_NEAR(colour->b, t, 1.0 / 40 + 0.02) << x << "," << y;
        EXPECT_NEAR(colour->r + colour->b, 1, 1e-4);
      }
    }
  }
}

TEST_F(Shading, StripCountFollowsTheManyPatternsSwitch) {
  ASSERT_EQ(load(shading(2, "0 0 100 0")), 0);
  ZPManyPatternsScope scope;
  for (uint8_t many : {0, 1}) {
    zpSetManyPatterns(many);
    PageTest::TearDown();
    zpT2PFree(record);
    SetUp();
    ASSERT_EQ(load(shading(2, "0 0 100 0")), 0);
    approximate(kRegion);
    std::vector<ZPVisual*> strips = paths();
    ASSERT_EQ(strips.size(), many ? 5u : 40u);
    // Strips are drawn from the end back to the start, each reaching under the next one drawn.
    const float* last = zpPathSegValues(reinterpret_cast<ZPPath*>(strips.back())->segments);
    EXPECT_FLOAT_EQ(last[0], 0);
    EXPECT_FLOAT_EQ(last[2], many ? 20 : 2.5f);
    EXPECT_FLOAT_EQ(last[1], 0);
    EXPECT_FLOAT_EQ(last[3], 50);
  }
}

TEST_F(Shading, RadialDiscsHonourExtendAndTheHoleOfTheStartCircle) {
  struct Case {
    const char* coords;
    const char* extend;
    float x, y;                 // a point
    std::optional<float> blue;  // its blue, or nothing drawn
  };
  const Case cases[] = {
      {"50 25 0 50 25 20", "[false false]", 50, 25, 0},    // the centre: start colour
      {"50 25 0 50 25 20", "[false false]", 60, 25, 0.5},  // half way out
      {"50 25 0 50 25 20", "[false false]", 75, 25, {}},   // beyond the end circle
      {"50 25 0 50 25 20", "[false true]", 75, 25, 1},     // ... extended: end colour
      {"50 25 0 50 25 20", "[false true]", 1, 1, 1},       // ... up to the corner of the region
      {"50 25 10 50 25 20", "[false false]", 52, 25, {}},  // inside a start circle not extended
      {"50 25 10 50 25 20", "[true false]", 52, 25, 0},    // ... extended: start colour
      {"50 25 10 50 25 20", "[false false]", 65, 25, 0.5},
      {"30 25 5 70 25 10", "[false false]", 50, 25, 5.0f / 7},  // moving circles: the later one through it
      {"30 25 5 70 25 10", "[false true]", 85, 25, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.coords) + " " + c.extend + " at " + std::to_string(c.x));
    PageTest::TearDown();
    zpT2PFree(record);
    SetUp();
    ASSERT_EQ(load(shading(3, c.coords, c.extend)), 0) << dvkErrorGetMessage();
    approximate(kRegion);
    auto colour = colourAt(c.x, c.y);
    ASSERT_EQ(colour.has_value(), c.blue.has_value());
    if (colour) {
      EXPECT_NEAR(colour->b, *c.blue, 1.0 / 40 + 0.02);
    }
  }
}

TEST_F(Shading, GeometryIsMappedToPageSpace) {
  // Radii follow the matrix's scale whatever its sign; points are mapped.
  ASSERT_EQ(load(shading(3, "10 0 0 10 0 50"), ZPMatrix{-2, 0, 0, -2, 100, 100}), 0) << dvkErrorGetMessage();
  float s[3], e[3];
  zpShadingGetEnds(record, s, e);
  EXPECT_FLOAT_EQ(s[0], 80);
  EXPECT_FLOAT_EQ(s[1], 100);
  EXPECT_FLOAT_EQ(s[2], 0);
  EXPECT_FLOAT_EQ(e[0], 80);
  EXPECT_FLOAT_EQ(e[2], 100);
  EXPECT_FLOAT_EQ(zpShadingGetT0(record), 0);
  EXPECT_FLOAT_EQ(zpShadingGetT1(record), 1);
  EXPECT_EQ(record->shadingType, 3);
  EXPECT_EQ(record->colour.kind, ZP_CS_DEVICE_RGB);
  // A Domain other than 0..1 is kept and the colours follow it.
  ASSERT_EQ(load(shading(2, "0 0 100 0", "[false false]", "2 4")), 0) << dvkErrorGetMessage();
  EXPECT_FLOAT_EQ(zpShadingGetT0(record), 2);
  EXPECT_FLOAT_EQ(zpShadingGetT1(record), 4);
}

TEST_F(Shading, FunctionsOfEveryArrangementFillTheComponents) {
  struct Case {
    const char* function;
    float t;
    RGB expected;
  };
  const char* three = "[<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> "
                      "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> "
                      "<< /FunctionType 2 /Domain [0 1] /C0 [0.5] /C1 [0.5] /N 1 >>]";
  const char* stitched = "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
                         "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 0] /N 1 >> "
                         "<< /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [0 0 1] /N 1 >>] >>";
  const Case cases[] = {
      {three, 0.25f, {0.25f, 0.75f, 0.5f}},
      {"<< /FunctionType 2 /Domain [0 1] /C0 [0 1 0.5] /C1 [1 0 0.5] /N 1 >>", 0.25f, {0.25f, 0.75f, 0.5f}},
      {stitched, 0.25f, {0.5f, 0.5f, 0}},
      {stitched, 0.75f, {0, 0.5f, 0.5f}},
      {stitched, 1.0f, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    ASSERT_EQ(load(std::string("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function ") +
                   c.function + " >>"),
              0)
        << dvkErrorGetMessage();
    ASSERT_EQ(zpShadingColourAt(doc->file.parseContext, record, c.t), 0) << dvkErrorGetMessage();
    const ZPColour* colour = zpShadingGetColour(record);
    EXPECT_NEAR(colour->components[0], c.expected.r, 1e-4);
    EXPECT_NEAR(colour->components[1], c.expected.g, 1e-4);
    EXPECT_NEAR(colour->components[2], c.expected.b, 1e-4);
  }
  // The average colour is that of the middle, and the destination keeps its own names.
  ASSERT_EQ(load(shading(2, "0 0 1 0")), 0);
  ZPColour dest{};
  dest.kind = ZP_CS_PATTERN;
  dest.patternMarker = ZP_CS_PATTERN;
  ZPObj name{};
  zpObjSetName("P0", &name);
  dest.patternName = name.payload.name;
  ASSERT_EQ(zpShadingAverageColour(page, record, &dest), 0);
  EXPECT_EQ(dest.kind, ZP_CS_DEVICE_RGB);
  EXPECT_NEAR(dest.components[0], 0.5, 1e-4);
  EXPECT_NEAR(dest.components[2], 0.5, 1e-4);
  EXPECT_EQ(dest.patternName, name.payload.name);
  EXPECT_EQ(dest.patternMarker, ZP_CS_PATTERN);
}

TEST_F(Shading, HostileDictionariesFailWithAnError) {
  struct Case {
    std::string text;
    int code;
  };
  std::string many;
  for (int i = 0; i < 257; i++) many += "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> ";
  const std::string fn = " /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";
  const Case cases[] = {
      {"<< /ShadingType 2 /ColorSpace /DeviceGray" + fn + " >>", DVK_ERR_NO_SUCH_OBJECT},           // no Coords
      {"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords 5" + fn + " >>", DVK_ERR_NO_SUCH_OBJECT},  // not an array
      {"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1]" + fn + " >>", DVK_ERR_NO_SUCH_OBJECT},
      {"<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [0 0 1 0 0]" + fn + " >>", DVK_ERR_NO_SUCH_OBJECT},
      {"<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [0 0 -1 0 0 5]" + fn + " >>", DVK_ERR_NO_SUCH_OBJECT},
      {"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 /a 1 0]" + fn + " >>", DVK_ERR_NO_SUCH_OBJECT},
      {"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Domain [0]" + fn + " >>", DVK_ERR_NO_SUCH_OBJECT},
      {"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Domain [(x) 1]" + fn + " >>", DVK_ERR_NO_SUCH_OBJECT},
      {"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Domain 7" + fn + " >>", DVK_ERR_NO_SUCH_OBJECT},
      {"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] >>", DVK_ERR_NO_SUCH_OBJECT},  // no Function
      {"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function 3 >>", DVK_ERR_NO_SUCH_OBJECT},
      {"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function [] >>", DVK_ERR_NO_SUCH_OBJECT},
      {"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function [" + many + "] >>", DVK_ERR_LIMIT_CHECK},
      {"<< /ColorSpace /DeviceGray /Coords [0 0 1 0]" + fn + " >>", DVK_ERR_NOT_AVAILABLE},  // no ShadingType
      {"<< /ShadingType 2.5 /ColorSpace /DeviceGray /Coords [0 0 1 0]" + fn + " >>", DVK_ERR_NOT_AVAILABLE},
      {"<< /ShadingType 99 /ColorSpace /DeviceGray /Coords [0 0 1 0]" + fn + " >>", DVK_ERR_NO_SUCH_OBJECT},
      {"<< /ShadingType 2 /Coords [0 0 1 0]" + fn + " >>", DVK_ERR_NO_SUCH_OBJECT},  // no ColorSpace
      {"<< /ShadingType 2 /ColorSpace /Pattern /Coords [0 0 1 0]" + fn + " >>", DVK_ERR_NO_SUCH_OBJECT},
      {"<< /ShadingType 2 /ColorSpace /Nonsense /Coords [0 0 1 0]" + fn + " >>", DVK_ERR_NO_SUCH_OBJECT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 120));
    dvkErrorClear();
    EXPECT_EQ(load(c.text), c.code);
    EXPECT_EQ(dvkErrorGetCode(), c.code);
  }
  // 256 functions load, one per component at most written.
  std::string full;
  for (int i = 0; i < 256; i++) full += "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> ";
  ASSERT_EQ(load("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function [" + full + "] >>"), 0)
      << dvkErrorGetMessage();
  EXPECT_EQ(zpShadingGetFunctionCount(record), 256);
  EXPECT_NE(zpShadingGetFunction(record, 255), nullptr);
  EXPECT_EQ(zpShadingGetFunction(record, 256), nullptr);
  EXPECT_EQ(zpShadingColourAt(doc->file.parseContext, record, 0.5f), 0);
  // A degenerate axis paints nothing; huge coordinates give finite paths or nothing.
  ASSERT_EQ(load(shading(2, "5 5 5 5", "[true true]")), 0);
  approximate(kRegion);
  EXPECT_TRUE(paths().empty());
  ASSERT_EQ(load(shading(3, "0 0 0 1e30 1e30 1e30", "[true true]")), 0);
  approximate(kRegion);
  for (ZPVisual* v : paths()) EXPECT_TRUE(std::isfinite(v->bbox.left) && std::isfinite(v->bbox.right));
  // An approximation without a place to go fails.
  ZPRect region = kRegion;
  ZPVisual* none = nullptr;
  EXPECT_EQ(zpShadingApproximate(page, record, nullptr, nullptr, &region, &none, 0), DVK_ERR_INVALID_ARG);
}

TEST_F(Shading, ShapesAndLineCuts) {
  // The thick line and closing quadrilateral keep the widths the strips need.
  ZPColour grey{};
  zpColourSetGray(&grey, 0.5f);
  ZPPoint a{0, 0}, b{0, 50};
  ZPVisual* line = zpShadingMakeLine(page, anchor, 0, &a, &b, &grey, 100);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(zpPathGetPaintType(line), ZPPAINT_STROKE);
  EXPECT_FLOAT_EQ(reinterpret_cast<ZPPath*>(line)->effectiveWidth, 100.0f / 40 + 2);
  ZPPoint quad[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  ZPVisual* q = zpShadingMakeQuad(page, line, 0, quad, &grey, 100);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(zpPathGetPaintType(q), ZPPAINT_FILL_STROKE);
  EXPECT_EQ(line->next, q);
  // Reuse rewrites the given path in place.
  ZPRect r{5, 1, 2, 4};
  EXPECT_EQ(zpShadingMakeRect(page, q, 1, &r, &grey), q);
  EXPECT_EQ(zpPathFirstSegmentKind(q), ZPSEG_RECT);
  EXPECT_EQ(zpShadingMakeRect(page, nullptr, 1, &r, &grey), nullptr);

  ZPRect region{10, 0, 0, 10};
  ZPPoint ends[2];
  zpLineClipToRect(ends, &region, -1, 10);  // the diagonal from (0, 10) to (10, 0)
  EXPECT_FLOAT_EQ(ends[0].x, 0);
  EXPECT_FLOAT_EQ(ends[0].y, 10);
  EXPECT_FLOAT_EQ(ends[1].x, 10);
  EXPECT_FLOAT_EQ(ends[1].y, 0);
  zpRectGrowForStrips(&region, 100);
  EXPECT_FLOAT_EQ(region.left, -4.5f);
  EXPECT_FLOAT_EQ(region.top, 14.5f);
}

}  // namespace

namespace {

TEST_F(Shading, FunctionBasedAndMeshShadingsLoadWhatTheRasteriserNeeds) {
  // Function-based: Domain, Matrix, Function and the BBox (normalised).
  ASSERT_EQ(load("<< /ShadingType 1 /ColorSpace /DeviceGray /Domain [0 2 0 4] /Matrix [10 0 0 10 5 5] "
                 "/BBox [50 40 0 0] /Function << /FunctionType 2 /Domain [0 2] /C0 [0] /C1 [1] /N 1 >> >>"),
            0)
      << dvkErrorGetMessage();
  EXPECT_EQ(record->shadingType, 1);
  EXPECT_FLOAT_EQ(record->domain2[1], 2);
  EXPECT_FLOAT_EQ(record->domain2[3], 4);
  EXPECT_FLOAT_EQ(record->functionMatrix.a, 10);
  EXPECT_FLOAT_EQ(record->functionMatrix.e, 5);
  ASSERT_EQ(record->hasBBox, 1);
  EXPECT_FLOAT_EQ(record->bbox[0], 0);  // normalised
  EXPECT_FLOAT_EQ(record->bbox[3], 40);
  // Without a Function a function-based shading cannot be drawn.
  EXPECT_EQ(load("<< /ShadingType 1 /ColorSpace /DeviceRGB >>"), 3);
  // A mesh's Function is optional; with one, the parameter runs over its Domain.
  ASSERT_EQ(load("<< /ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 >>"), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpShadingGetFunctionCount(record), 0);
  EXPECT_EQ(record->hasBBox, 0);
  ASSERT_EQ(load("<< /ShadingType 6 /ColorSpace /DeviceRGB /Function << /FunctionType 2 /Domain [2 6] "
                 "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>"),
            0)
      << dvkErrorGetMessage();
  EXPECT_EQ(zpShadingGetFunctionCount(record), 1);
  EXPECT_FLOAT_EQ(zpShadingGetT0(record), 2);
  EXPECT_FLOAT_EQ(zpShadingGetT1(record), 6);
  // Axial and radial records keep the Coords as written beside the page-space ends.
  ASSERT_EQ(load(shading(3, "1 2 3 4 5 6"), ZPMatrix{2, 0, 0, 1, 0, 0}), 0);
  EXPECT_FLOAT_EQ(record->coords[0], 1);
  EXPECT_FLOAT_EQ(record->coords[5], 6);
  float s[3];
  zpShadingGetEnds(record, s, nullptr);
  EXPECT_FLOAT_EQ(s[0], 2);
}

}  // namespace

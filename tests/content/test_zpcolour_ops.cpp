// The colour operators run over content of a small hand-made PDF through the page's parse
// context, and the resource names of colour spaces and patterns as the page can use them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/zpcolour.h"
#include "content/zpcontentstate.h"
#include "content/zpgstate.h"
#include "content/zpresdict.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfuncs.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "tool_testutil.h"

namespace {

// Writes and opens a one-page PDF for each test, keeps the page's first graphics state, and lets
// each run start from it, so a test can read the resulting fill and stroke straight from the page.
class ColourOpsTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the directory goes before the library state, and
  // both outlast the document, which TearDown closes.
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* doc = nullptr;
  ZPPage* page = nullptr;
  // Copied once the page is open, and put back by each run.
  ZPGState initial{};

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    ensureStopOperators();
    // References follow position in the list: 4 0 R is the fourth entry, the page's own resources,
    // and 5 0 R the tiling pattern. Up stands in the Pages node alone, and Bad is a number where a
    // pattern belongs; tests below rely on both.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /ColorSpace << /Up /DeviceRGB >> >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 4 0 R >>",
        "<< /ColorSpace << /Spot [/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
        "/C1 [0 1 0 0] /N 1 >>] /Lab [/Lab << /WhitePoint [0.9505 1 1.089] >>] /PRGB [/Pattern /DeviceRGB] "
        "/Name /DeviceGray /Idx [/Indexed /DeviceRGB 1 <FF000000FF00>] >> "
        "/Pattern << /Sh << /PatternType 2 /Shading << /ShadingType 2 >> >> /Tile 5 0 R /Bad 7 >> "
        "/Shading << /Ramp << /ShadingType 2 >> >> >>",
        "<< /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 /Length 0 >>\nstream\n\n"
        "endstream",
    };
    std::string path = dir.file("colours.pdf");
    writeFile(path, makePdf(objects));
    doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    page = zpDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr) << dvkErrorGetMessage();
    initial = page->run->gstate;
  }
  void TearDown() override {
    zpPageRelease(page);
    zpDocClose(doc);
  }

  // Runs content strictly from the initial state with an empty stack; the first failure's code.
  int run(const std::string& text, ZPParseContext* ctx = nullptr) {
    if (!ctx) ctx = page->parseContext;
    // Colours do not carry over between runs, so a test that builds on an earlier colour has to
    // set it within the same text. The resource dictionaries are not reset: a change to them lasts
    // for the rest of the test.
    page->run->gstate = initial;
    zpParseContextClear(ctx);
    dvkErrorClear();
    return execText(ctx, text);
  }

  // Both accessors refer to the live state, which the next run overwrites. Copy the colour to keep
  // it across runs.
  const ZPColour& fill() { return page->run->gstate.fillColour; }
  const ZPColour& stroke() { return page->run->gstate.strokeColour; }
};

// Takes a vector so that the rows of a case table can be passed. As the count check is an ASSERT,
// a mismatch ends this helper but not the test.
void expectColour(const ZPColour& c, uint8_t kind, std::vector<float> want, const std::string& label) {
  EXPECT_EQ(c.kind, kind) << label;
  ASSERT_EQ(c.count, want.size()) << label;
  for (size_t i = 0; i < want.size(); i++) EXPECT_NEAR(c.components[i], want[i], 1e-4) << label << " " << i;
}

}  // namespace

// Lower-case operators set the fill and upper-case ones the stroke. Components may also come as
// one array, as in the RG row.
TEST_F(ColourOpsTest, DeviceOperatorsSetFillAndStroke) {
  struct Case {
    const char* text;
    bool fill;
    uint8_t kind;
    std::vector<float> want;
  } cases[] = {
      {"0.5 g", true, ZP_CS_DEVICE_GRAY, {0.5f}},
      {"0.25 G", false, ZP_CS_DEVICE_GRAY, {0.25f}},
      {"1 0 0.5 rg", true, ZP_CS_DEVICE_RGB, {1, 0, 0.5f}},
      {"[0 1 0] RG", false, ZP_CS_DEVICE_RGB, {0, 1, 0}},
      {"0.1 0.2 0.3 0.4 k", true, ZP_CS_DEVICE_CMYK, {0.1f, 0.2f, 0.3f, 0.4f}},
      {"0 0 0 1 K", false, ZP_CS_DEVICE_CMYK, {0, 0, 0, 1}},
      {"1e38 -7 0.5 rg", true, ZP_CS_DEVICE_RGB, {1, 0, 0.5f}},  // clipped into 0..1
  };
  for (const Case& c : cases) {
    ASSERT_EQ(run(c.text), 0) << c.text << ": " << dvkErrorGetMessage();
    expectColour(c.fill ? fill() : stroke(), c.kind, c.want, c.text);
  }
  // A set colour drops every link of the previous one.
  ASSERT_EQ(run("/Spot cs 0.5 g"), 0);
  EXPECT_EQ(fill().base, nullptr);
  EXPECT_EQ(fill().tintTransform, nullptr);
  EXPECT_EQ(fill().spaceName, nullptr);
}

TEST_F(ColourOpsTest, SpacesAndComponents) {
  ASSERT_EQ(run("/Spot cs"), 0) << dvkErrorGetMessage();
  expectColour(fill(), ZP_CS_SEPARATION, {1}, "a separation starts at full tint");
  EXPECT_STREQ(zpNameGetStr(fill().spaceName), "Spot");
  EXPECT_EQ(fill().resources, page->resources);
  // C1 is full magenta, so a tint of 0.5 resolves to 0.5 magenta.
  ASSERT_EQ(run("/Spot CS 0.5 SC"), 0);
  ZPColour out{};
  zpColourResolve(page, &out, &stroke(), nullptr);
  expectColour(out, ZP_CS_DEVICE_CMYK, {0, 0.5f, 0, 0}, "resolved separation");

  // Set again, even after other spaces, a space takes the records made the first time.
  ASSERT_EQ(run("/Spot cs"), 0);
  // A copy, because the following runs replace the live fill. Its base and transform pointers
  // identify the records made the first time.
  ZPColour first = fill();
  ASSERT_NE(first.base, nullptr);
  // Other spaces, a saved and restored state and the stroke all come in between, yet the same
  // pointers must come back. The tint 2 at the end is clipped to 1.
  ASSERT_EQ(run("q /Idx cs Q /Lab cs /Spot CS /Spot cs 2 sc"), 0);
  EXPECT_EQ(fill().base, first.base);
  EXPECT_EQ(stroke().base, first.base);
  EXPECT_EQ(fill().tintTransform, first.tintTransform);
  expectColour(fill(), ZP_CS_SEPARATION, {1}, "tints are clipped to 0..1");
  // A changed resource array is read again.
  ZPObj* spaces = zpDictGet(page->resources, "ColorSpace", ZPOBJ_DICT);
  ASSERT_NE(spaces, nullptr);
  ZPObj* spot = zpDictGet(spaces->payload.dict, "Spot", ZPOBJ_ARRAY);
  ASSERT_NE(spot, nullptr);
  ZPObj gray{};
  // Rewrites the resource array in place as a Separation over DeviceGray with the Identity
  // transform. A cache that looked at the name alone would return the old magenta; read anew, tint
  // 0.25 is gray 0.25.
  zpArraySet(spot->payload.array, 2, zpObjSetName("DeviceGray", &gray));
  zpArraySet(spot->payload.array, 3, zpObjSetName("Identity", &gray));
  ASSERT_EQ(run("/Spot cs 0.25 sc"), 0) << dvkErrorGetMessage();
  EXPECT_NE(fill().base, first.base);
  ZPColour resolved{};
  zpColourResolve(page, &resolved, &fill(), nullptr);
  expectColour(resolved, ZP_CS_DEVICE_GRAY, {0.25f}, "the changed space");

  // The initial colour depends on the space: zeros would be white in CMYK, so K starts at 1.
  ASSERT_EQ(run("/DeviceCMYK cs"), 0);
  expectColour(fill(), ZP_CS_DEVICE_CMYK, {0, 0, 0, 1}, "DeviceCMYK starts black");
  ASSERT_EQ(run("/G cs 0.5 sc"), 0);
  expectColour(fill(), ZP_CS_DEVICE_GRAY, {0.5f}, "G");
  ASSERT_EQ(run("/Lab cs"), 0);
  expectColour(fill(), ZP_CS_LAB, {0, 128.0f / 255, 128.0f / 255}, "Lab starts at 0 0 0");
  // L 50 is held as 50/100 = 0.5, and a and b of 0 as 128/255, the same form zpColourNormaliseLab
  // produces.
  ASSERT_EQ(run("/Lab cs 50 0 0 sc"), 0);
  expectColour(fill(), ZP_CS_LAB, {0.5f, 128.0f / 255, 128.0f / 255}, "Lab held normalised");
  ASSERT_EQ(run("/Name cs 0.75 sc"), 0);
  expectColour(fill(), ZP_CS_DEVICE_GRAY, {0.75f}, "a resource holding a name");
  // The page's own resources have no Up, so the lookup has to go on to the parent node.
  ASSERT_EQ(run("/Up cs 0 0 1 sc"), 0) << "resources inherited from the Pages node";
  expectColour(fill(), ZP_CS_DEVICE_RGB, {0, 0, 1}, "inherited");
  ASSERT_EQ(run("/Idx cs 1 sc"), 0);
  zpColourResolve(page, &out, &fill(), nullptr);
  expectColour(out, ZP_CS_DEVICE_RGB, {0, 1, 0}, "indexed");
  // The current space is RGB, not a pattern, so the trailing name has no meaning and the three
  // numbers still set red.
  ASSERT_EQ(run("0 0 1 rg 1 0 0 /Junk scn"), 0);
  expectColour(fill(), ZP_CS_DEVICE_RGB, {1, 0, 0}, "a name after the components is dropped");
}

TEST_F(ColourOpsTest, PatternsTakeTheirNumbers) {
  ASSERT_EQ(run("2 0 0 2 0 0 cm /Pattern cs /Sh scn"), 0) << dvkErrorGetMessage();
  EXPECT_EQ(fill().kind, ZP_CS_PATTERN);
  EXPECT_EQ(fill().patternMarker, ZP_CS_PATTERN);
  EXPECT_STREQ(zpNameGetStr(fill().patternName), "Sh");
  ASSERT_NE(fill().patternDict, nullptr);
  // The pattern keeps the matrix in force when it was set, here the scale by 2 from cm.
  EXPECT_FLOAT_EQ(fill().patternMatrix.a, 2);
  // The operators must take their operands off the stack, or they would be read by the next
  // operator.
  EXPECT_EQ(zpParseContextCount(page->parseContext), 0);

  // An uncoloured tiling pattern takes the components of its underlying space.
  ASSERT_EQ(run("/PRGB cs 0.2 0.4 0.6 /Tile scn"), 0) << dvkErrorGetMessage();
  EXPECT_NE(fill().patternStream, nullptr);
  EXPECT_NEAR(fill().components[2], 0.6f, 1e-5);
  ZPColour out{};
  zpColourResolve(page, &out, &fill(), nullptr);
  expectColour(out, ZP_CS_DEVICE_GRAY, {0}, "patterns resolve to black");
}

// The codes separate a missing resource, an operand of the wrong type, too few operands, and a
// pattern colour set without a name. Bad exists but holds a number, hence a type error and not a
// missing one.
TEST_F(ColourOpsTest, BadOperandsAreErrors) {
  struct Case {
    const char* text;
    int rc;
  } cases[] = {
      {"/Nowhere cs", DVK_ERR_DOES_NOT_EXIST},
      {"(DeviceRGB) cs", DVK_ERR_TYPE_CHECK},
      {"g", DVK_ERR_STACK_UNDERFLOW},
      {"1 0 rg", DVK_ERR_STACK_UNDERFLOW},
      {"(a) g", DVK_ERR_TYPE_CHECK},
      {"/Pattern cs 5 scn", DVK_ERR_SYNTAX},
      {"/Pattern cs /Missing scn", DVK_ERR_DOES_NOT_EXIST},
      {"/Pattern cs /Bad scn", DVK_ERR_TYPE_CHECK},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.text), c.rc) << c.text << ": " << dvkErrorGetMessage();
  // Without a target page.
  EXPECT_EQ(run("0.5 g", doc->file.parseContext), DVK_ERR_SYNTAX);
  EXPECT_STREQ(dvkErrorGetMessage(), "zpfSetGrayFill");
}

TEST_F(ColourOpsTest, ResourceNamesOfMovedColours) {
  ASSERT_EQ(run("/Spot cs /DeviceRGB CS"), 0);
  // A copy, since the test goes on to change its name and dictionary.
  ZPColour spot = fill();
  EXPECT_EQ(zpPageResolveColourSpace(page, &stroke()), stroke().spaceName) << "device names as they are";
  EXPECT_STREQ(zpNameGetStr(zpPageResolveColourSpace(page, &spot)), "Spot");

  // Defined in a dictionary out of scope, under a name the page also uses for the same value.
  ZPDict* other = zpDictCreate(doc);
  ZPObj* colourSpaces = zpDictGet(page->resources, "ColorSpace", ZPOBJ_DICT);
  ASSERT_NE(colourSpaces, nullptr);
  ZPObj* spotValue = zpDictGet(colourSpaces->payload.dict, "Spot", ZPOBJ_ARRAY);
  ASSERT_NE(spotValue, nullptr);
  ZPDict* otherSpaces = zpDictCreate(doc);
  // The same value under another name: resolving has to match by value and answer with the name
  // the page knows, Spot.
  zpDictPut(otherSpaces, zpNameIntern("Elsewhere"), spotValue);
  zpDictPutDict(other, "ColorSpace", otherSpaces);
  spot.spaceName = zpNameIntern("Elsewhere");
  spot.resources = other;
  EXPECT_STREQ(zpNameGetStr(zpPageResolveColourSpace(page, &spot)), "Spot");

  // Missing from its defining dictionary; a value the page lacks goes through the temporary resource map.
  spot.spaceName = zpNameIntern("Gone");
  // A name its own dictionary lacks gives null and records an error, unlike a value that merely is
  // not on the page yet.
  EXPECT_EQ(zpPageResolveColourSpace(page, &spot), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_SUCH_OBJECT);
  ZPArray* calGray = zpArrayCreate(doc, 2);
  zpObjSetName("CalGray", &calGray->items[0]);
  ZPObj foreign{};
  zpDictPut(otherSpaces, zpNameIntern("Foreign"), zpObjSetArray(calGray, &foreign));
  spot.spaceName = zpNameIntern("Foreign");
  ZPName* mapped = zpPageResolveColourSpace(page, &spot);
  ASSERT_NE(mapped, nullptr);
  // The value gets a generated name, made of the category and a number. After the flush the page's
  // resources hold the very same array under it.
  EXPECT_STREQ(zpNameGetStr(mapped), "ColorSpace0");
  ASSERT_EQ(zpPageFlushTmpResources(page), 0);
  EXPECT_EQ(zpPageFindResource(page, "ColorSpace", "ColorSpace0")->payload.array, calGray);

  ASSERT_EQ(run("/Pattern cs /Sh scn"), 0);
  EXPECT_STREQ(zpNameGetStr(zpPageResolvePattern(page, &fill())), "Sh");

  // The fill of a shading region names its shading.
  ZPColour shade{};
  // A colour of this kind is looked up under Shading instead of ColorSpace. That is why Ramp is
  // found and Spot, though a valid colour space, gives null.
  shade.kind = ZP_CS_SHADE;
  shade.patternMarker = ZP_CS_SHADE;
  shade.spaceName = zpNameIntern("Ramp");
  shade.resources = page->resources;
  EXPECT_STREQ(zpNameGetStr(zpPageResolveColourSpace(page, &shade)), "Ramp");
  shade.spaceName = zpNameIntern("Spot");  // a colour space, not a shading
  EXPECT_EQ(zpPageResolveColourSpace(page, &shade), nullptr);
}

/*
 * Checks how page colours are converted, compared, read from PDF operands and resolved to device
 * colours. The tests of colour spaces share one path: PDF text becomes an operand,
 * zpColourSpaceFromObj turns it into a colour on the fixture's page, the test writes components
 * into that colour, and zpColourResolve gives the device colour to compare. A space named by a
 * resource has to be in the page's ColorSpace dictionary before it is read. Streams cannot stand
 * inside operand text, so an array is parsed with a 0 in the stream's slot and the stream is set
 * there before the space is read.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "content/zpcolour.h"
#include "content_testutil.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfstream.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpstring.h"

namespace {

// Starts from a zeroed colour, so links such as base stay null, and appends the components while
// counting them. The list has to fit the colour's component array, as its length is not checked
// here.
ZPColour make(uint8_t kind, std::initializer_list<float> components) {
  ZPColour c{};
  c.kind = kind;
  for (float x : components) c.components[c.count++] = x;
  return c;
}

// The count is asserted before the loop so that both sequences have the same length. A failed
// ASSERT leaves this helper alone; the calling test runs on. The index has already advanced when
// the message is built, hence i - 1.
void expectComponents(const ZPColour& c, uint8_t kind, std::initializer_list<float> want, const char* label) {
  EXPECT_EQ(c.kind, kind) << label;
  ASSERT_EQ(c.count, want.size()) << label;
  int i = 0;
  for (float x : want) EXPECT_NEAR(c.components[i++], x, 1e-4) << label << " component " << i - 1;
}

// Adds to the page fixture a reader of colour spaces and a maker of stream objects whose feeds it
// closes itself.
class ColourTest : public PageTest {
 protected:
  // A colour-space operand read from text and parsed into a colour.
  ZPColour space(const std::string& text, int kind = ZPOBJ_ARRAY) {
    ZPObj operand = value(text, kind);
    ZPColour c{};
    // A failure is recorded but the colour is still returned, so tests that expect an error code
    // call zpColourSpaceFromObj directly instead of coming through here.
    EXPECT_EQ(zpColourSpaceFromObj(page, &operand, &c), 0) << text << ": " << dvkErrorGetMessage();
    return c;
  }
  // A stream object whose dictionary and bytes are given.
  ZPObj streamValue(const std::string& dictText, const std::string& bytes) {
    ZPStream* s = zpStreamCreate(doc, doc->file.pool);
    s->dict = value(dictText, ZPOBJ_DICT).payload.dict;
    // The size is passed along with the pointer, so sample data may contain zero bytes.
    s->feed = zpMemFeedCreate(zpStringCreate(nullptr, bytes.data(), bytes.size()), 1);
    opened.push_back(s);
    ZPObj v{};
    v.kind = ZPOBJ_STREAM;
    v.payload.stream = s;
    return v;
  }
  // Streams made by streamValue. Their feeds are closed before the base TearDown, while the
  // document whose pool the streams came from is still open.
  std::vector<ZPStream*> opened;
  void TearDown() override {
    for (ZPStream* s : opened) zpStreamCloseFeeds(s);
    PageTest::TearDown();
  }
};

}  // namespace

// The expected values show the formulas. Gray 0.25 becomes black ink 1 - 0.25 = 0.75. RGB (1, 0.5,
// 0) inverts to inks (0, 0.5, 1) with no common part, while black inverts to (1, 1, 1), which
// moves wholly into K. Pure red weighs 0.3 in gray.
TEST_F(ColourTest, DeviceConversions) {
  struct Case {
    const char* label;
    ZPColour in;
    int to;  // 0 RGB, 1 CMYK, 2 gray
    uint8_t kind;
    std::initializer_list<float> want;
  } cases[] = {
      {"gray to rgb", make(ZP_CS_DEVICE_GRAY, {0.25f}), 0, ZP_CS_DEVICE_RGB, {0.25f, 0.25f, 0.25f}},
      // Cyan as printed, as readers show it (mixed colours are judged against pdftoppm elsewhere).
      {"cmyk to rgb", make(ZP_CS_DEVICE_CMYK, {1, 0, 0, 0}), 0, ZP_CS_DEVICE_RGB, {0, 173 / 255.0f, 239 / 255.0f}},
      {"rgb stays", make(ZP_CS_DEVICE_RGB, {0.1f, 0.2f, 0.3f}), 0, ZP_CS_DEVICE_RGB, {0.1f, 0.2f, 0.3f}},
      {"gray to cmyk", make(ZP_CS_CAL_GRAY, {0.25f}), 1, ZP_CS_DEVICE_CMYK, {0, 0, 0, 0.75f}},
      {"rgb to cmyk", make(ZP_CS_DEVICE_RGB, {1.0f, 0.5f, 0.0f}), 1, ZP_CS_DEVICE_CMYK, {0, 0.5f, 1.0f, 0}},
      {"black rgb to cmyk", make(ZP_CS_DEVICE_RGB, {0, 0, 0}), 1, ZP_CS_DEVICE_CMYK, {0, 0, 0, 1}},
      {"rgb to gray", make(ZP_CS_DEVICE_RGB, {1.0f, 0.0f, 0.0f}), 2, ZP_CS_DEVICE_GRAY, {0.3f}},
      {"cmyk to gray", make(ZP_CS_DEVICE_CMYK, {0, 0, 0, 0.4f}), 2, ZP_CS_DEVICE_GRAY, {0.6f}},
  };
  for (const Case& c : cases) {
    ZPColour out{};
    if (c.to == 0) zpColourToRGB(&out, &c.in);
    else if (c.to == 1) zpColourToCMYK(&out, &c.in);
    else zpColourToGray(&out, &c.in);
    expectComponents(out, c.kind, c.want, c.label);
  }
  // Lab: white and black, held normalised.
  ZPColour white = make(ZP_CS_LAB, {100, 0, 0});
  // Normalising maps L from 0..100 to 0..1 and shifts a and b by 128 over 255, so (100, 0, 0) is
  // held as (1, 128/255, 128/255). The black below is written in that held form already and must
  // not be normalised again.
  zpColourNormaliseLab(ZP_CS_LAB, white.components);
  ZPColour out{};
  zpColourToRGB(&out, &white);
  EXPECT_EQ(out.kind, ZP_CS_DEVICE_RGB);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(out.components[i], 1.0f, 1e-3) << i;
  ZPColour black = make(ZP_CS_LAB, {0, 128.0f / 255.0f, 128.0f / 255.0f});
  zpColourResolve(page, &out, &black, nullptr);
  EXPECT_EQ(out.kind, ZP_CS_DEVICE_RGB);
  EXPECT_LT(out.components[0], 0.01f);
  EXPECT_EQ(zpColourGetRGBValue(page, &white), 0xFFFFFFu);
  ZPColour orange{};
  zpColourSetRGBValue(&orange, 0xFF8000);
  // The round trip passes through float components, so 0x80 has to come back as 128 after
  // rounding.
  EXPECT_EQ(zpColourGetRGBValue(page, &orange), 0xFF8000u);
}

// A result of 0 means equal and 1 different. The two offsets, 0.0004 and 0.0006, enclose the
// tolerance for one component.
TEST_F(ColourTest, ComparisonTolerance) {
  ZPColour a = make(ZP_CS_DEVICE_RGB, {0.5f, 0.5f, 0.5f});
  ZPColour b = a;
  b.components[1] += 0.0004f;
  EXPECT_EQ(zpColourCompare(&a, &b), 0);
  b.components[1] = 0.5f + 0.0006f;
  EXPECT_EQ(zpColourCompare(&a, &b), 1);
  // A different kind or a null second colour counts as different, not as an error.
  ZPColour gray = make(ZP_CS_DEVICE_GRAY, {0.5f});
  EXPECT_EQ(zpColourCompare(&a, &gray), 1);
  EXPECT_EQ(zpColourCompare(&a, nullptr), 1);
  // With useMark at -1 in both, the colours compare equal although the second component still
  // differs by 0.0006.
  a.useMark = b.useMark = -1;
  EXPECT_EQ(zpColourCompare(&a, &b), 0);
}

TEST_F(ColourTest, NamesAndResources) {
  // G is the short form of DeviceGray and needs no resource entry.
  ZPColour g = space("/G", ZPOBJ_NAME);
  EXPECT_EQ(g.kind, ZP_CS_DEVICE_GRAY);
  EXPECT_EQ(g.count, 1);
  ZPObj lab = value("[/Lab << /WhitePoint [0.9505 1 1.089] >>]", ZPOBJ_ARRAY);
  ZPObj cs = value("<< >>", ZPOBJ_DICT);
  zpDictPut(cs.payload.dict, zpNameIntern("CS0"), &lab);
  zpDictPut(page->resources, zpNameIntern("ColorSpace"), &cs);
  ZPColour c = space("/CS0", ZPOBJ_NAME);
  EXPECT_EQ(c.kind, ZP_CS_LAB);
  EXPECT_EQ(c.count, 3);
  // The colour remembers the dictionary its name was found in, which matters later when the name
  // has to be resolved for a page.
  EXPECT_EQ(c.resources, page->resources);
  ZPObj missing = value("/Nope", ZPOBJ_NAME);
  ZPColour x{};
  // The three failures have separate codes: a name with no resource, no operand at all, and an
  // array whose family is unknown.
  EXPECT_EQ(zpColourSpaceFromObj(page, &missing, &x), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_EQ(zpColourSpaceFromObj(page, nullptr, &x), DVK_ERR_NO_SUCH_OBJECT);
  ZPObj bad = value("[/Foo]", ZPOBJ_ARRAY);
  EXPECT_EQ(zpColourSpaceFromObj(page, &bad, &x), DVK_ERR_SYNTAX);
}

TEST_F(ColourTest, IndexedLooksColoursUp) {
  ZPColour c = space("[/Indexed /DeviceRGB 1 <FF000000FF00>]");
  ASSERT_EQ(c.kind, ZP_CS_INDEXED);
  // Six table bytes over a base of three components make two entries, red at 0 and green at 1.
  EXPECT_EQ(c.lookupCount, 2);
  ZPColour out{};
  // Index 7 lies past the highest index 1 and is clamped to it, so both rounds give green; -3
  // below is clamped to entry 0, red.
  for (float index : {1.0f, 7.0f}) {
    c.components[0] = index;
    EXPECT_EQ(zpColourResolve(page, &out, &c, nullptr), 0);
    expectComponents(out, ZP_CS_DEVICE_RGB, {0, 1, 0}, "index");
  }
  c.components[0] = -3;
  zpColourResolve(page, &out, &c, nullptr);
  expectComponents(out, ZP_CS_DEVICE_RGB, {1, 0, 0}, "index below 0");

  // A table from a stream, short of its last entry.
  ZPObj table = streamValue("<< >>", std::string("\x00\x80\xFF", 3));
  ZPObj array = value("[/Indexed /DeviceGray 4 0]", ZPOBJ_ARRAY);
  zpArraySet(array.payload.array, 3, &table);
  ZPColour s{};
  ASSERT_EQ(zpColourSpaceFromObj(page, &array, &s), 0);
  s.components[0] = 1;
  zpColourResolve(page, &out, &s, nullptr);
  expectComponents(out, ZP_CS_DEVICE_GRAY, {128.0f / 255.0f}, "stream table");
}

TEST_F(ColourTest, IndexedTablesAreConvertedDownTheirBaseChain) {
  // Indexed over a Separation into RGB: entry 1 is tint 1 (bytes FF), red.
  ZPColour c = space(
      "[/Indexed [/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 0 0] /N 1 >>] 1 "
      "<00FF>]");
  c.components[0] = 1;
  ZPColour out{};
  EXPECT_EQ(zpColourResolve(page, &out, &c, nullptr), 0);
  expectComponents(out, ZP_CS_DEVICE_RGB, {1, 0, 0}, "entry 1");
  c.components[0] = 0;
  zpColourResolve(page, &out, &c, nullptr);
  expectComponents(out, ZP_CS_DEVICE_RGB, {0, 0, 0}, "entry 0");

  // Indexed over Lab: the table becomes RGB once.
  ZPColour lab = space("[/Indexed [/Lab << /WhitePoint [0.9642 1 0.8249] >>] 0 <FF8080>]");
  // The bytes FF 80 80 are L at its top with a and b at 128/255, the neutral point, so entry 0 is
  // close to white.
  zpColourResolve(page, &out, &lab, nullptr);
  EXPECT_EQ(out.kind, ZP_CS_DEVICE_RGB);
  EXPECT_GT(out.components[0], 0.98f);
  // The number 42 is neither a string nor a stream. Reading the space still succeeds; the failure
  // shows up on resolving, which returns an error and leaves black in the output.
  ZPColour bad = space("[/Indexed /DeviceRGB 0 42]");
  EXPECT_NE(zpColourResolve(page, &out, &bad, nullptr), 0);
  expectComponents(out, ZP_CS_DEVICE_GRAY, {0}, "bad table");
}

TEST_F(ColourTest, ICCBasedByComponentsOrAlternate) {
  // The profile has no bytes to use, so N alone decides: four components are taken as DeviceCMYK.
  ZPObj profile = streamValue("<< /N 4 >>", "");
  ZPObj array = value("[/ICCBased 0]", ZPOBJ_ARRAY);
  zpArraySet(array.payload.array, 1, &profile);
  ZPColour c{};
  ASSERT_EQ(zpColourSpaceFromObj(page, &array, &c), 0);
  EXPECT_EQ(c.count, 4);
  c.components[3] = 1;
  ZPColour out{};
  zpColourResolve(page, &out, &c, nullptr);
  expectComponents(out, ZP_CS_DEVICE_CMYK, {0, 0, 0, 1}, "N 4");

  ZPObj withAlt = streamValue("<< /N 3 /Alternate [/CalRGB << /WhitePoint [0.9505 1 1.089] >>] >>", "");
  zpArraySet(array.payload.array, 1, &withAlt);
  ZPColour d{};
  ASSERT_EQ(zpColourSpaceFromObj(page, &array, &d), 0);
  // A matching Alternate is kept as the base, here with the same three components as N.
  ASSERT_NE(d.base, nullptr);
  EXPECT_EQ(d.base->kind, ZP_CS_CAL_RGB);
}

TEST_F(ColourTest, SeparationsThroughTheirTintTransform) {
  // Exponential: tint 0.5 of C0 [0 0 0 0] to C1 [1 0 0 0] in CMYK.
  ZPColour c = space("[/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>]");
  ASSERT_EQ(c.kind, ZP_CS_SEPARATION);
  EXPECT_STREQ(c.colorantName, "Spot");
  // An exponential function gives C0 + t^N * (C1 - C0), so tint 0.5 with N 1 yields cyan 0.5.
  c.components[0] = 0.5f;
  ZPColour out{};
  // Starting at -1 makes it visible that the call has set the flag.
  int paint = -1;
  EXPECT_EQ(zpColourResolve(page, &out, &c, &paint), 0);
  EXPECT_EQ(paint, 1);
  expectComponents(out, ZP_CS_DEVICE_CMYK, {0.5f, 0, 0, 0}, "type 2");

  // Calculator: { dup 0 exch } to RGB gives (t, 0, t).
  ZPObj fn = streamValue("<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1] >>", "{ dup 0 exch }");
  ZPObj array = value("[/Separation /Spot2 /DeviceRGB 0]", ZPOBJ_ARRAY);
  zpArraySet(array.payload.array, 3, &fn);
  ZPColour d{};
  ASSERT_EQ(zpColourSpaceFromObj(page, &array, &d), 0);
  d.components[0] = 0.25f;
  EXPECT_EQ(zpColourResolve(page, &out, &d, nullptr), 0);
  expectComponents(out, ZP_CS_DEVICE_RGB, {0.25f, 0, 0.25f}, "type 4");
  d.components[0] = 0.75f;  // the cached program runs again
  zpColourResolve(page, &out, &d, nullptr);
  expectComponents(out, ZP_CS_DEVICE_RGB, {0.75f, 0, 0.75f}, "type 4 again");

  // The colorant None paints nothing; without the paint flag it resolves to its base as it is.
  ZPColour none = space("[/Separation /None /DeviceCMYK /Identity]");
  paint = -1;
  // A recognisable gray goes in so that the comparison can show the output was left alone.
  ZPColour untouched = make(ZP_CS_DEVICE_GRAY, {0.5f});
  zpColourResolve(page, &untouched, &none, &paint);
  EXPECT_EQ(paint, 0);
  expectComponents(untouched, ZP_CS_DEVICE_GRAY, {0.5f}, "None with flag");
  zpColourResolve(page, &out, &none, nullptr);
  expectComponents(out, ZP_CS_DEVICE_RGB, {0, 0, 0}, "None without flag");

  // A sampled function with 2 bits per sample, its top sample giving the top of the range.
  ZPObj table = streamValue("<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [2] /BitsPerSample 2 >>",
                            std::string("\x00\xF0", 2));
  ZPObj sepArray = value("[/Separation /S /DeviceRGB 0]", ZPOBJ_ARRAY);
  zpArraySet(sepArray.payload.array, 3, &table);
  ZPColour sampled{};
  ASSERT_EQ(zpColourSpaceFromObj(page, &sepArray, &sampled), 0) << dvkErrorGetMessage();
  sampled.components[0] = 1;
  EXPECT_EQ(zpColourResolve(page, &out, &sampled, nullptr), 0);
  expectComponents(out, ZP_CS_DEVICE_RGB, {0, 1, 1}, "type 0, 2 bits");
}

TEST_F(ColourTest, DeviceNTintTransformsTakeEveryColorantInOrder) {
  ZPColour out{};
  // A sampled transform over two inputs whose value is its first input.
  ZPObj sampled = streamValue("<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8 >>",
                              std::string("\x00\xFF\x00\xFF", 4));
  ZPObj array = value("[/DeviceN [/A /B] /DeviceGray 0]", ZPOBJ_ARRAY);
  zpArraySet(array.payload.array, 3, &sampled);
  ZPColour two{};
  ASSERT_EQ(zpColourSpaceFromObj(page, &array, &two), 0) << dvkErrorGetMessage();
  struct Case {
    float a, b, gray;
  } cases[] = {{1, 0, 1}, {0, 1, 0}, {0.4f, 0.7f, 0.4f}};
  for (const Case& c : cases) {
    two.components[0] = c.a;
    two.components[1] = c.b;
    EXPECT_EQ(zpColourResolve(page, &out, &two, nullptr), 0);
    expectComponents(out, ZP_CS_DEVICE_GRAY, {c.gray}, "A and B");
  }

  // An exponential transform of a DeviceN space takes its first colorant.
  ZPColour expo = space("[/DeviceN [/A /B] /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>]");
  expo.components[0] = 0.2f;
  expo.components[1] = 0.9f;
  // With N 1 from 0 to 1 the output equals the input, so 0.2 shows that the second colorant, 0.9,
  // plays no part.
  EXPECT_EQ(zpColourResolve(page, &out, &expo, nullptr), 0);
  expectComponents(out, ZP_CS_DEVICE_GRAY, {0.2f}, "exponential");

  // Eleven and twelve colorants are evaluated like any other: a calculator summing them, and the
  // Identity transform taking the first four into CMYK.
  std::string domain, sum;
  // Eleven inputs need eleven domain pairs, and ten adds leave one number on the stack: 11 * 0.05
  // = 0.55.
  for (int i = 0; i < 11; i++) domain += "0 1 ";
  for (int i = 0; i < 10; i++) sum += "add ";
  ZPObj calc = streamValue("<< /FunctionType 4 /Domain [" + domain + "] /Range [0 1] >>", "{ " + sum + "}");
  ZPObj many = value("[/DeviceN [/a /b /c /d /e /f /g /h /i /j /k] /DeviceGray 0]", ZPOBJ_ARRAY);
  zpArraySet(many.payload.array, 3, &calc);
  ZPColour eleven{};
  ASSERT_EQ(zpColourSpaceFromObj(page, &many, &eleven), 0) << dvkErrorGetMessage();
  ASSERT_EQ(eleven.count, 11);
  for (int i = 0; i < 11; i++) eleven.components[i] = 0.05f;
  EXPECT_EQ(zpColourResolve(page, &out, &eleven, nullptr), 0);
  expectComponents(out, ZP_CS_DEVICE_GRAY, {0.55f}, "eleven colorants");

  ZPColour twelve = space("[/DeviceN [/a /b /c /d /e /f /g /h /i /j /k /l] /DeviceCMYK /Identity]");
  ASSERT_EQ(twelve.count, 12);
  for (int i = 0; i < 12; i++) twelve.components[i] = 0.1f * (i + 1);
  EXPECT_EQ(zpColourResolve(page, &out, &twelve, nullptr), 0);
  expectComponents(out, ZP_CS_DEVICE_CMYK, {0.1f, 0.2f, 0.3f, 0.4f}, "twelve colorants");

  // More colorants than a colour holds are refused when the space is read.
  std::string names;
  // One name more than the limit, so the test follows the constant if it changes.
  for (int i = 0; i < ZP_COLOUR_MAX_COMPONENTS + 1; i++) names += "/n" + std::to_string(i) + " ";
  ZPObj tooMany = value("[/DeviceN [" + names + "] /DeviceGray /Identity]", ZPOBJ_ARRAY);
  ZPColour refused{};
  EXPECT_EQ(zpColourSpaceFromObj(page, &tooMany, &refused), DVK_ERR_LIMIT_CHECK);
}

TEST_F(ColourTest, HostileSpacesEndWithAnError) {
  // An Indexed space whose base names the Indexed space itself.
  ZPObj self = value("[/Indexed /Loop 1 <000000FFFFFF>]", ZPOBJ_ARRAY);
  ZPObj cs = value("<< >>", ZPOBJ_DICT);
  zpDictPut(cs.payload.dict, zpNameIntern("Loop"), &self);
  zpDictPut(page->resources, zpNameIntern("ColorSpace"), &cs);
  ZPObj name = value("/Loop", ZPOBJ_NAME);
  ZPColour c{};
  EXPECT_EQ(zpColourSpaceFromObj(page, &name, &c), DVK_ERR_LIMIT_CHECK);
  // hival beyond the table: indexes stop at the last entry the table holds.
  ZPColour shortTable = space("[/Indexed /DeviceRGB 255 <FF0000 00FF00>]");
  shortTable.components[0] = 200;
  ZPColour out{};
  EXPECT_EQ(zpColourResolve(page, &out, &shortTable, nullptr), 0);
  expectComponents(out, ZP_CS_DEVICE_RGB, {0, 1, 0}, "short table");
  ZPObj negative = value("[/Indexed /DeviceRGB -1 <>]", ZPOBJ_ARRAY);
  EXPECT_EQ(zpColourSpaceFromObj(page, &negative, &c), DVK_ERR_OUT_OF_RANGE);
  // An ICCBased stream with a bad N, and one whose Alternate does not match N.
  ZPObj profile = streamValue("<< /N 40 >>", "");
  ZPObj icc = value("[/ICCBased 0]", ZPOBJ_ARRAY);
  zpArraySet(icc.payload.array, 1, &profile);
  EXPECT_EQ(zpColourSpaceFromObj(page, &icc, &c), DVK_ERR_SYNTAX);
  // DeviceCMYK has four components where N says 3. The space is still accepted, but its base
  // becomes DeviceRGB, chosen by N.
  ZPObj mismatched = streamValue("<< /N 3 /Alternate /DeviceCMYK >>", "");
  zpArraySet(icc.payload.array, 1, &mismatched);
  ZPColour d{};
  ASSERT_EQ(zpColourSpaceFromObj(page, &icc, &d), 0);
  ASSERT_NE(d.base, nullptr);
  EXPECT_EQ(d.base->kind, ZP_CS_DEVICE_RGB);
}

TEST_F(ColourTest, PatternsAndUnknownKinds) {
  // Starts white so that the black given for a pattern is seen to be written.
  ZPColour out = make(ZP_CS_DEVICE_RGB, {1, 1, 1});
  ZPColour pattern = space("[/Pattern /DeviceRGB]");
  EXPECT_EQ(pattern.count, 1);
  ASSERT_NE(pattern.base, nullptr);
  EXPECT_EQ(pattern.base->kind, ZP_CS_DEVICE_RGB);
  // The underlying space is kept in base but does not take part: a pattern has no single device
  // colour and resolves to black.
  zpColourResolve(page, &out, &pattern, nullptr);
  expectComponents(out, ZP_CS_DEVICE_GRAY, {0}, "pattern");
  ZPColour bad{};
  // An unknown kind comes out as ZP_CS_BAD with no components, so a caller that loops over count
  // reads nothing.
  bad.kind = 77;
  zpColourResolve(page, &out, &bad, nullptr);
  EXPECT_EQ(out.kind, ZP_CS_BAD);
  EXPECT_EQ(out.count, 0);
  // Kind 13 is the last one with a name; 14 is the first value past it.
  EXPECT_STREQ(zpColourSpaceKindName(13), "Shade");
  EXPECT_STREQ(zpColourSpaceKindName(14), "UNKNOWN");
}

// Fading maps each RGB component x to 0.8 + 0.2 * x: 0 becomes 0.8, 0.5 becomes 0.9 and 1 stays 1.
TEST_F(ColourTest, FadeNearBlackAndNames) {
  ZPColour rgb = make(ZP_CS_DEVICE_RGB, {0, 0.5f, 1});
  zpColourFade(&rgb);
  expectComponents(rgb, ZP_CS_DEVICE_RGB, {0.8f, 0.9f, 1}, "faded");
  ZPColour gray = make(ZP_CS_DEVICE_GRAY, {0});
  zpColourFade(&gray);
  expectComponents(gray, ZP_CS_DEVICE_GRAY, {0}, "only RGB fades");

  struct Case {
    ZPColour colour;
    // CMYK counts as near black through full K or through full C, M and Y together. The ICC row
    // shows that 0.01 still passes, and a full Separation tint does not count, as its ink is
    // unknown here.
    int nearBlack;
  } cases[] = {
      {make(ZP_CS_DEVICE_GRAY, {0.005f}), 1},        {make(ZP_CS_DEVICE_GRAY, {0.02f}), 0},
      {make(ZP_CS_DEVICE_RGB, {0, 0.005f, 0}), 1},   {make(ZP_CS_CAL_RGB, {0, 0.5f, 0}), 0},
      {make(ZP_CS_DEVICE_CMYK, {0, 0, 0, 1}), 1},    {make(ZP_CS_DEVICE_CMYK, {1, 1, 1, 0}), 1},
      {make(ZP_CS_DEVICE_CMYK, {0, 0, 0, 0.5f}), 0}, {make(ZP_CS_DEVICE_CMYK, {0, 0, 0, 0}), 0},
      {make(ZP_CS_ICC_BASED, {0, 0, 0.01f}), 1},     {make(ZP_CS_SEPARATION, {1}), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zpColourIsNearBlack(&c.colour), c.nearBlack)
        << zpColourSpaceKindName(c.colour.kind) << " " << c.colour.components[0];

  EXPECT_STREQ(zpColourSpaceShortName(ZP_CS_DEVICE_GRAY), "Gray");
  EXPECT_STREQ(zpColourSpaceShortName(ZP_CS_CAL_CMYK), "Bad");
  EXPECT_STREQ(zpColourSpaceShortName(40), "Bad");
  // Names are interned, so comparing the pointers is enough. A kind without a name gives null
  // here, where zpColourSpaceKindName gives a text.
  EXPECT_EQ(zpColourSpaceKindToName(ZP_CS_INDEXED), zpNameIntern("Indexed"));
  EXPECT_EQ(zpColourSpaceKindToName(14), nullptr);
}

/*
 * Checks how a visual's colours, line widths, opacity, masks and style attributes are read and
 * changed. Most tests build detached visuals in the page's pool, call one change, then read the
 * fields it should have altered and those it should have left alone. Opacity takes two steps:
 * setting it stores a value on the visual, and applying it adds an ExtGState dictionary to the
 * visual's stack, shared through a cache on the page. The last tests parse real content instead,
 * and two of them write the page out and parse it again to show that a change survives the round
 * trip.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "content/zpcolourcat.h"
#include "content/zpgroup.h"
#include "content/zpimage.h"
#include "content/zppagecontent.h"
#include "content/zppagestream.h"
#include "content/zpvisual_style.h"
#include "content_testutil.h"
#include "content/zptextvisual.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpserialise.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "content/zpdoccontent.h"

namespace {

// Components run from 0 to 1 in these three helpers. White is 1, 1, 1 in RGB and 1 in gray, but 0,
// 0, 0, 0 in CMYK, where the numbers are amounts of ink.
ZPColour rgb(float r, float g, float b) {
  ZPColour c{};
  zpColourSetRGB(&c, r, g, b);
  return c;
}
ZPColour cmyk(float c, float m, float y, float k) {
  ZPColour out{};
  zpColourSetCMYK(&out, c, m, y, k);
  return out;
}
ZPColour gray(float g) {
  ZPColour c{};
  zpColourSetGray(&c, g);
  return c;
}

// The visuals made here live in the page's pool, so the tests never free them. They are on no page
// list unless a test appends them.
class VisualStyleTest : public PageTest {
 protected:
  ZPPath* asPath(ZPVisual* v) { return reinterpret_cast<ZPPath*>(v); }

  // A closed rectangle path through its corners, bounds computed.
  ZPVisual* rectPath(uint16_t paint, float l, float b, float r, float t) {
    ZPVisual* v = path(paint);
    auto* p = asPath(v);
    // The identity matrix makes the corners page coordinates, so a test can predict the bounds
    // from its arguments.
    zpMatrixSetIdentity(&p->editMatrix);
    float pts[5][2] = {{l, b}, {l, t}, {r, t}, {r, b}, {l, b}};
    ZPPathSeg* last = nullptr;
    for (int i = 0; i < 5; i++) {
      ZPPathSeg* seg = zpPathAllocSegment(page, i == 0 ? ZPSEG_MOVE : ZPSEG_LINE, pts[i], 2);
      EXPECT_NE(seg, nullptr);
      if (last) last->next = seg;
      else p->segments = seg;
      last = seg;
    }
    // Needs the whole segment chain, so it runs after the last corner is linked.
    zpPathComputeQuad(v);
    return v;
  }

  // One move and one line make a path of a single drawn segment, the shape that the stroked line
  // search at the end of these tests looks for.
  ZPVisual* line(uint16_t paint, float x0, float y0, float x1, float y1) {
    ZPVisual* v = path(paint);
    auto* p = asPath(v);
    zpMatrixSetIdentity(&p->editMatrix);
    float a[2] = {x0, y0}, b[2] = {x1, y1};
    p->segments = zpPathAllocSegment(page, ZPSEG_MOVE, a, 2);
    p->segments->next = zpPathAllocSegment(page, ZPSEG_LINE, b, 2);
    zpPathComputeQuad(v);
    return v;
  }

  // A text visual with no font or character code, enough for style calls. Both colours start as
  // black gray, so a test that finds another space knows the call put it there.
  ZPText* character(uint8_t mode) {
    auto* t = reinterpret_cast<ZPText*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT, nullptr));
    EXPECT_NE(t, nullptr);
    t->renderMode = mode;
    t->fillColour = gray(0);
    t->strokeColour = gray(0);
    return t;
  }

  // Appending gives each child this group as its parent, which is how calls on a child find the
  // group around it. The quad is computed last, from the children.
  ZPVisual* holding(uint8_t kind, std::initializer_list<ZPVisual*> children) {
    ZPVisual* g = group(kind);
    for (ZPVisual* c : children) zpGroupAppendChild(g, c);
    zpGroupComputeQuad(g, 0);
    return g;
  }

  ZPDict* dict(const std::string& text) { return value(text, ZPOBJ_DICT).payload.dict; }

  // Gives the visual an ExtGState stack (outermost first) in the page pool.
  void stack(ZPVisual* v, std::vector<ZPDict*> dicts) {
    // Only the pointers are stored, so a test can compare entries by address. Two dictionaries
    // give a top index of 1, and an empty list gives -1, the value that means no stack.
    auto** array = static_cast<ZPDict**>(dvkChainAlloc(page->visPool, dicts.size() * sizeof(ZPDict*)));
    for (size_t i = 0; i < dicts.size(); i++) array[i] = dicts[i];
    v->extGStateStack = array;
    v->extGStateTop = static_cast<int16_t>(dicts.size()) - 1;
  }

  // A missing key fails the test and returns -1. No opacity or width compared here is negative, so
  // the caller's own check fails too, without reading a null object.
  float number(ZPDict* d, const char* key) {
    ZPObj* o = zpDictProbe(d, key);
    EXPECT_NE(o, nullptr) << key;
    return o ? zpObjGetReal(o) : -1;
  }
};

}  // namespace

// ---- Colour changes -----------------------------------------------------------------------------

TEST_F(VisualStyleTest, FillAndStrokeChangesGivePathsTheirPaintTypes) {
  // Each row gives the paint type before, the call, and the paint type after. A path that had no
  // fill gets an even-odd one, while one that already fills keeps its rule. Adding a stroke never
  // changes the rule of the fill, and a path that only clips keeps its type under either call.
  struct Case {
    uint16_t before;
    int op;  // 1 fill mode 1, 2 fill mode 2, 3 stroke
    uint16_t after;
  } cases[] = {
      {ZPPAINT_STROKE, 1, ZPPAINT_FILL_STROKE_EO},  // a stroke-only path gains its fill
      {ZPPAINT_FILL, 1, ZPPAINT_FILL},
      {ZPPAINT_STROKE, 2, ZPPAINT_FILL_STROKE_EO},
      {ZPPAINT_NONE, 2, ZPPAINT_FILL_EO},
      // A path that fills keeps its winding rule: a self-crossing shape keeps the area it covers.
      {ZPPAINT_FILL, 2, ZPPAINT_FILL},
      {ZPPAINT_FILL_STROKE, 2, ZPPAINT_FILL_STROKE},
      {ZPPAINT_FILL_EO, 2, ZPPAINT_FILL_EO},
      {ZPPAINT_CLIP_FILL_STROKE, 2, ZPPAINT_CLIP_FILL_STROKE},  // a painting clip keeps clipping
      {ZPPAINT_CLIP_FILL, 2, ZPPAINT_CLIP_FILL},
      {ZPPAINT_CLIP, 2, ZPPAINT_CLIP},
      {ZPPAINT_FILL_EO, 3, ZPPAINT_FILL_STROKE_EO},
      {ZPPAINT_FILL, 3, ZPPAINT_FILL_STROKE},
      {ZPPAINT_CLIP_FILL_EO, 3, ZPPAINT_CLIP_FILL_STROKE_EO},
      {ZPPAINT_CLIP_FILL, 3, ZPPAINT_CLIP_FILL_STROKE},
      {ZPPAINT_NONE, 3, ZPPAINT_STROKE},
      {ZPPAINT_CLIP_EO, 3, ZPPAINT_CLIP_EO},  // a clip-only path keeps clipping
  };
  ZPColour red = rgb(1, 0, 0);
  for (const Case& c : cases) {
    ZPVisual* v = path(c.before);
    int rc = c.op == 3 ? zpVisualChangeStrokeColour(page, v, &red, 0) : zpVisualChangeFillColour(page, v, &red, c.op, 0);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(asPath(v)->paintType, c.after) << c.before << " op " << c.op;
    // The colour is checked in every row, including those where the paint type stays the same: a
    // clip-only path still stores the new colour although it does not start to paint.
    const ZPColour& got = c.op == 3 ? asPath(v)->strokeColour : asPath(v)->fillColour;
    EXPECT_EQ(got.kind, ZP_CS_DEVICE_RGB);
    EXPECT_FLOAT_EQ(got.components[0], 1);
  }
}

TEST_F(VisualStyleTest, ColoursConvertIntoTheSpaceTheVisualPaintsIn) {
  // The visual's own space decides when it is not gray. A gray fill takes the space of the stroke
  // beside it, and if that is gray too the result is CMYK. RGB red becomes 0, 1, 1, 0, as each ink
  // is one minus its component less the common black; RGB black becomes pure K, 0, 0, 0, 1.
  struct Case {
    const char* name;
    ZPColour fill, stroke, given;
    uint8_t kind;
    std::vector<float> components;
  } cases[] = {
      {"rgb into cmyk", cmyk(0, 0, 0, 1), gray(0), rgb(1, 0, 0), ZP_CS_DEVICE_CMYK, {0, 1, 1, 0}},
      {"cmyk into rgb", rgb(0, 0, 0), gray(0), cmyk(0, 0, 0, 0), ZP_CS_DEVICE_RGB, {1, 1, 1}},
      // CMYK red as readers show it.
      {"gray beside an rgb stroke becomes rgb", gray(0), rgb(0, 0, 0), cmyk(0, 1, 1, 0), ZP_CS_DEVICE_RGB,
       {237 / 255.0f, 28 / 255.0f, 36 / 255.0f}},
      {"gray beside a cmyk stroke becomes cmyk", gray(0), cmyk(0, 0, 0, 0), rgb(0, 1, 0), ZP_CS_DEVICE_CMYK,
       {1, 0, 1, 0}},
      {"gray beside gray takes cmyk of rgb", gray(0), gray(0), rgb(0, 0, 0), ZP_CS_DEVICE_CMYK, {0, 0, 0, 1}},
      {"gray beside gray keeps a cmyk source", gray(0), gray(0), cmyk(0.1f, 0.2f, 0.3f, 0.4f), ZP_CS_DEVICE_CMYK,
       {0.1f, 0.2f, 0.3f, 0.4f}},
  };
  for (const Case& c : cases) {
    ZPVisual* v = path(ZPPAINT_FILL);
    asPath(v)->fillColour = c.fill;
    asPath(v)->strokeColour = c.stroke;
    // The final argument 1 asks for conversion. The 1 before it is the fill mode, as in the table
    // of paint types above.
    ASSERT_EQ(zpVisualChangeFillColour(page, v, &c.given, 1, 1), 0);
    const ZPColour& got = asPath(v)->fillColour;
    EXPECT_EQ(got.kind, c.kind) << c.name;
    // A converted colour carries the mark -3, and its pattern marker repeats the kind of the space
    // it ended in, not that of the colour given.
    EXPECT_EQ(got.useMark, -3) << c.name;
    EXPECT_EQ(got.patternMarker, c.kind) << c.name;
    for (size_t i = 0; i < c.components.size(); i++) EXPECT_NEAR(got.components[i], c.components[i], 0.01) << c.name << i;
  }

  // Without convert the colour replaces the old one whole.
  ZPVisual* v = path(ZPPAINT_FILL);
  asPath(v)->fillColour = cmyk(0, 0, 0, 1);
  ZPColour red = rgb(1, 0, 0);
  ASSERT_EQ(zpVisualChangeFillColour(page, v, &red, 1, 0), 0);
  EXPECT_EQ(asPath(v)->fillColour.kind, ZP_CS_DEVICE_RGB);

  // White converted into Lab gives L 100 and neutral a and b in the stored form.
  ZPColour lab{};
  lab.kind = ZP_CS_LAB;
  lab.count = 3;
  ZPColour white = rgb(1, 1, 1);
  zpColourConvertInto(page, &lab, &white, nullptr);
  EXPECT_EQ(lab.kind, ZP_CS_LAB);
  // Lab components are stored scaled to 0 to 1: L 100 is kept as 1, and a neutral a or b, which is
  // 0 in a range from -128 to 127, as 128 / 255 = 0.502.
  EXPECT_NEAR(lab.components[0], 1, 0.01);
  EXPECT_NEAR(lab.components[1], 128 / 255.0, 0.02);
  EXPECT_NEAR(lab.components[2], 128 / 255.0, 0.02);
}

TEST_F(VisualStyleTest, RemovingFillOrStrokeKeepsClipsAndNeverFillsStrokedText) {
  // The even-odd or winding rule survives the loss of the stroke, and a clip stays a clip. A path
  // with neither fill nor stroke left becomes unpainted and is not removed.
  struct PathCase {
    uint16_t before;
    bool fill;  // remove the fill, else the stroke
    uint16_t after;
  } paths[] = {
      {ZPPAINT_FILL_STROKE, true, ZPPAINT_STROKE},      {ZPPAINT_FILL, true, ZPPAINT_NONE},
      {ZPPAINT_CLIP_FILL, true, ZPPAINT_CLIP},          {ZPPAINT_CLIP_FILL_EO, true, ZPPAINT_CLIP_EO},
      {ZPPAINT_FILL_STROKE_EO, false, ZPPAINT_FILL_EO}, {ZPPAINT_STROKE, false, ZPPAINT_NONE},
      {ZPPAINT_CLIP_FILL_STROKE, false, ZPPAINT_CLIP_FILL}, {ZPPAINT_CLIP, false, ZPPAINT_CLIP},
  };
  for (const PathCase& c : paths) {
    ZPVisual* v = path(c.before);
    c.fill ? zpVisualRemoveFill(v) : zpVisualRemoveStroke(v);
    EXPECT_EQ(asPath(v)->paintType, c.after) << c.before << (c.fill ? " fill" : " stroke");
  }
  // Modes 0 to 3 are fill, stroke, both and invisible; 4 to 7 are the same with clipping added.
  // Taking the fill from 6 leaves 5, and taking it from 4 leaves 7, so the clipping part is kept.
  // A mode that loses its only paint goes to 3 or 7, not back to filling.
  struct TextCase {
    uint8_t before;
    bool fill;
    uint8_t after;
  } texts[] = {
      {0, true, 3}, {2, true, 1}, {6, true, 5}, {4, true, 7},
      {2, false, 0}, {1, false, 3}, {6, false, 4}, {5, false, 7},
  };
  for (const TextCase& c : texts) {
    // Bit 0x10 is set on purpose, to show that only the low bits change.
    ZPText* t = character(static_cast<uint8_t>(0x10 | c.before));
    c.fill ? zpVisualRemoveFill(&t->header) : zpVisualRemoveStroke(&t->header);
    EXPECT_EQ(t->renderMode, 0x10 | c.after) << int(c.before) << (c.fill ? " fill" : " stroke");
    // The colour that was removed gets the mark -1, the same mark that visuals without colours
    // report when read.
    EXPECT_EQ((c.fill ? t->fillColour : t->strokeColour).useMark, -1);
  }
}

TEST_F(VisualStyleTest, CharactersChangeRenderModeKeepingBitFour) {
  // The operation numbers mean the same as in the path table. Invisible text, mode 3, comes back
  // with just the paint it was given: a fill makes it 0 and a stroke makes it 1. Mode 1 given a
  // fill, or mode 0 given a stroke, becomes 2.
  struct Case {
    uint8_t mode;
    int op;
    uint8_t after;
  } cases[] = {
      {1, 1, 2}, {0, 1, 0}, {1, 2, 2}, {3, 2, 0}, {0, 3, 2}, {3, 3, 1}, {2, 3, 2},
  };
  ZPColour blue = rgb(0, 0, 1);
  for (const Case& c : cases) {
    ZPText* t = character(static_cast<uint8_t>(0x10 | c.mode));
    ZPVisual* v = &t->header;
    int rc = c.op == 3 ? zpVisualChangeStrokeColour(page, v, &blue, 0) : zpVisualChangeFillColour(page, v, &blue, c.op, 0);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(t->renderMode, 0x10 | c.after) << int(c.mode) << " op " << c.op;
  }
  // A character that starts stroking with no width gets width 1; one with a width keeps it.
  ZPText* thin = character(0);
  // The character was created with no line width, and in PDF a width of 0 means the thinnest line
  // a device can draw, so the call has to supply one.
  ASSERT_EQ(zpVisualChangeStrokeColour(page, &thin->header, &blue, 0), 0);
  EXPECT_FLOAT_EQ(thin->lineWidth, 1);
  EXPECT_EQ(thin->strokeColour.kind, ZP_CS_DEVICE_RGB);
  ZPText* wide = character(0);
  wide->lineWidth = 3;
  ASSERT_EQ(zpVisualChangeStrokeColour(page, &wide->header, &blue, 0), 0);
  EXPECT_FLOAT_EQ(wide->lineWidth, 3);
}

TEST_F(VisualStyleTest, ChangesMarkEnclosingFormsAndPageEdited) {
  ZPVisual* v = path(ZPPAINT_FILL);
  ZPFormGroup* f = zpGroupCreateFormGroup(page, nullptr, nullptr, 0);
  ASSERT_NE(f, nullptr);
  zpGroupAppendChild(&f->group.header, v);
  append(&f->group.header);
  // Read after the form is on the page, so that a rise can come only from the colour change and
  // not from building the list.
  uint32_t edits = zpPageGetEditCount(page);
  ZPColour red = rgb(1, 0, 0);
  ASSERT_EQ(zpVisualChangeFillColour(page, v, &red, 1, 0), 0);
  // The page must be written again, and so must the form's own stream, as that is where the path's
  // operators live. A change to a nested visual therefore has to reach both.
  EXPECT_EQ(f->modified, 1);
  EXPECT_GT(zpPageGetEditCount(page), edits);

  // The first fill is kept once when colours are set plainly.
  ZPColour green = rgb(0, 1, 0), blue = rgb(0, 0, 1);
  ASSERT_EQ(zpVisualSetFillColour(page, v, &green), 0);
  ASSERT_EQ(zpVisualSetFillColour(page, v, &blue), 0);
  // The path was red, then set to green, then to blue. The kept colour has a first component of 1,
  // so it is red: the second call did not overwrite it with green, whose first component is 0.
  ASSERT_NE(asPath(v)->priorFill, nullptr);
  EXPECT_FLOAT_EQ(asPath(v)->priorFill->components[0], 1);
  ZPColour read{};
  zpVisualGetFillColour(v, &read);
  EXPECT_FLOAT_EQ(read.components[2], 1);

  // Visuals that have no colours read a zeroed gray that is not painted.
  ZPVisual* image = zpVisualCreate(page->visPool, ZPVISUAL_IMAGE, nullptr);
  // The variable still holds blue from the call before, so a correct answer shows that the whole
  // colour is overwritten when a visual has none.
  zpVisualGetStrokeColour(image, &read);
  EXPECT_EQ(read.kind, ZP_CS_DEVICE_GRAY);
  EXPECT_EQ(read.useMark, -1);

  // While a colour catalogue exists the new colour joins it.
  zpDocContent(doc)->colourCatalogue = dvkBufferCreateX();
  ZPVisual* lone = path(ZPPAINT_FILL);
  EXPECT_EQ(zpVisualChangeFillColour(page, lone, &red, 2, 0), 0);
  EXPECT_EQ(asPath(lone)->fillColour.kind, ZP_CS_DEVICE_RGB);
  EXPECT_EQ(zpDocFindCatalogueColour(doc, &red, 0), 0);
  zpDocFreeColourCatalogue(doc);

  // The first path of an arrow takes the colour like any path (its heads are drawn again from it).
  ZPVisual* shaft = path(ZPPAINT_STROKE);
  // The returned group is not needed: what matters is that the path now has an Arrows group as its
  // parent, which sends the change through the arrow handling.
  holding(ZPGROUP_ARROWS, {shaft});
  EXPECT_EQ(zpVisualChangeStrokeColour(page, shaft, &red, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(asPath(shaft)->strokeColour.kind, ZP_CS_DEVICE_RGB);
}

// ---- White ----------------------------------------------------------------------------------------

TEST_F(VisualStyleTest, WhiteTestsJudgeDeviceSpacesAndAlternates) {
  // The single component stays 0, a tint of no ink, and the base is white CMYK, so the separation
  // counts as white.
  ZPColour separation{}, base = cmyk(0, 0, 0, 0);
  separation.kind = ZP_CS_SEPARATION;
  separation.count = 1;
  separation.base = &base;
  // The base colour is itself black, yet the ICC colour is expected to be white. The base only
  // names the space in which the three components, all 1, are judged; its own components do not
  // count.
  ZPColour icc{}, iccBase = rgb(0, 0, 0);
  icc.kind = ZP_CS_ICC_BASED;
  icc.count = 3;
  icc.components[0] = icc.components[1] = icc.components[2] = 1;
  icc.base = &iccBase;
  ZPColour lab{};
  lab.kind = ZP_CS_LAB;
  lab.count = 3;
  lab.components[0] = 1;
  struct Case {
    const char* name;
    ZPColour colour;
    int white;
  } cases[] = {
      {"cmyk 0", cmyk(0, 0, 0, 0), 1},       {"cmyk k .001", cmyk(0, 0, 0, 0.001f), 0},
      {"rgb near 1", rgb(1, 1, 0.9996f), 1}, {"rgb .999", rgb(1, 1, 0.999f), 0},
      {"gray 1", gray(1), 1},                {"gray 0", gray(0), 0},
      {"separation to white cmyk", separation, 1}, {"icc over rgb", icc, 1},
      {"lab has no alternate", lab, 0},
  };
  // The rows fix the tolerance: a component of 0.9996 still passes for 1 but 0.999 does not, and a
  // black of 0.001 is already too much ink.
  for (const Case& c : cases) EXPECT_EQ(zpColourIsWhite(doc->file.parseContext, &c.colour), c.white) << c.name;
}

TEST_F(VisualStyleTest, ListIsWhiteWhenEveryPaintedPathIs) {
  // Fill and stroke get the same colour, so each visual's paint type alone decides whether that
  // colour is seen.
  auto painted = [&](uint16_t paint, ZPColour colour) {
    ZPVisual* v = path(paint);
    asPath(v)->fillColour = colour;
    asPath(v)->strokeColour = colour;
    return v;
  };
  ZPVisual* whiteFill = painted(ZPPAINT_FILL, gray(1));
  ZPVisual* blackClip = painted(ZPPAINT_CLIP, gray(0));
  ZPVisual* whiteStroke = painted(ZPPAINT_STROKE, cmyk(0, 0, 0, 0));
  ZPVisual* guide = painted(ZPPAINT_STROKE, gray(0));
  asPath(guide)->guideFlags = ZPGUIDE_VERTICAL;
  ZPVisual* clip = holding(ZPGROUP_CLIP, {blackClip, whiteStroke});
  zpVisualLink(whiteFill, clip);
  zpVisualLink(clip, guide);
  // Still white although two black paths are in the list. One only clips and the other is a guide,
  // so neither puts ink on the page.
  EXPECT_EQ(zpVisualListIsWhite(page, whiteFill), 1);

  ZPVisual* black = painted(ZPPAINT_FILL, gray(0));
  // The black path is linked inside the Clip group, after the white stroke. The answer changes,
  // which shows that the test looks into groups and not just along the top list.
  zpVisualLink(whiteStroke, black);
  EXPECT_EQ(zpVisualListIsWhite(page, whiteFill), 0);
  // A list in which nothing paints is not white, so a caller cannot mistake an empty result for a
  // white background.
  EXPECT_EQ(zpVisualListIsWhite(page, guide), 0);  // nothing painted
  EXPECT_EQ(zpPathIsWhite(page, whiteFill), 1);
}

// ---- Widths -------------------------------------------------------------------------------------

TEST_F(VisualStyleTest, LineWidthsAndHairlines) {
  // The edges lie at 10 and 20, so a width of 4 puts 2 outside each: the left bound moves to 8 and
  // the top to 22. The bounds have to be computed again inside the call, as the test does not do
  // it.
  ZPVisual* r = rectPath(ZPPAINT_STROKE, 10, 10, 20, 20);
  ZPRect before = r->bbox;
  ASSERT_EQ(zpVisualSetLineWidth(page, r, 4, 4), 0);
  EXPECT_FLOAT_EQ(asPath(r)->effectiveWidth, 4);
  EXPECT_FLOAT_EQ(asPath(r)->lineWidth, 4);
  // The bounds grow by half the new width.
  EXPECT_NEAR(r->bbox.left, 8, 1e-4);
  EXPECT_NEAR(r->bbox.top, 22, 1e-4);
  EXPECT_LT(r->bbox.left, before.left);
  EXPECT_FLOAT_EQ(zpVisualGetLineWidth(r), 4);

  ZPText* t = character(1);
  // The two widths differ to show which one a character uses: it takes the first, 2.5, and ignores
  // the second.
  ASSERT_EQ(zpVisualSetLineWidth(page, &t->header, 2.5f, 9), 0);
  EXPECT_FLOAT_EQ(t->lineWidth, 2.5f);
  EXPECT_FLOAT_EQ(zpVisualGetLineWidth(&t->header), 2.5f);

  ZPVisual* image = zpVisualCreate(page->visPool, ZPVISUAL_IMAGE, nullptr);
  // An image has no line width, but the call still succeeds, so a caller can run over a mixed
  // selection without testing types. Reading the width back gives 0.
  EXPECT_EQ(zpVisualSetLineWidth(page, image, 3, 3), 0);
  EXPECT_FLOAT_EQ(zpVisualGetLineWidth(image), 0);

  ZPVisual* h = rectPath(ZPPAINT_FILL, 0, 0, 5, 5);
  // Starts from a width of 7 and a fill so that the reset is visible: the call drops the fill,
  // strokes in RGB black and sets the width to 0.
  asPath(h)->lineWidth = 7;
  zpPathSetHairline(h, page);
  EXPECT_EQ(asPath(h)->paintType, ZPPAINT_STROKE);
  EXPECT_FLOAT_EQ(asPath(h)->lineWidth, 0);
  EXPECT_EQ(asPath(h)->strokeColour.kind, ZP_CS_DEVICE_RGB);
  EXPECT_FLOAT_EQ(asPath(h)->strokeColour.components[0], 0);
}

// ---- Masks --------------------------------------------------------------------------------------

TEST_F(VisualStyleTest, SoftMaskAndAlphaIsShapeComeFromTheInnermostDecidingEntry) {
  // The dictionaries differ in what they settle: two name a mask, one says there is none, one sets
  // AIS, and the plain one settles neither question, so a search has to pass over it.
  ZPDict* alphaMask = dict("<< /SMask << /S /Alpha /G 5 >> >>");
  ZPDict* lumMask = dict("<< /SMask << /S /Luminosity >> >>");
  ZPDict* none = dict("<< /SMask /None >>");
  ZPDict* plain = dict("<< /ca 0.5 >>");
  ZPDict* aisFalse = dict("<< /AIS false >>");

  ZPVisual* v = path(ZPPAINT_FILL);
  EXPECT_EQ(zpVisualGetSoftMask(v), nullptr);
  EXPECT_EQ(zpVisualHasAlphaIsShape(v), 0);

  // The top entry has only ca, so both searches go down to the mask below it. An Alpha mask makes
  // the second call answer 1 even though AIS is nowhere set.
  stack(v, {alphaMask, plain});
  ZPObj* mask = zpVisualGetSoftMask(v);
  ASSERT_NE(mask, nullptr);
  ASSERT_EQ(mask->kind, ZPOBJ_DICT);
  EXPECT_NE(zpDictProbe(mask->payload.dict, "G"), nullptr);
  EXPECT_EQ(zpVisualHasAlphaIsShape(v), 1);

  // None on top is an answer in itself: it ends the search and hides the mask underneath.
  stack(v, {alphaMask, none});
  EXPECT_EQ(zpVisualGetSoftMask(v), nullptr);
  // An explicit AIS false on top likewise ends the search before the Alpha mask is reached.
  stack(v, {alphaMask, aisFalse});
  EXPECT_EQ(zpVisualHasAlphaIsShape(v), 0);
  // A Luminosity mask is still a soft mask, but unlike an Alpha mask it does not count as alpha
  // being shape.
  stack(v, {lumMask});
  EXPECT_EQ(zpVisualHasAlphaIsShape(v), 0);
  EXPECT_NE(zpVisualGetSoftMask(v), nullptr);

  // A stack pointer whose top index says empty holds nothing.
  stack(v, {alphaMask});
  // The array pointer stays in place while the index says empty, so the index must be tested
  // before the array is read.
  v->extGStateTop = -1;
  EXPECT_EQ(zpVisualGetSoftMask(v), nullptr);
  EXPECT_EQ(zpVisualHasAlphaIsShape(v), 0);
}

// ---- Opacity ------------------------------------------------------------------------------------

TEST_F(VisualStyleTest, OpacityGoesToMembersOfPlainGroupsAndToShadeGroupsWhole) {
  ZPVisual* p = path(ZPPAINT_FILL);
  ZPVisual* img = zpVisualCreate(page->visPool, ZPVISUAL_IMAGE, nullptr);
  ZPVisual* clip = path(ZPPAINT_CLIP);
  ZPVisual* select = holding(ZPGROUP_SELECT, {p, img, clip});
  // A Select group has no opacity of its own: the call hands 0.5 to its members and the group
  // still reads 1. Each painted member gets the override flag, which marks the value as set and
  // not read from its stack.
  ASSERT_EQ(zpPageSetVisualOpacity(page, select, 0.5f), 0);
  EXPECT_FLOAT_EQ(zpVisualGetOpacity(p), 0.5f);
  EXPECT_FLOAT_EQ(zpVisualGetOpacity(img), 0.5f);
  EXPECT_EQ(p->alphaOverride, 1);
  EXPECT_FLOAT_EQ(zpVisualGetOpacity(select), 1);
  EXPECT_FLOAT_EQ(zpVisualGetOpacity(clip), 1);  // a clip-only path paints nothing

  ZPVisual* inner = path(ZPPAINT_FILL);
  ZPVisual* shade = holding(ZPGROUP_SHADE, {inner});
  // A shading is faded as one object. Giving the value to its children as well would apply it
  // twice wherever they paint.
  ASSERT_EQ(zpVisualSetOpacity(page, shade, 0.25f), 0);
  EXPECT_FLOAT_EQ(zpVisualGetOpacity(shade), 0.25f);
  EXPECT_FLOAT_EQ(zpVisualGetOpacity(inner), 1);

  EXPECT_EQ(zpVisualOpacityDiffers(p, img), 0);
  // Opacities count as equal when they are very close: 0.5004 against 0.5 is no difference, 0.5005
  // is one.
  img->alpha = 0.5004f;
  EXPECT_EQ(zpVisualOpacityDiffers(p, img), 0);
  img->alpha = 0.5005f;
  EXPECT_EQ(zpVisualOpacityDiffers(p, img), 1);
}

TEST_F(VisualStyleTest, ApplyingOpacityAppendsOneCachedExtGState) {
  // Starts the cache empty so that the counts below begin at 0.
  ASSERT_EQ(zpPageResetExtGStateCache(page), 0);
  // Opaque without a stack: nothing to do.
  ZPVisual* opaque = path(ZPPAINT_FILL);
  ASSERT_EQ(zpVisualApplyOpacity(page, opaque), 0);
  EXPECT_EQ(opaque->extGStateTop, -1);

  // Two visuals of one opacity on the default state share the dictionary made for the first.
  ZPVisual* a = path(ZPPAINT_FILL);
  ZPVisual* b = path(ZPPAINT_STROKE);
  for (ZPVisual* v : {a, b}) {
    ASSERT_EQ(zpVisualSetOpacity(page, v, 0.5f), 0);
    ASSERT_EQ(zpVisualApplyOpacity(page, v), 0);
    // The stack was empty, so two entries go in: the default state at index 0 and the opacity
    // dictionary at index 1.
    ASSERT_EQ(v->extGStateTop, 1);
  }
  ZPDict* made = a->extGStateStack[1];
  EXPECT_EQ(b->extGStateStack[1], made);
  // One cached entry serves both visuals, although one fills and the other strokes, because each
  // dictionary sets ca and CA together.
  EXPECT_EQ(zpPageContent(page)->extGStateCount, 1);
  EXPECT_NE(zpDictGetID(made), 0u);  // indirect, so that the page's resources can name it
  EXPECT_FLOAT_EQ(number(made, "ca"), 0.5f);
  EXPECT_FLOAT_EQ(number(made, "CA"), 0.5f);
  EXPECT_NE(zpDictProbe(made, "BM"), nullptr);  // the base's other entries are kept

  // Read back: the alpha the stack gives is the one set.
  a->alphaOverride = 0;
  // With the override flag cleared the value has to come from the ca entry on the stack, not from
  // the alpha stored on the visual.
  EXPECT_FLOAT_EQ(zpVisualComputeAlpha(a), 0.5f);

  // Applying again finds its ca on top and adds nothing.
  ASSERT_EQ(zpVisualApplyOpacity(page, a), 0);
  EXPECT_EQ(a->extGStateTop, 1);

  // A different opacity over a state with ca 0.5 takes that state as its base.
  ZPVisual* c = path(ZPPAINT_FILL);
  // LW has nothing to do with opacity. It is there to show that the new dictionary is a copy of
  // its base with just the two alphas replaced.
  stack(c, {dict("<< /ca 0.5 /CA 0.5 /LW 3 >>")});
  ASSERT_EQ(zpVisualSetOpacity(page, c, 0.2f), 0);
  ASSERT_EQ(zpVisualApplyOpacity(page, c), 0);
  ASSERT_EQ(c->extGStateTop, 1);
  EXPECT_FLOAT_EQ(number(c->extGStateStack[1], "ca"), 0.2f);
  EXPECT_FLOAT_EQ(number(c->extGStateStack[1], "LW"), 3);
  // The base differs from the default state, so this is a second cache entry. Both the base and
  // the opacity must match before an entry is shared.
  EXPECT_EQ(zpPageContent(page)->extGStateCount, 2);

  // Without a base the cache is searched for a bare two-entry dictionary.
  ZPDict* bare = zpPageGetOpacityExtGState(page, 0.7f, nullptr);
  ASSERT_NE(bare, nullptr);
  // Only ca and CA are in it. The lookup for 0.7002 returns the same dictionary because it falls
  // within the tolerance, while 0.71 finds nothing.
  EXPECT_EQ(zpDictGetCount(bare), 2);
  EXPECT_EQ(zpPageGetOpacityExtGState(page, 0.7002f, nullptr), bare);
  EXPECT_EQ(zpPageFindCachedExtGState(page, 0.71f, nullptr), nullptr);

  ASSERT_EQ(zpPageResetExtGStateCache(page), 0);
  EXPECT_EQ(zpPageContent(page)->extGStateCount, 0);
  // Resetting forgets the entries, so a dictionary made before is no longer offered, even for its
  // exact opacity.
  EXPECT_EQ(zpPageFindCachedExtGState(page, 0.7f, nullptr), nullptr);
}

// Builds the dictionary from nothing, with no base to copy. Naming SMask None matters because a
// graphics state entry that is left out keeps its former value, so an earlier mask would otherwise
// stay in force.
TEST_F(VisualStyleTest, OpacityExtGStateCarriesTheBlendMode) {
  ZPDict* d = zpDocCreateOpacityExtGState(page, 0.3f, ZP_BLEND_MULTIPLY);
  ASSERT_NE(d, nullptr);
  EXPECT_FLOAT_EQ(number(d, "ca"), 0.3f);
  EXPECT_FLOAT_EQ(number(d, "CA"), 0.3f);
  EXPECT_STREQ(zpNameGetStr(zpDictProbe(d, "BM")->payload.name), "Multiply");
  EXPECT_STREQ(zpNameGetStr(zpDictProbe(d, "SMask")->payload.name), "None");
  EXPECT_EQ(zpDictProbe(d, "AIS")->payload.i, 1);
  EXPECT_EQ(zpDictProbe(d, "OPM")->payload.i, 1);
}

// ---- Characters' style attributes -----------------------------------------------------------------

TEST_F(VisualStyleTest, StyleAttributesReadThroughTheParentChain) {
  // A new character has no tag dictionary: the object lookup gives null and the integer lookup
  // gives the caller's default.
  ZPText* t = character(0);
  ZPVisual* v = &t->header;
  EXPECT_EQ(zpTextGetStyleObj(v, "Size"), nullptr);
  EXPECT_EQ(zpTextGetStyleIntDef(v, "Size", 7), 7);

  // Stands for attributes shared through Parent. The character's own dictionary holds only Bold,
  // so Size and Offset must be found one step up the chain.
  ZPObj para = value("<< /Size 12 /Offset 1.5 >>", ZPOBJ_DICT);
  ZPDict* own = zpDictCreate(doc);
  ASSERT_EQ(zpDictPutDict(own, "Parent", para.payload.dict), 0);
  ASSERT_EQ(zpDictPutInt(own, "Bold", 1), 0);
  v->tag.kind = ZPOBJ_DICT;
  v->tag.payload.dict = own;
  EXPECT_EQ(zpTextGetStyleInt(v, "Bold"), 1);
  EXPECT_EQ(zpTextGetStyleInt(v, "Size"), 12);
  EXPECT_FLOAT_EQ(zpTextGetStyleOffset(v, 0), 1.5f);
  // Clears earlier errors so that the check after the lookup shows whether a missing key with a
  // default leaves one behind.
  dvkErrorClear();
  EXPECT_EQ(zpTextGetStyleIntDef(v, "Missing", -4), -4);
  EXPECT_EQ(dvkErrorGetCode(), 0);

  // A value already in force through the chain is not stored again; a new one goes into the
  // character's own dictionary.
  ASSERT_EQ(zpTextSetStyleInt(doc, v, "Size", 12), 0);
  EXPECT_EQ(zpDictProbe(own, "Size"), nullptr);
  ASSERT_EQ(zpTextSetStyleInt(doc, v, "Size", 14), 0);
  EXPECT_EQ(zpTextGetStyleInt(v, "Size"), 14);
  // The shared dictionary still says 12. Writing 14 there would have changed every character that
  // hangs from it.
  EXPECT_EQ(zpDictProbe(para.payload.dict, "Size")->payload.i, 12);

  // A style chain that loops still ends.
  ASSERT_EQ(zpDictPutDict(para.payload.dict, "Parent", own), 0);
  // The two dictionaries are now each other's parent, and the key is in neither, so a walk that
  // merely followed Parent until it ended would run forever.
  EXPECT_EQ(zpTextGetStyleObj(v, "Nowhere"), nullptr);

  // A character without a dictionary gets one, and its value goes into a private dictionary that
  // hangs from it; a character whose tag names marked content keeps the tag and refuses.
  ZPText* bare = character(0);
  ASSERT_EQ(zpTextSetStyleInt(doc, &bare->header, "Size", 9), 0) << dvkErrorGetMessage();
  ASSERT_EQ(bare->header.tag.kind, ZPOBJ_DICT);
  // The character ends up with two dictionaries: the private one, which its tag points to and
  // which holds Size, and the one first made for it, reached through Parent and left without Size.
  ZPDict* derived = bare->header.tag.payload.dict;
  EXPECT_EQ(zpTextGetStyleInt(&bare->header, "Size"), 9);
  ZPObj* parent = zpDictProbe(derived, "Parent");
  ASSERT_NE(parent, nullptr);
  ASSERT_EQ(parent->kind, ZPOBJ_DICT);
  EXPECT_EQ(zpDictProbe(parent->payload.dict, "Size"), nullptr);
  ASSERT_EQ(zpTextSetStyleInt(doc, &bare->header, "Size", 10), 0);
  // The second change writes into the same private dictionary. Deriving anew each time would make
  // the chain one step longer with every change.
  EXPECT_EQ(bare->header.tag.payload.dict, derived);  // derived once
  EXPECT_EQ(zpTextGetStyleInt(&bare->header, "Size"), 10);

  ZPText* marked = character(0);
  // A name tag uses the same payload slot that a dictionary would need, so storing a style value
  // would destroy the marked content name. The call returns an error and leaves the tag as it was.
  marked->header.tag.kind = ZPOBJ_NAME;
  marked->header.tag.payload.name = zpNameIntern("Span");
  EXPECT_EQ(zpTextSetStyleInt(doc, &marked->header, "Size", 9), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(marked->header.tag.kind, ZPOBJ_NAME);
}

// ---- Pictures, invisible text and stroked lines -------------------------------------------------

TEST_F(VisualStyleTest, ScaleAndAlignmentDefaultsAndSelectGroupValues) {
  ZPVisual* p = path(ZPPAINT_FILL);
  // A null visual also has scale 1, and a path without attributes is aligned to M and C.
  EXPECT_EQ(zpVisualGetScale(nullptr), 1);
  EXPECT_EQ(zpVisualGetAlignV(p), 'M');
  EXPECT_EQ(zpVisualGetAlignH(p), 'C');
  ZPVisual* g = holding(ZPGROUP_SELECT, {p});
  // The alignments are stored as character codes: 84 is T and 76 is L, which are then returned as
  // letters.
  ASSERT_EQ(zpGroupSetAttributes(doc, g, dict("<< /DravikScale 3 /DravikAlignV 84 /DravikAlignH 76 >>")), 0);
  EXPECT_EQ(zpVisualGetScale(g), 3);
  EXPECT_EQ(zpVisualGetAlignV(g), 'T');
  EXPECT_EQ(zpVisualGetAlignH(g), 'L');
}

TEST_F(VisualStyleTest, InvisibleTextReachesChildGroupsButNotShades) {
  ZPText* own = character(0x10);
  ZPText* nested = character(0);
  ZPText* shaded = character(0);
  ZPVisual* select = holding(ZPGROUP_SELECT, {&nested->header});
  ZPVisual* shade = holding(ZPGROUP_SHADE, {&shaded->header});
  zpVisualLink(&own->header, select);
  zpVisualLink(select, shade);
  EXPECT_EQ(zpTextListSetInvisible(&own->header), 1);
  // The mode goes from 0 to 3 while bit 0x10 stays, giving 0x13.
  EXPECT_EQ(own->renderMode, 0x13);
  EXPECT_EQ(nested->renderMode, 3);
  EXPECT_EQ(shaded->renderMode, 0);
  EXPECT_EQ(zpTextListSetInvisible(select), 0);  // no character of its own list
}

TEST_F(VisualStyleTest, StrokedLineIsTheFirstPlainStrokeOfOneSegment) {
  // Three decoys come before the wanted line: one that also fills, a plain stroke hidden in a
  // shading, and a rectangle of four segments. The search must pass them all and still enter the
  // Select group.
  ZPVisual* filled = line(ZPPAINT_FILL_STROKE, 0, 0, 5, 5);
  ZPVisual* inShade = line(ZPPAINT_STROKE, 1, 1, 2, 2);
  ZPVisual* shade = holding(ZPGROUP_SHADE, {inShade});
  ZPVisual* box = rectPath(ZPPAINT_STROKE, 0, 0, 4, 4);
  ZPVisual* wanted = line(ZPPAINT_STROKE, 3, 4, 30, 4);
  ZPVisual* select = holding(ZPGROUP_SELECT, {box, wanted});
  zpVisualLink(filled, shade);
  zpVisualLink(shade, select);
  ZPPoint a{}, b{};
  ASSERT_EQ(zpVisualListFindStrokedLine(filled, &a, &b), 1);
  EXPECT_FLOAT_EQ(a.x, 3);
  EXPECT_FLOAT_EQ(b.x, 30);
  // Both output points may be null when the caller only asks whether there is such a line.
  EXPECT_EQ(zpVisualListFindStrokedLine(filled, nullptr, nullptr), 1);
  EXPECT_EQ(zpVisualListFindStrokedLine(box, &a, &b), 1);
  // Cuts the wanted line off from the group's child list, leaving only the decoys, so the search
  // now finds nothing.
  zpVisualClearNext(box);
  EXPECT_EQ(zpVisualListFindStrokedLine(filled, &a, &b), 0);
}

// ---- Opacity on a parsed form, and through the written page ----------------------------------------

class VisualStyleFileTest : public ContentFileTest {};

TEST_F(VisualStyleFileTest, FormOpacityMakesItsStreamATransparencyGroupOnce) {
  // The form XObject is object 5.
  ensureStopOperators();
  std::string content = "q /Fm0 Do Q";
  std::string formContent = "0 0 10 10 re f";
  writeFile(contentFile(),
            makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << /Fm0 5 0 R >> "
                     ">> /Contents 4 0 R >>",
                     "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                     "<< /Type /XObject /Subtype /Form /BBox [0 0 50 50] /Length " + std::to_string(formContent.size()) +
                         " >>\nstream\n" + formContent + "\nendstream"}));
  doc = zpDocOpen(contentFile().c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ZPVisual* first = zpPageGetVisList(page, &status);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  ZPVisual* form = nullptr;
  // The form is looked for by type, since the list may hold other visuals before it. The walk
  // enters groups, so nested ones would be seen too.
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v))
    if (zpVisualIsFormGroup(v)) form = v;
  ASSERT_NE(form, nullptr);
  ZPVisual* inner = zpGroupGetFirstChild(form);
  ASSERT_NE(inner, nullptr);

  ASSERT_EQ(zpVisualSetOpacity(page, form, 0.4f), 0);
  EXPECT_FLOAT_EQ(zpVisualGetOpacity(form), 0.4f);
  // The form is faded whole and its content stays at 1. In PDF that needs a transparency group, as
  // otherwise the alpha would apply to each object in the form separately.
  EXPECT_FLOAT_EQ(zpVisualGetOpacity(inner), 1);
  ZPDict* streamDict = zpStreamGetDict(reinterpret_cast<ZPFormGroup*>(form)->stream);
  // The group dictionary is an object of its own, referred to from the form.
  ZPDictEntry* entry = zpDictFind(streamDict, zpNameIntern("Group"));
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->value.kind, ZPOBJ_REF);
  // Kept to compare after the second change: setting the opacity again must reuse this object, not
  // add another group dictionary to the document.
  uint32_t ref = entry->value.payload.ref;
  ZPObj* groupDict = zpDocGetObj(doc, ref);
  ASSERT_NE(groupDict, nullptr);
  ASSERT_EQ(groupDict->kind, ZPOBJ_DICT);
  EXPECT_STREQ(zpNameGetStr(zpDictProbe(groupDict->payload.dict, "S")->payload.name), "Transparency");
  EXPECT_STREQ(zpNameGetStr(zpDictProbe(groupDict->payload.dict, "Type")->payload.name), "Group");

  ASSERT_EQ(zpVisualSetOpacity(page, form, 0.6f), 0);
  EXPECT_EQ(zpDictFind(streamDict, zpNameIntern("Group"))->value.payload.ref, ref);
}

TEST_F(VisualStyleFileTest, OpacityReadsBackFromTheRewrittenPage) {
  ZPVisual* first = loadContent("0 0 1 rg 10 10 30 30 re f");
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  ASSERT_NE(first, nullptr);
  ZPVisual* square = nullptr;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v))
    if (v->type == ZPVISUAL_PATH) square = v;
  ASSERT_NE(square, nullptr);
  // Each step needs the one before it: the cache is emptied, the value stored, the ExtGState put
  // on the stack, the page marked edited, and only then is the content stream rewritten from the
  // list.
  ASSERT_EQ(zpPageResetExtGStateCache(page), 0);
  ASSERT_EQ(zpVisualSetOpacity(page, square, 0.5f), 0);
  ASSERT_EQ(zpVisualApplyOpacity(page, square), 0);
  zpPageSetEdited(page);
  ASSERT_EQ(zpPageStreamModify(page), 0) << dvkErrorGetMessage();

  // An independent reader draws the square half covering the white page: blue at half opacity is
  // a grey near 142 where opaque blue would be 29.
  std::string saved = dir.file("opacity.pdf");
  ASSERT_EQ(zpSerialise(saved.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);
  std::string prefix = dir.file("pixel");
  // At 72 dots per inch one pixel is one point, and the y offset counts down from the top of the
  // page. The crop is a single pixel, so the last byte of the PGM file is its gray value.
  ASSERT_EQ(run("pdftoppm -r 72 -gray -x 25 -y 75 -W 1 -H 1 -singlefile " + q(saved) + " " + q(prefix)).status, 0);
  std::string pgm = readFile(prefix + ".pgm");
  ASSERT_FALSE(pgm.empty());
  EXPECT_NEAR(static_cast<uint8_t>(pgm.back()), 142, 12);

  // Read the page again from its new content.
  ASSERT_EQ(zpPageResetVisList(page, 1), 0);
  page->parsed = 0;
  ZPVisual* again = zpPageGetVisList(page, &status);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  ZPVisual* read = nullptr;
  for (ZPVisual* v = again; v; v = zpVisualWalkNext(v))
    if (v->type == ZPVISUAL_PATH) read = v;
  ASSERT_NE(read, nullptr);
  // No opacity was set on this visual, so 0.5 can only have come through the ExtGState named in
  // the written content.
  EXPECT_FLOAT_EQ(zpVisualComputeAlpha(read), 0.5f);
  EXPECT_FLOAT_EQ(reinterpret_cast<ZPPath*>(read)->fillColour.components[2], 1);
}

TEST_F(VisualStyleFileTest, ChangedColoursReadBackFromTheRewrittenPage) {
  // Gives a square filled in CMYK black and a line stroked in gray 0.5 with width 2, so the two
  // paths start in different spaces and with different paint types.
  ZPVisual* first = loadContent("0 0 0 1 k 10 10 30 30 re f 0.5 G 2 w 50 50 m 90 90 l S");
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  std::vector<ZPVisual*> paths;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v))
    if (v->type == ZPVISUAL_PATH) paths.push_back(v);
  ASSERT_EQ(paths.size(), 2u);
  ZPColour red = rgb(1, 0, 0), green = rgb(0, 1, 0);
  // Red converted into the square's CMYK; the line gains a green fill beside its stroke.
  ASSERT_EQ(zpVisualChangeFillColour(page, paths[0], &red, 1, 1), 0);
  ASSERT_EQ(zpVisualChangeFillColour(page, paths[1], &green, 1, 0), 0);
  ASSERT_EQ(zpPageStreamModify(page), 0) << dvkErrorGetMessage();

  ASSERT_EQ(zpPageResetVisList(page, 1), 0);
  page->parsed = 0;
  paths.clear();
  for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = zpVisualWalkNext(v))
    if (v->type == ZPVISUAL_PATH) paths.push_back(v);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  ASSERT_EQ(paths.size(), 2u);
  ZPColour fill{};
  zpVisualGetFillColour(paths[0], &fill);
  EXPECT_EQ(fill.kind, ZP_CS_DEVICE_CMYK);
  // Compared with a tolerance because the values went through a colour conversion and then through
  // decimal text in the stream.
  EXPECT_NEAR(fill.components[0], 0, 0.01);
  EXPECT_NEAR(fill.components[1], 1, 0.01);
  EXPECT_NEAR(fill.components[2], 1, 0.01);
  EXPECT_NEAR(fill.components[3], 0, 0.01);
  // The line had no fill, so the one it gained is even-odd, and that choice must survive being
  // written as an operator and parsed again.
  EXPECT_EQ(reinterpret_cast<ZPPath*>(paths[1])->paintType, ZPPAINT_FILL_STROKE_EO);
  zpVisualGetFillColour(paths[1], &fill);
  // The green was set without conversion, so it stays RGB beside a gray stroke. The stroke's
  // colour and width were not touched and must come back as they were.
  EXPECT_EQ(fill.kind, ZP_CS_DEVICE_RGB);
  EXPECT_FLOAT_EQ(fill.components[1], 1);
  ZPColour stroke{};
  zpVisualGetStrokeColour(paths[1], &stroke);
  EXPECT_EQ(stroke.kind, ZP_CS_DEVICE_GRAY);
  EXPECT_FLOAT_EQ(stroke.components[0], 0.5f);
  EXPECT_FLOAT_EQ(zpVisualGetLineWidth(paths[1]), 2);
}

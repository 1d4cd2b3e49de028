// Reading text visuals: codes, Unicode, paint, marks, and exploding a run into characters.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "content/content_testutil.h"
#include "content/zpgroup.h"
#include "fonts/zpfont.h"
#include "fonts/zpsysfonts.h"
#include "fonts/zptextunicode.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "text/zptlgalley.h"
#include "text/zptext.h"
#include "text/zptextcluster.h"
#include "text/test_zptext_fixture.h"
#include "document/zpdoc_state.h"
#include "text/zpdoclayout.h"

namespace {

// Checks the functions that read and change a text visual against runs made in two ways: show and
// showAll load a page from a content stream and hand out its runs, while runOf builds a heap run
// from hand-placed characters. The tests then write record fields such as flags, renderMode, font
// or single codes directly and compare what the zpText functions report. Runs of a loaded page are
// left to that page, whereas heap runs go back through zpTextFree and returned arrays and strings
// through free. Expected positions and gaps follow from the widths in testFont, where A is 500 and
// B and the space are 250 thousandths of the font size.
class TextAccess : public TextPageTest {
 protected:
  TextAccess() { mediaBox = "0 0 300 300"; }
  // Parses PDF syntax into an object of the wanted kind with the parse context of the loaded
  // document, so a page must be loaded first. The check is an EXPECT because a function that
  // returns a value cannot use ASSERT; after a failure the test goes on with whatever out holds.
  ZPObj eval(const std::string& text, int kind) {
    ZPObj out{};
    EXPECT_EQ(zpDocEvalString(doc, doc->file.parseContext, &out, text.c_str(), kind), 0) << dvkErrorGetMessage();
    return out;
  }
};

// A heap text visual in font whose characters run from start to end points, two floats each.
ZPText* runOf(ZPFont* font, const std::vector<std::vector<float>>& points) {
  // Each inner vector must hold four floats, start x, start y, end x, end y, since they are
  // indexed unchecked. The array is made without a pool, and the caller releases the finished run
  // with zpTextFree.
  ZPCharArray* chars = zpCharArrayCreate(nullptr, points.size(), "test run");
  chars->count = points.size();
  for (size_t i = 0; i < points.size(); i++) {
    chars->chars[i].code = 65;
    zpCharSetStart(&chars->chars[i], ZPPoint{points[i][0], points[i][1]});
    zpCharSetEnd(&chars->chars[i], ZPPoint{points[i][2], points[i][3]});
  }
  // The box is the same for any points, so tests on these runs have to look at character positions
  // and not at the bounds of the visual.
  ZPRect box{0, 0, 100, 100};
  return zpTextCreate(font, 10, 0, &box, chars);
}

// Restores the outline display setting of the thread.
struct OutlinesShown {
  int32_t old;
  // The setter returns the setting it replaces, which is kept in old. Because the destructor puts
  // it back, an ASSERT that leaves the test early cannot leak the setting into the next test.
  explicit OutlinesShown(int32_t on) : old(zpSetShowOutlines(on)) {}
  ~OutlinesShown() { zpSetShowOutlines(old); }
};

}  // namespace

// The \t in the C++ literal puts a real tab byte, code 9, into the shown string, so the run holds
// the codes 65, 9 and 66.
TEST_F(TextAccess, CodesAndUnicodeOfARun) {
  ZPText* t = show("BT /F1 10 Tf 100 200 Td (A\tB) Tj ET");
  ASSERT_NE(t, nullptr);
  ZPVisual* v = &t->header;
  EXPECT_EQ(zpTextGetFont(v), t->font);
  EXPECT_EQ(zpTextGetCode(v), 65);
  EXPECT_EQ(zpTextGetCodeCount(v), 3);
  ZPCharArray* codes = zpTextDupCodes(v);
  ASSERT_NE(codes, nullptr);
  ASSERT_EQ(codes->count, 3u);
  // The duplicate must be a separate array: it is freed below while the run goes on using its own.
  EXPECT_NE(codes, t->chars);
  EXPECT_EQ(codes->chars[2].code, 66);
  free(codes);
  // A control code reads as a space.
  ZPCharArray* text = zpTextGetUnicode(v);
  ASSERT_NE(text, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(text->count, 3u);
  EXPECT_EQ(text->chars[0].unicode, u'A');
  EXPECT_EQ(text->chars[1].unicode, u' ');
  EXPECT_EQ(text->chars[2].unicode, u'B');
  free(text);
  // Values of a visual that holds Unicode are their own reading.
  uint16_t old = zpTextSetIsUnicode(v, 1);
  EXPECT_TRUE(zpTextIsUnicode(v));
  text = zpTextGetUnicode(v);
  ASSERT_NE(text, nullptr);
  // With the flag set the code 66 is returned as it is; it equals the letter B, so the number
  // matches the mapped reading above.
  EXPECT_EQ(text->chars[2].unicode, 66);
  free(text);
  zpTextSetIsUnicode(v, 0);
  // The setter returned the whole flags word from before the change. Setting and clearing the bit
  // must lead back to that word, so no other flag may be touched.
  EXPECT_EQ(t->flags, old);
  // Not a text visual.
  EXPECT_EQ(zpTextGetCode(nullptr), -1);
  // A null visual gives -1 as a code but a null pointer as an array, and the error code is read
  // after both calls.
  EXPECT_EQ(zpTextGetUnicode(nullptr), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
}

TEST_F(TextAccess, BreakMarkersAreNoCharacters) {
  // Letter spacing wider than the space leaves a marker between A and B.
  ZPText* t = show("BT /F1 1 Tf 0.4 Tc (AB) Tj ET");
  ASSERT_NE(t, nullptr);
  // At size 1 the space is 0.25 wide and the letter spacing 0.4, so loading puts an entry between
  // the letters: A, marker, B. The marker counts in the raw array but has no position, which is
  // how the readers below recognise it and come down to two entries.
  ASSERT_EQ(t->chars->count, 3u);
  EXPECT_TRUE(zpTextPosIsUnset(&t->chars->chars[1]));
  ZPCharArray* laid = zpCharArrayFromCodes(t->chars);
  ASSERT_NE(laid, nullptr);
  EXPECT_EQ(laid->count, 2u);
  free(laid);
  ZPCharArray* text = zpTextGetUnicode(&t->header);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->count, 2u);
  free(text);
}

// Render mode 5 strokes and clips. The low bits of renderMode hold this mode, and bit 0x10 is a
// separate flag that the setter must carry over: 0x15 set to mode 2 gives 0x12.
TEST_F(TextAccess, RenderModeAndPaint) {
  ZPText* t = show("BT /F1 10 Tf 0 1 0 rg 2 w 5 Tr (A) Tj ET");
  ASSERT_NE(t, nullptr);
  ZPVisual* v = &t->header;
  EXPECT_EQ(zpTextGetRenderMode(v), 5);
  t->renderMode |= 0x10;
  zpTextSetRenderMode(v, 2);
  EXPECT_EQ(t->renderMode, 0x12);  // bit 4 kept
  ZPColour fill{}, stroke{};
  zpTextGetColours(v, &fill, &stroke);
  EXPECT_EQ(fill.components[1], 1);
  EXPECT_EQ(zpTextGetStrokeWidth(v), 2);
  // Modes 4 to 7 paint like 0 to 3 and also clip, so 0 and 4 fill, 1 and 5 stroke, 2 and 6 do
  // both, 3 and 7 do neither.
  for (int mode = 0; mode < 8; mode++) {
    bool fills = mode == 0 || mode == 2 || mode == 4 || mode == 6;
    bool strokes = mode == 1 || mode == 2 || mode == 5 || mode == 6;
    EXPECT_EQ(zpTextModeFills(mode), fills ? 1 : 0) << mode;
    // The extra bit 0x10 is passed in on purpose: the function has to mask it off before it looks
    // at the mode.
    EXPECT_EQ(zpTextModeStrokes(mode | 0x10), strokes ? 1 : 0) << mode;
  }
  // Runs of the content stream are unshaped and undecorated.
  EXPECT_FALSE(zpTextIsShaped(t));
  EXPECT_EQ(zpTextGetClusterHead(t), nullptr);
  // Cleared after the cluster query, so that the error check below speaks for the predicates in
  // between: answering no for a plain run must not raise an error.
  dvkErrorClear();
  EXPECT_FALSE(zpTextIsUnderlined(v));
  EXPECT_FALSE(zpTextIsStruck(v));
  EXPECT_FALSE(zpTextIsFakeBold(v));
  EXPECT_FALSE(zpTextIsLayoutSpace(v));
  EXPECT_EQ(zpTextGetClusterYOffset(t), 0);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  EXPECT_FALSE(zpTextIsBlankMarker(v));
  t->chars->chars[0].code = ZPTEXT_BLANK;
  EXPECT_TRUE(zpTextIsBlankMarker(v));

  // A layout space is a gap marker: a blank in the control font, of a run laid out in a line. A
  // blank of the page's own font is a typed space.
  ZPFont* control = zpDocCreateControlFont(doc);
  ASSERT_NE(control, nullptr);
  ZPFont* own = t->font;
  // Just the address of this int is used, as a line pointer that is not null. The predicate may
  // test the pointer but must not read through it.
  int dummy = 0;
  // The first row meets all three conditions; each of the others drops one, so a predicate that
  // forgot a condition would fail on exactly that row.
  const struct {
    bool laidOut, inControl, blank, space;
  } cases[] = {{true, true, true, true}, {false, true, true, false}, {true, false, true, false}, {true, true, false, false}};
  for (const auto& c : cases) {
    t->line = c.laidOut ? reinterpret_cast<ZPTLine*>(&dummy) : nullptr;
    t->font = c.inControl ? control : own;
    t->chars->chars[0].code = c.blank ? ZPTEXT_BLANK : 65;
    EXPECT_EQ(zpTextIsLayoutSpace(v), c.space ? 1 : 0) << c.laidOut << c.inControl << c.blank;
  }
  EXPECT_EQ(dvkErrorGetCode(), 0);
  // The local dummy ends with this test body while the run belongs to the page, so the pointer to
  // it is taken out again, and the run gets its own font back.
  t->line = nullptr;
  t->font = own;
}

TEST_F(TextAccess, ExplodeKeepsEveryGlyphWhereTheRunHadIt) {
  // The matrix turns the text a quarter and scales it by 10, so the run climbs the page. By the
  // PDF text rules A advances (0.5 * 10 + 1) * 10 = 60 units and B (0.25 * 10 + 1) * 10 = 35, with
  // the rise shifting glyphs sideways. A split that ignored spacing, rise or rotation would
  // misplace the last A.
  ZPText* t = show("BT /F1 10 Tf 1 Tc 2 Ts 0 10 -10 0 100 50 Tm (ABA) Tj ET");
  ASSERT_NE(t, nullptr);
  t->flags |= ZP_TEXT_LINE_BREAK;
  t->lineBreakCount = 2;
  zpCharSetUnset(&t->chars->chars[1]);  // a marker: no character
  int32_t count = 0;
  ZPVisual** parts = zpTextExplode(page->visPool, &t->header, &count);
  ASSERT_NE(parts, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(count, 2);
  // Index in the run of the character behind each part: entry 1 was unset and yields no part, so
  // part 1 comes from entry 2.
  const uint64_t source[] = {0, 2};
  for (int i = 0; i < count; i++) {
    ZPText* c = zpVisualAsText(parts[i]);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->chars->count, 1u);
    // The parts' characters live in the page's pool, so the free below releases just the array of
    // pointers and not the parts themselves.
    EXPECT_TRUE(zpPageOwnsMemory(page, c->chars));
    ZPPoint want = zpCharGetStart(&t->chars->chars[source[i]]);
    ZPPoint got = zpCharGetStart(&c->chars->chars[0]);
    EXPECT_NEAR(got.x, want.x, 1e-3) << i;
    EXPECT_NEAR(got.y, want.y, 1e-3) << i;
    ZPPoint wantEnd = zpCharGetEnd(&t->chars->chars[source[i]]);
    // The end is compared in y because that is the direction in which this rotated run advances.
    EXPECT_NEAR(zpCharGetEnd(&c->chars->chars[0]).y, wantEnd.y, 1e-3) << i;
  }
  // Only the first character carries the run's flags and break count.
  EXPECT_EQ(reinterpret_cast<ZPText*>(parts[0])->lineBreakCount, 2);
  EXPECT_EQ(reinterpret_cast<ZPText*>(parts[1])->lineBreakCount, 0);
  EXPECT_EQ(reinterpret_cast<ZPText*>(parts[1])->flags & ZP_TEXT_LINE_BREAK, 0);
  // Exploding reads the source run and leaves its break count in place.
  EXPECT_EQ(t->lineBreakCount, 2);
  free(parts);
  EXPECT_EQ(zpTextExplode(page->visPool, nullptr, &count), nullptr);
}

TEST_F(TextAccess, PagesWithTextRunsLoadAndNeedNoFurtherSetup) {
  ZPText* t = show("BT /F1 10 Tf (A) Tj ET");
  ASSERT_NE(t, nullptr);
  // The page was already made ready when show loaded it; running both passes again must still
  // report success. Their effect on the runs is not compared here.
  EXPECT_EQ(zpPageSetupTextVisuals(page), 0);
  EXPECT_EQ(zpPageJoinTextRuns(page), 0);
}

TEST_F(TextAccess, AFieldIdInTheAttributesMarksFieldText) {
  ZPText* t = show("BT /F1 10 Tf (A) Tj ET");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(zpTextHasField(&t->header), 0);
  t->textAttribs = zpDictCreate(doc);
  ASSERT_NE(t->textAttribs, nullptr);
  // An empty attribute dictionary is not enough: the answer turns to 1 once the FID key is
  // present.
  EXPECT_EQ(zpTextHasField(&t->header), 0);
  ASSERT_EQ(zpDictPutInt(t->textAttribs, "FID", 7), 0);
  EXPECT_EQ(zpTextHasField(&t->header), 1);
  EXPECT_EQ(zpTextHasField(nullptr), 0);
}

TEST_F(TextAccess, RenderModesDecideWhatIsPaintedAndWithWhichColour) {
  std::string content = "BT /F1 10 Tf 1 0 0 rg 0 0 1 RG 2 w";
  // Colours and line width persist from one Tj to the next, so the eight runs differ in their
  // render mode alone, and runs[m] is the one shown with mode m.
  for (int mode = 0; mode < 8; mode++) content += " " + std::to_string(mode) + " Tr (A) Tj";
  std::vector<ZPText*> runs = showAll(content + " ET");
  ASSERT_EQ(runs.size(), 8u);
  for (int mode = 0; mode < 8; mode++) {
    SCOPED_TRACE(mode);
    ZPVisual* v = &runs[mode]->header;
    bool fills = mode == 0 || mode == 2 || mode == 4 || mode == 6;
    bool strokes = mode == 1 || mode == 2 || mode == 5 || mode == 6;
    runs[mode]->renderMode |= 0x10;  // the Show Invisibles bit is no part of the mode
    EXPECT_EQ(zpTextGetRenderMode(v), mode);
    ZPColour fill{}, stroke{};
    zpTextGetColours(v, &fill, &stroke, 0);
    // useMark is what tells a painted colour (-3) from an unpainted one (-1). The components are
    // filled in either way, as the next two checks show for modes such as 3 that paint nothing.
    EXPECT_EQ(fill.useMark, fills ? -3 : -1);
    EXPECT_EQ(stroke.useMark, strokes ? -3 : -1);
    EXPECT_EQ(fill.components[0], 1);
    EXPECT_EQ(stroke.components[2], 1);
    // The colour a character shows: stroke only where it strokes without filling.
    EXPECT_EQ(zpTextGetColour(v), mode == 1 || mode == 5 ? &runs[mode]->strokeColour : &runs[mode]->fillColour);
    // The width of 2 set by the content is reported just where the mode strokes; the others answer
    // 0.
    EXPECT_EQ(zpTextGetStrokeWidth(v), strokes ? 2 : 0);
    // The colour kinds are swapped on the run one side at a time and put back, so each answer
    // comes from a single side. A pattern fill counts in mode 0 but not in mode 1, a shade stroke
    // the other way round, and in mode 2 both count.
    runs[mode]->fillColour.kind = ZP_CS_PATTERN;
    EXPECT_EQ(zpTextHasPatternColour(v), fills ? 1 : 0);
    runs[mode]->fillColour.kind = ZP_CS_DEVICE_RGB;
    runs[mode]->strokeColour.kind = ZP_CS_SHADE;
    EXPECT_EQ(zpTextHasPatternColour(v), strokes ? 1 : 0);
    runs[mode]->strokeColour.kind = ZP_CS_DEVICE_RGB;
  }
  // While outlines are shown every character counts as filled; unforced, no colour is told.
  OutlinesShown outlines(1);
  for (int mode = 0; mode < 8; mode++) {
    SCOPED_TRACE(mode);
    ZPColour fill{}, stroke{};
    // With the last argument 1 the run's own red fill is given as painted in all eight modes, even
    // those that stroke or paint nothing.
    zpTextGetColours(&runs[mode]->header, &fill, &stroke, 1);
    EXPECT_EQ(fill.useMark, -3);
    EXPECT_EQ(fill.components[0], 1);
    zpTextGetColours(&runs[mode]->header, &fill, &stroke, 0);
    // fill and stroke still hold the answer of the forced call, so the second call has to
    // overwrite the kind and both marks rather than leave them alone.
    EXPECT_EQ(fill.kind, ZP_CS_DEVICE_GRAY);
    EXPECT_EQ(fill.useMark, -1);
    EXPECT_EQ(stroke.useMark, -1);
  }
  EXPECT_EQ(zpTextGetColour(nullptr), nullptr);
  EXPECT_EQ(zpTextGetRenderMode(nullptr), 0);
}

TEST_F(TextAccess, ColoursDifferOnlyInWhatIsPainted) {
  std::vector<ZPText*> runs =
      showAll("BT /F1 10 Tf 0 Tr 1 0 0 rg 0 0 1 RG (A) Tj 0 1 0 RG (A) Tj 0 1 0 rg (A) Tj 2 Tr (A) Tj ET");
  // The runs are: red fill with blue stroke, red with green, green with green, all in mode 0, and
  // last green with green in mode 2. Neighbours thus differ in one thing at a time.
  ASSERT_EQ(runs.size(), 4u);
  ZPVisual* a = &runs[0]->header;
  EXPECT_EQ(zpTextColoursDiffer(a, &runs[1]->header), 0);  // only the unused stroke colour differs
  EXPECT_EQ(zpTextColoursDiffer(a, &runs[2]->header), 1);
  EXPECT_EQ(zpTextColoursDiffer(&runs[2]->header, &runs[3]->header), 1);  // one strokes, one does not
  EXPECT_EQ(zpTextColoursDiffer(a, a), 0);
  // A missing partner counts as no difference, not as an error.
  EXPECT_EQ(zpTextColoursDiffer(a, nullptr), 0);
  ZPColour red{};
  zpColourSetRGB(&red, 1, 0, 0);
  // With a red fill the third run matches the first again. Both are in mode 0, so the comparison
  // does not tell what the null stroke argument did to the stroke colour.
  zpTextSetColours(&runs[2]->header, &red, nullptr);
  EXPECT_EQ(zpTextColoursDiffer(a, &runs[2]->header), 0);
  // No colour catalogue has been built: no index.
  int32_t fill = 0, stroke = 0;
  EXPECT_EQ(zpTextGetColourIndexes(a, &fill, &stroke), 0);
  // Both outputs started at 0, so -2 proves that they are written even when the call returns 0.
  EXPECT_EQ(fill, -2);
  EXPECT_EQ(stroke, -2);
}

TEST_F(TextAccess, GroupRenderModeReachesTheTextOfAGroupAndBlackensIt) {
  std::vector<ZPText*> runs = showAll("BT /F1 10 Tf 1 0 0 rg (A) Tj (B) Tj (C) Tj ET");
  ASSERT_EQ(runs.size(), 3u);
  // Copies of the runs inside a Text group inside a Select group; the last in the control font.
  ZPFont control = *runs[0]->font;
  // Copying the font record and adding one kind bit gives a font that differs from the run's own
  // in nothing but being a control font.
  control.kind |= ZPFONT_KIND_CONTROL;
  ZPVisual* outer = zpGroupCreate(page, ZPGROUP_SELECT, nullptr, nullptr);
  ZPVisual* inner = zpGroupCreate(page, ZPGROUP_TEXT, nullptr, nullptr);
  ASSERT_TRUE(outer && inner);
  zpGroupAppendChild(outer, inner);
  std::vector<ZPText*> copies;
  for (ZPText* t : runs) {
    // Copies are appended because the loaded runs are already linked into the page's display list.
    copies.push_back(zpTextCopy(page->visPool, t));
    zpGroupAppendChild(inner, &copies.back()->header);
  }
  copies[2]->font = &control;
  copies[0]->renderMode |= 0x10;
  // Called on the outer group, the mode has to pass through the nested group to reach the copies.
  zpTextGroupSetRenderMode(outer, 7);
  for (ZPText* t : copies) EXPECT_EQ(zpTextGetRenderMode(&t->header), 7);
  // The flag bit survives here too: 0x10 with mode 7 is 0x17.
  EXPECT_EQ(copies[0]->renderMode, 0x17);
  // The red fill of the content becomes gray 0, which is black. The copy in the control font keeps
  // its RGB fill although it takes the mode.
  EXPECT_EQ(copies[1]->fillColour.kind, ZP_CS_DEVICE_GRAY);
  EXPECT_EQ(copies[1]->fillColour.components[0], 0);
  EXPECT_EQ(copies[2]->fillColour.kind, ZP_CS_DEVICE_RGB);  // control marks keep theirs
  // A single visual takes the mode with the siblings that follow it.
  zpTextGroupSetRenderMode(&copies[1]->header, 0);
  // Starting from the second copy, the change runs forward to the third, and the first keeps the 7
  // from the earlier call.
  EXPECT_EQ(zpTextGetRenderMode(&copies[0]->header), 7);
  EXPECT_EQ(zpTextGetRenderMode(&copies[2]->header), 0);
}

TEST_F(TextAccess, ClippedAwayFlag) {
  ZPText* t = show("BT /F1 10 Tf (A) Tj ET");
  ASSERT_NE(t, nullptr);
  ZPVisual* v = &t->header;
  // Setting or clearing the flag reports 1 only if it changed. Clearing it also turns mode 3,
  // invisible, into 0, but leaves mode 2 alone; a run that was not clipped keeps mode 3, since its
  // invisibility did not come with the flag.
  struct Case {
    bool clipped;
    int mode, on;
    int result;
    bool clippedAfter;
    int modeAfter;
  } cases[] = {
      {false, 0, 1, 1, true, 0},  {true, 3, 1, 0, true, 3},  {true, 3, 0, 1, false, 0},
      {false, 3, 0, 0, false, 3}, {true, 2, 0, 1, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clipped << " " << c.mode << " " << c.on);
    t->flags = c.clipped ? ZPTEXT_CLIPPED : 0;
    t->renderMode = static_cast<uint8_t>(0x10 | c.mode);
    // Reset per row so that the count shows whether this one call marked the page as edited, which
    // must happen exactly when the result is 1.
    page->editCount = 0;
    EXPECT_EQ(zpTextSetClipped(page, v, c.on), c.result);
    EXPECT_EQ((t->flags & ZPTEXT_CLIPPED) != 0, c.clippedAfter);
    EXPECT_EQ(t->renderMode, 0x10 | c.modeAfter);
    EXPECT_EQ(page->editCount != 0, c.result == 1);
  }
  EXPECT_EQ(zpTextSetClipped(page, nullptr, 1), 0);
  // A galley clears the flag of all its characters.
  auto* galley = reinterpret_cast<ZPTextGalley*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT_GALLEY, nullptr));
  ASSERT_NE(galley, nullptr);
  // The visual is created by its kind alone, so its group part is made a text group by hand before
  // children are added.
  galley->group.kind = ZPGROUP_TEXT;
  std::vector<ZPText*> inside;
  for (int i = 0; i < 2; i++) {
    inside.push_back(zpTextCopy(page->visPool, t));
    inside.back()->flags = ZPTEXT_CLIPPED;
    // Flag and invisible mode are set together, the state in which clearing must also make the
    // character visible again.
    inside.back()->renderMode = 3;
    zpGroupAppendChild(&galley->group.header, &inside.back()->header);
  }
  zpGalleyClearClipped(galley);
  for (ZPText* c : inside) {
    EXPECT_EQ(c->flags & ZPTEXT_CLIPPED, 0);
    EXPECT_EQ(zpTextGetRenderMode(&c->header), 0);
  }
}

TEST_F(TextAccess, MatrixGivesAngleHorizontalScaleAndSkew) {
  // The angle is that of the matrix's first axis: 0 1 -1 0 gives 90 degrees, and -1 0 0 1 gives
  // 180. The scale joins Tz with the matrix's own stretch, so 2 0 0 1 reads as 200. In the row
  // with slant 0.5, dividing by the slanted axis length 1.118 would give 134 instead of 150. A
  // slant of 0.5 does not count as skewed, one of 2 does.
  struct Case {
    const char* state;
    double angle;
    float scale;
    bool skewed;
  } cases[] = {
      {"100 100 Td", 0, 100, false},
      {"50 Tz 0 1 -1 0 100 100 Tm", 90, 50, false},
      {"0.7071 -0.7071 0.7071 0.7071 100 100 Tm", -45, 100, false},
      // A slant is no narrower face.
      {"150 Tz 1 0 0.5 1 10 10 Tm", 0, 150, false},
      {"-1 0 0 1 200 100 Tm", 180, 100, false},
      {"2 0 0 1 10 10 Tm", 0, 200, false},
      {"1 0 2 1 10 10 Tm", 0, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    ZPText* t = show(std::string("BT /F1 10 Tf ") + c.state + " (A) Tj ET");
    ASSERT_NE(t, nullptr);
    ZPVisual* v = &t->header;
    EXPECT_NEAR(zpTextGetAngle(v), c.angle, 0.01);
    EXPECT_NEAR(zpTextGetHorizScale(v), c.scale, 0.01);
    EXPECT_EQ(zpTextIsSkewed(v), c.skewed ? 1 : 0);
    // Setting a scale and going back restores the matrix.
    ZPMatrix before = zpTextGetMatrix(v);
    zpTextSetHorizScale(v, 50);
    EXPECT_NEAR(zpTextGetHorizScale(v), 50, 0.01);
    EXPECT_NEAR(zpTextGetAngle(v), c.angle, 0.01);
    // The record keeps the percentage as well as the matrix, and the two have to change together.
    EXPECT_EQ(t->horizontalScale, 50);
    zpTextSetHorizScale(v, c.scale);
    ZPMatrix after = zpTextGetMatrix(v);
    // All six entries are compared, so the round trip must neither move the run nor lose its
    // rotation or slant.
    for (int i = 0; i < 6; i++) EXPECT_NEAR((&after.a)[i], (&before.a)[i], 1e-4) << i;
    zpTextSetHorizScale(v, 0);  // no scale at all is refused
    EXPECT_NEAR(zpTextGetHorizScale(v), c.scale, 0.01);
  }
  ZPMatrix none = zpTextGetMatrix(nullptr);
  // No visual gives a zero matrix, not an identity, so a caller can tell it from that of an
  // unscaled run.
  EXPECT_EQ(none.a, 0);
  EXPECT_EQ(none.d, 0);
}

TEST_F(TextAccess, ControlFontMarksAndTabs) {
  ZPText* t = show("BT /F1 10 Tf (A) Tj ET");
  ASSERT_NE(t, nullptr);
  ZPFont control = *t->font;
  control.kind |= ZPFONT_KIND_CONTROL;
  // In the control font code 9 is a tab, 10 ends a paragraph and also counts as a break, and 13 is
  // a break alone. In the page's font the codes 9 and 10 are no marks and read as a space, 32.
  struct Case {
    uint16_t code;
    bool control;
    int tab, para, brk;
    uint16_t unicode;
  } cases[] = {
      {9, true, 1, 0, 0, 9},    {10, true, 0, 1, 1, 10},  {13, true, 0, 0, 1, 13},
      {65, true, 0, 0, 0, 65},  {9, false, 0, 0, 0, 32},  {10, false, 0, 0, 0, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << (c.control ? " control" : ""));
    // runOf writes code 65 into each character, so the code under test is put in afterwards.
    ZPText* run = runOf(c.control ? &control : t->font, {{0, 0, 5, 0}});
    ASSERT_NE(run, nullptr);
    run->chars->chars[0].code = c.code;
    ZPVisual* v = &run->header;
    EXPECT_EQ(zpTextIsTabChar(v), c.tab);
    EXPECT_EQ(zpTextIsTab(v), c.tab);
    EXPECT_EQ(zpTextIsParaMark(v), c.para);
    EXPECT_EQ(zpTextIsBreakChar(v), c.brk);
    ZPCharArray* values = zpTextGetUnicode(v);
    ASSERT_NE(values, nullptr) << dvkErrorGetMessage();
    ASSERT_EQ(values->count, 1u);
    EXPECT_EQ(values->chars[0].unicode, c.unicode);
    free(values);
    // The control font holds no Unicode values, whatever the flag says.
    zpTextSetIsUnicode(v, 1);
    EXPECT_EQ(zpTextIsUnicode(v), c.control ? 0 : 1);
    // The control font counts as having a character map, while the test font, which has no
    // ToUnicode entry, does not.
    EXPECT_EQ(zpTextHasCharMap(v), c.control ? 1 : 0);
    zpTextFree(run);
  }
  // The marks of a tab's advance and of a tab leader.
  struct Mark {
    uint16_t flags;
    float width;
    int tab, leader;
  } marks[] = {
      {0, 0, 0, 0},
      {ZP_TEXT_TAB, 0, 0, 0},
      {ZP_TEXT_TAB, 12, 1, 1},
      {ZP_TEXT_TAB_TRAILERS, 12, 0, 1},
  };
  for (const Mark& m : marks) {
    SCOPED_TRACE(testing::Message() << m.flags << " " << m.width);
    t->flags = m.flags;
    t->tabWidth = m.width;
    EXPECT_EQ(zpTextIsTab(&t->header), m.tab);
    EXPECT_EQ(zpTextIsLeaderRun(&t->header), m.leader);
  }
}

TEST_F(TextAccess, UnicodeTextsThroughTheFontsMap) {
  // A ToUnicode map: A stands for two letters, B for a control character.
  std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def /CMapType 2 def\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "2 beginbfchar <41> <00480069> <42> <0007> endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end";
  // A symbolic font: one marked Nonsymbolic reads its glyph names before its map.
  std::string font = testFont();
  // The count 9 is the length of "/Flags 32"; it has to change along with the searched text.
  font.replace(font.find("/Flags 32"), 9, "/Flags 4");
  // Inserted before the closing >> of the font dictionary. Object 5 is the number of the first
  // extra object, here the map stream passed to loadContent.
  font.insert(font.size() - 2, " /ToUnicode 5 0 R");
  ZPVisual* first = loadContent("BT /F2 10 Tf (AB) Tj ET", "0 0 300 300", "<< /Font << /F2 " + font + " >> >>",
                                {"<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream"});
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  ZPVisual* v = first;
  while (v && !zpVisualAsText(v)) v = zpVisualWalkNext(v);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(zpTextHasCharMap(v), 1);
  // A maps to two values, H and i, and the single-character reader gives the first of them.
  EXPECT_EQ(zpTextGetUnichar(v), u'H');
  ichar* text = zpTextGetUnicodeStr(v);
  ASSERT_NE(text, nullptr) << dvkErrorGetMessage();
  // Two codes become three characters: A gives H and i, and the control value 7 that B maps to
  // reads as a space. The code string further down bypasses the map and stays AB.
  EXPECT_EQ(std::u16string(text), u"Hi ");
  free(text);
  ichar* codes = zpTextGetCodeStr(v);
  ASSERT_NE(codes, nullptr);
  EXPECT_EQ(std::u16string(codes), u"AB");
  free(codes);
  // Held as Unicode, a code is its own value.
  zpTextSetIsUnicode(v, 1);
  // With the flag set the map is skipped, so the same run that gave H now gives A.
  EXPECT_EQ(zpTextGetUnichar(v), u'A');
  EXPECT_EQ(zpTextGetUnichar(nullptr), 0);
  EXPECT_EQ(zpTextGetUnicodeStr(nullptr), nullptr);
}

TEST_F(TextAccess, GapsBetweenCharacters) {
  ZPText* t = show("BT /F1 10 Tf (A) Tj ET");
  ASSERT_NE(t, nullptr);
  // Builds one character more than there are gaps, puts characters 0 to split into the first run
  // and the rest into the second, and frees both once the common gap is read. The gap at index
  // split is therefore the one between the two runs.
  auto gapsOf = [&](const std::vector<float>& gaps, size_t split) {
    // Characters 1 wide on one baseline, the given gaps apart, cut into two runs at split.
    std::vector<std::vector<float>> a, b;
    float x = 0;
    for (size_t i = 0; i <= gaps.size(); i++) {
      (i <= split ? a : b).push_back({x, 0, x + 1, 0});
      // The last character has no gap after it, so the index check keeps gaps from being read past
      // its end.
      x += 1 + (i < gaps.size() ? gaps[i] : 0);
    }
    ZPText* runs[2] = {runOf(t->font, a), runOf(t->font, b)};
    ZPVisual* list[2] = {&runs[0]->header, &runs[1]->header};
    float common = zpTextCommonGap(list, 2);
    zpTextFree(runs[0]);
    zpTextFree(runs[1]);
    return common;
  };
  // The gaps 1.0, 1.25 and 1.125 lie within 0.3 of each other and outvote 5.0. The result is the
  // first of them, not their mean of 1.125.
  EXPECT_FLOAT_EQ(gapsOf({1.0f, 1.25f, 5.0f, 1.125f}, 1), 1.0f);
  EXPECT_FLOAT_EQ(gapsOf({1.0f, 1.5f, 2.0f, 2.5f}, 2), 0.0f);  // no two within 0.3
  // The first 3.0 lies between the two runs. Without it the pair 1.0 and 1.125 would win, so this
  // row also shows that the gap across a run boundary counts.
  EXPECT_FLOAT_EQ(gapsOf({3.0f, 1.0f, 3.125f, 1.125f}, 0), 3.0f);  // a tie goes to the earliest
  // Three gaps near 1 beat the two near 3, and the leading 5.0, alone in its group, gains nothing
  // from coming first.
  EXPECT_FLOAT_EQ(gapsOf({5.0f, 1.0f, 1.125f, 1.25f, 3.0f, 3.125f}, 3), 1.0f);
  EXPECT_EQ(zpTextCommonGap(nullptr, 3), 0);
  // The gap from one run to the next skips entries never laid out.
  ZPText* a = runOf(t->font, {{0, 0, 4, 0}, {99, 98, 97, 96}});
  ZPText* b = runOf(t->font, {{99, 98, 97, 96}, {7, 4, 9, 4}});
  // Measured from the end (4, 0) to the start (7, 4) as a straight distance: the square root of 3
  // * 3 + 4 * 4 is 5.
  EXPECT_FLOAT_EQ(zpTextGapTo(&a->header, &b->header), 5.0f);
  EXPECT_EQ(zpTextGapTo(&a->header, nullptr), 0);
  ZPVisual* list[2] = {&a->header, &b->header};
  // These runs have a single usable gap, and one gap alone is not common.
  EXPECT_EQ(zpTextCommonGap(list, 2), 0);
  ZPCharArray* set = zpTextDupSetCodes(&b->header);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->count, 1u);
  free(set);
  zpTextPosSetUnset(&a->chars->chars[0]);
  EXPECT_TRUE(zpTextPosIsUnset(&a->chars->chars[0]));
  zpTextFree(a);
  zpTextFree(b);
  EXPECT_TRUE(zpRealNear(1.0, 1.09));
  EXPECT_FALSE(zpRealNear(1.0, 1.11));
}

TEST_F(TextAccess, MarkedContentIsToldOnlyWhileTheSavedStructureHolds) {
  ZPText* t = show("BT /F1 10 Tf (A) Tj ET");
  ASSERT_NE(t, nullptr);
  ZPVisual* v = &t->header;
  t->hasMcid = 1;
  // Presence is held in hasMcid, so an id of 0 must not be taken for none.
  t->mcid = 0;  // a real id
  t->markedDict = zpDictCreate(doc);
  for (int valid : {0, 1}) {
    SCOPED_TRACE(valid);
    // While the saved structure is not valid, the id and the dictionary are withheld, but
    // zpTextHasMarkedDict still answers 1 because the run goes on holding it.
    zpDocChanges(doc)->structureValid = valid;
    EXPECT_EQ(zpTextHasMCID(v), valid);
    EXPECT_EQ(zpTextGetMarkedDict(v), valid ? t->markedDict : nullptr);
    EXPECT_EQ(zpTextHasMarkedDict(v), 1);
  }
  t->mcid = 7;
  EXPECT_EQ(zpTextGetMCID(v), 7);
  zpTextClearMCID(v);
  zpTextClearMarkedDict(v);
  // The loop left the structure valid, so this 0 comes from the clearing and not from withheld
  // content.
  EXPECT_EQ(zpTextHasMCID(v), 0);
  EXPECT_EQ(zpTextHasMarkedDict(v), 0);
}

TEST_F(TextAccess, StyleFieldAndRecordFlags) {
  ZPText* t = show("BT /F1 10 Tf (AB) Tj ET");
  ASSERT_NE(t, nullptr);
  ZPVisual* v = &t->header;
  // A soft hyphen is said by the character's style.
  const std::pair<const char*, int> styles[] = {
      {"<< >>", 0}, {"<< /SoftHyphen 0 >>", 0}, {"<< /SoftHyphen 1 >>", 1}, {"<< /SoftHyphen true >>", 1}};
  for (const auto& [style, soft] : styles) {
    t->header.tag = eval(style, ZPOBJ_DICT);
    EXPECT_EQ(zpTextIsSoftHyphen(v), soft) << style;
  }
  // A field's characters show its colour, else the distinct colour of its number.
  ZPColour colour{}, distinct{};
  // The return value says whether the run belongs to a field. Even with 0 the colour is written,
  // as the one for number 0.
  EXPECT_EQ(zpTextGetFieldColour(v, &colour), 0);
  zpColourFromIndex(&distinct, 0);
  EXPECT_EQ(zpColourCompare(&colour, &distinct), 0);
  t->textAttribs = zpDictCreate(doc);
  ASSERT_EQ(zpDictPutInt(t->textAttribs, "FID", 3), 0);
  EXPECT_EQ(zpTextGetFieldColour(v, &colour), 1);
  zpColourFromIndex(&distinct, 3);
  EXPECT_EQ(zpColourCompare(&colour, &distinct), 0);
  // The entry for field 3 comes second, so it has to be found by its ID and not by its position.
  // Its green part of 0.5 sets it apart from the blue of field 2.
  zpDocText(doc)->namedStyles = eval("<< /Field [ << /ID 2 /Colour [0 0 1] >> << /ID 3 /Colour [1 0.5 0] >> ] >>", ZPOBJ_DICT).payload.dict;
  EXPECT_EQ(zpTextGetFieldColour(v, &colour), 1);
  EXPECT_EQ(colour.kind, ZP_CS_DEVICE_RGB);
  EXPECT_FLOAT_EQ(colour.components[1], 0.5f);
  zpDocText(doc)->namedStyles = nullptr;
  // Blank characters: every glyph draws nothing.
  EXPECT_EQ(zpTextIsBlank(v), 0);
  // Both codes of the run are marked, since a single glyph that draws would keep it from being
  // blank.
  zpFontSetBlankGlyph(t->font, 65, 1);
  zpFontSetBlankGlyph(t->font, 66, 1);
  EXPECT_EQ(zpTextIsBlank(v), 1);
  // Fields of the record.
  t->clipText = 4;
  t->lineBreakCount = 2;
  zpTextSetFakeBold(v, 1);
  zpTextMarkExport(v);
  EXPECT_EQ(zpTextGetClipGroup(v), 4);
  EXPECT_EQ(zpTextGetBreakCount(v), 2);
  EXPECT_EQ(zpTextIsFakeBold(v), 1);
  EXPECT_EQ(zpTextIsExportMarked(v), 1);
  EXPECT_EQ(zpTextGetFlags(v) & ZPTEXT_EXPORT_MARK, ZPTEXT_EXPORT_MARK);
  EXPECT_EQ(zpTextGetFontSize(v), 10);
  // A copy with codes of its own in the page's pool.
  ZPVisual* copy = zpTextDupWithCodes(v, page);
  ASSERT_NE(copy, v);
  EXPECT_NE(zpVisualAsText(copy)->chars, t->chars);
  EXPECT_TRUE(zpPageOwnsMemory(page, zpVisualAsText(copy)->chars));
  // Without a page there is no pool to copy into and the same visual comes back, so a caller must
  // compare the pointers before changing codes it takes for its own.
  EXPECT_EQ(zpTextDupWithCodes(v, nullptr), v);
}

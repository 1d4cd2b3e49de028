// Line layout and spacing: line geometry, spacing derived from character positions, baselines,
// fonts and sizes of lines, the fit of a chain in its boxes, leading and space after.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "content/text/zptextlayout.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "text/zptlchars.h"
#include "edit/zpselect.h"
#include "fonts/zpfont.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "text/test_zptline_fixture.h"
#include "text/zpstyle.h"
#include "text/zptlstyle.h"

namespace {

class LineMeasureTest : public TextLineTest {
 protected:
  // Places the line's characters one after another from (x, y) in page space, with gaps[i] points
  // after character i (missing gaps are 0); the line's start and baseline follow the first.
  // Characters of the test font are 5 points wide at size 10.
  static void place(ZPTLine* l, float x, float y, const std::vector<float>& gaps = {}) {
    ZPPoint pen{x, y};
    for (int32_t i = 0; i < l->count; i++) {
      ZPText* t = zpVisualAsText(l->chars[i]);
      t->matrix.e = pen.x;
      t->matrix.f = pen.y;
      ZPMatrix m = t->matrix;
      pen = zpTextComputeGlyphBoxes(t, &m);
      pen.x += size_t(i) < gaps.size() ? gaps[size_t(i)] : 0;
    }
    l->start = ZPPoint{x, y};
    l->baseline = y;
  }

  static ZPText* at(ZPTLine* l, int32_t i) { return zpVisualAsText(l->chars[i]); }

  static ZPPoint origin(ZPTLine* l, int32_t i) { return zpCharGetStart(&at(l, i)->chars->chars[0]); }

  // Puts a character of the code at the end of the line (a tab: the control font's).
  void append(ZPTLine* l, int code, bool control = false) {
    ASSERT_EQ(zpTLPutCharPtr(l, l->count, &ch(code, control)->header), 0);
  }

  // A paragraph dict with the given leading for the mark that ends the line.
  void leading(ZPTLine* l, const char* mode, float value, float spaceAfter = 0) {
    ZPDict* d = zpDictCreate(doc);
    ASSERT_NE(d, nullptr);
    if (mode) zpStyleSetName(d, "LeadingMode", zpNameIntern(mode));
    zpStyleSetReal(d, "Leading", value);
    zpStyleSetReal(d, "SpaceAfter", spaceAfter);
    at(l, l->count - 1)->paraStyle = d;
  }
};

TEST_F(LineMeasureTest, EmptyLineIsAZeroWidthBoxAroundItsBaseline) {
  ZPTLine* l = line("");
  l->left = 40;
  l->baseline = 100;
  l->dirtyBox = ZPRect{130, 0, 120, 10};
  zpTLMeasureLine(l);
  EXPECT_FLOAT_EQ(l->size, 12);
  EXPECT_FLOAT_EQ(l->box.left, 40);
  EXPECT_FLOAT_EQ(l->box.right, 40);
  EXPECT_NEAR(l->box.bottom, 97.6, 1e-4);
  EXPECT_NEAR(l->box.top - l->box.bottom, 14.4, 1e-4);
  EXPECT_TRUE(dvkRectEqual(&l->fullBox, &l->box));
  // The area to repaint grows to take the new extent in.
  EXPECT_FLOAT_EQ(l->dirtyBox.left, 0);
  EXPECT_FLOAT_EQ(l->dirtyBox.right, 40);
  EXPECT_FLOAT_EQ(l->dirtyBox.top, 130);
  EXPECT_NEAR(l->dirtyBox.bottom, 97.6, 1e-4);

  // On a page turned a quarter, the quad lies in the page's own space and the box as displayed.
  DVKQuadSpace turned{};
  ZPRect media{300, 0, 0, 300};
  zpPageFillQuadSpace(&turned, &media, 1);
  zpPageSetQuadSpace(page, &turned, 1);
  ZPTLine* t = line("");
  t->left = 40;
  t->baseline = 100;
  zpTLMeasureLine(t);
  EXPECT_NEAR(t->box.left, 40, 1e-4);
  EXPECT_NEAR(t->box.right, 40, 1e-4);
  EXPECT_NEAR(t->box.top - t->box.bottom, 14.4, 1e-4);
  ZPRect own;
  zpQuadBounds(&own, &t->quad);
  EXPECT_NEAR(own.right - own.left, 14.4, 1e-4);
  EXPECT_NEAR(own.top - own.bottom, 0, 1e-4);
}

TEST_F(LineMeasureTest, TrailingBlanksCountOnlyInTheFullBoxAndTheLastIsHidden) {
  zpFontSetBlankGlyph(font, ' ', 1);
  ZPTLine* l = line("a  ");
  place(l, 100, 200);
  ZPRect first;
  zpQuadBounds(&first, &at(l, 0)->header.quad);
  zpTLMeasureLine(l);
  // The only printable character is the first: the quad is its quad, 10% deeper.
  float height = first.top - first.bottom;
  EXPECT_NEAR(l->box.left, first.left, 1e-4);
  EXPECT_NEAR(l->box.right, first.right, 1e-4);
  EXPECT_NEAR(l->box.top, first.top, 1e-4);
  EXPECT_NEAR(l->box.bottom, first.bottom - 0.1 * height, 1e-4);
  EXPECT_NEAR(l->fullBox.right, 115, 1e-4);
  EXPECT_TRUE(dvkRectEqual(&l->dirtyBox, &l->fullBox));
  EXPECT_EQ(zpVisualIsRemoved(l->chars[1]), 0);
  EXPECT_EQ(zpVisualIsRemoved(l->chars[2]), 1);

  // A later layout puts text after the space: it shows again, and the quad reaches the new end.
  append(l, 'b');
  place(l, 100, 200);
  zpTLMeasureLine(l);
  EXPECT_EQ(zpVisualIsRemoved(l->chars[2]), 0);
  EXPECT_EQ(zpVisualIsRemoved(l->chars[3]), 0);  // not blank
  EXPECT_NEAR(l->box.right, 120, 1e-4);
}

TEST_F(LineMeasureTest, SpacingIsDerivedFromTheGapsAndReproducesThePositions) {
  // a b ' ' c ' ' d TAB e with gaps 0.3, 0.3, 0.8, 0.3, 4, 0.6, 0, -
  ZPTLine* l = line("ab c d");
  append(l, ZPTL_TAB, true);
  append(l, 'e');
  at(l, 6)->tabWidth = 0;
  place(l, 100, 200, {0.3f, 0.3f, 0.8f, 0.3f, 4, 0.6f, 12});
  float tabNatural = zpCharGetEnd(&at(l, 6)->chars->chars[0]).x - origin(l, 6).x;
  std::vector<ZPPoint> before;
  for (int32_t i = 0; i < l->count; i++) before.push_back(origin(l, i));

  ZPSelect* select = zpDocGetSelect(doc);
  ASSERT_EQ(zpSelectUndoBegin(select, "spacing"), 0);
  zpTLComputeSpacing(l);
  ASSERT_EQ(zpSelectUndoEndMark(select), 0);

  // A space after a letter set 0.3 apart, 0.8 wide: the letter's spacing and 0.5 of word spacing.
  EXPECT_NEAR(at(l, 2)->charSpacing, 0.3, 1e-4);
  EXPECT_NEAR(at(l, 2)->wordSpacing, 0.5, 1e-4);
  // A gap above 1 point after a space is all character spacing.
  EXPECT_NEAR(at(l, 4)->charSpacing, 4, 1e-4);
  EXPECT_NEAR(at(l, 4)->wordSpacing, 0, 1e-4);
  // Letters carry their gap and the word spacing of the space before them.
  EXPECT_NEAR(at(l, 0)->charSpacing, 0.3, 1e-4);
  EXPECT_NEAR(at(l, 3)->wordSpacing, 0.5, 1e-4);
  // The letter before a tab leaves its gap to the tab.
  EXPECT_NEAR(at(l, 5)->charSpacing, 0, 1e-4);
  // Before the last character: non-space width 20 points (and the tab's) set with 0.3 + 0.3 + 0.3
  // and the spaces' 0.3 + 4 extra; spaces 10 points with 0.5 extra.
  EXPECT_NEAR(l->charScale, (20 + tabNatural + 5.2) / (20 + tabNatural), 1e-4);
  EXPECT_NEAR(l->wordScale, (10 + 0.5) / 10, 1e-4);

  // Placing the characters again by their spacing puts every one where it stood (the tab moves
  // up to the letter before it and spans to the next character).
  ZPPoint pen = before[0];
  zpTLPlaceChars(l, 0, l->count, &pen);
  for (int32_t i = 0; i < l->count; i++)
    if (i != 6) {
      EXPECT_NEAR(origin(l, i).x, before[size_t(i)].x, 1e-3) << i;
    }

  // Undo gives the characters their old spacing back.
  zpUndoInfoFree(zpSelectUndo(select));
  for (int32_t i : {0, 2, 4}) EXPECT_FLOAT_EQ(at(l, i)->charSpacing, 0) << i;
  EXPECT_FLOAT_EQ(at(l, 2)->wordSpacing, 0);
}

// A producer's "/F 1 Tf" under a text matrix of the size: a gap of 0.005 points is 0.0005 of
// text space, which was taken for rounding; placed again, a line of 40 letters then ended a fifth
// of a point further right.
TEST_F(LineMeasureTest, SmallGapsOfASizeOneTextStateAreKept) {
  ZPTLine* l = line(std::string(40, 'a'));
  for (int32_t i = 0; i < l->count; i++) at(l, i)->fontSize = 1;
  place(l, 100, 200, std::vector<float>(39, -0.005f));
  std::vector<ZPPoint> before;
  for (int32_t i = 0; i < l->count; i++) before.push_back(origin(l, i));
  zpTLComputeSpacing(l);
  ZPPoint pen = before[0];
  zpTLPlaceChars(l, 0, l->count, &pen);
  for (int32_t i = 0; i < l->count; i++) EXPECT_NEAR(origin(l, i).x, before[size_t(i)].x, 1e-3) << i;
}

TEST_F(LineMeasureTest, SpacingScales) {
  struct Case {
    const char* text;
    std::vector<float> gaps;
    float charScale, wordScale;
  };
  const Case cases[] = {
      // Spaces at the letters' spacing: no word spacing.
      {"ab c", {0.5f, 0.5f, 0.5f}, (10 + 1.5f) / 10, 1},
      // Stale spacing of characters set at natural distance goes.
      {"abc", {}, 1, 1},
      // Without non-space width both scales stay as they were.
      {"   ", {0.5f, 2}, 0.7f, 0.8f},
  };
  for (const Case& c : cases) {
    ZPTLine* l = line(c.text);
    place(l, 10, 50, c.gaps);
    for (int32_t i = 0; i < l->count; i++) at(l, i)->charSpacing = 0.25f;
    l->charScale = 0.7f;
    l->wordScale = 0.8f;
    zpTLComputeSpacing(l);
    EXPECT_NEAR(l->charScale, c.charScale, 1e-4) << c.text;
    EXPECT_NEAR(l->wordScale, c.wordScale, 1e-4) << c.text;
    if (c.gaps.empty()) {
      EXPECT_FLOAT_EQ(at(l, 0)->charSpacing, 0);
    }
  }
}

TEST_F(LineMeasureTest, WordSpacingSpreadsToCharactersWithoutOne) {
  std::vector<ZPTLine*> c = chain({"a b", "c ", "d e"});
  at(c[0], 1)->wordSpacing = 0.5f;
  at(c[2], 1)->wordSpacing = 0.9f;
  at(c[1], 1)->wordSpacing = 0;  // a line's last blank without a value takes the one in effect
  at(c[2], 2)->wordSpacing = 0.2f;  // a value of its own stays
  zpTLSpreadWordSpacing(c[0]);
  EXPECT_FLOAT_EQ(at(c[0], 0)->wordSpacing, 0.5f);  // before the first space: the first value found
  EXPECT_FLOAT_EQ(at(c[0], 2)->wordSpacing, 0.5f);
  EXPECT_FLOAT_EQ(at(c[1], 0)->wordSpacing, 0.5f);
  EXPECT_FLOAT_EQ(at(c[1], 1)->wordSpacing, 0.5f);
  EXPECT_FLOAT_EQ(at(c[2], 0)->wordSpacing, 0.5f);
  EXPECT_FLOAT_EQ(at(c[2], 2)->wordSpacing, 0.2f);

  // Clearing leaves the spaces their word spacing.
  zpTLClearWordSpacing(c[2]);
  EXPECT_FLOAT_EQ(at(c[2], 0)->wordSpacing, 0);
  EXPECT_FLOAT_EQ(at(c[2], 1)->wordSpacing, 0.9f);
}

TEST_F(LineMeasureTest, SmallRaisedAndLoweredCharactersBecomeSuperAndSubscript) {
  struct Case {
    float size, raise;
    int32_t script;  // expected SuperScript value, 0 for none
    bool moved;      // the character takes its height as rise
  };
  const Case cases[] = {
      {7, 3, 1, true},
      {7, -2, -1, true},
      {9.5f, 3, 0, true},  // not more than 1 point smaller
      {7, 0.1f, 0, true},    // a slight offset keeps its place but makes no script
      {10, -0.88f, 0, true},  // nor does one of the line's own size
      {10, 0, 0, false},
  };
  for (const Case& c : cases) {
    ZPTLine* l = line("abXcd");
    ZPText* x = at(l, 2);
    x->effectiveFontSize = x->fontSize = c.size;
    zpMatrixScale(&x->matrix, c.size / 10, c.size / 10);
    place(l, 100, 200);
    // The character stands above or below the line by its matrix.
    x->matrix.f += c.raise;
    ZPMatrix m = x->matrix;
    zpTextComputeGlyphBoxes(x, &m);

    int32_t index = -1;
    EXPECT_NEAR(mostCommonBaseline(l, &index), 0, 1e-4);
    EXPECT_EQ(index, 0);
    ASSERT_EQ(zpTLSnapBaseline(l), 0) << dvkErrorGetMessage();
    ZPObj* script = x->textAttribs ? zpStyleGetObj(x->textAttribs, "SuperScript") : nullptr;
    EXPECT_EQ(script ? int32_t(script->payload.i) : 0, c.script) << c.size << " " << c.raise;
    EXPECT_NEAR(x->rise, c.moved ? c.raise / c.size : 0, 1e-4);
    // Every character stands on the baseline; a moved one keeps its height through its rise.
    for (int32_t i = 0; i < l->count; i++) EXPECT_NEAR(at(l, i)->matrix.f, 200, 1e-3);
    EXPECT_NEAR(origin(l, 2).y, 200 + (c.moved ? c.raise : 0), 1e-3);
    EXPECT_NEAR(origin(l, 3).y, 200, 1e-3);
    EXPECT_NEAR(origin(l, 3).x, 115 - 5 + 0.5f * c.size, 1e-3);
  }
}

TEST_F(LineMeasureTest, LineFontSizeLooksBackOverLinesWithoutText) {
  std::vector<ZPTLine*> c = chain({"ab", " \n", "", "  ", "c "});
  at(c[0], 1)->effectiveFontSize = 14;
  at(c[4], 0)->effectiveFontSize = 9;
  at(c[4], 1)->effectiveFontSize = 30;  // a blank does not count
  EXPECT_FLOAT_EQ(zpTLGetLineFontSize(c[4]), 9);
  EXPECT_FLOAT_EQ(zpTLGetLineFontSize(c[1]), 14);  // marks and blanks: the line before
  EXPECT_FLOAT_EQ(zpTLGetLineFontSize(c[3]), 0);   // an empty line on the way
  // Passing the chain's start gives its first character's size.
  std::vector<ZPTLine*> blanks = chain({"  "});
  at(blanks[0], 0)->effectiveFontSize = 11;
  EXPECT_FLOAT_EQ(zpTLGetLineFontSize(blanks[0]), 11);
}

TEST_F(LineMeasureTest, MostCommonFontOfChainLineAndBox) {
  auto* box = static_cast<ZPTextGalley*>(calloc(1, sizeof(ZPTextGalley)));
  ZPTLine* l0 = line("abc", nullptr, box);
  ZPTLine* l1 = line("de", l0);
  ZPTLine* l2 = line("fgh", l1, nullptr);
  l2->galley = nullptr;
  box->firstLine = l0;
  for (int32_t i = 0; i < 2; i++) at(l1, i)->effectiveFontSize = 12;
  for (int32_t i = 0; i < 3; i++) at(l2, i)->effectiveFontSize = 12;
  float size = 0;
  EXPECT_EQ(zpTLGetMostCommonFont(l0, &size), font);
  EXPECT_FLOAT_EQ(size, 12);  // five characters of 12 against three of 10
  EXPECT_EQ(zpTLGetLineFont(l0, &size), font);
  EXPECT_FLOAT_EQ(size, 10);
  EXPECT_EQ(zpGalleyGetMostCommonFont(box, &size), font);
  EXPECT_FLOAT_EQ(size, 10);  // the box's own lines: three of 10 against two of 12
  EXPECT_EQ(zpGalleyGetMostCommonFont(box, nullptr), nullptr);
  EXPECT_EQ(zpTLGetMostCommonFont(line(""), &size), nullptr);
  EXPECT_FLOAT_EQ(size, 1);
  free(box);
}

TEST_F(LineMeasureTest, LastHyphenBecomesSoftAndSpacesTakeTheColourBefore) {
  ZPTLine* l = line("a-b-c\xAD ");
  ASSERT_EQ(zpTLMarkLastHyphenSoft(l), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpTLIsSoftHyphen(l, 5), 1);
  EXPECT_EQ(zpTLIsSoftHyphen(l, 3), 0);
  ZPTLine* plain = line("a-b ");
  ASSERT_EQ(zpTLMarkLastHyphenSoft(plain), 0);
  EXPECT_EQ(zpTLIsSoftHyphen(plain, 1), 1);
  EXPECT_EQ(zpTLMarkLastHyphenSoft(line("ab")), 0);

  ZPTLine* s = line("a b");
  at(s, 0)->fillColour.components[0] = 0.25f;
  at(s, 0)->strokeColour.components[0] = 0.75f;
  zpTLMatchSpaceColours(s);
  EXPECT_FLOAT_EQ(at(s, 1)->fillColour.components[0], 0.25f);
  EXPECT_FLOAT_EQ(at(s, 1)->strokeColour.components[0], 0.75f);
  EXPECT_FLOAT_EQ(at(s, 2)->fillColour.components[0], 0);  // not a space
}

TEST_F(LineMeasureTest, FitStateOfTheLastBox) {
  // A box from y 100 to 300; text lines of size 10 reach 10 points above their baseline and, with
  // the tenth of their height added, 3.75 below it.
  auto* box = static_cast<ZPTextGalley*>(calloc(1, sizeof(ZPTextGalley)));
  ZPRect bounds{300, 50, 100, 250};
  dvkRectToQuad(&box->group.header.quad, &bounds);
  box->tidyCount = 1;
  struct Case {
    float lastBaseline;  // of the last text line
    int32_t state;
  };
  // Within a fifth of the ascent (2 points) of the box's bottom the text fits.
  const Case cases[] = {{105, 3}, {102.5f, 3}, {106, 2}, {101.5f, 1}};
  for (const Case& c : cases) {
    std::vector<ZPTLine*> lines = chain({"ab\n", "cd", "\n", "\n"});
    for (ZPTLine* l : lines) l->galley = box;
    box->firstLine = lines[0];
    place(lines[0], 60, 200);
    place(lines[1], 60, c.lastBaseline);
    place(lines[2], 60, 80);  // paragraph marks alone below the box do not overflow it
    place(lines[3], 60, 60);
    for (ZPTLine* l : lines) zpTLMeasureLine(l);
    float spare = 0;
    EXPECT_EQ(zpGalleyGetFitState(lines[3], &spare), c.state) << c.lastBaseline;
    EXPECT_NEAR(spare, 100 - (c.lastBaseline - 3.75f), 1e-3);
  }

  std::vector<ZPTLine*> lines = chain({"ab", "cd"});
  for (ZPTLine* l : lines) l->galley = box;
  place(lines[1], 60, 20);
  zpTLMeasureLine(lines[1]);
  float spare = 0;
  lines[0]->fitFailed = 1;
  EXPECT_EQ(zpGalleyGetFitState(lines[1], &spare), 1);
  EXPECT_FLOAT_EQ(spare, 1000000);
  // A box not yet set up for editing is not tested: the text counts as fitting.
  lines[0]->fitFailed = 0;
  box->tidyCount = 0;
  spare = -1;
  int32_t state = 0;
  EXPECT_EQ(zpTLCheckBottomFit(lines[1], &state, &spare), 0);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(zpGalleyGetFitState(lines[1], &spare), 3);
  EXPECT_FLOAT_EQ(spare, -1);
  free(box);
}

TEST_F(LineMeasureTest, LeadingModesAndTheLeadingBetweenLines) {
  struct Applied {
    const char* mode;
    float natural, value, result;
  };
  const Applied applied[] = {
      {"Auto", 10, 1.5f, 15}, {"Auto", 10, 0, 10},     {"AtLeast", 10, 14, 14},
      {"AtLeast", 16, 14, 16}, {"Exactly", 16, 14, 14},
  };
  for (const Applied& a : applied)
    EXPECT_FLOAT_EQ(zpTLApplyLeadingMode(a.natural, a.mode, a.value), a.result) << a.mode << a.natural;

  struct Case {
    const char* mode;  // NULL: no LeadingMode
    float leading, result;
    int32_t fixed;
  };
  const Case cases[] = {
      {"Auto", 1.5f, 15, 0}, {"Exactly", 14, 14, 1}, {"AtLeast", 13, 13, 0}, {nullptr, 3, 12, 0},
  };
  for (const Case& c : cases) {
    ZPTLine* l = line("ab\n");
    l->size = 10;
    leading(l, c.mode, c.leading, 4);
    int32_t fixed = -1;
    EXPECT_FLOAT_EQ(zpTLGetLineLeading(l, &fixed), c.result) << (c.mode ? c.mode : "none");
    EXPECT_EQ(fixed, c.fixed);
    EXPECT_FLOAT_EQ(zpTLGetSpaceAfter(l), 4);
  }

  // A paragraph without a leading value takes the paragraph before it, else 1.2 of its size.
  std::vector<ZPTLine*> c = chain({"ab\n", "cd\n"});
  c[0]->size = 20;
  c[1]->size = 10;
  leading(c[0], "Exactly", 18);
  leading(c[1], "Exactly", 0);
  int32_t fixed = 0;
  EXPECT_FLOAT_EQ(zpTLGetLineLeading(c[1], &fixed), 18);
  EXPECT_EQ(fixed, 1);
  leading(c[0], "Exactly", 0);
  EXPECT_FLOAT_EQ(zpTLGetLineLeading(c[1], &fixed), 24);
  EXPECT_EQ(fixed, 0);
}

TEST_F(LineMeasureTest, NullLinesAndParagraphDetection) {
  zpTLMeasureLine(nullptr);
  zpTLComputeSpacing(nullptr);
  zpTLSpreadWordSpacing(nullptr);
  zpTLMatchSpaceColours(nullptr);
  int32_t index = 5, state = 7;
  EXPECT_EQ(mostCommonBaseline(nullptr, &index), 0);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(zpTLSnapBaseline(nullptr), 0);
  EXPECT_EQ(zpTLGetLineFontSize(nullptr), 0);
  EXPECT_EQ(zpTLMarkLastHyphenSoft(nullptr), 0);
  EXPECT_EQ(zpTLGetLineFont(nullptr, nullptr), nullptr);
  EXPECT_EQ(zpGalleyGetFitState(nullptr, nullptr), 0);
  EXPECT_EQ(zpTLCheckBottomFit(nullptr, &state, nullptr), 0);
  EXPECT_EQ(state, 7);
  EXPECT_EQ(zpTLGetLineLeading(nullptr, nullptr), 0);
  EXPECT_EQ(zpTLGetSpaceAfter(nullptr), 0);
  EXPECT_EQ(zpTLDetectIndents(nullptr), 0);
}

}  // namespace

// The rules of the shape comments' Note Properties, without a display: what each kind shows and
// disables, how the opacity and width edits read, and what OK changes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "annots/zpfannot.h"
#include "gui/annots/noteshapedlg.h"

namespace {

// Some kinds appear twice because their controls depend on what the annotation has: a line without
// a fill loses both the fill check and the fill colour, and a highlight without a stroke loses the
// fill check and the line controls. A square without a fill disables nothing. The stamp stands for
// kinds without an entry of their own here: no new caption, and the general help topic.
TEST(NoteShapeRules, EachKindHasItsCaptionTopicAndDisabledControls) {
  struct Row {
    uint8_t kind;
    bool hasFill, hasStroke;
    const char* caption;  // null: the caption stays
    const char* topic;
    bool title, fillCheck, fillColour, line;  // disabled
  } rows[] = {
      {ZPANNOT_FREETEXT, true, true, "Freetext Properties", "AnnotFreeText", true, false, false, false},
      {ZPANNOT_SQUARE, false, true, "Square Properties", "AnnotSquare", false, false, false, false},
      {ZPANNOT_INK, false, true, "Pencil Properties", "AnnotScribble", false, false, false, false},
      {ZPANNOT_CIRCLE, true, true, "Circle Properties", "AnnotCircle", false, false, false, false},
      {ZPANNOT_LINE, false, true, "Line Properties", "AnnotLine", false, true, true, false},
      {ZPANNOT_LINE, true, true, "Line Properties", "AnnotLine", false, false, false, false},
      {ZPANNOT_POLYGON, false, false, "Polygon Properties", "AnnotPolygon", false, false, false, false},
      {ZPANNOT_HIGHLIGHT, true, false, "Highlight Properties", "TextHighlights", true, true, false, true},
      {ZPANNOT_HIGHLIGHT, true, true, "Highlight Properties", "TextHighlights", true, false, false, false},
      {ZPANNOT_STRIKEOUT, false, true, "StrikeOut Properties", "AnnotStrikeOut", true, true, true, false},
      {ZPANNOT_STAMP, true, true, nullptr, "Introduction", false, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.kind) + (r.hasFill ? " fill" : "") + (r.hasStroke ? " stroke" : ""));
    const NoteShapeKindInfo info = NoteShapeKindInfoFor(r.kind, r.hasFill, r.hasStroke);
    if (r.caption) {
      ASSERT_NE(info.caption, nullptr);
      EXPECT_STREQ(info.caption, r.caption);
    } else {
      EXPECT_EQ(info.caption, nullptr);
    }
    EXPECT_STREQ(info.helpTopic, r.topic);
    EXPECT_EQ(info.disableTitle, r.title);
    EXPECT_EQ(info.disableFillCheck, r.fillCheck);
    EXPECT_EQ(info.disableFillColour, r.fillColour);
    EXPECT_EQ(info.disableLine, r.line);
  }
}

// Reading stops at the first character that is not a digit, so "42%" is 42, and text without
// leading digits is 0 without counting as corrected. Only a value above 100 is corrected,
// including one too long for an integer, which must end at 100 and not wrap round.
TEST(NoteShapeRules, TheOpacityEditReadsItsLeadingDigitsAndStopsAtAHundred) {
  struct Row {
    const char* text;
    int value;
    bool corrected;
  } rows[] = {
      {"42", 42, false}, {"150", 100, true},  {"100", 100, false}, {"42%", 42, false},
      {"", 0, false},    {"abc", 0, false},   {" 7", 7, false},    {"99999999999999999999", 100, true},
  };
  for (const Row& r : rows) {
    // The flag starts as the opposite of the expected answer, so the row fails if the function
    // leaves it unwritten.
    bool corrected = !r.corrected;
    EXPECT_EQ(NoteShapeOpacityFromText(r.text, &corrected), r.value) << r.text;
    EXPECT_EQ(corrected, r.corrected) << r.text;
  }
  // 0.125 is exact in binary, so this is a true tie at 12.5; rounding half to even would give 12.
  EXPECT_EQ(NoteShapeOpacityPercent(0.125f), 13);  // half away from zero
  EXPECT_EQ(NoteShapeOpacityPercent(1.0f), 100);
  EXPECT_EQ(NoteShapeOpacityPercent(0.0f), 0);
}

// A comma ends the number under every locale, so "2,5" reads as 2. "nan" needs care because the C
// library's own float parsing accepts it, and a NaN width would compare unequal to everything.
TEST(NoteShapeRules, TheWidthShowsTwoDecimalsAndReadsWithAPointWhateverTheLocale) {
  EXPECT_EQ(NoteShapeWidthText(3), "3.00");
  EXPECT_EQ(NoteShapeWidthText(0.25f), "0.25");
  EXPECT_EQ(NoteShapeWidthText(1.5f), "1.50");
  EXPECT_FLOAT_EQ(NoteShapeWidthFromText("4.25"), 4.25f);
  EXPECT_FLOAT_EQ(NoteShapeWidthFromText(" 2"), 2.0f);
  EXPECT_FLOAT_EQ(NoteShapeWidthFromText("2,5"), 2.0f);
  EXPECT_FLOAT_EQ(NoteShapeWidthFromText("wide"), 0.0f);
  EXPECT_FLOAT_EQ(NoteShapeWidthFromText("nan"), 0.0f);
}

// A filled red square, 1 point wide, fully opaque, titled "Box" by "Ada".
NoteShapeValues square() {
  // Initial and current values agree pairwise, so the plan for this square is empty and a test
  // needs to change only the field it is about. The opacity keeps its defaults.
  NoteShapeValues v;
  v.kind = ZPANNOT_SQUARE;
  v.hasFill = v.hasStroke = v.filled = true;
  const float red[3] = {1, 0, 0}, white[3] = {1, 1, 1};
  std::memcpy(v.initialFill, white, sizeof white);
  std::memcpy(v.currentFill, white, sizeof white);
  std::memcpy(v.initialStroke, red, sizeof red);
  std::memcpy(v.currentStroke, red, sizeof red);
  v.initialWidth = 1;
  v.widthText = "1.00";
  v.subject = v.title = u"Box";
  v.author = v.chosenAuthor = u"Ada";
  return v;
}

TEST(NoteShapeRules, OkChangesWhatTheDialogChangedAndAlwaysGivesTheStyle) {
  {
    const NoteShapePlan p = NoteShapePlanFor(square());
    EXPECT_FALSE(p.changed());
    EXPECT_EQ(p.style, NOTESHAPE_STYLE_SQUARE);
    EXPECT_FLOAT_EQ(p.width, 1.0f);
  }
  {
    // hasFill is what the annotation had and filled is what the dialog now asks for; the interior
    // is set when the two differ, in either direction.
    NoteShapeValues v = square();
    v.filled = false;  // the fill removed
    const NoteShapePlan p = NoteShapePlanFor(v);
    EXPECT_TRUE(p.setInterior);
    EXPECT_FALSE(p.recolourFill);
  }
  {
    NoteShapeValues v = square();
    v.hasFill = false;  // an unfilled square filled
    const NoteShapePlan p = NoteShapePlanFor(v);
    EXPECT_TRUE(p.setInterior);
  }
  {
    NoteShapeValues v = square();
    // White becomes yellow (1, 1, 0) while the fill itself stays, so it is recoloured. This v is
    // used again below, and its changed colour must still be there for the next two checks.
    v.currentFill[2] = 0;
    EXPECT_TRUE(NoteShapePlanFor(v).recolourFill);
    EXPECT_FALSE(NoteShapePlanFor(v).strokeTakesFill);
    v.filled = v.hasFill = false;  // a colour for a fill there is none of
    EXPECT_FALSE(NoteShapePlanFor(v).changed());
    // The same yellow on a highlight goes to the stroke as well, which the square above did not
    // do.
    v.kind = ZPANNOT_HIGHLIGHT;
    v.filled = v.hasFill = true;
    const NoteShapePlan h = NoteShapePlanFor(v);
    EXPECT_TRUE(h.recolourFill && h.strokeTakesFill);
    EXPECT_EQ(h.style, NOTESHAPE_STYLE_HIGHLIGHT);
  }
  {
    NoteShapeValues v = square();
    v.currentStroke[1] = 0.5f;
    EXPECT_TRUE(NoteShapePlanFor(v).recolourStroke);
  }
  {
    NoteShapeValues v = square();
    v.opacity = 40;
    EXPECT_TRUE(NoteShapePlanFor(v).setOpacity);
    // Starting again from square() drops the opacity of 40, so only the author can set the texts.
    v = square();
    v.chosenAuthor = u"Bea";
    EXPECT_TRUE(NoteShapePlanFor(v).setTexts);
  }
  // The style follows from the kind alone, even when nothing has changed. Free text and strikeout
  // have none.
  const struct {
    uint8_t kind;
    NoteShapeStyle style;
  } styles[] = {{ZPANNOT_INK, NOTESHAPE_STYLE_SCRIBBLE}, {ZPANNOT_CIRCLE, NOTESHAPE_STYLE_ELLIPSE},
                {ZPANNOT_POLYGON, NOTESHAPE_STYLE_POLYGON}, {ZPANNOT_LINE, NOTESHAPE_STYLE_LINE},
                {ZPANNOT_FREETEXT, NOTESHAPE_STYLE_NONE},   {ZPANNOT_STRIKEOUT, NOTESHAPE_STYLE_NONE}};
  for (const auto& s : styles) {
    NoteShapeValues v = square();
    v.kind = s.kind;
    EXPECT_EQ(NoteShapePlanFor(v).style, s.style) << int(s.kind);
  }
}

// The old width is 1, so a difference of 0.0004 is ignored and 0.0005 counts in both directions.
// The nearest float to 1.0005 is only about 0.00049996 above 1, so a plain float comparison with
// 0.0005 would miss that row. "x" reads as 0, which differs by 1 and is therefore a change.
TEST(NoteShapeRules, AWidthChangeCountsFromHalfAThousandth) {
  const struct {
    const char* text;
    bool set;
  } rows[] = {{"1.0004", false}, {"1.0005", true}, {"0.9995", true}, {"1", false}, {"2.5", true}, {"x", true}};
  for (const auto& r : rows) {
    NoteShapeValues v = square();
    v.widthText = r.text;
    EXPECT_EQ(NoteShapePlanFor(v).setWidth, r.set) << r.text;
  }
}

}  // namespace

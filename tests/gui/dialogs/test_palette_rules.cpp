// The rules of the text spacing palette, the transform palette and the text fitting dialog, without
// a display: number reading, unit conversions, the line-spacing modes, reference points and
// angles, and the fitting profile with its signed values.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "gui/dialogs/galleyfittingdlg.h"
#include "gui/dialogs/textspacingdlg.h"
#include "gui/dialogs/transformdlg.h"
#include "gui/view/pageunits.h"
#include "platform/gui/profile.h"
#include "testutil.h"

namespace {

TEST(PaletteNumbers, ReadAsAtofWhateverTheLocale) {
  // The window's locale may write decimals with a comma; typed numbers still read with a point.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string kept = old ? old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"12", 12}, {"1.5", 1.5}, {" -3.25 pts", -3.25}, {"150%", 150}, {"abc", 0}, {"", 0}, {"1e999", 0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ReadLeadingNumber(c.text), c.value) << c.text;
  std::setlocale(LC_NUMERIC, kept.c_str());
}

TEST(TextSpacingRules, ParaSpaceShowsInTheParagraphUnitAndConvertsBetweenUnits) {
  EXPECT_EQ(ConvertParaSpace("1.00", UNIT_CENTIMETRES, UNIT_INCHES), "0.39");
  EXPECT_EQ(ConvertParaSpace("0.39", UNIT_INCHES, UNIT_POINTS), "28.08");
  EXPECT_EQ(FormatParaSpace(10, UNIT_MILLIMETRES), "3.53");
  EXPECT_EQ(FormatParaSpace(6, UNIT_POINTS), "6.00");
  EXPECT_EQ(FormatParaSpace(12, UNIT_PICAS), "1.00");
  EXPECT_NEAR(ParaUnitsToPoints(1, UNIT_INCHES), 72, 1e-4);
}

TEST(TextSpacingRules, AValueAppliesOnlyWhenTypedAndChanged) {
  EXPECT_FALSE(SpacingValueApplies("", 5));
  EXPECT_FALSE(SpacingValueApplies("5.0004", 5));
  EXPECT_TRUE(SpacingValueApplies("5.001", 5));
  // A mixed box (last value "none") applies any number typed, text that is no number as 0.
  EXPECT_TRUE(SpacingValueApplies("0", kSpacingNone));
  EXPECT_TRUE(SpacingValueApplies("wide", kSpacingNone));
}

TEST(TextSpacingRules, LineSpacingShowsPointsOrLinesAndAModeChangeKeepsTheOtherValue) {
  // 14.4 points exactly on 12-point text is one line; as a multiple it shows 1.00 lines.
  LineSpacing s = LineSpacingFromText(14.4f, "Exactly", 12);
  LineSpacingShown shown = ShowLineSpacing(s);
  EXPECT_EQ(shown.text, "14.4");
  EXPECT_EQ(shown.label, "pts");
  EXPECT_EQ(shown.entry, LINESPACE_EXACTLY);
  ChooseLineSpaceMode(&s, LINESPACE_MULTIPLE, shown.text);
  EXPECT_EQ(s.mode, "Auto");
  EXPECT_FLOAT_EQ(s.leading, 1.0f);
  shown = ShowLineSpacing(s);
  EXPECT_EQ(shown.text, "1.00");
  EXPECT_EQ(shown.label, "lines");
  EXPECT_EQ(shown.entry, LINESPACE_MULTIPLE);
  // Back to points: the points kept from before.
  ChooseLineSpaceMode(&s, LINESPACE_AT_LEAST, "1.00");
  EXPECT_EQ(s.mode, "AtLeast");
  EXPECT_FLOAT_EQ(s.leading, 14.4f);
  EXPECT_EQ(ShowLineSpacing(s).entry, LINESPACE_AT_LEAST);
  // A typed number is the value of the mode shown.
  TypeLineSpace(&s, LINESPACE_AT_LEAST, "18");
  EXPECT_FLOAT_EQ(s.points, 18);
  EXPECT_FLOAT_EQ(s.leading, 18);
  // An empty box changes only the mode.
  ChooseLineSpaceMode(&s, LINESPACE_EXACTLY, "");
  EXPECT_EQ(s.leading, kLeadingNone);

  struct Case {
    float leading;
    const char* mode;
    float size;
    const char* text;
    int entry;
    float multiple;
  } cases[] = {
      {1.8f, "Auto", 10, "1.50", LINESPACE_MULTIPLE, 1.5f},  // an Auto leading is 1.2 per line
      {kLeadingNone, "", 12, "", -1, 2.5f},                  // mixed leading and mode
      {0.05f, "AtLeast", 12, "0.1", LINESPACE_AT_LEAST, 2.5f},  // a multiple below 0.1 becomes 2.5
      {20, "", 10, "20.0", -1, 20 / 12.0f},                  // a common leading of mixed modes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leading);
    const LineSpacing t = LineSpacingFromText(c.leading, c.mode, c.size);
    EXPECT_NEAR(t.multiple, c.multiple, 1e-5);
    EXPECT_EQ(ShowLineSpacing(t).text, c.text);
    EXPECT_EQ(ShowLineSpacing(t).entry, c.entry);
  }
}

TEST(TransformRules, LengthsShowInTheRulerUnit) {
  EXPECT_EQ(FormatTransformLength(72, UNIT_CENTIMETRES), "2.54 cm");
  EXPECT_EQ(FormatTransformLength(72, UNIT_INCHES), "1.00 in");
  EXPECT_EQ(FormatTransformLength(72, UNIT_MILLIMETRES), "25.40 mm");
  EXPECT_EQ(FormatTransformLength(72, UNIT_PICAS), "6.00 picas");
  EXPECT_EQ(FormatTransformLength(72, UNIT_POINTS), "72.00 pts");
  EXPECT_EQ(FormatTransformLength(72, 0), "72.00 pts");
  EXPECT_NEAR(TransformUnitsToPoints(2.54, UNIT_CENTIMETRES), 72, 1e-4);
}

TEST(TransformRules, ReferencePointsFollowTheQuadsOwnFrame) {
  // An upright box 100..200 x 500..580 (corners bottom-left, top-left, top-right, bottom-right).
  const ZPQuad upright{{{100, 500}, {100, 580}, {200, 580}, {200, 500}}};
  struct Case {
    int n;
    float x, y;
  } cases[] = {{1, 100, 580}, {2, 150, 580}, {3, 200, 580}, {4, 100, 540}, {5, 150, 540},
               {6, 200, 540}, {7, 100, 500}, {8, 150, 500}, {9, 200, 500}, {0, 150, 540}};
  for (const Case& c : cases) {
    const ZPPoint p = QuadReferencePoint(upright, c.n);
    EXPECT_NEAR(p.x, c.x, 1e-3) << c.n;
    EXPECT_NEAR(p.y, c.y, 1e-3) << c.n;
  }
  // The same box turned a quarter anticlockwise about (0, 0): its top-left is now at (-580, 100).
  const ZPQuad turned{{{-500, 100}, {-580, 100}, {-580, 200}, {-500, 200}}};
  const ZPPoint topLeft = QuadReferencePoint(turned, 1), bottomRight = QuadReferencePoint(turned, 9);
  EXPECT_NEAR(topLeft.x, -580, 1e-3);
  EXPECT_NEAR(topLeft.y, 100, 1e-3);
  EXPECT_NEAR(bottomRight.x, -500, 1e-3);
  EXPECT_NEAR(bottomRight.y, 200, 1e-3);
}

TEST(TransformRules, TheOriginButtonHitsOneOfNineAreas) {
  EXPECT_EQ(OriginHit(0, 0, 30, 30), 1);
  EXPECT_EQ(OriginHit(15, 15, 30, 30), 5);
  EXPECT_EQ(OriginHit(29, 29, 30, 30), 9);
  EXPECT_EQ(OriginHit(29, 0, 30, 30), 3);
  EXPECT_EQ(OriginHit(0, 20, 30, 30), 7);
  EXPECT_EQ(OriginHit(30, 5, 30, 30), 0);
  EXPECT_EQ(OriginHit(-1, 5, 30, 30), 0);
}

TEST(TransformRules, AnglesRoundHalfAwayAndWrap) {
  EXPECT_EQ(TypedAngle("370", 360), 10);
  EXPECT_EQ(TypedAngle("-45.5", 360), -46);
  EXPECT_EQ(TypedAngle(wxString::FromUTF8("45.5\xC2\xB0"), 360), 46);
  EXPECT_EQ(TypedAngle("200", 180), 20);
  EXPECT_EQ(TypedAngle("x", 360), 0);
  EXPECT_EQ(RoundHalfAway(-0.5), -1);
  EXPECT_EQ(RoundHalfAway(2.5), 3);
}

TEST(TransformRules, ScaleFieldsAskForAFactorOfTheCurrentScale) {
  EXPECT_DOUBLE_EQ(ScaleFieldFactor("150%", 1), 1.5);
  EXPECT_DOUBLE_EQ(ScaleFieldFactor("100%", 2), 0.5);
  EXPECT_DOUBLE_EQ(ScaleFieldFactor("", 1), 1);
  EXPECT_DOUBLE_EQ(ScaleFieldFactor("-50%", 1), 1);  // no factor flattens or mirrors
  EXPECT_FALSE(ScaleFactorChanges(ScaleFieldFactor("100%", 1)));
  EXPECT_FALSE(ScaleFactorChanges(1.004));
  EXPECT_TRUE(ScaleFactorChanges(1.006));
}

TEST(GalleyFittingRules, ThePercentListAndItsEnabling) {
  EXPECT_EQ(FittingReductionPercent(0.75f), 30);
  EXPECT_EQ(FittingReductionPercent(0.7f), 30);
  EXPECT_EQ(FittingReductionPercent(0.9f), 10);
  EXPECT_EQ(FittingReductionPercent(1.0f), 0);
  EXPECT_FLOAT_EQ(FittingScaleOfEntry(0), 0.9f);
  EXPECT_FLOAT_EQ(FittingScaleOfEntry(2), 0.7f);  // "30"
  EXPECT_NEAR(FittingScaleOfEntry(8), 0.1f, 1e-6);

  ZPAutofitSettings s{};
  s.shrinkFonts = 1;  // its box checked while shrinking is off
  FittingEnables e = FittingEnabling(s);
  EXPECT_FALSE(e.reduceFonts);
  EXPECT_TRUE(e.percentList);
  EXPECT_FALSE(e.reduceLetterChecked);
  s.doShrink = 1;
  s.shrinkFonts = 0;
  e = FittingEnabling(s);
  EXPECT_TRUE(e.reduceFonts && e.reduceLeading && e.reduceLetterChecked);
  EXPECT_FALSE(e.percentList);
  EXPECT_FALSE(e.increaseFonts || e.increaseLeading || e.increaseLetterChecked);
}

TEST(GalleyFittingRules, TheProfileKeepsScalesTimesAThousandAndSignsApart) {
  TempDir dir;
  ProfileSetPath(wxString::FromUTF8(dir.file("profile.ini")));
  ZPAutofitSettings s;
  LoadGalleyFittingOptions(&s);
  // A fresh profile: the dialog's defaults.
  EXPECT_EQ(s.doShrink, 0);
  EXPECT_FLOAT_EQ(s.minFontSize, 0.7f);
  EXPECT_FLOAT_EQ(s.maxFontSize, 1.3f);
  EXPECT_EQ(s.onlyFitIfOverSet, 1);
  EXPECT_EQ(s.alignment, 'T');
  EXPECT_EQ(s.minCharSpace, -35);
  EXPECT_EQ(s.maxCharSpace, 50);
  EXPECT_EQ(s.maxWordSpace, 200);
  EXPECT_FLOAT_EQ(s.minLeading, 0.6f);
  EXPECT_FLOAT_EQ(s.maxLeading, 2.0f);
  EXPECT_FLOAT_EQ(s.maxParaSpace, 10.0f);

  s.doShrink = 1;
  s.maxCharSpace = -5;
  s.minWordSpace = -20;
  s.minFontSize = 0.7f;
  SaveGalleyFittingOptions(s);
  EXPECT_EQ(GetProfileInt(kGalleyFittingSection, "maxCharSpace", 0), 5);
  EXPECT_EQ(GetProfileInt(kGalleyFittingSection, "maxCharIsNegative", 0), 1);
  EXPECT_EQ(GetProfileInt(kGalleyFittingSection, "minFontSize", 0), 700);
  ZPAutofitSettings back;
  LoadGalleyFittingOptions(&back);
  EXPECT_EQ(back.doShrink, 1);
  EXPECT_EQ(back.maxCharSpace, -5);
  EXPECT_EQ(back.minWordSpace, -20);
  EXPECT_EQ(back.minCharSpace, -35);
  EXPECT_NEAR(back.minFontSize, 0.7f, 1e-3);
  ProfileSetPath("");
}

}  // namespace

// What the opacity, rotate and scale dialogs read from their edits: numbers only as a whole text,
// the opacity capped at 100, the rotate buttons' fixed angles, and scale factors above 0.
#include <gtest/gtest.h>

#include "gui/annots/objtransformdlgs.h"

namespace {

TEST(ObjTransformRules, ADialogNumberIsTheWholeText) {
  struct Row {
    const char* text;
    bool ok;
    double value;
  };
  // strtod alone would take "nan", "inf" and the leading 12 of "12abc"; these rows require all
  // three to be refused, as well as a decimal comma.
  const Row rows[] = {
      {"45", true, 45},     {" -12.5 ", true, -12.5}, {"+7", true, 7},   {"0", true, 0},
      {"", false, 0},       {"   ", false, 0},        {"iv", false, 0},  {"12abc", false, 0},
      {"1,5", false, 0},    {"nan", false, 0},        {"inf", false, 0}, {"(3)", false, 0},
  };
  for (const Row& r : rows) {
    double value = -999;
    EXPECT_EQ(ParseDialogNumber(r.text, &value), r.ok) << r.text;
    // For a refused text the value is not compared, so the 0 in those rows is only a filler.
    if (r.ok) {
      EXPECT_EQ(value, r.value) << r.text;
    }
  }
}

TEST(ObjTransformRules, OpacityTextIsCappedAt100) {
  EXPECT_EQ(OpacityPercentOfText("40"), 40);
  EXPECT_EQ(OpacityPercentOfText("100"), 100);
  EXPECT_EQ(OpacityPercentOfText("250"), 100);
  // Twenty digits exceed a 64-bit integer, so the cap must hold even where a plain integer
  // conversion would overflow.
  EXPECT_EQ(OpacityPercentOfText("99999999999999999999"), 100);
  EXPECT_EQ(OpacityPercentOfText(""), 0);
  // Unlike ParseDialogNumber, trailing text is tolerated here: the leading digits count.
  EXPECT_EQ(OpacityPercentOfText("7x"), 7);
}

TEST(ObjTransformRules, RotateButtonsGiveFixedAnglesAndTheEditAnyOther) {
  double degrees = 0;
  // Indexed by radio - 1; radio 0 means no button is checked and the edit is read.
  const double fixed[] = {-90, 90, 180};
  for (int radio = 1; radio <= 3; radio++) {
    // A checked button wins over whatever the edit holds.
    ASSERT_TRUE(RotateDialogAngle(radio, "junk", &degrees));
    EXPECT_EQ(degrees, fixed[radio - 1]);
  }
  ASSERT_TRUE(RotateDialogAngle(0, "30.5", &degrees));
  EXPECT_EQ(degrees, 30.5);
  EXPECT_FALSE(RotateDialogAngle(0, "thirty", &degrees));
}

TEST(ObjTransformRules, ScaleFactorsComeFromTheChosenEditsAndMustBeAboveZero) {
  double sx = 0, sy = 0;
  int bad = -1;
  // The edits not in use hold junk to show that they cannot make the call fail; percentages become
  // factors, 50 giving 0.5.
  ASSERT_TRUE(ScaleDialogFactors(true, "50", "junk", "junk", &sx, &sy, &bad));
  EXPECT_EQ(sx, 0.5);
  EXPECT_EQ(sy, 0.5);
  ASSERT_TRUE(ScaleDialogFactors(false, "junk", "200", "25", &sx, &sy, &bad));
  EXPECT_EQ(sx, 2.0);
  EXPECT_EQ(sy, 0.25);
  struct Row {
    bool uniform;
    const char* both;
    const char* horizontal;
    const char* vertical;
    // Which edit was refused: 0 both, 1 horizontal, 2 vertical.
    int bad;
  };
  const Row rows[] = {
      {true, "0", "100", "100", 0},
      {true, "", "100", "100", 0},
      {false, "100", "-5", "100", 1},
      {false, "100", "100", "x", 2},
  };
  for (const Row& r : rows) {
    // Reset to a value no row expects, so an index left from the previous row cannot pass.
    bad = -1;
    EXPECT_FALSE(ScaleDialogFactors(r.uniform, r.both, r.horizontal, r.vertical, &sx, &sy, &bad));
    EXPECT_EQ(bad, r.bad);
  }
}

}  // namespace

// The numeric spin control's rules (the buddy's text, the integer range and position, a click past
// an end with and without wrap), the odd button's dialog codes, and the origin button's squares:
// a click on a square chooses it, a click between squares chooses nothing.
#include <gtest/gtest.h>

#include <string>

#include "gui/controls/numspinctrl.h"
#include "gui/controls/oddbutton.h"
#include "gui/controls/originbutton.h"

namespace {

TEST(NumSpinCtrl, TheBuddyShowsTheValueWithItsDecimals) {
  struct Case {
    double value;
    int decimals;
    bool trim;
    const char* shown;
  } cases[] = {
      {12.5, 2, true, "12.5"},   {12, 2, true, "12"},       {100, 2, true, "100"},
      {2, 1, false, "2.0"},      {1.5, 1, false, "1.5"},    {0.0000001, -1, false, "1e-07"},
      {1.5e-7, 2, true, "1.5e-07"}, {1e-7, 2, true, "1e-07"}, {2e-7, 2, false, "2.00e-07"},
      {0.125, 0, true, "0"},     {-3.25, 3, true, "-3.25"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NumSpinFormat(c.value, c.decimals, c.trim, '.'), c.shown) << c.value << " " << c.decimals;
  // Another separator: nothing is trimmed from a text that does not hold it.
  EXPECT_EQ(NumSpinFormat(12, 2, true, ','), "12.00");
}

TEST(NumSpinCtrl, RangePositionAndStepsPastTheEnds) {
  EXPECT_EQ(NumSpinStepCount(0, 2147483647, 1), 32767);
  EXPECT_EQ(NumSpinStepCount(0, 100, 1), 100);
  EXPECT_EQ(NumSpinStepCount(10, 0, 0.5), 20);
  EXPECT_EQ(NumSpinStepCount(0, 10, 0), -1);  // a step of 0 leaves the range as it was

  EXPECT_EQ(NumSpinIntPos(-5, 0, 100, 100), 0);
  EXPECT_EQ(NumSpinIntPos(500, 0, 100, 100), 100);
  EXPECT_EQ(NumSpinIntPos(2.5, 0, 100, 100), 3);
  EXPECT_EQ(NumSpinIntPos(5, 5, 5, 100), 0);

  struct Case {
    const char* what;
    double current;
    int delta;
    double step;
    bool wrap;
    double out;
  } cases[] = {
      {"up inside", 10, 1, 1, false, 11},
      {"up from the maximum stays", 100, 1, 1, false, 100},
      {"up from the maximum wraps", 100, 1, 1, true, 0},
      {"down from the minimum stays", 0, -1, 1, false, 0},
      {"down from the minimum wraps", 0, -1, 1, true, 100},
      {"past the maximum within the tolerance", 99, 1, 1 + 5e-10, false, 100 + 5e-10},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(NumSpinStep(c.current, c.delta, c.step, 0, 100, c.wrap), c.out) << c.what;

  EXPECT_DOUBLE_EQ(NumSpinRead("12.5"), 12.5);
  EXPECT_DOUBLE_EQ(NumSpinRead("pts"), 0.0);
  EXPECT_DOUBLE_EQ(NumSpinRead(""), 0.0);
}

TEST(OddButton, ADefaultPushButtonKeepsAnsweringAsTheDefault) {
  struct Case {
    const char* what;
    int type;
    unsigned code;
  } cases[] = {
      {"default push", ODD_BUTTON_DEFPUSH, ODD_CODE_BUTTON | ODD_CODE_DEFPUSHBUTTON},
      {"push", ODD_BUTTON_PUSH, ODD_CODE_BUTTON | ODD_CODE_UNDEFPUSHBUTTON},
      {"radio", ODD_BUTTON_RADIO, ODD_CODE_BUTTON | ODD_CODE_RADIOBUTTON},
      {"auto radio", ODD_BUTTON_AUTORADIO, ODD_CODE_BUTTON | ODD_CODE_RADIOBUTTON},
      {"group box", ODD_BUTTON_GROUPBOX, ODD_CODE_STATIC},
      {"check box", ODD_BUTTON_CHECKBOX, ODD_CODE_BUTTON},
  };
  for (const Case& c : cases) EXPECT_EQ(OddButtonDialogCode(OddButtonRoleOf(c.type), ODD_CODE_BUTTON), c.code) << c.what;
  // The dialog moves the default away and back through the button's type.
  OddButtonRole role = OddButtonRoleOf(ODD_BUTTON_DEFPUSH);
  EXPECT_EQ(role.type, ODD_BUTTON_PUSH);
  OddButtonRestyle(role, ODD_BUTTON_PUSH);
  EXPECT_EQ(OddButtonDialogCode(role, ODD_CODE_BUTTON), ODD_CODE_BUTTON | ODD_CODE_UNDEFPUSHBUTTON);
  OddButtonRestyle(role, ODD_BUTTON_DEFPUSH);
  EXPECT_EQ(OddButtonDialogCode(role, ODD_CODE_BUTTON), ODD_CODE_BUTTON | ODD_CODE_DEFPUSHBUTTON);
  // A restyle to another type leaves the default as it was.
  OddButtonRestyle(role, ODD_BUTTON_CHECKBOX);
  EXPECT_TRUE(role.isDefault);
}

TEST(OriginButton, ASquareIsChosenAndAClickBetweenSquaresIsNot) {
  wxRect squares[9];
  OriginSquares(wxRect(0, 0, 36, 36), squares);
  EXPECT_EQ(squares[0], wxRect(0, 0, 9, 9));
  EXPECT_EQ(squares[4], wxRect(14, 14, 9, 9));
  EXPECT_EQ(squares[8], wxRect(27, 27, 9, 9));
  EXPECT_EQ(squares[5], wxRect(27, 14, 9, 9));
  struct Case {
    int x, y, square;
  } cases[] = {{18, 18, 5}, {0, 0, 1}, {35, 35, 9}, {35, 0, 3}, {4, 18, 4}, {18, 35, 8},
               {11, 4, 0}, {4, 11, 0}, {9, 9, 0}, {24, 24, 0}, {36, 18, 0}};
  for (const Case& c : cases) EXPECT_EQ(OriginSquareAt(squares, wxPoint(c.x, c.y)), c.square) << c.x << "," << c.y;
}

}  // namespace

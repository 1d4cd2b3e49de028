// The compact colour dialog: the rule every message settles (a picked colour clears the check
// box, the box sets the kind), and under Xvfb a mixed fill kept through OK, a picked colour that
// unchecks "No Outline", "No Fill" returning no colour with the picked RGB, and the plain variant.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "gui/annots/tovekspicker.h"
#include "gui/gui_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_TOVEKS_PICKER_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_annots_tests");

TEST(ToveksPicker, APickedColourClearsTheBoxAndTheBoxSetsTheKind) {
  EXPECT_EQ(ToveksInitialBox(COLOUR_KIND_NONE, false), TOVEKS_BOX_CHECKED);
  EXPECT_EQ(ToveksInitialBox(COLOUR_KIND_MIXED, false), TOVEKS_BOX_UNDETERMINED);
  EXPECT_EQ(ToveksInitialBox(COLOUR_KIND_COMPONENTS, false), TOVEKS_BOX_UNCHECKED);
  EXPECT_EQ(ToveksInitialBox(COLOUR_KIND_NONE, true), TOVEKS_BOX_UNCHECKED);
  struct Case {
    const char* what;
    ToveksState in;
    int32_t kind;
    int box;
    COLORREF lastSeen;
  } cases[] = {
      {"untouched mixed stays mixed", {COLOUR_KIND_MIXED, 5, 5, 5, TOVEKS_BOX_UNDETERMINED}, COLOUR_KIND_MIXED,
       TOVEKS_BOX_UNDETERMINED, 5},
      {"a picked colour unchecks", {COLOUR_KIND_NONE, 5, 7, 5, TOVEKS_BOX_CHECKED}, COLOUR_KIND_COMPONENTS,
       TOVEKS_BOX_UNCHECKED, 7},
      {"a colour already seen does not", {COLOUR_KIND_NONE, 5, 7, 7, TOVEKS_BOX_CHECKED}, COLOUR_KIND_NONE,
       TOVEKS_BOX_CHECKED, 7},
      {"back to the first colour does not", {COLOUR_KIND_NONE, 5, 5, 7, TOVEKS_BOX_CHECKED}, COLOUR_KIND_NONE,
       TOVEKS_BOX_CHECKED, 7},
      {"no box: the kind stays", {COLOUR_KIND_MIXED, 5, 7, 5, TOVEKS_BOX_HIDDEN}, COLOUR_KIND_MIXED, TOVEKS_BOX_HIDDEN,
       7},
      {"unchecked is a colour", {COLOUR_KIND_NONE, 5, 5, 5, TOVEKS_BOX_UNCHECKED}, COLOUR_KIND_COMPONENTS,
       TOVEKS_BOX_UNCHECKED, 5},
  };
  for (Case c : cases) {
    ToveksPickerSettle(c.in);
    EXPECT_EQ(c.in.kind, c.kind) << c.what;
    EXPECT_EQ(c.in.box, c.box) << c.what;
    EXPECT_EQ(c.in.lastSeen, c.lastSeen) << c.what;
  }
}

void TheDialog() {
  ScopedDialogHooks hooks;
  SetModalHook([](CDialog&) { return int(IDOK); });
  ColourValue value;

  // A mixed fill: "No Fill" undetermined, and OK keeps it mixed.
  ToveksPicker mixed(true, ColourValue().Init(COLOUR_SPACE_RGB, COLOUR_KIND_MIXED), nullptr);
  EXPECT_EQ(mixed.DoModal(), IDOK);
  ASSERT_NE(mixed.GetNoColourBox(), nullptr);
  EXPECT_EQ(mixed.GetNoColourBox()->GetLabel(), "No Fill");
  EXPECT_EQ(mixed.GetNoColourBox()->Get3StateValue(), wxCHK_UNDETERMINED);
  EXPECT_EQ(mixed.GetTitle(), "Fill Colour");
  EXPECT_EQ(mixed.GetWidthEdit(), nullptr);
  mixed.GetColourValue(&value);
  EXPECT_EQ(value.kind, COLOUR_KIND_MIXED);

  // A line without colour: a picked colour unchecks "No Outline"; the width row reads the width.
  ToveksPicker line(false, ColourValue().Init(COLOUR_SPACE_RGB, COLOUR_KIND_NONE), nullptr);
  line.m_fLineWidth = 2;
  line.OnInitDialog();
  EXPECT_EQ(line.GetTitle(), "Line Colour");
  EXPECT_EQ(line.GetNoColourBox()->GetLabel(), "No Outline");
  EXPECT_EQ(line.GetNoColourBox()->Get3StateValue(), wxCHK_CHECKED);
  ASSERT_NE(line.GetWidthEdit(), nullptr);
  EXPECT_EQ(line.GetWidthEdit()->GetValue(), "2.0");
  line.PickColour(RGB(0, 128, 0));
  EXPECT_EQ(line.GetNoColourBox()->Get3StateValue(), wxCHK_UNCHECKED);
  line.TypeLineWidth("3.5");
  EXPECT_EQ(line.GetLineWidth(), 3.5f);
  line.GetColourValue(&value);
  EXPECT_EQ(value.kind, COLOUR_KIND_COMPONENTS);
  EXPECT_EQ(value.components[1], 128);

  // "No Fill" checked after a pick: no colour, with the picked RGB.
  ToveksPicker fill(true, ColourValue().Init(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS, 10, 20, 30), nullptr);
  fill.OnInitDialog();
  fill.PickColour(RGB(255, 0, 0));
  fill.SetBoxState(TOVEKS_BOX_CHECKED);
  EXPECT_EQ(fill.DoModal(), IDOK);
  fill.GetColourValue(&value);
  EXPECT_EQ(value.kind, COLOUR_KIND_NONE);
  EXPECT_EQ(value.components[0], 255);
  EXPECT_EQ(value.components[2], 0);

  // The plain variant: neither the box nor the width row; a colour.
  ToveksPicker plain(RGB(1, 2, 3), nullptr);
  plain.m_bPlain = true;
  EXPECT_EQ(plain.DoModal(), IDOK);
  EXPECT_EQ(plain.GetNoColourBox(), nullptr);
  EXPECT_EQ(plain.GetWidthEdit(), nullptr);
  EXPECT_EQ(plain.GetTitle(), "Line Colour");
  plain.GetColourValue(&value);
  EXPECT_EQ(value.kind, COLOUR_KIND_COMPONENTS);
  EXPECT_EQ(value.components[2], 3);
}

}  // namespace

TEST(ToveksPicker, MixedNoneAndPlainUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return TheDialog();
  ExpectPassesUnderXvfb(kInner, "ToveksPicker.MixedNoneAndPlainUnderXvfb");
}

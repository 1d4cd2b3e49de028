// The rules of the text value dialogs, the decoration options and the font-size search without a
// window: how fields show the common values (empty when the text is mixed), how they are read, and
// which decoration controls a record enables.
#include <gtest/gtest.h>

#include <string>

#include "gui/text/decorationdlg.h"
#include "gui/text/findrepfontsizedlg.h"
#include "gui/text/textvaluedlgs.h"
#include "gui/text/oversetwarning.h"

#include <wx/defs.h>

namespace {

TEST(TextValueRules, FieldsShowTheCommonValueOrNothing) {
  EXPECT_EQ(RiseFieldText(0.33f), "33.00");
  EXPECT_EQ(RiseFieldText(-0.125f), "-12.50");
  EXPECT_EQ(RiseFieldText(0), "0.00");
  EXPECT_EQ(RiseFieldText(kNotCommonValue), "");
  EXPECT_EQ(ScaleFieldText(99.6f), "100");
  EXPECT_EQ(ScaleFieldText(kNotCommonValue), "");
  EXPECT_EQ(SpacingFieldText(12.345f), "12.35");
  EXPECT_EQ(SpacingFieldText(-0.001f), "0.00");  // never "-0.00"
  EXPECT_EQ(SpacingFieldText(kNotCommonSpacing), "");
  // Space after: half away from zero to a tenth.
  EXPECT_EQ(SpaceAfterFieldText(6.25f), "6.3");
  EXPECT_EQ(SpaceAfterFieldText(-6.25f), "-6.3");
  EXPECT_EQ(SpaceAfterFieldText(kNotCommonValue), "");
  EXPECT_EQ(FontSizeFieldText(10.5f), "10.5");
  EXPECT_EQ(FontSizeFieldText(-1), "");
}

TEST(TextValueRules, TheTabLeaderIsTheFieldsFirstCharacter) {
  const struct { const char* field; int32_t leader; } read[] = {
      {"", 0}, {".", '.'}, {"-_", '-'}, {" ", ' '}, {"\xC2\xB7", 0xB7}, {"\xE2\x80\xA6x", 0x2026},
  };
  for (const auto& r : read) EXPECT_EQ(TabLeaderOfField(r.field), r.leader) << r.field;
  EXPECT_EQ(TabLeaderFieldText('.'), ".");
  EXPECT_EQ(TabLeaderFieldText(0xB7), "\xC2\xB7");
  EXPECT_EQ(TabLeaderFieldText(0), "");
  EXPECT_EQ(TabLeaderFieldText(-5), "");
  EXPECT_EQ(TabLeaderFieldText(0xD800), "");  // no lone surrogate reaches the field
}

TEST(OversetNoticeRules, DueOncePerBoxAndNeverWhenTurnedOff) {
  OversetNotices notices;
  const struct { uintptr_t box; bool off; bool due; } steps[] = {
      {0, false, false},       // no box
      {0x1000, true, false},   // turned off: not due, and the box is not counted as told
      {0x1000, false, true},   // the first overflow of a box
      {0x1000, false, false},  // the same box again
      {0x2000, false, true},   // another box
      {0x2000, false, false},
  };
  for (const auto& s : steps) EXPECT_EQ(notices.Claim(s.box, s.off), s.due) << s.box << " " << s.off;
  EXPECT_TRUE(notices.Told(0x1000));
  EXPECT_FALSE(notices.Told(0x3000));
}

TEST(OversetNoticeRules, LinksAndKeys) {
  EXPECT_STREQ(OversetLinkTopic(0), "Oversettext");
  EXPECT_STREQ(OversetLinkTopic(1), "Oversettext");
  EXPECT_STREQ(OversetLinkTopic(2), "TextFitting");
  EXPECT_EQ(OversetLinkTopic(3), nullptr);
  for (int key : {int(WXK_RETURN), int(WXK_NUMPAD_ENTER), int(WXK_ESCAPE), int(WXK_SPACE)}) EXPECT_TRUE(OversetKeySwallowed(key)) << key;
  for (int key : {int(WXK_TAB), int('a'), int(WXK_F1)}) EXPECT_FALSE(OversetKeySwallowed(key)) << key;
}

TEST(TextValueRules, FieldsReadAsWholeNumbersLocaleFree) {
  const struct { const char* text; FieldNumber::Kind kind; double value; } table[] = {
      {"", FieldNumber::Empty, 0},        {"   ", FieldNumber::Empty, 0},   {"12", FieldNumber::Number, 12},
      {" -3.5 ", FieldNumber::Number, -3.5}, {"+7", FieldNumber::Number, 7}, {"1,5", FieldNumber::Invalid, 0},
      {"12pt", FieldNumber::Invalid, 0},  {"wide", FieldNumber::Invalid, 0}, {"inf", FieldNumber::Invalid, 0},
  };
  for (const auto& t : table) {
    const FieldNumber n = ReadNumberField(t.text);
    EXPECT_EQ(n.kind, t.kind) << t.text;
    if (t.kind == FieldNumber::Number) {
      EXPECT_DOUBLE_EQ(n.value, t.value) << t.text;
    }
  }
  EXPECT_FALSE(ValueChanged(0.33, 0.3304));
  EXPECT_TRUE(ValueChanged(0.33, 0.3305));
}

TEST(TextValueRules, SpacingKeepsOnlyTheFieldsThatChanged) {
  // Only the word spacing changed: only it applies.
  SpacingChange c = ReadSpacingFields("10.00", "250", 10, 0);
  EXPECT_FALSE(c.letterChanged);
  ASSERT_TRUE(c.wordChanged);
  EXPECT_FLOAT_EQ(c.word, 250);
  // An empty field keeps its value; a mixed one (not common) takes any number typed.
  c = ReadSpacingFields("", "5", kNotCommonSpacing, kNotCommonSpacing);
  EXPECT_FALSE(c.letterChanged);
  EXPECT_TRUE(c.wordChanged);
  EXPECT_TRUE(ReadSpacingFields("x", "", 0, 0).invalid);
}

TEST(DecorationRules, ShownValuesFollowTheMixedBits) {
  ZPTextDecoration d{};
  ZPTDSlot& s = d.slot[0];
  s.on = 1;
  s.widthAuto = 1;
  s.offset = -2;
  // Auto weight of 12-point text, the stored offset.
  DecorationShown shown = DescribeDecoration(d, 0, 12);
  EXPECT_EQ(shown.weight, "0.59");
  EXPECT_EQ(shown.autoWeight, kBoxChecked);
  EXPECT_EQ(shown.offset, "-2.00");
  EXPECT_EQ(shown.autoOffset, kBoxClear);
  EXPECT_EQ(shown.enable, kBoxChecked);
  // Half underlined, offsets differing: Enable and the offset empty and indeterminate.
  s.mixed = ZPTD_MIXED_ON | ZPTD_MIXED_OFFSET | ZPTD_MIXED_OFFSET_AUTO;
  shown = DescribeDecoration(d, 0, 12);
  EXPECT_EQ(shown.enable, kBoxMixed);
  EXPECT_EQ(shown.offset, "");
  EXPECT_EQ(shown.autoOffset, kBoxMixed);
  // An automatic value needs a common size.
  EXPECT_EQ(DescribeDecoration(d, 0, -1).weight, "");
}

TEST(DecorationRules, ControlsEnabledByTheBoxesAndClicksNeverLeaveThemMixed) {
  const struct { int enable, autoWeight, autoOffset, same; DecorationEnabling want; } table[] = {
      {kBoxClear, kBoxClear, kBoxClear, kBoxClear, {false, false, false, false}},
      {kBoxChecked, kBoxClear, kBoxClear, kBoxClear, {true, true, true, true}},
      {kBoxMixed, kBoxChecked, kBoxMixed, kBoxChecked, {true, false, true, false}},
      {kBoxChecked, kBoxMixed, kBoxChecked, kBoxClear, {true, true, false, true}},
  };
  for (const auto& t : table) {
    const DecorationEnabling e = DecorationControlsEnabled(t.enable, t.autoWeight, t.autoOffset, t.same);
    EXPECT_EQ(e.boxes, t.want.boxes);
    EXPECT_EQ(e.weight, t.want.weight);
    EXPECT_EQ(e.offset, t.want.offset);
    EXPECT_EQ(e.choose, t.want.choose);
  }
  EXPECT_EQ(ClickedBoxState(kBoxMixed), kBoxClear);
  EXPECT_EQ(ClickedBoxState(kBoxChecked), kBoxChecked);
  EXPECT_EQ(DecorationUndoLabel(1), u"Strikethrough Options");
}

TEST(FontSizeSearchRules, SizesShowAndReadAsTheDialogTakesThem) {
  EXPECT_EQ(FontSizeSearchText(10.5f), "10.5");
  EXPECT_EQ(FontSizeSearchText(12), "12");
  EXPECT_EQ(FontSizeSearchText(0), "");
  EXPECT_FLOAT_EQ(FontSizeFromField("Any"), 0);
  EXPECT_FLOAT_EQ(FontSizeFromField("10.5"), 10.5f);
  EXPECT_FLOAT_EQ(FontSizeFromField("14 pt"), 14);  // the leading number
  EXPECT_FLOAT_EQ(FontSizeFromField("big"), 0);
}

}  // namespace

// The text attribute rules without a window: the size steps, the leading names and steps, the undo
// labels, the script states, the size box's texts and the enabling of the frame's text commands.
#include <gtest/gtest.h>

#include <string>

#include "gui/controls/resource.h"
#include "gui/view/textattribs.h"

namespace {

// Each row gives a size and what one grow and one shrink step make of it. Growing anything below 4
// lands on 4, while shrinking never goes under 1, so even 0 becomes 1. From 72 up the steps are 2
// points, but 73 shrinks to the stop at 72, not to 71. The steps are not inverses: 7 grows to 8,
// and 8 shrinks to 4.
TEST(TextAttribRules, FontSizeStepsFollowTheTable) {
  const struct { int size; float grow, shrink; } table[] = {
      {0, 4, 1},    {1, 4, 1},    {2, 4, 1},    {3, 4, 2},    {4, 8, 3},    {5, 8, 4},    {7, 8, 6},
      {8, 9, 4},    {9, 10, 8},   {10, 12, 9},  {11, 12, 10}, {12, 14, 10}, {13, 14, 12}, {27, 28, 26},
      {28, 36, 26}, {29, 36, 28}, {35, 36, 28}, {36, 48, 28}, {37, 48, 36}, {47, 48, 36}, {48, 72, 36},
      {49, 72, 48}, {50, 72, 48}, {71, 72, 48}, {72, 74, 48}, {73, 75, 72}, {74, 76, 72}, {100, 102, 98},
  };
  for (const auto& t : table) {
    // The streamed size names the failing row, since the loop runs on after a failed EXPECT.
    EXPECT_FLOAT_EQ(StepFontSize(t.size, true), t.grow) << t.size;
    EXPECT_FLOAT_EQ(StepFontSize(t.size, false), t.shrink) << t.size;
  }
  // Sizes are rounded half away from zero before they step.
  EXPECT_EQ(RoundFontSize(10.5f), 11);
  EXPECT_EQ(RoundFontSize(10.49f), 10);
  // The negative half tells the rule apart from rounding half up, which would give -2.
  EXPECT_EQ(RoundFontSize(-2.5f), -3);
}

// The first argument is the size the text has in common, the second the size asked for. The common
// size is rounded to a tenth of a point before the two are compared.
TEST(TextAttribRules, SizeIsAppliedOnlyWhenItDiffersFromTheRoundedCommonSize) {
  EXPECT_FALSE(FontSizeDiffers(12.04f, 12));   // 12.0 after rounding
  EXPECT_TRUE(FontSizeDiffers(12.06f, 12));    // 12.1
  EXPECT_TRUE(FontSizeDiffers(-1, 12));        // mixed sizes
  // Rounding to a tenth keeps 10.5 as it is; rounding to whole points would make it 11 and report
  // a difference that is not there.
  EXPECT_FALSE(FontSizeDiffers(10.5f, 10.5f));
}

TEST(TextAttribRules, LeadingNamesGiveModeAndValue) {
  // Named spacings are Auto multiples of 1.2: Double is 2 * 1.2 = 2.4 and 1.5 Line is 1.5 * 1.2 =
  // 1.8. Other texts are read as a number of points with the mode AtLeast, and one that is no
  // number ends up as 0.
  const struct { const char* name; const char* mode; float value; } table[] = {
      {"Single", "Auto", 1.2f}, {"Double", "Auto", 2.4f}, {"1.5 Line", "Auto", 1.8f},
      {"Line", "Auto", 1.8f},   {"14", "AtLeast", 14},    {"12.5", "AtLeast", 12.5f},
      {"wide", "AtLeast", 0},
  };
  for (const auto& t : table) {
    const LeadingSetting s = LeadingFromName(t.name);
    EXPECT_EQ(s.mode, t.mode) << t.name;
    EXPECT_FLOAT_EQ(s.value, t.value) << t.name;
  }
  // The step depends on the mode. AtLeast and Exactly hold points and move by 1; Auto holds a
  // factor, where 1.2 moves by 0.12 to 1.32 or 1.08.
  EXPECT_FLOAT_EQ(StepLeadingValue("AtLeast", 14, true), 15);
  EXPECT_FLOAT_EQ(StepLeadingValue("Exactly", 14, false), 13);
  EXPECT_FLOAT_EQ(StepLeadingValue("Auto", 1.2f, true), 1.32f);
  EXPECT_FLOAT_EQ(StepLeadingValue("Auto", 1.2f, false), 1.08f);
}

TEST(TextAttribRules, AttributeUndoLabels) {
  // Several names share a label: the leading attributes and the mode names all give "leading".
  // "Color" comes back unchanged, capital included.
  const struct { const char* name; const char16_t* label; } table[] = {
      {"SpaceAfter", u"space after"},  {"Font", u"font"},         {"FontSize", u"font size"},
      {"ListType", u"list"},           {"TextIndent", u"first line indent"},
      {"StartIndent", u"left indent"}, {"EndIndent", u"right indent"}, {"TextAlign", u"align"},
      {"LeadingMode", u"leading"},     {"Leading", u"leading"},   {"AtLeast", u"leading"},
      {"Exactly", u"leading"},         {"Auto", u"leading"},      {"Color", u"Color"},
  };
  for (const auto& t : table) EXPECT_EQ(GetAttributeUndoLabel(t.name), t.label) << t.name;
  EXPECT_EQ(TextUndoLabel(kLabelFontWeight), u"font weight");
  EXPECT_EQ(TextUndoLabel(kLabelStrikethrough), u"Strikethrough");
}

TEST(TextAttribRules, ScriptCommandsToggleBackToPlain) {
  // The state is 1 for superscript, -1 for subscript and 0 for plain; the flag is true for the
  // superscript command. Repeating a command clears its state, while the opposite command switches
  // straight over, from 1 to -1, without a plain step between.
  EXPECT_EQ(NextScriptState(0, true), 1);
  EXPECT_EQ(NextScriptState(1, true), 0);   // superscript twice: plain again
  EXPECT_EQ(NextScriptState(-1, true), 1);
  EXPECT_EQ(NextScriptState(0, false), -1);
  EXPECT_EQ(NextScriptState(-1, false), 0);
  EXPECT_EQ(NextScriptState(1, false), -1);
  EXPECT_EQ(ScriptUndoLabel(1), u"super script");
  EXPECT_EQ(ScriptUndoLabel(-1), u"sub script");
  EXPECT_EQ(ScriptUndoLabel(0), u"plain text");
}

TEST(TextAttribRules, LineLimitsCommandsAndSizeTexts) {
  // The least distance between the limits is 10, inclusive: 109 - 100 = 9 is too narrow, 110 - 100
  // = 10 is not.
  EXPECT_TRUE(LineLimitsTooNarrow(100, 109));
  EXPECT_FALSE(LineLimitsTooNarrow(100, 110));
  EXPECT_STREQ(AlignNameOfCommand(1720), "Start");
  // Two command ids share the name "Center", so a name cannot be turned back into a single id.
  EXPECT_STREQ(AlignNameOfCommand(1721), "Center");
  EXPECT_STREQ(AlignNameOfCommand(1722), "Center");
  EXPECT_STREQ(AlignNameOfCommand(1723), "End");
  EXPECT_STREQ(AlignNameOfCommand(1726), "JustifyRight");
  // An id without an alignment gives null, not an empty name, so callers have to test for it.
  EXPECT_EQ(AlignNameOfCommand(1727), nullptr);
  EXPECT_STREQ(LeadingNameOfCommand(IDC_ONEPOINT5), "1.5 Line");
  EXPECT_FLOAT_EQ(FontSizeOfPreset(ID_FONT_SIZE_PRESET_FIRST), 4);
  // Preset ids run in the order of the size list, so the offset from the first id picks the size.
  EXPECT_FLOAT_EQ(FontSizeOfPreset(ID_FONT_SIZE_PRESET_FIRST + 16), 72);
  EXPECT_FLOAT_EQ(FontSizeOfPreset(ID_FONT_SIZE_PRESET_LAST), 0);  // "Specify different size"
  EXPECT_EQ(FontSizeText(12), "12");
  EXPECT_EQ(FontSizeText(10.5f), "10.5");
  EXPECT_EQ(FontSizeText(10.04f), "10");
  // A mixed selection, passed as -1, leaves the box empty instead of showing a number.
  EXPECT_EQ(FontSizeText(-1), "");
  EXPECT_FLOAT_EQ(ParseFontSizeText("14"), 14);
  // Leading blanks are skipped. In the cases below, 0 means "no usable size", whether the text is
  // too small, empty or not a number.
  EXPECT_FLOAT_EQ(ParseFontSizeText(" 10.5"), 10.5f);
  EXPECT_FLOAT_EQ(ParseFontSizeText("0.5"), 0);  // below 1: nothing
  EXPECT_FLOAT_EQ(ParseFontSizeText(""), 0);
  EXPECT_FLOAT_EQ(ParseFontSizeText("big"), 0);
}

TEST(TextAttribRules, CommandsNeedEditedTextOrPickedBlocksAndTheModifyRight) {
  TextCommandState none;
  none.doc = none.docLoaded = none.pageView = none.currentPage = true;
  // In PDF permissions, 8 is the right to modify the contents and 256 the right to fill in form
  // fields.
  none.permissions = 8 | 256;
  // The states are copies that build on each other, so the order matters: an attribute set on
  // "editing" after "selected" is copied would not reach "selected" or the states made from it.
  TextCommandState editing = none;
  editing.editorActive = editing.textEditing = true;
  editing.bold = 1;
  editing.script = -1;
  editing.align = "Center";
  editing.leadingMode = "Auto";
  editing.leading = 1.8f;
  editing.listType = 2;
  editing.noHyphenate = true;
  TextCommandState selected = editing;
  selected.textSelection = true;
  TextCommandState blocks = none;
  blocks.objectTextBlocks = true;
  TextCommandState locked = selected;
  // Only form filling is left, while the selection and attributes stay, so a command disabled here
  // is disabled by the missing right alone.
  locked.permissions = 256;
  TextCommandState fixedSize = selected;
  fixedSize.noTextResize = true;

  // A checked value of -1 means the check mark is not tested. The marks follow from "editing":
  // script -1 checks subscript, "Center" checks both 1721 and 1722, and leading 1.8 / 1.2 = 1.5
  // checks the one-and-a-half spacing. A disabled command shows no mark even if the attribute is
  // set: "locked" is bold, yet Bold expects 0.
  const struct { unsigned id; const TextCommandState& s; bool enabled; int checked; } table[] = {
      {IDC_BOLD, none, false, 0},         {IDC_BOLD, editing, true, 1},      {IDC_BOLD, blocks, true, 0},
      {IDC_BOLD, locked, false, 0},       {IDC_ITALIC, editing, true, 0},
      {IDC_SUPERSCRIPT, editing, true, 0}, {ID_SUBSCRIPT, editing, true, 1},
      {1721, editing, true, 1},           {1722, editing, true, 1},          {1720, editing, true, 0},
      {IDC_ONEPOINT5, editing, true, 1},  {IDC_SINGLE, editing, true, 0},    {IDC_SINGLE, none, false, 0},
      {ID_BULLETED_LIST, editing, true, 1}, {ID_NUMBERED_LIST, editing, true, 0},
      {ID_BULLETED_LIST, blocks, false, 0}, {ID_INDENT_PARAGRAPHS, blocks, false, -1},
      {ID_INDENT_PARAGRAPHS, editing, true, -1},
      {IDC_FONTSIZE, editing, true, -1},  {IDC_FONTSIZE, fixedSize, false, -1},
      {ID_FONT_SIZE_PRESET_FIRST, locked, true, -1},  // form filling suffices for the size list
      {ID_INCREASEFONTSIZE, editing, false, -1},  // growing needs selected text
      {ID_INCREASEFONTSIZE, selected, true, -1},  {ID_INCREASEFONTSIZE, fixedSize, false, -1},
      {ID_INCREASE_LETTER_SPACING, editing, false, -1}, {ID_INCREASE_LETTER_SPACING, selected, true, -1},
      {ID_DECREASE_LINE_SPACING, editing, true, -1}, {ID_DECREASE_LINE_SPACING, blocks, false, -1},
      {ID_TEXT_NOHYPHENATE, editing, true, 1},     {ID_TEXT_NOHYPHENATE, blocks, false, 0},
      {ID_TEXT_NOHYPHENATE, locked, false, 0},
  };
  for (const auto& t : table) {
    const TextCommandUpdate u = EvaluateTextCommandRule(t.id, t.s);
    // Reading an empty optional is undefined, so the test stops here before the value is used.
    ASSERT_TRUE(u.enable.has_value()) << t.id;
    EXPECT_EQ(*u.enable, t.enabled) << t.id;
    if (t.checked >= 0) {
      ASSERT_TRUE(u.check.has_value()) << t.id;
      EXPECT_EQ(*u.check, t.checked) << t.id;
    }
  }
  // An Auto leading of 18 (18 / 1.2 = 15) is none of the three spacings.
  TextCommandState eighteen = editing;
  eighteen.leading = 18;
  for (unsigned id : {IDC_SINGLE, IDC_ONEPOINT5, IDC_DOUBLE}) EXPECT_EQ(*EvaluateTextCommandRule(id, eighteen).check, 0);
  // An empty "enable" means the rule does not handle the id, which differs from false, a text
  // command that is disabled.
  EXPECT_FALSE(EvaluateTextCommandRule(3016, editing).enable.has_value());  // not a text command
}

TEST(TextAttribRules, DialogCommandsNeedEditedTextAndTheirOwnConditions) {
  TextCommandState none;
  none.doc = none.docLoaded = none.pageView = none.currentPage = true;
  none.permissions = 8;
  TextCommandState withEditor = none;
  // The view has its editor but no text is being edited, which separates the font searches from
  // the commands that need a caret.
  withEditor.editorHasView = true;
  TextCommandState editing = withEditor;
  editing.editorActive = editing.textEditing = true;
  TextCommandState selected = editing;
  selected.textSelection = true;
  TextCommandState locked = selected;
  locked.permissions = 256;
  TextCommandState underlined = editing;
  underlined.frameUnderline = true;
  TextCommandState struck = editing;
  struck.frameStrikethrough = true;
  TextCommandState noPage = withEditor;
  // This differs from "withEditor" only in the page, so the disabled font search below can only
  // come from that.
  noPage.currentPage = false;

  const struct { unsigned id; const TextCommandState& s; bool enabled; } table[] = {
      // Rise, scale and letter spacing work on selected text.
      {ID_TEXT_RISE, editing, false},           {ID_TEXT_RISE, selected, true},
      {ID_TEXT_RISE, locked, false},            {ID_TEXT_HORIZONTALSCALE, selected, true},
      {ID_TEXT_HORIZONTALSCALE, none, false},   {ID_LETTER_SPACING, editing, false},
      {ID_LETTER_SPACING, selected, true},
      // Space after and the text flow: the caret's paragraph is enough.
      {ID_SPACE_AFTER, editing, true},          {ID_SPACE_AFTER, none, false},
      {ID_SPACE_AFTER, locked, false},          {ID_TEXT_FIXLINEWIDTH, editing, true},
      {ID_TEXT_UNFIXLINEWIDTH, none, false},    {ID_LINEWIDTH_HELP, editing, true},
      // The decoration options follow the format bar's switch of their kind.
      {ID_TEXT_UNDERLINE, editing, false},      {ID_TEXT_UNDERLINE, underlined, true},
      {ID_TEXT_UNDERLINE, struck, false},       {ID_TEXT_STRIKETHROUGH, struck, true},
      {ID_TEXT_STRIKETHROUGH, underlined, false},
      // The font searches need a current page and the view's editor, not editing.
      {ID_FINDREPFONTSIZE, none, false},        {ID_FINDREPFONTSIZE, withEditor, true},
      {ID_TEXT_FINDREPFONT, withEditor, true},  {ID_TEXT_FINDREPFONT, noPage, false},
  };
  for (const auto& t : table) {
    const TextCommandUpdate u = EvaluateTextCommandRule(t.id, t.s);
    ASSERT_TRUE(u.enable.has_value()) << t.id;
    EXPECT_EQ(*u.enable, t.enabled) << t.id;
    // The command test and the rule must agree: each id the rule answers for here also has to
    // count as a text attribute command.
    EXPECT_TRUE(IsTextAttributeCommand(t.id)) << t.id;
  }
  // Manual text flow is checked while the caret's lines have fixed widths, normal flow otherwise.
  TextCommandState fixed = editing;
  fixed.fixedLineWidth = true;
  for (const TextCommandState* s : {&editing, &fixed}) {
    // The two flow commands act as a pair, with exactly one of them checked in either state.
    EXPECT_EQ(*EvaluateTextCommandRule(ID_TEXT_FIXLINEWIDTH, *s).check, s->fixedLineWidth ? 1 : 0);
    EXPECT_EQ(*EvaluateTextCommandRule(ID_TEXT_UNFIXLINEWIDTH, *s).check, s->fixedLineWidth ? 0 : 1);
  }
}

}  // namespace

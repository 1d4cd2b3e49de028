// The in-place text editor's special typing and structure rules without a display: the change-case
// commands and their modes over words, sentences and lines; the font a typed character is shown in;
// the selected range; the redaction colours the preference chooses from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "edit/test_textedit_fixture.h"
#include "gui/controls/resource.h"
#include "gui/view/tespecial.h"
#include "gui/view/testructure.h"
#include "gui/view/texteditor.h"

namespace {

TEST(TextEditorSpecialRules, ChangeCaseCommandsGiveTheirKind) {
  const std::pair<unsigned, int> cases[] = {{ID_CHANGECASE_CAPITALISE, 0},     {ID_CHANGECASE_CAPITALISE + 1, 1},
                                            {ID_CHANGECASE_CAPITALISE_LAST, 2}, {ID_CHANGECASE_CAPITALISE - 1, 3},
                                            {ID_CHANGECASE_CAPITALISE_LAST + 1, 3}, {0, 3}};
  for (const auto& [id, kind] : cases) EXPECT_EQ(ChangeCaseOfCommand(id), kind) << id;
}

// The choice of a font: control characters and the space never look further; a font that has the
// character keeps it; otherwise the substitute (or none) is the answer, and no font at all asks for one.
TEST(TextEditorSpecialRules, AFontIsKeptWhenItShowsTheCharacter) {
  auto* own = reinterpret_cast<ZPFont*>(0x10);
  auto* other = reinterpret_cast<ZPFont*>(0x20);
  const struct {
    uint32_t ch;
    ZPFont* font;
    bool has;
    ZPFont* substitute;
    ZPFont* chosen;
    int asked;  // how often the substitute was looked for
  } cases[] = {
      {9, own, false, other, own, 0},       {32, own, false, other, own, 0},
      {'A', own, true, other, own, 0},      {0x20AC, own, false, other, other, 1},
      {0x20AC, own, false, nullptr, nullptr, 1}, {'A', nullptr, true, other, other, 1},
  };
  for (const auto& c : cases) {
    int asked = 0;
    ZPFont* chosen = ChooseFontForChar(
        c.ch, c.font, [&](ZPFont*, uint32_t) { return c.has; },
        [&]() {
          asked++;
          return c.substitute;
        });
    EXPECT_EQ(chosen, c.chosen) << c.ch;
    EXPECT_EQ(asked, c.asked) << c.ch;
  }
}

TEST(TextEditorSpecialRules, RedactColoursOutsideTheTableAreBlack) {
  const struct {
    int index;
    int red, green, blue;
  } cases[] = {{0, 255, 0, 0}, {3, 255, 200, 200}, {9, 0, 0, 0}, {10, 255, 255, 255}, {-1, 0, 0, 0}, {11, 0, 0, 0},
               {99, 0, 0, 0}};
  for (const auto& c : cases) {
    const RedactColour got = RedactColourAt(c.index);
    EXPECT_EQ(got.red, c.red) << c.index;
    EXPECT_EQ(got.green, c.green) << c.index;
    EXPECT_EQ(got.blue, c.blue) << c.index;
  }
}

using TextEditorLetterCase = TextEditTest;

// Modes 1 upper, 2 lower, 3 title: each word of each sentence and line starts upper case in title
// case; the editor's modes are not the engine's (0 to 2), so a slip by one would show here.
TEST_F(TextEditorLetterCase, ModesOverWordsSentencesAndLines) {
  const struct {
    int mode;
    const char16_t* reads;
  } cases[] = {
      {1, u"the CAT SAT. IT SLEPT\n|ON A MAT\n|"},
      {2, u"the cat sat. it slept\n|on a mat\n|"},
      {3, u"the Cat Sat. It Slept\n|On A Mat\n|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<ZPTLine*> lines = placedChain({"the cAT sat. iT slept\n", "on a MAT\n"});
    // From "cAT" on: the first word stays as it was.
    ZPTLSelect* s = zpTLSelectRange(lines[0], 4, lines[1], 7);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(zpSelectUndoBegin(select, "case"), 0);
    EXPECT_EQ(ChangeSelectionCase(s, c.mode), 0) << dvkErrorGetMessage();
    zpSelectUndoEndMark(select);
    free(s);
    EXPECT_EQ(chainText(lines[0]), c.reads);
  }
  ZPTLine* l = placed("ab\n");
  ZPTLSelect* s = zpTLSelectRange(l, 0, l, 1);
  EXPECT_EQ(ChangeSelectionCase(s, 0), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(ChangeSelectionCase(s, 4), DVK_ERR_INVALID_ARG);
  free(s);
  EXPECT_EQ(text(l), u"ab\n");
}

// The editor's selection is the range between anchor and caret, in either order; none when they meet.
TEST_F(TextEditorLetterCase, TheSelectedRangeRunsBetweenAnchorAndCaret) {
  ZPTLine* l = placed("abcdef\n");
  CTextEditor editor(nullptr);
  const struct {
    int32_t anchor, caret;
    const char16_t* text;
  } cases[] = {{1, 4, u"bcd"}, {4, 1, u"bcd"}, {2, 2, nullptr}};
  for (const auto& c : cases) {
    editor.Cursor().Span(l, c.anchor, l, c.caret);
    ZPTLSelect* range = EditorSelectedRange(editor);
    if (!c.text) {
      EXPECT_EQ(range, nullptr);
      continue;
    }
    ASSERT_NE(range, nullptr);
    ichar* got = zpTLSelectGetText(range);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(got)), c.text);
    free(got);
    free(range);
  }
  editor.Cursor().ClearPosition();
}

// A character the font lacks is given a substitute font of the system, never the font itself.
TEST_F(TextEditorLetterCase, FindFontForCharLooksForASubstituteOnlyWhenNeeded) {
  EXPECT_EQ(CTextEditor::FindFontForChar(doc, 'A', font), font);
  EXPECT_EQ(CTextEditor::FindFontForChar(doc, 10, font), font);
  ZPFont* forHan = CTextEditor::FindFontForChar(doc, 0x4E2D, font);
  EXPECT_NE(forHan, font);
}

}  // namespace

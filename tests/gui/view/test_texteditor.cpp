// The in-place text editor's rules without a display: the caret blink, clicks after a double click,
// the Text Plus frame's 70 per cent rule, the legible-caret zoom steps, typed characters, caret
// indexes of vertical and End moves, the editor's key codes; the cursor's text between anchor and
// caret and a kept cursor put back; and the check of a typed run for characters its font lacks,
// driven by the typing timer with the timers and message boxes caught.
#include <gtest/gtest.h>

#include <wx/defs.h>

#include <string>
#include <utility>
#include <vector>

#include "edit/test_textedit_fixture.h"
#include "text/zptyping.h"
#include "gui/controls/appprefs.h"
#include "gui/view/texteditor.h"
#include "platform/gui/msgbox.h"

namespace {

TEST(TextEditorRules, TheCaretBlinksEveryQuarterSecondOfTheClock) {
  const struct {
    uint32_t now, last;
    bool due;
  } cases[] = {
      {0, 0, false},           {249, 0, false},        {250, 0, true},
      {1000, 800, false},      {1050, 800, true},
      {5, 0xFFFFFF00u, true},  // the clock wrapped round
  };
  for (const auto& c : cases) EXPECT_EQ(CaretBlinkDue(c.now, c.last), c.due) << c.now << " " << c.last;
}

// The editor types with the smart-quotes preference, and so does a replacement from a window
// beside a view without an editor.
TEST(TextEditorRules, TheEditorTypesWithTheSmartQuotesPreference) {
  AppPrefs* prefs = GetAppPrefs();
  ASSERT_NE(prefs, nullptr);
  const int was = prefs->smartQuotes;
  for (int on : {1, 0}) {
    prefs->smartQuotes = on;
    CTextEditor editor(nullptr);
    EXPECT_EQ(editor.Options().smartQuotes, on);
    EXPECT_EQ(TEViewOptions(nullptr).smartQuotes, on);
  }
  prefs->smartQuotes = was;
}

TEST(TextEditorRules, APressSoonAfterADoubleClickIsATripleClick) {
  const struct {
    bool shift, anchor;
    uint32_t now, last;
    bool triple;
  } cases[] = {
      {false, true, 1400, 1000, true},  {false, true, 1500, 1000, true}, {false, true, 1501, 1000, false},
      {true, true, 1100, 1000, false},   // Shift extends instead
      {false, false, 1100, 1000, false},  // nothing selected by the double click
      {false, true, 1100, 0, false},      // no double click yet
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsClickAfterDoubleClick(c.shift, c.anchor, c.now, c.last), c.triple) << c.now << " " << c.last;
}

TEST(TextEditorRules, TheMarchingFrameSkipsBoxesMostlyInsideTheEditedBlock) {
  const ZPRect block{200, 100, 100, 300};  // top, left, bottom, right (y up)
  const struct {
    ZPRect box;
    bool shows;
  } cases[] = {
      {{150, 120, 120, 200}, false},   // inside
      {{200.05f, 100, 100, 300}, false},  // the block itself, within the tolerance
      {{190, 50, 110, 290}, false},    // 79 per cent of it over the block
      {{190, 0, 110, 200}, true},      // half over
      {{400, 0, 300, 100}, true},      // apart
  };
  for (const auto& c : cases)
    EXPECT_EQ(HoverBoxMayShowFrame(c.box, block), c.shows) << c.box.left << " " << c.box.top;
}

TEST(TextEditorRules, ALegibleCaretIsBetween25And50Pixels) {
  const struct {
    double height, factor;
    bool first;
    int mode;
    double next;
  } cases[] = {
      {-1, 1.0, true, 0, 1.0},   // no caret: nothing
      {60, 1.0, true, 2, 0.0},   // too large: the fit mode first
      {60, 1.0, false, 0, 1.0},  // afterwards large is kept
      {10, 2.0, false, 3, 5.0},  // too small: zoomed by 25 / height
      {30, 2.0, true, 0, 2.0},   // legible
  };
  for (const auto& c : cases) {
    const LegibleZoomStep s = NextLegibleZoom(c.height, c.factor, c.first);
    EXPECT_EQ(s.mode, c.mode) << c.height;
    if (c.mode == 3) EXPECT_DOUBLE_EQ(s.factor, c.next) << c.height;
  }
}

TEST(TextEditorRules, TypedCharactersAndKeyCodes) {
  const struct {
    uint32_t ch;
    bool shift;
    uint32_t typed;
  } chars[] = {
      {13, false, 10}, {13, true, 13}, {9, false, 9},  {10, false, 10}, {27, false, 0}, {1, false, 0},
      {127, false, 0}, {'a', true, 'a'}, {0x4E2D, false, 0x4E2D}, {0x1F600, false, 0x1F600}, {0xD800, false, 0},
      {0x110000, false, 0},
  };
  for (const auto& c : chars) EXPECT_EQ(TypedCharacter(c.ch, c.shift), c.typed) << c.ch;
  EXPECT_EQ(TypedCharFlags(true, false, false, false, true, true), ZP_STYLED_BOLD | ZP_STYLED_SUPERSCRIPT | ZP_STYLED_UNDERLINE);
  const std::pair<int, int> keys[] = {{WXK_LEFT, TE_VK_LEFT},   {WXK_NUMPAD_RIGHT, TE_VK_RIGHT}, {WXK_HOME, TE_VK_HOME},
                                      {WXK_END, TE_VK_END},     {WXK_DELETE, TE_VK_DELETE},     {WXK_SHIFT, TE_VK_SHIFT},
                                      {WXK_ESCAPE, TE_VK_ESCAPE}, {'A', 0},                    {WXK_F5, 0}};
  for (const auto& [wx, vk] : keys) EXPECT_EQ(TEVirtualKey(wx), vk) << wx;
  // End stands before a line's last character; a move up or down keeps the index on the line.
  EXPECT_EQ(CaretIndexAtLineEnd(10), 9);
  EXPECT_EQ(CaretIndexAtLineEnd(0), 0);
  EXPECT_EQ(CaretIndexOnOtherLine(3, 10), 3);
  EXPECT_EQ(CaretIndexOnOtherLine(12, 10), 9);
  EXPECT_EQ(CaretIndexOnOtherLine(-1, 10), 0);
}

// The typing timer's end of a run: a run holding a character its font lacks opens the message
// about it once, a run without one opens nothing; either way the run is closed and its timer gone.
using TextEditorTypedRun = TextEditTest;

// Whether the anchor and the caret have text between them: the cut, copy and delete commands go
// by it.
TEST(TextEditorCursor, TextLiesBetweenAnAnchorAndACaretApart) {
  int lines[2] = {0, 0};
  ZPTLine* first = reinterpret_cast<ZPTLine*>(&lines[0]);
  ZPTLine* second = reinterpret_cast<ZPTLine*>(&lines[1]);
  const struct {
    ZPTLine* anchorLine;
    int32_t anchorIndex;
    ZPTLine* caretLine;
    int32_t caretIndex;
    bool spans;
  } cases[] = {
      {nullptr, 0, first, 0, false},  // no anchor
      {first, 3, first, 3, false},    // anchor at the caret
      {first, 2, first, 3, true},    {first, 3, second, 3, true},
  };
  for (const auto& c : cases) {
    TETextCursor cursor;
    cursor.Span(c.anchorLine, c.anchorIndex, c.caretLine, c.caretIndex);
    EXPECT_EQ(cursor.SpansText(), c.spans) << c.anchorIndex << " " << c.caretIndex;
  }
}

// A cursor kept while the editor is pointed at other text comes back with its own selection: the
// copy's selection is its own record, not the one the editor changed meanwhile.
TEST(TextEditorCursor, AKeptCursorComesBackWithItsSelection) {
  int line = 0;
  ZPTLine* l = reinterpret_cast<ZPTLine*>(&line);
  TETextCursor cursor;
  cursor.Span(l, 1, l, 4);
  cursor.Select(ZPTLSelect{l, nullptr, nullptr, 3});
  const TETextCursor kept = cursor;
  ASSERT_NE(kept.Selection(), nullptr);
  EXPECT_NE(kept.Selection(), cursor.Selection());

  cursor.PlaceAt(l, 0);
  cursor.Select(ZPTLSelect{l, nullptr, nullptr, 9});
  cursor.Deselect();
  EXPECT_EQ(cursor.Selection(), nullptr);
  EXPECT_EQ(cursor.KeptRange().length, 9);  // lent to the missing-characters dialog, still there

  cursor = kept;
  ASSERT_NE(cursor.Selection(), nullptr);
  EXPECT_EQ(cursor.Selection()->length, 3);
  EXPECT_EQ(cursor.AnchorIndex(), 1);
  EXPECT_EQ(cursor.CaretIndex(), 4);
  cursor.ClearSelection();
  EXPECT_FALSE(cursor.HasAnchor() || cursor.HasSelection());
  EXPECT_EQ(cursor.CaretLine(), l);  // the caret stays
}

TEST_F(TextEditorTypedRun, TheTypingTimerChecksTheRunForMissingCharacters) {
  std::vector<std::string> shown;
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    shown.push_back(text.utf8_string());
    return IDOK;
  });
  std::vector<std::pair<int, int>> timers;
  CTextEditor editor(nullptr);
  editor.Timers().SetHook([&](int id, int ms) { timers.emplace_back(id, ms); });

  ZPTLine* l = placed("ab\n");
  {
    ZPEditOptions unicode;
    unicode.unicodeChars = 1;
    ZPTypingScope typing(&unicode);
    ASSERT_EQ(zpTLInsertChar(l, 2, ichar(0xE000), nullptr, 0, nullptr, nullptr), 0) << dvkErrorGetMessage();
  }
  const struct {
    int32_t runStart, caret;
    int result;
    size_t messages;
  } cases[] = {
      {0, 2, 1, 0},  // "ab": nothing missing
      {1, 3, 0, 1},  // "b" and the private-use character
  };
  for (const auto& c : cases) {
    shown.clear();
    editor.Cursor().PlaceCaret(l, c.caret);
    editor.TypingRun().Open();
    editor.TypingRun().SetFirstChar(l->chars[c.runStart]);
    editor.Timers().Start(TE_TIMER_TYPING, 500);
    timers.clear();
    editor.OnTimer(TE_TIMER_TYPING);
    EXPECT_FALSE(editor.TypingRun().IsOpen());
    EXPECT_FALSE(editor.Timers().Running(TE_TIMER_TYPING));
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0], std::make_pair(int(TE_TIMER_TYPING), 0));
    ASSERT_EQ(shown.size(), c.messages) << c.runStart;
    if (c.messages) {
      EXPECT_NE(shown[0].find("Missing Characters"), std::string::npos) << shown[0];
      EXPECT_NE(shown[0].find("U+E000"), std::string::npos) << shown[0];
    }
    // A check with the run closed already finds nothing to do.
    editor.TypingRun().Open();
    EXPECT_EQ(editor.CheckTypedRun(), 1);
  }
  editor.Cursor().DropCaret();
  SetMessageBoxHook(nullptr);
}

}  // namespace

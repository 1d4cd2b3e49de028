// Text lines: chain structure, character access, stepping, paragraphs, text and change flags.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "document/zppage.h"
#include "content/zpvisual.h"
#include "edit/zpselect.h"
#include "text/zptlchars.h"
#include "text/zptlselect.h"
#include "pdf/zpd.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "fonts/zpfont.h"
#include "text/test_zptline_fixture.h"
#include "document/zpdoc_state.h"

namespace {

struct Pos {
  int line;  // index into the chain
  int32_t index;
};

}  // namespace

TEST_F(TextLineTest, ChainLinksBoxesAndLastLine) {
  auto* a = static_cast<ZPTextGalley*>(calloc(1, sizeof(ZPTextGalley)));
  auto* b = static_cast<ZPTextGalley*>(calloc(1, sizeof(ZPTextGalley)));
  // Box a: "x", "", ""; box b: "y", "z", "".
  ZPTLine* l0 = line("x", nullptr, a);
  ZPTLine* l1 = line("", l0);
  ZPTLine* l2 = line("", l1);
  ZPTLine* l3 = line("y", l2, b);
  ZPTLine* l4 = line("z", l3);
  ZPTLine* l5 = line("", l4);
  a->firstLine = l0;
  b->firstLine = l3;
  // Linking a line to itself changes nothing.
  zpTLLink(l4, l4);
  EXPECT_EQ(l4->next, l5);
  EXPECT_EQ(l4->prev, l3);

  EXPECT_EQ(zpTLGetFirstLine(l5), l0);
  EXPECT_EQ(zpTLGetLastLine(l0), l4);  // back over the trailing empty line
  EXPECT_EQ(zpTLGetNextLine(l0), l3);  // empty lines skipped
  EXPECT_EQ(zpTLGetPrevLine(l3), l0);
  EXPECT_EQ(zpTLGetNextBoxLine(l1), l3);
  EXPECT_EQ(zpGalleyGetLineAt(a, 2), l2);
  EXPECT_EQ(zpGalleyGetLineAt(a, -1), l2);
  EXPECT_EQ(zpGalleyGetLineAt(b, 1), l4);
  EXPECT_EQ(zpGalleyGetLineAt(a, 3), nullptr);
  EXPECT_EQ(zpTLIsLeadingEmptyLine(l0), 1);  // one character, then empty lines of its own box
  EXPECT_EQ(zpTLIsLeadingEmptyLine(l3), 0);  // not the chain's first

  zpTLDetachBox(l3);
  EXPECT_EQ(l2->next, nullptr);
  EXPECT_EQ(l3->prev, nullptr);
  EXPECT_EQ(zpTLGetFirstLine(l5), l3);
  EXPECT_EQ(zpTLGetLastLine(l0), l0);  // a chain of empty lines ends at its first
  free(a);
  free(b);
}

TEST_F(TextLineTest, CharacterAccessClampsAndReportsEmptyLines) {
  ZPTLine* l = line("ab\n");
  ZPTLine* empty = line("");
  EXPECT_EQ(zpTLGetChar(l, 3 + 5), l->chars[2]);
  dvkErrorClear();
  EXPECT_EQ(zpTLGetChar(empty, 0), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OUT_OF_RANGE);
  EXPECT_STREQ(dvkErrorGetMessage(), "zpTLGetChar");
  dvkErrorClear();
  EXPECT_EQ(zpTLGetChar(l, -1), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OUT_OF_RANGE);

  EXPECT_EQ(zpTLIsControlChar(l, 2), 1);
  EXPECT_EQ(zpTLIsControlChar(l, 0), 0);
  EXPECT_EQ(zpTLIsControlChar(l, 3), 0);  // out of range
  EXPECT_EQ(zpTLGetUnichar(l, 1), u'b');
  EXPECT_EQ(zpTLGetUnichar(l, 9), 0);
  EXPECT_EQ(zpTLIsParaMarkAt(l, 40), 1);  // clamped to the last character
  EXPECT_EQ(zpTLIsBreakAt(l, 1), 0);
  EXPECT_EQ(zpTLIsBreakAt(l, -1), 0);
  // A value 0 reads as the blank marker.
  ZPTLine* unmapped = line(std::string(1, '\0'));
  zpVisualAsText(unmapped->chars[0])->flags |= ZPTEXT_UNICODE;
  EXPECT_EQ(zpTLGetUnichar(unmapped, 0), 0xE001);
  // A character holding Unicode values gives its value as a text of its own.
  ZPText* u = ch(0x263A);
  u->flags |= ZPTEXT_UNICODE;
  ASSERT_EQ(zpTLPutCharPtr(unmapped, 0, &u->header), 0);
  ichar* s = zpTLGetUnicharStr(unmapped, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s[0], 0x263A);
  EXPECT_EQ(s[1], 0);
  free(s);
  EXPECT_EQ(zpTLGetUnicharStr(unmapped, 2), nullptr);
  // NULL lines answer nothing.
  EXPECT_EQ(zpTLGetChar(nullptr, 0), nullptr);
  EXPECT_EQ(zpTLGetCharCount(nullptr), 0);
}

TEST_F(TextLineTest, PutAndTakeKeepTheArrayInOrder) {
  ZPTLine* l = line("ac");
  ZPText* b = ch('b');
  ASSERT_EQ(zpTLPutCharPtr(l, 1, &b->header), 0);
  EXPECT_EQ(text(l), u"abc");
  // Growth past the buffer's first block keeps every pointer.
  for (int i = 0; i < 300; i++) ASSERT_EQ(zpTLPutCharPtr(l, 99999, &ch('z')->header), 0);
  EXPECT_EQ(l->count, 303);
  EXPECT_EQ(l->chars[1], &b->header);
  EXPECT_EQ(zpTLTakeCharPtr(l, 1), &b->header);
  EXPECT_EQ(zpTLTakeCharPtr(l, 302), nullptr);
  EXPECT_EQ(l->count, 302);
  EXPECT_EQ(zpTLGetUnichar(l, 1), u'c');
}

// Moving the tail of one line into another in one step keeps both arrays in order and their
// buffers' lengths with their counts (a later put or take builds on them).
TEST_F(TextLineTest, MovingATailOfPointersKeepsBothArrays) {
  struct Case {
    const char* from;
    int32_t start;
    const char* to;
    int32_t at;
    const char16_t* fromAfter;
    const char16_t* toAfter;
  } cases[] = {
      {"abcd", 2, "xy", 1, u"ab", u"xcdy"},
      {"abcd", 0, "", 0, u"", u"abcd"},
      {"abcd", 4, "xy", 0, u"abcd", u"xy"},  // nothing to move
      {"abcd", 1, "xy", 99, u"a", u"xybcd"},  // at clamps to the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from + std::string(" from ") + std::to_string(c.start));
    ZPTLine* from = line(c.from);
    ZPTLine* to = line(c.to);
    ASSERT_EQ(zpTLMoveCharPtrs(from, c.start, to, c.at), 0);
    EXPECT_EQ(text(from), c.fromAfter);
    EXPECT_EQ(text(to), c.toAfter);
    ASSERT_EQ(zpTLPutCharPtr(from, from->count, &ch('!')->header), 0);
    ASSERT_EQ(zpTLPutCharPtr(to, to->count, &ch('!')->header), 0);
    EXPECT_EQ(text(from), std::u16string(c.fromAfter) + u"!");
    EXPECT_EQ(text(to), std::u16string(c.toAfter) + u"!");
  }
  ZPTLine* l = line("ab");
  EXPECT_EQ(zpTLMoveCharPtrs(l, 3, line("x"), 0), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(zpTLMoveCharPtrs(l, 0, l, 0), DVK_ERR_INVALID_ARG);
  dvkErrorClear();
}

TEST_F(TextLineTest, LogicalStepsSkipEmptyLinesAndStopAtTheEnds) {
  std::vector<ZPTLine*> c = chain({"ab", "", "c\n", "d"});
  auto index = [&](ZPTLine* l) { return int(std::find(c.begin(), c.end(), l) - c.begin()); };
  struct Case {
    bool forward;
    Pos from;
    int ok;
    Pos to;
  } cases[] = {
      {true, {0, 0}, 1, {0, 1}},
      {true, {0, 1}, 1, {2, 0}},   // the empty line is skipped
      {true, {3, 0}, 0, {3, 0}},   // chain end: position unchanged
      {false, {2, 0}, 1, {0, 1}},  // back over the empty line to the last character
      {false, {0, 0}, 0, {0, 0}},  // chain start
      {false, {2, 2 + 3}, 1, {2, 1}},  // past the end of a line ending with a mark: on the mark
      {false, {0, 2 + 3}, 1, {0, 2}},  // past the end of a plain line: its end
      {false, {2, 2}, 1, {2, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << (k.forward ? "next " : "prev ") << k.from.line << "," << k.from.index);
    ZPTLine* l = c[k.from.line];
    int32_t i = k.from.index;
    EXPECT_EQ(k.forward ? zpTLGotoNextChar(&l, &i) : zpTLGotoPrevChar(&l, &i), k.ok);
    EXPECT_EQ(index(l), k.to.line);
    EXPECT_EQ(i, k.to.index);
  }
  // The X steps pass over the paragraph mark.
  ZPTLine* l = c[2];
  int32_t i = 0;
  EXPECT_EQ(zpTLGotoNextCharX(&l, &i), 1);
  EXPECT_EQ(l, c[3]);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(zpTLGotoPrevCharX(&l, &i), 1);
  EXPECT_EQ(l, c[2]);
  EXPECT_EQ(i, 0);
}

TEST_F(TextLineTest, WordStepsAndNearestOrdinaryCharacter) {
  std::vector<ZPTLine*> c = chain({"one two\n", "three"});
  ZPTLine* l = c[0];
  int32_t i = 1;
  EXPECT_EQ(zpTLGotoNextWord(&l, &i), 1);
  EXPECT_EQ(i, 4);  // after the space
  i = 6;
  EXPECT_EQ(zpTLGotoPrevWord(&l, &i), 1);
  EXPECT_EQ(i, 4);
  i = 2;
  EXPECT_EQ(zpTLGotoPrevWord(&l, &i), 1);  // reaching the chain's start
  EXPECT_EQ(i, 0);
  // A word step stops on the paragraph mark.
  i = 5;
  EXPECT_EQ(zpTLGotoNextWord(&l, &i), 1);
  EXPECT_EQ(l, c[0]);
  EXPECT_EQ(i, 7);

  // At the first character of a paragraph the search backwards meets the mark and turns round.
  ZPTLine* label = line("\n", c[1]);
  ZPTLine* after = line("xy", label);
  ZPText* lab = ch('1');
  lab->flags |= ZPTEXT_LIST_LABEL;
  ASSERT_EQ(zpTLPutCharPtr(after, 0, &lab->header), 0);
  i = 0;
  EXPECT_EQ(zpTLGotoNearestOrdinaryChar(after, &i), after);
  EXPECT_EQ(i, 1);  // the label is passed over
}

TEST_F(TextLineTest, ParagraphQueries) {
  // Paragraphs: "ab " "cd\n" | "ef\r" "gh\n" | "ij" (no final mark).
  std::vector<ZPTLine*> c = chain({"ab ", "cd\n", "ef\r", "gh\n", "ij"});
  EXPECT_EQ(zpTLGetParaFirstLine(c[1]), c[0]);
  EXPECT_EQ(zpTLGetParaFirstLine(c[3]), c[2]);
  EXPECT_EQ(zpTLGetNextPara(c[0]), c[2]);
  EXPECT_EQ(zpTLGetNextPara(c[4]), nullptr);
  EXPECT_EQ(zpTLGetParaLineCount(c[0]), 2u);
  EXPECT_EQ(zpTLGetParaLineCount(c[4]), 1u);  // the chain's end ends the count
  EXPECT_EQ(zpTLGetParaCharCount(c[2]), 6);
  EXPECT_EQ(zpTLGetBreakFirstLine(c[3]), c[3]);  // the line break stops the walk
  EXPECT_EQ(zpTLGetBreakFirstLine(c[1]), c[0]);
}

TEST_F(TextLineTest, TextOfALine) {
  ZPTLine* l = line("A\x80z");
  // A character without any unit contributes nothing.
  ZPText* none = ch('q');
  none->chars->count = 0;
  ASSERT_EQ(zpTLPutCharPtr(l, 1, &none->header), 0);
  EXPECT_EQ(text(l), u"A<xy>z");
  ichar* first = zpTLGetStr(l, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(first)), u"A");
  free(first);
  EXPECT_EQ(text(line("")), u"");
  EXPECT_EQ(zpTLGetGlyphCount(l), 3u);
  char* debug = zpTLDebugStr(nullptr);
  EXPECT_STREQ(debug, "(NULL)");
  free(debug);
  debug = zpTLDebugStr(line("ok\n"));
  EXPECT_STREQ(debug, "ok\\x0A");  // the mark keeps its control code
  free(debug);
}

TEST_F(TextLineTest, HyphenAtTheEnd) {
  struct Case {
    const char* text;
    int hyphen;
  } cases[] = {{"a-", 1}, {"a-  ", 1}, {"-", 0}, {"ab", 0}, {"a\xAD", 1}, {"", 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(zpTLEndsWithHyphen(line(k.text)), k.hyphen);
  }
}

TEST_F(TextLineTest, FixingAPosition) {
  std::vector<ZPTLine*> c = chain({"", "ab", "", "cd"});
  ZPTLine* l = c[2];
  int32_t i = 0;
  zpTLFixPosition(&l, &i);
  EXPECT_EQ(l, c[3]);
  EXPECT_EQ(i, 0);
  l = c[1];
  i = 9;
  zpTLFixPosition(&l, &i);
  EXPECT_EQ(l, c[1]);
  EXPECT_EQ(i, 2);
  // A chain of empty lines gets a paragraph mark to stand on.
  std::vector<ZPTLine*> empty = chain({"", ""});
  l = empty[1];
  i = 0;
  dvkErrorClear();
  zpTLFixPosition(&l, &i);
  EXPECT_EQ(l->count, 1) << dvkErrorGetMessage();
  EXPECT_EQ(zpTLIsParaEnd(l), 1);
}

TEST_F(TextLineTest, AttributeCharacterAndTypingFont) {
  std::vector<ZPTLine*> c = chain({"ab \n", "\rcd"});
  zpFontSetBlankGlyph(font, ' ', 1);
  ZPVisual* blank = nullptr;
  // Forward search finds the ordinary character at the position, over the line break.
  EXPECT_EQ(zpTLGetVisibleCharAt(c[1], 0, &blank), c[1]->chars[1]);
  // At the paragraph's end nothing lies forwards: backwards over the mark, the blank is a fallback
  // only, and b is the answer.
  EXPECT_EQ(zpTLGetVisibleCharAt(c[0], 3, &blank), c[0]->chars[1]);
  float size = -1;
  EXPECT_EQ(zpTLGetFontAt(c[1], 3, nullptr, &size), font);
  EXPECT_FLOAT_EQ(size, 10);
  EXPECT_EQ(zpTLGetFontAt(c[1], -1, nullptr, &size), nullptr);
  EXPECT_EQ(size, 0);
  // With a selection the font is the one before its end, wherever the line and index point.
  zpVisualAsText(c[1]->chars[1])->fontSize = 14;
  ZPTLSelect* s = zpTLSelectRange(c[0], 0, c[1], 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(zpTLGetFontAt(c[0], 0, s, &size), font);
  EXPECT_FLOAT_EQ(size, 14);
  free(s);
}

TEST_F(TextLineTest, VisualStepsFollowGlyphOrder) {
  ZPTLine* l = line("abc");
  int32_t i = 1;
  EXPECT_EQ(zpTLGotoVisualNext(&l, &i), 0);  // handling off
  ZPGlobal* g = zpGetGlobal();
  ASSERT_NE(g, nullptr);
  uint8_t was = g->bidi;
  g->bidi = 1;
  EXPECT_EQ(zpTLGotoVisualPrev(&l, &i), 1);
  EXPECT_EQ(i, 0);
  g->bidi = was;
}

TEST_F(TextLineTest, ChangeFlagsAndReflowing) {
  std::vector<ZPTLine*> c = chain({"ab\n", "cd"});
  zpTLChainClearRepaint(c[1]);
  EXPECT_EQ(zpTLChainNeedsRepaint(c[0]), 0);
  zpTLSetLimits(c[1], 10, 200);
  EXPECT_EQ(zpTLChainNeedsRepaint(c[0]), 1);
  ZPRect r{};
  c[1]->box = ZPRect{1, 20, 10, 100};
  zpTLGetLineRect(c[1], &r);
  EXPECT_FLOAT_EQ(r.left, 10);
  EXPECT_FLOAT_EQ(r.right, 200);
  EXPECT_FLOAT_EQ(r.top, c[1]->box.top);
  EXPECT_EQ(zpTLTakeChanged(c[1]), 1);
  EXPECT_EQ(zpTLTakeChanged(c[1]), 0);

  zpTLSetClipped(c[0], 1);
  EXPECT_EQ(zpTLIsAllClipped(c[0]), 1);
  EXPECT_EQ(zpTLTakeChanged(c[0]), 1);
  zpTLSetClipped(c[0], 1);  // nothing changes: the line is not marked again
  EXPECT_EQ(zpTLTakeChanged(c[0]), 0);
  EXPECT_EQ(zpTLIsAllClipped(line("")), 0);

  EXPECT_EQ(zpDocNotReflowing(doc), 1);
  EXPECT_EQ(zpDocSetReflowing(doc, 1), 0);
  EXPECT_EQ(zpDocNotReflowing(doc), 0);
  EXPECT_EQ(zpDocSetReflowing(doc, 0), 1);
  EXPECT_EQ(zpDocNotReflowing(doc), 1);
  EXPECT_EQ(zpDocNotReflowing(nullptr), 0);
}

TEST_F(TextLineTest, CommittingAChainAdoptsCharactersAndHidesMarks) {
  std::vector<ZPTLine*> c = chain({"ab\n", "cd"});
  for (ZPTLine* l : c)
    for (int32_t i = 0; i < l->count; i++) zpPageAddVisual(page, l->chars[i]);
  zpTLChainClearRepaint(c[0]);
  page->editCount = 0;
  // Nothing changed: the page does not count an edit.
  EXPECT_EQ(zpTLCommitChain(c[1]), 0);
  EXPECT_EQ(page->editCount, 0u);

  // A character made outside the page's pool takes the place of c.
  ZPText* outside = zpTextCopy(nullptr, model);
  ASSERT_NE(outside, nullptr);
  outside->chars->chars[0].code = 'C';
  outside->wordSpacing = 3;
  ZPVisual* old = c[1]->chars[0];
  zpPageInsertVisualAfter(page, old, &outside->header);
  zpPageUnlinkVisual(page, old);
  c[1]->chars[0] = &outside->header;
  c[1]->needsRepaint = 1;
  EXPECT_EQ(zpTLCommitChain(c[1]), 0);
  ZPVisual* adopted = c[1]->chars[0];
  EXPECT_NE(adopted, &outside->header);
  EXPECT_TRUE(zpPageOwnsMemory(page, adopted));
  EXPECT_TRUE(zpPageHasVisual(page, adopted));
  EXPECT_FALSE(zpPageHasVisual(page, &outside->header));
  EXPECT_EQ(zpTLGetUnichar(c[1], 0), u'C');
  EXPECT_EQ(zpVisualAsText(adopted)->wordSpacing, 0);
  EXPECT_GT(page->editCount, 0u);
  EXPECT_EQ(zpTextGetRenderMode(c[0]->chars[2]), ZPTEXT_RENDER_INVISIBLE);
  zpTextFree(outside);
}

TEST_F(TextLineTest, FindingCharactersInTheChain) {
  std::vector<ZPTLine*> c = chain({"ab", "", "cd"});
  int32_t i = -1;
  EXPECT_EQ(zpTLFindCharLine(c[0], c[2]->chars[1], &i), c[2]);
  EXPECT_EQ(i, 1);
  ZPText* stranger = ch('s');
  EXPECT_EQ(zpTLFindCharLine(c[0], &stranger->header, &i), nullptr);
  EXPECT_EQ(i, 0);
  // The edit character recorded "after" the end of a line is found after that character.
  EXPECT_EQ(zpTLGetCharForEdit(c[2], 2), c[2]->chars[1]);
  EXPECT_EQ(zpTLFindEditChar(c[0], &i), c[2]);
  EXPECT_EQ(i, 2);
  zpTLGetCharForEdit(c[0], 0);
  EXPECT_EQ(zpTLFindEditChar(c[2], &i), c[0]);
  EXPECT_EQ(i, 0);
}

TEST_F(TextLineTest, ClearingAChainFreesItsBuffers) {
  std::vector<ZPTLine*> c = chain({"ab", "cd"});
  EXPECT_EQ(zpTLClearGalleyLines(c[1]), 0);
  for (ZPTLine* l : c) {
    EXPECT_EQ(l->count, 0);
    EXPECT_EQ(l->charBuf, nullptr);
    EXPECT_EQ(l->chars, nullptr);
  }
  // A cleared line takes characters again.
  EXPECT_EQ(zpTLPutCharPtr(c[0], 0, &ch('x')->header), 0);
  EXPECT_EQ(text(c[0]), u"x");
}

TEST_F(TextLineTest, StampingAnEditRecordsItsUndo) {
  ZPTLine* l = line("ab\n");
  ASSERT_NE(zpDocGetSelect(doc), nullptr);
  zpDocChanges(doc)->changeNumber = 4;
  int32_t before = zpDocGetUndoCount(doc);
  zpTLStampCharEdit(l, 1);
  EXPECT_EQ(zpVisualAsText(l->chars[1])->ci, 4);
  EXPECT_EQ(zpDocGetUndoCount(doc), before + 1);
  // Marks are not stamped, nor anything while a reflow runs.
  zpTLStampCharEdit(l, 2);
  zpDocSetReflowing(doc, 1);
  zpTLStampCharEdit(l, 0);
  zpDocSetReflowing(doc, 0);
  EXPECT_EQ(zpVisualAsText(l->chars[0])->ci, 0);
  EXPECT_EQ(zpDocGetUndoCount(doc), before + 1);
}

TEST_F(TextLineTest, AlignmentWithoutParagraphAttributes) {
  ZPTLine* l = line("ab\n");
  EXPECT_EQ(zpTLGetParaAlign(l), 'L');
  EXPECT_EQ(zpTLSetParaAlign(l, 'Q'), DVK_ERR_INVALID_ARG);
  // A paragraph without attributes gets a dict of its own for them.
  ASSERT_EQ(zpTLSetParaAlign(l, 'C'), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpTLGetParaAlign(l), 'C');
  EXPECT_NE(zpTLGetParaAttribs(l, nullptr), nullptr);
}

TEST_F(TextLineTest, InvisiblesAreShownOnlyWhileTheSettingIsOn) {
  std::vector<ZPTLine*> c = chain({"a\n", "b"});
  ZPVisual* mark = c[0]->chars[1];
  zpTextSetRenderMode(mark, ZPTEXT_RENDER_INVISIBLE);
  int32_t was = zpSetShowInvisibles(0);
  zpTLShowInvisibles(c[1]);
  EXPECT_EQ(zpTextGetRenderMode(mark) & 0x0f, ZPTEXT_RENDER_INVISIBLE);
  zpSetShowInvisibles(1);
  zpTLShowInvisibles(c[1]);
  EXPECT_EQ(zpVisualAsText(mark)->renderMode, 0x10);  // drawn, and marked as shown for the user
  EXPECT_EQ(zpTextGetRenderMode(c[0]->chars[0]), 0);  // letters are left alone
  zpTLHideInvisibles(c[1]);
  EXPECT_EQ(zpTextGetRenderMode(mark), ZPTEXT_RENDER_INVISIBLE);
  zpSetShowInvisibles(was);
}

// Text selections: ranges with their clamping, stories and paragraphs, positions, length and text,
// the character walk, deleting with undo, cut and paste, and sizes set through a selection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "edit/test_zptlselect_fixture.h"
#include "text/zptlchars.h"
#include "edit/zptlcopy.h"
#include "text/zptlselect.h"
#include "edit/zptlselect_set.h"
#include "pdf/zpfdict.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "text/zptllist.h"
#include "text/zptlstyle.h"
#include "text/zpstyle.h"
#include "edit/zptlselect_edit.h"

namespace {

class TextSelect : public TextSelectTest {};

}  // namespace

TEST_F(TextSelect, RangesAreClampedToCharacters) {
  std::vector<ZPTLine*> c = placedChain({"ab cd", "ef\n", "gh\n"});
  struct Case {
    int sl, si, el, ei;
    const char16_t* text;
    int32_t length;
  } cases[] = {
      {0, 0, 0, 1, u"ab", 2},
      {0, 3, 1, 1, u"cdef", 5},        // a line end counts one character
      {1, -1, 1, 0, u"de", 3},         // -1: the last character before the line
      {0, 9, 1, 0, u"e", 1},           // past the end: the first character after the line
      {2, 0, 2, 9, u"gh\n", 3},        // past the chain's end: its last character
      {1, 1, 0, -1, u"ab cde", 7},     // nothing before the end line: the range is turned round
      {0, 0, 0, -1, nullptr, 0},
      {0, -1, 0, 1, nullptr, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.sl << "," << k.si << " - " << k.el << "," << k.ei);
    Sel s(zpTLSelectRange(c[size_t(k.sl)], k.si, c[size_t(k.el)], k.ei));
    if (!k.text) {
      EXPECT_EQ(s, nullptr);
      continue;
    }
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(selText(s.get()), k.text);
    EXPECT_EQ(s->length, k.length);
    EXPECT_EQ(zpTLSelectGetLength(s.get()), k.length);
  }
  // Characters given in reverse order make the same selection.
  Sel forward(zpTLCreateSelection(c[1], c[0]->chars[1], c[1]->chars[0]));
  Sel backward(zpTLCreateSelection(c[1], c[1]->chars[0], c[0]->chars[1]));
  ASSERT_TRUE(forward && backward);
  EXPECT_EQ(forward->start, backward->start);
  EXPECT_EQ(forward->end, backward->end);
  EXPECT_EQ(forward->line, c[0]);
}

TEST_F(TextSelect, StoriesParagraphsAndSoftHyphens) {
  std::vector<ZPTLine*> c = placedChain({"ab cd", "ef\n", "gh\n"});
  EXPECT_EQ(selText(Sel(zpTLSelectStory(c[1])).get()), u"ab cdef\ngh\n");
  EXPECT_EQ(selText(Sel(zpTLSelectPara(c[1])).get()), u"ab cdef\n");
  EXPECT_EQ(selText(Sel(zpTLSelectPara(c[2])).get()), u"gh\n");
  // Soft hyphens widen the selection on their side, end a line without counting its end, and are
  // left out of the text.
  std::vector<ZPTLine*> d = placedChain({"co-", "de\n"});
  makeSoft(d[0]->chars[2]);
  Sel soft(zpTLSelectRange(d[0], 2, d[0], 2));
  ASSERT_NE(soft, nullptr);
  EXPECT_EQ(soft->start, zpVisualAsText(d[0]->chars[1]));
  EXPECT_EQ(soft->end, zpVisualAsText(d[1]->chars[0]));
  EXPECT_EQ(selText(soft.get()), u"od");
  EXPECT_EQ(soft->length, 3);
}

TEST_F(TextSelect, EndsAreFoundAgain) {
  std::vector<ZPTLine*> c = placedChain({"ab cd", "ef\n"});
  Sel s(zpTLSelectRange(c[0], 1, c[0], 3));  // "b c"
  ZPTLine* l = nullptr;
  int32_t i = -1;
  ASSERT_TRUE(zpTLSelectGetStart(s.get(), &l, &i));
  EXPECT_EQ(l, c[0]);
  EXPECT_EQ(i, 1);
  ASSERT_TRUE(zpTLSelectGetEnd(s.get(), &l, &i));
  EXPECT_EQ(i, 4);
  // Its end character deleted, the end is found again by its length.
  ASSERT_EQ(zpTLDeleteChar(c[0], 3), 0);
  ASSERT_TRUE(zpTLSelectGetEnd(s.get(), &l, &i));
  EXPECT_EQ(s->end, zpVisualAsText(c[0]->chars[3]));  // "d"
  EXPECT_EQ(selText(s.get()), u"b d");
  // A selection that ends the chain ends on its last character.
  Sel story(zpTLSelectStory(c[0]));
  ASSERT_TRUE(zpTLSelectGetEnd(story.get(), &l, &i));
  EXPECT_EQ(l, c[1]);
  EXPECT_EQ(i, 2);
}

TEST_F(TextSelect, TheWalkVisitsEveryCharacterUntilAnAnswer) {
  std::vector<ZPTLine*> c = placedChain({"ab", "cd\n"});
  Sel s(zpTLSelectRange(c[0], 1, c[1], 1));
  std::u16string seen;
  auto collect = [](ZPVisual* v, ZPTLine*, int32_t index, void* data) {
    auto* out = static_cast<std::u16string*>(data);
    *out += char16_t(zpTextGetCode(v));
    *out += char16_t('0' + index);
    return 0;
  };
  EXPECT_EQ(zpTLSelectEnumChars(s.get(), collect, &seen), 0);
  EXPECT_EQ(seen, u"b1c0d1");
  auto stop = [](ZPVisual*, ZPTLine*, int32_t index, void* data) {
    ++*static_cast<int*>(data);
    return index == 0 ? 7 : 0;
  };
  int calls = 0;
  dvkErrorClear();
  EXPECT_EQ(zpTLSelectEnumChars(s.get(), stop, &calls), 7);
  EXPECT_EQ(calls, 2);
}

TEST_F(TextSelect, DeletingAcrossParagraphsKeepsTheFirstOnesAttributesUntilUndone) {
  std::vector<ZPTLine*> c = placedChain({"ab\n", "cd\n"});
  ZPDict* first = zpDictCreate(doc);
  ZPDict* second = zpDictCreate(doc);
  zpVisualAsText(c[0]->chars[2])->paraStyle = first;
  zpVisualAsText(c[1]->chars[2])->paraStyle = second;
  Sel s(zpTLSelectRange(c[0], 1, c[1], 0));
  ASSERT_EQ(zpSelectUndoBegin(select, "delete"), 0);
  // Lines outside a box have nothing to reflow into.
  EXPECT_EQ(zpTLSelectDelete(s.get()), 0);
  zpSelectUndoEndMark(select);
  EXPECT_EQ(chainText(c[0]), u"a|d\n|");
  // The merged paragraph's dict is the first one's own copy: it also records the paragraph's
  // font, taken from its first character.
  EXPECT_EQ(zpStyleGetParent(zpTLGetParaAttribs(c[0], nullptr)), first);
  EXPECT_FLOAT_EQ(zpTLGetParaReal(c[0], "FontSize"), 10);
  EXPECT_EQ(pageText(), u"Aad\n");
  ASSERT_TRUE(undo());
  EXPECT_FLOAT_EQ(zpTLGetParaReal(c[0], "FontSize"), 0);
  EXPECT_EQ(chainText(c[0]), u"ab\n|cd\n|");
  EXPECT_EQ(pageText(), u"Aab\ncd\n");
  EXPECT_EQ(zpVisualAsText(c[1]->chars[2])->paraStyle, second);
  // The story's last paragraph mark stays.
  Sel all(zpTLSelectStory(c[0]));
  zpTLSelectDelete(all.get());
  EXPECT_EQ(chainText(c[0]), u"|\n|");
}

TEST_F(TextSelect, CutAndPasteKeepEveryCharacterOnceAndInOrder) {
  std::vector<ZPTLine*> c = placedChain({"abc", "de\n"});
  ZPTLine* target = placed("xy\n", nullptr, 100);
  ZPVisual* b = c[0]->chars[1];
  Sel s(zpTLSelectRange(c[0], 1, c[1], 0));  // "bc", the wrapped line end, "d"
  std::unique_ptr<ZPTLCopy, SelFreer> copy(zpTLSelectCut(s.get()));
  ASSERT_NE(copy, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(copy->count, 4);
  EXPECT_EQ(copy->entries[2], nullptr);
  ichar* plain = zpTLCopyToText(copy.get());
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(plain)), u"bc d");
  free(plain);
  EXPECT_EQ(chainText(c[0]), u"a|e\n|");
  ASSERT_EQ(zpTLPasteCopy(target, 1, copy.get()), 0) << dvkErrorGetMessage();
  EXPECT_EQ(text(target), u"xbc dy\n");
  EXPECT_EQ(target->chars[1], b);  // cut characters move themselves
  EXPECT_EQ(zpVisualAsText(b)->line, target);
  EXPECT_EQ(pageText(), u"Aae\nxbc dy\n");
  // A copy made without cutting is pasted as new characters.
  Sel again(zpTLSelectRange(target, 1, target, 2));
  std::unique_ptr<ZPTLCopy, SelFreer> copied(zpTLCopy(again.get()));
  ASSERT_EQ(zpTLPasteCopy(c[0], 0, copied.get()), 0);
  EXPECT_EQ(text(c[0]), u"bca");
  EXPECT_NE(c[0]->chars[0], b);
  EXPECT_FLOAT_EQ(zpVisualAsText(c[0]->chars[0])->matrix.e, 100);
  EXPECT_EQ(pageText(), u"Abcae\nxbc dy\n");
}

TEST_F(TextSelect, PasteIsUndone) {
  ZPTLine* target = placed("xy\n");
  ZPTLine* source = placed("pq", nullptr, 100);
  Sel s(zpTLSelectRange(source, 0, source, 1));
  std::unique_ptr<ZPTLCopy, SelFreer> copy(zpTLCopy(s.get()));
  ASSERT_EQ(zpSelectUndoBegin(select, "paste"), 0);
  ASSERT_EQ(zpTLPasteCopy(target, 2, copy.get()), 0);
  zpSelectUndoEndMark(select);
  EXPECT_EQ(text(target), u"xypq\n");
  ASSERT_TRUE(undo());
  EXPECT_EQ(text(target), u"xy\n");
  EXPECT_EQ(pageText(), u"Axy\npq");
}

TEST_F(TextSelect, FontSizeOfASelection) {
  ZPTLine* l = placed("abc\n");
  ZPText* b = zpVisualAsText(l->chars[1]);
  b->textAttribs = zpDictCreate(doc);
  zpStyleSetInt(b->textAttribs, "SuperScript", 1);
  b->fontSize = b->effectiveFontSize = 6.25f;
  Sel s(zpTLSelectRange(l, 0, l, 1));
  ASSERT_EQ(zpSelectUndoBegin(select, "size"), 0);
  ASSERT_EQ(zpTLSelectSetFontSize(s.get(), 20), 0) << dvkErrorGetMessage();
  zpSelectUndoEndMark(select);
  EXPECT_FLOAT_EQ(zpVisualAsText(l->chars[0])->fontSize, 20);
  EXPECT_FLOAT_EQ(b->fontSize, 12.5f);
  EXPECT_FLOAT_EQ(b->contentSize, 20);
  EXPECT_FLOAT_EQ(zpVisualAsText(l->chars[2])->fontSize, 10);
  EXPECT_FLOAT_EQ(b->matrix.e, 110);  // placed after the bigger a
  ASSERT_TRUE(undo());
  EXPECT_FLOAT_EQ(zpVisualAsText(l->chars[0])->fontSize, 10);
  EXPECT_FLOAT_EQ(b->fontSize, 6.25f);
}

TEST_F(TextSelect, DeletingAListLabelLeavesTheList) {
  uint8_t bulletsWere = zpSetDoBullets(1);
  ZPDict* bullet = zpDocNewNamedStyle(doc, zpNameIntern("Bullet"));
  zpStyleSetFont(bullet, font);
  zpStyleSetReal(bullet, "FontSize", 1);
  zpStyleSetInt(bullet, "Char", '*');
  ASSERT_EQ(zpDocAddNamedStyle(zpNameIntern("Bullet"), bullet), 0);
  std::vector<ZPTLine*> c = placedChain({"ab\n", "cd\n"});
  for (ZPTLine* l : c) zpVisualAsText(l->chars[2])->paraStyle = zpDictCreate(doc);
  ASSERT_EQ(zpTLSetListLevel(c[0], zpTLGetParaAttribs(c[0], nullptr), 1, 1), 1) << dvkErrorGetMessage();
  ASSERT_EQ(zpTLSetListLevel(c[1], zpTLGetParaAttribs(c[1], nullptr), 1, 1), 1) << dvkErrorGetMessage();
  ASSERT_TRUE(zpTextIsListLabel(c[0]->chars[0]));
  ASSERT_EQ(text(c[0]).substr(2), u"ab\n");
  // The first paragraph's label and letter go, and the paragraph leaves the list; the second,
  // whose label is not selected, stays in it.
  Sel s(zpTLSelectRange(c[0], 0, c[0], 2));
  ASSERT_EQ(zpSelectUndoBegin(select, "delete"), 0);
  EXPECT_EQ(zpTLSelectDelete(s.get()), 0) << dvkErrorGetMessage();
  zpSelectUndoEndMark(select);
  EXPECT_EQ(text(c[0]), u"b\n");
  EXPECT_EQ(zpStyleGetInt(zpTLGetParaAttribs(c[0], nullptr), "ListType"), 0);
  EXPECT_EQ(zpStyleGetInt(zpTLGetParaAttribs(c[1], nullptr), "ListType"), 1);
  zpSetDoBullets(bulletsWere);
}

TEST_F(TextSelect, CharactersOfSeveralCodesAreSplit) {
  ZPTLine* l = placed("xay\n");
  ZPText* a = zpVisualAsText(l->chars[1]);
  ZPChar codes[3] = {};
  codes[0].code = 'a';
  codes[1].code = 'b';
  codes[2].code = 'c';
  codes[2].unicode = 'd';  // a known Unicode value comes before the font's
  a->chars = zpCharArrayCreateFrom(page->visPool, codes, 3);
  Sel s(zpTLSelectRange(l, 0, l, 2));
  ASSERT_EQ(zpTLSelectSplitChars(s.get()), 0) << dvkErrorGetMessage();
  EXPECT_EQ(text(l), u"xabdy\n");
  EXPECT_EQ(l->chars[1], &a->header);
  EXPECT_EQ(zpTextGetCodeCount(&a->header), 1);
  EXPECT_EQ(zpTextGetFont(l->chars[2]), font);
}

TEST_F(TextSelect, RelayoutGivesLinesTheSizeOfTheirCharacters) {
  ZPTLine* l = placed("abc\n");
  l->size = 4;
  ASSERT_EQ(zpSelectUndoBegin(select, "size"), 0);
  ASSERT_EQ(zpCharSetSizeUndoable(zpVisualAsText(l->chars[1]), l, 14), 0);
  zpSelectUndoEndMark(select);
  Sel s(zpTLSelectRange(l, 1, l, 1));
  zpTLSelectRelayout(s.get());
  EXPECT_FLOAT_EQ(l->size, 14);
  EXPECT_FLOAT_EQ(zpVisualAsText(l->chars[2])->matrix.e, 100 + 5 + 7);  // placed after the bigger b
}

TEST_F(TextSelect, ARunIsShownAloneUntilItsLinksAreRestored) {
  std::vector<ZPTLine*> c = placedChain({"abc", "de\n"});
  ZPRunLinks saved{};
  ASSERT_EQ(zpPageIsolateRun(page, c[0]->chars[1], c[1]->chars[0], &saved), 1);
  EXPECT_EQ(pageText(), u"bcd");
  zpPageRestoreRun(page, c[0]->chars[1], c[1]->chars[0], &saved);
  EXPECT_EQ(pageText(), u"Aabcde\n");
  EXPECT_EQ(page->lastVisual, c[1]->chars[2]);

  ZPVisual *a = nullptr, *b = nullptr;
  EXPECT_EQ(zpTLGetCharPair(c[0], -1, -1, &a, &b), 0);
  EXPECT_EQ(a, c[0]->chars[0]);
  EXPECT_EQ(b, c[0]->chars[2]);
  zpTLGetCharPair(c[0], 1, 7, &a, &b);
  EXPECT_EQ(a, c[0]->chars[1]);
  EXPECT_EQ(b, nullptr);

  EXPECT_EQ(zpTLCharsInOrder(c[1], c[0]->chars[2], c[1]->chars[0]), 1);
  EXPECT_EQ(zpTLCharsInOrder(c[1], c[1]->chars[0], c[0]->chars[2]), 0);
  EXPECT_EQ(zpTLCharsInOrder(c[1], nullptr, nullptr), 1);
}

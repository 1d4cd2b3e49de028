// Character editing in text lines: line-end tests and marks, putting characters in, deleting them.
#include <gtest/gtest.h>

#include <cstring>

#include "content/zpvisual.h"
#include "text/zptyping.h"
#include "text/zptlchars.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "text/test_zptline_fixture.h"
#include "text/zptextcluster.h"
#include "edit/zpcharedit_type.h"

namespace {

class CharEdit : public TextLineTest {
 protected:
  // A line whose characters stand on the page one after another from (100, 200).
  ZPTLine* placed(const std::string& s) {
    ZPTLine* l = line(s);
    ZPPoint pen{100, 200};
    zpTLPlaceChars(l, 0, l->count, &pen);
    for (int32_t i = 0; i < l->count; i++) zpPageAddVisual(page, l->chars[i]);
    return l;
  }
};

}  // namespace

TEST_F(CharEdit, LineEndTests) {
  struct Case {
    const char* text;
    int paraEnd, paraMark, anyBreak, lineBreak;
  } cases[] = {
      {"ab\n", 1, 1, 1, 0}, {"ab\1", 0, 1, 0, 0}, {"ab\r", 0, 0, 1, 1}, {"a\n ", 0, 0, 0, 0}, {"", 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(k.text)));
    ZPTLine* l = line(k.text);
    EXPECT_EQ(zpTLIsParaEnd(l), k.paraEnd);
    EXPECT_EQ(zpTLEndsWithParaMark(l), k.paraMark);
    EXPECT_EQ(zpTLEndsWithBreak(l), k.anyBreak);
    EXPECT_EQ(zpTLEndsWithLineBreak(l), k.lineBreak);
  }
  // A printable character 10 in an ordinary font is no mark.
  ZPTLine* plain = line("a");
  zpTLPutCharPtr(plain, 1, &ch('\n')->header);
  EXPECT_EQ(zpTLIsParaEnd(plain), 0);
  // The soft hyphen is an attribute of the character.
  ZPTLine* soft = line("co-");
  EXPECT_EQ(zpTLEndsWithSoftHyphen(soft), 0);
  ZPText* last = zpVisualAsText(soft->chars[2]);
  last->textAttribs = zpDictCreate(doc);
  ZPObj one{};
  one.kind = ZPOBJ_INT;
  one.payload.i = 1;
  zpDictPut(last->textAttribs, zpNameIntern("SoftHyphen"), &one);
  EXPECT_EQ(zpTLEndsWithSoftHyphen(soft), 1);
  EXPECT_EQ(zpTLEndsWithSoftHyphen(line("")), 0);
}

TEST_F(CharEdit, EndMarks) {
  // A plain line gets a mark of the control font at its end, on the page after its last character.
  ZPTLine* l = placed("ab");
  ASSERT_EQ(zpTLSetEndMark(l, 10), 0) << dvkErrorGetMessage();
  ASSERT_EQ(l->count, 3);
  EXPECT_EQ(zpTLIsParaEnd(l), 1);
  EXPECT_EQ(zpVisualGetNext(l->chars[1]), l->chars[2]);
  EXPECT_EQ(zpTextGetRenderMode(l->chars[2]), ZPTEXT_RENDER_INVISIBLE);
  EXPECT_EQ(l->needsReflow, 1);
  // A provisional mark becomes a paragraph mark in place.
  ZPTLine* provisional = placed("ab\1");
  ZPVisual* mark = provisional->chars[2];
  ASSERT_EQ(zpTLSetEndMark(provisional, 10), 0);
  EXPECT_EQ(provisional->count, 3);
  EXPECT_EQ(provisional->chars[2], mark);
  EXPECT_EQ(zpTLIsParaEnd(provisional), 1);
  // A line break goes before the final mark.
  ASSERT_EQ(zpTLSetEndMark(provisional, 13), 0);
  ASSERT_EQ(provisional->count, 4);
  EXPECT_TRUE(zpTLIsBreakAt(provisional, 2));
  EXPECT_FALSE(zpTLIsParaMarkAt(provisional, 2));
  EXPECT_EQ(zpTLIsParaEnd(provisional), 1);
  // Only end marks are end marks.
  EXPECT_EQ(zpTLSetEndMark(provisional, 'x'), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(provisional->count, 4);
}

TEST_F(CharEdit, InsertedCharactersFollowTheirPredecessor) {
  ZPTLine* l = placed("ab");
  ZPText* x = ch('x');
  x->matrix.e = x->matrix.f = 0;
  ASSERT_EQ(zpTLInsertVisual(l, 1, &x->header), 0);
  EXPECT_EQ(text(l), u"axb");
  // 500 units at 10 points: a ends 5 points after its start.
  EXPECT_FLOAT_EQ(x->matrix.e, 105);
  EXPECT_FLOAT_EQ(x->matrix.f, 200);
  EXPECT_EQ(zpVisualGetNext(l->chars[0]), &x->header);
  EXPECT_EQ(zpVisualGetNext(&x->header), l->chars[2]);
  // At index 0 of a line the character goes before the old first one on the page.
  ZPText* w = ch('w');
  ASSERT_EQ(zpTLInsertVisual(l, 0, &w->header), 0);
  EXPECT_EQ(zpVisualGetNext(&w->header), l->chars[1]);
  EXPECT_EQ(text(l), u"waxb");
  EXPECT_EQ(zpTLInsertVisual(l, 0, nullptr), DVK_ERR_INVALID_ARG);
}

TEST_F(CharEdit, Deleting) {
  ZPTLine* l = placed("abc\n");
  ZPVisual* b = l->chars[1];
  EXPECT_EQ(zpTLDeleteChar(l, 4), 0);  // the place after the last character: nothing
  EXPECT_EQ(zpTLDeleteChar(l, -1), 0);
  dvkErrorClear();
  EXPECT_EQ(zpTLDeleteChar(l, 5), DVK_ERR_OUT_OF_RANGE);
  EXPECT_STREQ(dvkErrorGetMessage(), "zpTLDeleteChar");
  EXPECT_EQ(l->count, 4);
  // The last paragraph mark of the story stays.
  EXPECT_EQ(zpTLDeleteChar(l, 3), 0);
  EXPECT_EQ(l->count, 4);

  // The caret anchor on a deleted character moves to the one before it.
  zpTLGetCharForEdit(l, 1);
  l->needsReflow = 0;
  ASSERT_EQ(zpTLDeleteChar(l, 1), 0);
  EXPECT_EQ(text(l), u"ac\n");
  EXPECT_FALSE(zpPageHasVisual(page, b));
  EXPECT_EQ(l->needsReflow, 1);
  EXPECT_EQ(doc->editChar, l->chars[0]);
  // ... and to the one after it at the start of the chain.
  zpTLGetCharForEdit(l, 0);
  ASSERT_EQ(zpTLDeleteChar(l, 0), 0);
  EXPECT_EQ(doc->editChar, l->chars[0]);
  EXPECT_EQ(text(l), u"c\n");

  // A paragraph mark with text after it may go.
  ZPTLine* next = line("d", l);
  ASSERT_EQ(zpTLDeleteChar(l, 1), 0);
  EXPECT_EQ(zpTLIsParaEnd(l), 0);
  EXPECT_EQ(zpTLGetNextPara(next), nullptr);
}

// Shaped glyphs belong to their character: deleting it, by the user or by the layout, frees them
// and leaves the other characters' glyphs alone. (The leak checker of the sanitizer build sees a
// chain that is lost instead.)
TEST_F(CharEdit, DeletedCharactersTakeTheirShapedGlyphs) {
  ZPTLine* l = placed("abcd\n");
  auto charAt = [&](int i) { return zpVisualAsText(l->chars[i]); };
  // A ligature on a, the invisible glyph on b, one glyph each on c and d.
  zpTextAddClusterGlyph(charAt(0), 7, 7, 0, 0, 600, 0, 0);
  zpTextAddClusterGlyph(charAt(0), 8, 8, -300, 120, 0, 0, 0);
  zpTextAddClusterGlyph(charAt(1), 9, 9, 0, 0, 1, 0, 1);
  zpTextAddClusterGlyph(charAt(2), 10, 10, 0, 0, 500, 0, 0);
  zpTextSetClusterEmpty(charAt(3));
  ZPText* a = charAt(0);
  ZPText* b = charAt(1);
  ZPText* d = charAt(3);
  ASSERT_EQ(zpTLDeleteChar(l, 0), 0);
  ASSERT_EQ(zpTLDropChar(l, 0), 0);
  EXPECT_EQ(text(l), u"cd\n");
  EXPECT_EQ(zpTextGetClusterHead(a), nullptr);
  EXPECT_EQ(zpTextGetClusterHead(b), nullptr);
  EXPECT_EQ(zpClusterCount(zpTextGetClusterHead(charAt(0))), 1);
  // The shared empty marker is only let go, never freed.
  ASSERT_EQ(zpTLDeleteChar(l, 1), 0);
  EXPECT_EQ(zpTextGetClusterHead(d), nullptr);
  zpTLFreeClusters(l);
}

TEST_F(CharEdit, LinesOfAChain) {
  std::vector<ZPTLine*> c = chain({"a", "b"});
  c[0]->start = ZPPoint{100, 200};
  c[0]->baseline = 200;
  c[0]->left = 90;
  c[0]->right = 300;
  ASSERT_EQ(zpTLInsertLineAfter(c[0]), 0);
  ZPTLine* fresh = c[0]->next;
  ASSERT_NE(fresh, c[1]);
  EXPECT_EQ(fresh->next, c[1]);
  EXPECT_EQ(c[1]->prev, fresh);
  EXPECT_EQ(fresh->count, 0);
  EXPECT_FLOAT_EQ(fresh->size, 10);
  EXPECT_FLOAT_EQ(fresh->left, 90);
  EXPECT_FLOAT_EQ(fresh->baseline, 200);

  // Chain a, "", b: two empty lines at a push everything down, appending lines as needed.
  for (ZPTLine* l = c[0]; l; l = l->next) l->baseline = 200;
  ASSERT_EQ(zpTLInsertEmptyLines(c[0], 2), 0);
  std::u16string texts;
  int n = 0;
  for (ZPTLine* l = c[0]; l; l = l->next, n++) texts += text(l) + u"|";
  EXPECT_EQ(texts, u"||a||b|");
  EXPECT_EQ(n, 5);
  // Removing the content of the first line moves the rest up.
  ASSERT_EQ(zpTLRemoveLineContent(c[0]), 0);
  texts.clear();
  for (ZPTLine* l = c[0]; l; l = l->next) texts += text(l) + u"|";
  EXPECT_EQ(texts, u"|a||b||");
  ZPTLine* last = zpTLGetLastLine(c[0]);
  ASSERT_EQ(zpTLRemoveLineContent(last), 0);  // b, followed by an empty line
  texts.clear();
  for (ZPTLine* l = c[0]; l; l = l->next) texts += text(l) + u"|";
  EXPECT_EQ(texts, u"|a||||");
}

TEST_F(CharEdit, TakingAndShiftingPlaceCharactersOnTheLine) {
  std::vector<ZPTLine*> c = chain({"", "xy"});
  c[0]->start = ZPPoint{50, 300};
  c[0]->baseline = 300;
  ASSERT_EQ(zpTLTakeChars(c[0], c[1]), 0);
  EXPECT_EQ(c[1]->count, 0);
  ASSERT_EQ(c[0]->count, 2);
  ZPText* x = zpVisualAsText(c[0]->chars[0]);
  ZPText* y = zpVisualAsText(c[0]->chars[1]);
  EXPECT_FLOAT_EQ(x->matrix.e, 50);
  EXPECT_FLOAT_EQ(x->matrix.f, 300);
  EXPECT_FLOAT_EQ(y->matrix.e, 55);
  EXPECT_EQ(x->line, c[0]);
  EXPECT_GT(page->editCount, 0u);
  zpTLShiftLine(c[0], 10, -20);
  EXPECT_FLOAT_EQ(x->matrix.e, 60);
  EXPECT_FLOAT_EQ(y->matrix.e, 65);
  EXPECT_FLOAT_EQ(y->matrix.f, 280);
  EXPECT_FLOAT_EQ(c[0]->baseline, 280);
  EXPECT_FLOAT_EQ(c[0]->start.y, 280);
  // An empty source empties the target.
  ASSERT_EQ(zpTLTakeChars(c[0], c[1]), 0);
  EXPECT_EQ(c[0]->count, 0);
}

TEST_F(CharEdit, TypingTakesTheTemplateAndTheLineStart) {
  ZPTLine* l = placed("bc\n");
  l->start = ZPPoint{80, 200};
  l->baseline = 200;
  ASSERT_EQ(zpTLInsertChar(l, 0, u'a', nullptr, 0, nullptr, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(text(l), u"abc\n");
  ZPText* a = zpVisualAsText(l->chars[0]);
  EXPECT_EQ(a->font, font);
  EXPECT_FLOAT_EQ(a->matrix.e, 80);  // the line's start point at index 0
  EXPECT_FLOAT_EQ(a->matrix.f, 200);
  EXPECT_EQ(zpVisualGetNext(&a->header), l->chars[1]);
  // A size of its own scales the new character; past the end types before the final mark.
  ASSERT_EQ(zpTLInsertChar(l, 99, u'd', nullptr, 20, nullptr, nullptr), 0);
  EXPECT_EQ(text(l), u"abc\nd");
  ASSERT_EQ(zpTLAppendChar(l, u'e'), 0);
  EXPECT_EQ(text(l), u"abc\nde");
  EXPECT_EQ(zpTLInsertChar(l, -1, u'x', nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(l->count, 6);
}

// Letters typed before a word space join the word before it: the space's gap (a justified line's
// share, or a producer's word gap) stays after the space, not after every typed letter, which would
// read as a word each; a space typed first takes the gap along. In letter-spaced text the typed
// letters take the text's spacing.
TEST_F(CharEdit, LettersTypedBeforeAWordSpaceAreSpacedAsTheWord) {
  struct Case {
    const char16_t* typed;
    float letters, space;
  } cases[] = {{u"xy", 0, 0.104f}, {u" xy", 0, 0.104f}, {u"xy", 0.15f, 0.15f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.typed[0]) << " " << c.space);
    ZPTLine* l = placed("ab cd\n");
    for (int32_t i = 0; i < l->count; i++) {
      ZPText* t = zpVisualAsText(l->chars[i]);
      t->charSpacing = t->ownCharSpacing = i == 2 ? c.space : c.letters;
    }
    int32_t at = 2;
    for (const char16_t* p = c.typed; *p; p++)
      ASSERT_EQ(zpTLInsertChar(l, at++, *p, nullptr, 0, nullptr, nullptr), 0) << dvkErrorGetMessage();
    ASSERT_EQ(text(l), std::u16string(u"ab") + c.typed + u" cd\n");
    for (int32_t i : {at - 2, at - 1}) {
      EXPECT_FLOAT_EQ(zpVisualAsText(l->chars[i])->charSpacing, c.letters) << i;
      EXPECT_FLOAT_EQ(zpVisualAsText(l->chars[i])->ownCharSpacing, c.letters) << i;
    }
  }
}

TEST_F(CharEdit, SmartQuotes) {
  ZPEditOptions smart;
  smart.smartQuotes = 1;
  ZPTypingScope typing(&smart);
  struct Case {
    const char* before;  // the line; the quote is typed at its end
    ichar typed, expected;
  } cases[] = {
      {"a ", u'"', 0x201C}, {"a", u'"', 0x201D}, {"a ", u'\'', 0x2018}, {"ab", u'\'', 0x2019},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.before);
    ZPTLine* l = placed(k.before);
    ASSERT_EQ(zpTLInsertChar(l, l->count, k.typed, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(zpTLGetUnichar(l, l->count - 1), k.expected);
  }
  // Right-to-left text keeps the quote straight.
  ZPTLine* rtl = placed("a ");
  zpVisualAsText(rtl->chars[0])->flags |= 0x8000;
  ASSERT_EQ(zpTLInsertChar(rtl, 2, u'"', nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(zpTLGetUnichar(rtl, 2), u'"');
}

TEST_F(CharEdit, HyphensBlanksAndCopies) {
  ZPTLine* l = placed("co\n");
  ASSERT_EQ(zpTLAppendHyphen(l, nullptr, nullptr), 0) << dvkErrorGetMessage();
  ASSERT_EQ(l->count, 4);
  ichar hyphen = zpTLGetUnichar(l, 2);
  EXPECT_TRUE(hyphen == u'-' || hyphen == 0xAD) << int(hyphen);
  EXPECT_EQ(zpTLIsSoftHyphen(l, 2), 1);
  EXPECT_EQ(zpTLIsParaEnd(l), 1);

  // The blank keeps the attributes it copied only when its neighbours agree on them.
  ZPDict* attribs = zpDictCreate(doc);
  ZPTLine* same = placed("a");
  zpVisualAsText(same->chars[0])->textAttribs = attribs;
  ZPText* next = ch('b');
  next->textAttribs = attribs;
  ASSERT_EQ(zpTLAppendBlank(same, &next->header), 0);
  ASSERT_EQ(same->count, 2);
  EXPECT_EQ(zpTextGetCode(same->chars[1]), 0xE001);
  EXPECT_EQ(zpVisualAsText(same->chars[1])->textAttribs, attribs);
  ZPTLine* other = placed("a");
  zpVisualAsText(other->chars[0])->textAttribs = attribs;
  ASSERT_EQ(zpTLAppendBlank(other, &ch('b')->header), 0);
  EXPECT_EQ(zpVisualAsText(other->chars[1])->textAttribs, nullptr);

  ichar missing = 1;
  EXPECT_EQ(zpTLCanTypeString(l, 0, u"co", nullptr, &missing), 1);
  EXPECT_EQ(missing, 0);

  ZPTLine* copy = keep(zpTLDuplicate(page, page->visPool, l));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(text(copy), text(l));
  EXPECT_NE(copy->chars[0], l->chars[0]);
  EXPECT_EQ(copy->next, nullptr);
  EXPECT_EQ(copy->galley, nullptr);
  EXPECT_EQ(zpVisualAsText(copy->chars[0])->line, copy);
}

TEST_F(CharEdit, InsertingAGivenCode) {
  ZPTLine* l = placed("ab\n");
  ZPDict* attribs = zpDictCreate(doc);
  zpVisualAsText(l->chars[1])->textAttribs = attribs;
  // Past the mark: the template is b, the real character before the position.
  ASSERT_EQ(zpTLInsertCharCode(l, 3, 'z', nullptr, 12), 0) << dvkErrorGetMessage();
  ZPText* z = zpVisualAsText(l->chars[3]);
  EXPECT_EQ(zpTextGetCode(&z->header), 'z');
  EXPECT_EQ(z->font, font);
  EXPECT_EQ(z->textAttribs, attribs);
  EXPECT_FLOAT_EQ(z->fontSize, 12);
  EXPECT_EQ(zpTLInsertCharCode(line(""), 0, 'q', nullptr, 0), DVK_ERR_INVALID_ARG);
}

// Typing and deleting: the typing session's options and report, the undo hand-over of deleted characters,
// characters the font lacks, and the sizes and spacing that typing and auto-fit set.
#include <gtest/gtest.h>


#include <vector>

#include "content/zppagecontent.h"
#include "document/zpdoc_state.h"
#include "edit/test_textedit_fixture.h"
#include "content/zptextvisual.h"
#include "text/zptyping.h"
#include "text/zptlaltfont.h"
#include "text/zptlchars.h"
#include "text/zptlchars_create.h"
#include "fonts/zpfontname.h"
#include "fonts/zpfont.h"
#include "pdf/zpfdict.h"
#include "text/zpstyle.h"
#include "text/zptlreflow.h"
#include "edit/zpcharedit_type.h"
#include "text/zpdoclayout.h"

namespace {

using CharTyping = TextEditTest;

ZPText* at(ZPTLine* l, int32_t i) { return zpVisualAsText(l->chars[i]); }

}  // namespace

TEST_F(CharTyping, TypedCharactersAreCountedAndDeletedOnesStayForUndo) {
  ZPTLine* l = placed("abc\n");
  ZPTypingScope typing;
  // The text-line records answer "not available" until they land: the edit goes on all the same.
  ASSERT_EQ(zpTLInsertChar(l, 1, u'x', nullptr, 0, nullptr, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(dvkErrorGetCode(), 0);
  EXPECT_EQ(typing.session.inserted, 1);
  EXPECT_EQ(text(l), u"axbc\n");

  // The character a space is typed like gives up the spacing justification added after it.
  at(l, 2)->charSpacing = 2;
  ASSERT_EQ(zpTLInsertChar(l, 2, u' ', nullptr, 0, nullptr, nullptr), 0);
  EXPECT_FLOAT_EQ(at(l, 3)->charSpacing, 0);
  EXPECT_EQ(typing.session.inserted, 2);
  ASSERT_EQ(zpTLDeleteChar(l, 2), 0);

  ZPVisual* b = l->chars[2];
  ASSERT_EQ(zpTLDeleteChar(l, 2), 0) << dvkErrorGetMessage();
  EXPECT_EQ(text(l), u"axc\n");
  EXPECT_FALSE(zpPageHasVisual(page, b));
  // The deleted character is whole: undo can put it back where it was.
  EXPECT_EQ(zpTextGetCode(b), u'b');
  ASSERT_EQ(zpTLInsertVisual(l, 2, b), 0);
  EXPECT_EQ(text(l), u"axbc\n");
  EXPECT_EQ(pageText(), u"Aaxbc\n");  // the page's own A stands before the line
}

TEST_F(CharTyping, ACharacterTheFontLacksIsNeverDropped) {
  ZPTLine* l = placed("ab\n");
  ASSERT_EQ(zpTLInsertChar(l, 1, ichar(0x4E2D), nullptr, 0, nullptr, nullptr), 0) << dvkErrorGetMessage();
  ASSERT_EQ(l->count, 4);
  EXPECT_EQ(zpTLGetUnichar(l, 1), ichar(0x4E2D));
  // Either a substitute font shows it or it is kept as its Unicode value in the font.
  ZPText* t = at(l, 1);
  EXPECT_TRUE(t->font != font || (t->flags & ZPTEXT_UNICODE)) << "stored as a code the font does not have";
}

TEST_F(CharTyping, TheSessionsOptionsDecideHowCharactersAreTyped) {
  ZPTLine* l = placed("ab\n");
  ZPEditOptions unicode;
  unicode.unicodeChars = 1;
  {
    // Unicode codes: the value is stored as is and marked as Unicode.
    ZPTypingScope typing(&unicode);
    ASSERT_EQ(zpTLInsertChar(l, 2, u'C', nullptr, 0, nullptr, nullptr), 0);
  }
  EXPECT_EQ(zpTextGetCode(l->chars[2]), u'C');
  EXPECT_TRUE(at(l, 2)->flags & ZPTEXT_UNICODE);
  // Outside a session the defaults hold: the font's code.
  ASSERT_EQ(zpTLInsertChar(l, 3, u'D', nullptr, 0, nullptr, nullptr), 0);
  EXPECT_FALSE(at(l, 3)->flags & ZPTEXT_UNICODE);
  ASSERT_EQ(zpTLInsertChar(l, 1, u'"', nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(zpTLGetUnichar(l, 1), u'"');

  ZPEditOptions smart;
  smart.smartQuotes = 1;
  ZPTypingScope typing(&smart);
  // The previous character a replacement sets decides the quote over the text before it.
  typing.session.quotePrev = u' ';
  ASSERT_EQ(zpTLInsertChar(l, 1, u'"', nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(zpTLGetUnichar(l, 1), ichar(0x201C));
  typing.session.quotePrev = 0;
  ASSERT_EQ(zpTLInsertChar(l, 1, u'"', nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(zpTLGetUnichar(l, 1), ichar(0x201D));
  {
    // A session within another types with its options and reports on its own; the outer one is
    // under way again after it.
    ZPTypingScope inner;
    EXPECT_EQ(zpTypingSession(), &inner.session);
    ASSERT_EQ(zpTLInsertChar(l, 1, u'\'', nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(zpTLGetUnichar(l, 1), ichar(0x2019));
    EXPECT_EQ(inner.session.inserted, 1);
  }
  EXPECT_EQ(zpTypingSession(), &typing.session);
  EXPECT_EQ(typing.session.inserted, 2);
}

TEST_F(CharTyping, SizesScaleSpacingAndKeepTheBaseSizeApart) {
  ZPTLine* l = placed("ab\n");
  ZPText* a = at(l, 0);
  a->contentSize = 10;
  a->charSpacing = 1;
  a->wordSpacing = 2;
  a->ownCharSpacing = 3;
  a->ownWordSpacing = 4;
  zpCharSetFontSize(a, 20);
  EXPECT_FLOAT_EQ(a->fontSize, 20);
  EXPECT_FLOAT_EQ(a->contentSize, 10);  // fitting a size leaves the base size
  EXPECT_FLOAT_EQ(a->charSpacing, 2);
  EXPECT_FLOAT_EQ(a->wordSpacing, 4);
  EXPECT_FLOAT_EQ(a->ownCharSpacing, 6);
  EXPECT_FLOAT_EQ(a->ownWordSpacing, 8);
  zpTextSetFontSize(a, 15);
  EXPECT_FLOAT_EQ(a->contentSize, 15);

  // A character typed with a size next to a raised one is raised too: 20 is stored as 12.5.
  ZPText* b = at(l, 1);
  b->textAttribs = zpDictCreate(doc);
  zpStyleSetInt(b->textAttribs, "SuperScript", 1);
  ASSERT_EQ(zpTLInsertChar(l, 2, u'c', nullptr, 20, nullptr, nullptr), 0) << dvkErrorGetMessage();
  ZPText* c = at(l, 2);
  EXPECT_FLOAT_EQ(c->fontSize, 12.5f);
  EXPECT_FLOAT_EQ(zpTextGetNominalSize(c), 20);
  EXPECT_FLOAT_EQ(c->contentSize, 20);
}

TEST_F(CharTyping, SpacingOfAChain) {
  std::vector<ZPTLine*> lines = placedChain({"ab", "cd", "ef"});
  for (ZPTLine* l : lines)
    for (int32_t i = 0; i < l->count; i++) {
      at(l, i)->charSpacing = at(l, i)->ownCharSpacing = 1;
      at(l, i)->wordSpacing = at(l, i)->ownWordSpacing = 1;
    }
  lines[0]->fitFailed = 1;
  zpTLClearCharSpacing(lines[0], lines[2]);
  EXPECT_FLOAT_EQ(at(lines[1], 1)->charSpacing, 0);
  EXPECT_FLOAT_EQ(at(lines[1], 1)->ownCharSpacing, 0);
  EXPECT_FLOAT_EQ(at(lines[1], 1)->wordSpacing, 1);  // word spacing stays
  EXPECT_FLOAT_EQ(at(lines[2], 0)->charSpacing, 1);  // the end line is not reached
  EXPECT_EQ(lines[0]->fitFailed, 0);

  zpTLAddSpacing(lines[1], 500, 250);
  EXPECT_FLOAT_EQ(at(lines[0], 0)->ownWordSpacing, 1);
  EXPECT_FLOAT_EQ(at(lines[1], 0)->ownWordSpacing, 1.5f);
  EXPECT_FLOAT_EQ(at(lines[2], 1)->ownWordSpacing, 1.5f);
  EXPECT_FLOAT_EQ(at(lines[2], 1)->ownCharSpacing, 1.25f);
}

TEST_F(CharTyping, RelayoutKeepsRisesAndPlacesFromTheFirst) {
  ZPTLine* l = placed("abc");
  float bx = at(l, 1)->matrix.e;
  at(l, 0)->rise = 4;
  at(l, 1)->matrix.e = 400;
  zpTLRelayoutLine(l, 0);
  EXPECT_FLOAT_EQ(at(l, 1)->matrix.e, bx);
  EXPECT_FLOAT_EQ(at(l, 0)->rise, 4);
}

// A raised character does not lift the characters after it: typed after it or placed again, they
// stay on the line's baseline.
TEST_F(CharTyping, CharactersAfterARaisedOneStayOnTheBaseline) {
  ZPTLine* l = placed("abc");
  const float baseline = at(l, 2)->matrix.f;
  at(l, 0)->rise = 0.5f;
  ZPPoint pen{at(l, 0)->matrix.e, at(l, 0)->matrix.f};
  zpTLPlaceChars(l, 0, l->count, &pen);
  EXPECT_FLOAT_EQ(at(l, 1)->matrix.f, baseline);
  EXPECT_FLOAT_EQ(pen.y, baseline);
  at(l, 1)->rise = 0.5f;
  ASSERT_EQ(zpTLInsertChar(l, 2, u'x', nullptr, 0, nullptr, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_FLOAT_EQ(at(l, 2)->matrix.f, baseline);
  EXPECT_FLOAT_EQ(at(l, 3)->matrix.f, baseline);
  EXPECT_GT(at(l, 1)->header.bbox.bottom, at(l, 3)->header.bbox.bottom);  // still drawn raised
}

TEST_F(CharTyping, TheParagraphMarkOfANewGalley) {
  ZPDict* style = zpDictCreate(doc);
  ZPText* mark = zpVisualAsText(zpPageNewParaMark(page, style, font, 12, 50, 60));
  ASSERT_NE(mark, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpTextGetCode(&mark->header), 10);
  EXPECT_TRUE(zpFontIsSpecial(mark->font));
  EXPECT_FLOAT_EQ(mark->fontSize, 12);
  EXPECT_FLOAT_EQ(mark->matrix.e, 50);
  EXPECT_FLOAT_EQ(mark->matrix.f, 60);
  ASSERT_NE(mark->paraStyle, nullptr);
  EXPECT_NE(mark->paraStyle, style);  // a child of the style, not the style itself
  EXPECT_EQ(zpPageNewParaMark(nullptr, style, font, 12, 0, 0), nullptr);
  dvkErrorClear();
}

// A new galley's paragraph mark is scaled through the page's matrix like the page's other text,
// and stands at the given point whatever that matrix moves.
TEST_F(CharTyping, TheParagraphMarkOfANewGalleyTakesThePagesMatrix) {
  struct Case {
    const char* name;
    ZPMatrix page;
    ZPMatrix expected;
  };
  const Case cases[] = {
      {"Identity", {1, 0, 0, 1, 0, 0}, {12, 0, 0, 12, 50, 60}},
      {"TopDown", {1, 0, 0, -1, 0, 792}, {12, 0, 0, -12, 50, 60}},
      {"QuarterTurnScaled", {0, 2, -2, 0, 612, 0}, {0, 24, -24, 0, 50, 60}},
  };
  ZPDict* style = zpDictCreate(doc);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_EQ(zpPageSetBaseMatrix(page, &k.page), 0);
    ZPText* mark = zpVisualAsText(zpPageNewParaMark(page, style, font, 12, 50, 60));
    ASSERT_NE(mark, nullptr) << dvkErrorGetMessage();
    const ZPMatrix& m = mark->matrix;
    EXPECT_EQ((std::vector<float>{m.a, m.b, m.c, m.d, m.e, m.f}),
              (std::vector<float>{k.expected.a, k.expected.b, k.expected.c, k.expected.d, k.expected.e, k.expected.f}));
    EXPECT_FLOAT_EQ(mark->fontSize, 12);
  }
  ZPMatrix identity;
  zpMatrixSetIdentity(&identity);
  zpPageSetBaseMatrix(page, &identity);
}

// A document that keeps character spacing (a line-mode replacement) leaves it alone when a range
// of lines is cleared; the flag off, the range is cleared as usual.
TEST_F(CharTyping, KeptCharacterSpacingIsNotCleared) {
  std::vector<ZPTLine*> lines = placedChain({"ab", "cd"});
  for (ZPTLine* l : lines)
    for (int32_t i = 0; i < l->count; i++) at(l, i)->charSpacing = at(l, i)->ownCharSpacing = 1;
  lines[0]->fitFailed = 1;
  EXPECT_EQ(zpDocSetKeepCharSpacing(doc, 1), 0);
  zpTLClearCharSpacing(lines[0], nullptr);
  EXPECT_FLOAT_EQ(at(lines[1], 1)->charSpacing, 1);
  EXPECT_FLOAT_EQ(at(lines[0], 0)->ownCharSpacing, 1);
  EXPECT_EQ(lines[0]->fitFailed, 1);

  EXPECT_EQ(zpDocSetKeepCharSpacing(doc, 0), 1);
  zpTLClearCharSpacing(lines[0], nullptr);
  EXPECT_FLOAT_EQ(at(lines[1], 1)->charSpacing, 0);
  EXPECT_FLOAT_EQ(at(lines[0], 0)->ownCharSpacing, 0);
  EXPECT_EQ(lines[0]->fitFailed, 0);
}

TEST_F(CharTyping, DeletingAParagraphMarkJoinsTheNextParagraphToIt) {
  std::vector<ZPTLine*> lines = placedChain({"ab\n", "cd\n", ""});
  ZPDict* first = zpDictCreate(doc);
  ZPDict* second = zpDictCreate(doc);
  at(lines[0], 2)->paraStyle = first;
  at(lines[1], 2)->paraStyle = second;
  ASSERT_EQ(zpTLDeleteChar(lines[0], 2), 0) << dvkErrorGetMessage();
  EXPECT_EQ(text(lines[0]), u"ab");
  EXPECT_EQ(at(lines[1], 2)->paraStyle, first);
  // The story's last mark stays, also with empty lines after it.
  ASSERT_EQ(zpTLDeleteChar(lines[1], 2), 0);
  EXPECT_EQ(text(lines[1]), u"cd\n");
}

TEST_F(CharTyping, NewCharactersTakeTheirCodeAndKind) {
  ZPTLine* l = placed("ab\n");
  ZPVisual* b = l->chars[1];
  struct Case {
    const char* name;
    int32_t ch;
    int32_t code;
    bool control, unicode;
  } cases[] = {
      {"copy of the template", ZPTL_COPY_TEMPLATE, u'b', false, false},
      {"letter the font has", u'c', u'c', false, false},
      {"line break", 13, 13, true, false},
      {"blank marker", 0xE001, 0xE001, true, false},
      {"letter the font lacks", 0x4E2D, 0x4E2D, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ZPText* t = zpVisualAsText(zpTLNewChar(l, b, k.ch, font, nullptr, nullptr));
    ASSERT_NE(t, nullptr) << dvkErrorGetMessage();
    EXPECT_EQ(zpTextGetCode(&t->header), k.code);
    EXPECT_EQ(zpFontIsSpecial(t->font) != 0, k.control);
    EXPECT_EQ((t->flags & ZPTEXT_UNICODE) != 0, k.unicode);
    EXPECT_FALSE(zpVisualIsLinked(&t->header));
  }
  // A tab template copies as a tab; a control value kept with its attributes stays in the font.
  ZPText* tab = ch(9);
  EXPECT_EQ(zpTextGetCode(zpTLNewChar(l, &tab->header, ZPTL_COPY_TEMPLATE, font, nullptr, nullptr)), 9);
  ZPText* kept = zpVisualAsText(zpTextCreateInLine(l, b, 13, font, nullptr, nullptr, 13, 1));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->font, font);
  // The caret anchor moves to a copy of it.
  doc->editChar = b;
  ZPVisual* copy = zpTLNewChar(l, b, ZPTL_COPY_TEMPLATE, nullptr, nullptr, nullptr);
  EXPECT_EQ(doc->editChar, copy);
  doc->editChar = nullptr;
}

TEST_F(CharTyping, AnotherFontOfTheSameFace) {
  std::vector<ZPTLine*> lines = placedChain({"ab", "cd"});
  char name[256] = {0}, tidied[256] = {0};
  zpFontGetName(font, name, sizeof name);
  zpFontNameTidy(font, tidied, name, nullptr, 1);
  EXPECT_EQ(zpTLCharMatchesFont(lines[0], 1, u'b', tidied), font);
  EXPECT_EQ(zpTLCharMatchesFont(lines[0], 1, u'a', tidied), nullptr);  // it shows another letter
  EXPECT_EQ(zpTLCharMatchesFont(lines[0], 1, u'b', "OtherFace"), nullptr);
  EXPECT_EQ(zpTLCharMatchesFont(lines[0], 5, u'b', tidied), nullptr);
  // Without resource fonts the document has nothing else to offer.
  EXPECT_EQ(zpTLFindAltFont(lines[1], font, u'b'), font);
}

TEST_F(CharTyping, StampingAChangeId) {
  ZPTLine* l = placed("ab");
  zpDocChanges(doc)->changeNumber = 7;
  zpTextStampChangeId(doc, l->chars[0]);
  EXPECT_EQ(at(l, 0)->ci, 7);
  EXPECT_EQ(at(l, 1)->ci, 0);
}

TEST_F(CharTyping, TypingIntoAnEmptyParagraphFillsInBlack) {
  ZPTLine* l = placed("\n");
  ASSERT_EQ(zpTLInsertChar(l, 0, u'a', font, 0, nullptr, nullptr), 0) << dvkErrorGetMessage();
  ZPText* a = at(l, 0);
  EXPECT_EQ(zpTextGetRenderMode(&a->header) & ZPTEXT_RENDER_MODE_MASK, 0);  // filled, not stroked
  EXPECT_EQ(a->fillColour.kind, 1);
  EXPECT_EQ(a->fillColour.count, 1);
  EXPECT_FLOAT_EQ(a->fillColour.components[0], 0);
}

// A thousand characters typed one at a time in one undo group, each followed by its reflow, are
// undone by their own records with the paragraph laid out once: the box shows its lines again.
TEST_F(CharTyping, UndoingAThousandTypedCharactersLaysTheParagraphOutOnce) {
  ZPRect rect{290, 20, 20, 280};
  ZPTLine* first = keep(zpPageAddTextGalley(page, &rect, font, 10, 0));
  ASSERT_NE(first, nullptr) << dvkErrorGetMessage();
  ZPTextGalley* box = first->galley;
  auto lines = [&] {
    std::vector<std::u16string> out;
    for (ZPTLine* l = zpTLGetFirstLine(first); l && out.size() < 1000; l = l->next)
      if (l->count > 0) out.push_back(text(l));
    return out;
  };
  // The box's first change takes its snapshot; the typing after it has only its own records.
  ASSERT_EQ(zpSelectUndoBegin(select, "Typing"), 0);
  ASSERT_EQ(zpTLInsertString(first, 0, u"start ", font, 10, nullptr, nullptr), 6);
  zpSelectUndoEndMark(select);
  ASSERT_EQ(zpTLReflow(first, 0, nullptr), 0) << dvkErrorGetMessage();
  const std::vector<std::u16string> before = lines();

  ASSERT_EQ(zpSelectUndoBegin(select, "Typing"), 0);
  for (int i = 0; i < 1000; i++) {
    ZPTLine* last = zpTLGetLastLine(first);
    while (last->count == 0 && last->prev) last = last->prev;
    const char16_t key = i % 6 == 5 ? u' ' : char16_t(u'a' + i % 26);
    ASSERT_EQ(zpTLInsertChar(last, last->count - 1, key, font, 10, nullptr, nullptr), 0) << i;
    ASSERT_EQ(zpTLReflow(last, 0, nullptr), 0) << dvkErrorGetMessage();
  }
  zpSelectUndoEndMark(select);
  ASSERT_GT(lines().size(), 15u);

  const int32_t layouts = box->layoutCount;
  ASSERT_TRUE(undo());
  EXPECT_EQ(box->layoutCount - layouts, 1);
  EXPECT_EQ(lines(), before);
}

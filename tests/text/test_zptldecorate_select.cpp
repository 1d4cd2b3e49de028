// The decoration of a text selection (the common record with the aspects that differ, and applying
// it), putting back a record saved for undo, and copies of characters getting records of their own.
#include <cstdlib>
#include <string>

#include "document/zppage.h"
#include "content/zpvisual.h"
#include "text/zptlchars.h"
#include "text/zptlselect.h"
#include "runtime/diag.h"
#include "test_zptline_fixture.h"
#include "text/zptldecorate.h"
#include "edit/zpcharedit_type.h"

namespace {

class SelectionDecorationTest : public TextLineTest {
 protected:
  ZPTLine* first = nullptr;

  // A box holding "abcd" at size 10; its characters are first->chars[0..3].
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TextLineTest::SetUp());
    ZPRect rect{250, 20, 150, 220};
    first = zpPageAddTextGalley(page, &rect, font, 10, 0);
    ASSERT_NE(first, nullptr) << dvkErrorGetMessage();
    const std::u16string text = u"abcd";
    ASSERT_EQ(zpTLInsertString(first, 0, reinterpret_cast<const ichar*>(text.c_str()), font, 10, nullptr, nullptr), 4)
        << dvkErrorGetMessage();
    page->galleysBuilt = 1;
    ASSERT_GE(first->count, 4);
  }

  ZPVisual* at(int i) { return first->chars[i]; }
  ZPTextDecoration* rec(int i) { return zpTextGetDecoration(at(i)); }

  // The common record of characters from..to (inclusive), or NULL.
  ZPTextDecoration* common(int from, int to, int slot) {
    ZPTLSelect* s = zpTLSelectRange(first, from, first, to);
    EXPECT_NE(s, nullptr);
    ZPTextDecoration* c = s ? zpTLSelectGetCommonDecoration(s, slot) : nullptr;
    free(s);
    return c;
  }

  int apply(int from, int to, const ZPTextDecoration* c, int slot) {
    ZPTLSelect* s = zpTLSelectRange(first, from, first, to);
    EXPECT_NE(s, nullptr);
    int rc = s ? zpTLSelectSetDecoration(s, c, slot) : -1;
    free(s);
    return rc;
  }
};

// A selection reports the aspects its characters share and the bits of those that differ; a
// character without a record counts as the default one, automatic values as what they give.
TEST_F(SelectionDecorationTest, TheCommonRecordMarksWhatDiffers) {
  ZPColour red;
  zpColourSetRGB(&red, 1, 0, 0);
  // Each set-up gets the page and the first two characters.
  using SetUp = void (*)(ZPPage* page, ZPVisual* const* v, const ZPColour& red);
  struct Case {
    const char* name;
    SetUp setUp;
    int slot;
    int mixed;
  } cases[] = {
      {"no records", [](ZPPage*, ZPVisual* const*, const ZPColour&) {}, 0, 0},
      {"an automatic record beside a character without one",
       [](ZPPage* page, ZPVisual* const* v, const ZPColour&) {
         zpTextSetDecoration(page, v[0], 0, 1);
         zpTDSetOn(zpTextGetDecoration(v[0]), 0, 0);
       },
       0, 0},
      {"one underlined", [](ZPPage* page, ZPVisual* const* v, const ZPColour&) { zpTextSetDecoration(page, v[1], 0, 1); },
       0, ZPTD_MIXED_ON},
      {"equal line texts",
       [](ZPPage* page, ZPVisual* const* v, const ZPColour&) {
         for (int i : {0, 1}) {
           zpTextSetDecoration(page, v[i], 1, 1);
           zpTDSetLineText(zpTextGetDecoration(v[i]), u"xy");
         }
       },
       1, 0},
      {"different line texts",
       [](ZPPage* page, ZPVisual* const* v, const ZPColour&) {
         for (int i : {0, 1}) zpTextSetDecoration(page, v[i], 1, 1);
         zpTDSetLineText(zpTextGetDecoration(v[0]), u"xy");
         zpTDSetLineText(zpTextGetDecoration(v[1]), u"xz");
       },
       1, ZPTD_MIXED_LINE_TEXT},
      {"a fixed colour and width beside automatic ones",
       [](ZPPage* page, ZPVisual* const* v, const ZPColour& red) {
         for (int i : {0, 1}) zpTextSetDecoration(page, v[i], 0, 1);
         ZPTextDecoration* d = zpTextGetDecoration(v[1]);
         zpTDSetColourAuto(d, 0, 0);
         zpTDSetColour(d, 0, &red);
         zpTDSetWidthAuto(d, 0, 0);
         zpTDSetWidth(d, 0, 3);
       },
       0, ZPTD_MIXED_COLOUR | ZPTD_MIXED_COLOUR_AUTO | ZPTD_MIXED_WIDTH | ZPTD_MIXED_WIDTH_AUTO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 4; i++) zpVisualAsText(at(i))->decorations = nullptr;
    c.setUp(page, first->chars, red);
    ZPTextDecoration* d = common(0, 1, c.slot);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->slot[c.slot].mixed, c.mixed);
    if (c.mixed == 0 && c.slot == 0) {
      EXPECT_NEAR(d->slot[0].width, 0.493, 1e-4);
      EXPECT_NEAR(d->slot[0].offset, -0.757, 1e-4);
    }
    free(d);
  }
}

// Applying a common record gives the selected characters each aspect that is not mixed and leaves
// the mixed ones as each character has them; characters outside the selection and the paragraph
// mark are left alone. A record saved before the change puts it back.
TEST_F(SelectionDecorationTest, ApplyingGivesTheUnmixedAspects) {
  ZPColour red, blue;
  zpColourSetRGB(&red, 1, 0, 0);
  zpColourSetRGB(&blue, 0, 0, 1);
  for (int i : {0, 1}) {
    ASSERT_EQ(zpTextSetDecoration(page, at(i), 0, 1), 0);
    zpTDSetColourAuto(rec(i), 0, 0);
  }
  zpTDSetColour(rec(0), 0, &red);
  zpTDSetColour(rec(1), 0, &blue);
  const ZPTextDecoration saved = *rec(0);

  ZPTextDecoration* c = common(0, 2, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(zpTDIsUniform(c, 0, ZPTD_MIXED_COLOUR));
  EXPECT_FALSE(zpTDIsUniform(c, 0, ZPTD_MIXED_ON));
  // The user turns the underline on and gives it a fixed width.
  zpTDSetOn(c, 0, 1);
  zpTDClearMixed(c, 0, ZPTD_MIXED_ON);
  zpTDSetWidthAuto(c, 0, 0);
  zpTDSetWidth(c, 0, 2);
  ASSERT_EQ(apply(0, 2, c, 0), 0) << dvkErrorGetMessage();
  free(c);

  for (int i : {0, 1, 2}) {
    SCOPED_TRACE(i);
    ASSERT_NE(rec(i), nullptr);
    EXPECT_EQ(zpTDIsOn(rec(i), 0), 1);
    EXPECT_EQ(zpTDGetWidth(rec(i), 0, 10, nullptr), 2);
  }
  ZPColour got;
  zpTDGetColour(rec(0), 0, &got);
  EXPECT_EQ(zpColourCompare(&got, &red), 0);
  zpTDGetColour(rec(1), 0, &got);
  EXPECT_EQ(zpColourCompare(&got, &blue), 0);
  EXPECT_EQ(zpTDIsColourAuto(rec(2), 0), 1) << "a new record keeps its automatic colour";
  EXPECT_EQ(rec(3), nullptr);
  for (int32_t i = 4; i < first->count; i++) EXPECT_EQ(rec(i), nullptr) << "control character " << i;

  // Undo's copy of a record puts it back whole; no copy means the character had none.
  ASSERT_EQ(zpTDRestore(page, at(0), &saved, zpTDRecordSize()), 0);
  EXPECT_TRUE(zpTDEqual(rec(0), &saved));
  EXPECT_EQ(rec(0)->slot[0].width, saved.slot[0].width);
  ASSERT_EQ(zpTDRestore(page, at(2), nullptr, 0), 0);
  EXPECT_EQ(rec(2), nullptr);
  ASSERT_EQ(zpTDRestore(page, at(3), &saved, zpTDRecordSize()), 0);
  ASSERT_NE(rec(3), nullptr);
  EXPECT_NE(rec(3), rec(0)) << "a restored record is the character's own";
}

// Typed text takes the decoration of the text it is typed into, in a record of its own; so do the
// characters of a copied line.
TEST_F(SelectionDecorationTest, CopiedCharactersOwnTheirRecords) {
  for (int i : {0, 1, 2}) ASSERT_EQ(zpTextSetDecoration(page, at(i), 0, 1), 0);
  ASSERT_EQ(zpTLInsertChar(first, 2, u'z', nullptr, 0, nullptr, nullptr), 0) << dvkErrorGetMessage();
  ASSERT_NE(rec(2), nullptr) << "typed inside underlined text";
  EXPECT_EQ(zpTDIsOn(rec(2), 0), 1);
  EXPECT_NE(rec(2), rec(1));
  zpTDSetOn(rec(2), 0, 0);
  EXPECT_EQ(zpTDIsOn(rec(1), 0), 1) << "turning the copy off leaves its model";

  ZPTLine* copy = keep(zpTLDuplicate(page, page->visPool, first));
  ASSERT_NE(copy, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(copy->count, first->count);
  const ZPTextDecoration* copied = zpTextGetDecoration(copy->chars[0]);
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, rec(0));
  EXPECT_TRUE(zpTDEqual(copied, rec(0)));
}

}  // namespace

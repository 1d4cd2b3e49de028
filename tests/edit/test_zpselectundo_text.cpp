// Text-line undo records: recording rules, and what undoing their group puts back.
#include <gtest/gtest.h>

#include <cstring>

#include "content/text/zptextlayout.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "text/zptlchars.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "edit/test_textedit_fixture.h"

namespace {

// The tests built on this fixture save undo records before changing a character. The order
// matters, because kinds such as ZPUNDO_TL_COLOURS get no data here and take the old value from
// the character at the moment of the call.
class TextUndo : public TextEditTest {
 protected:

  // A character placed on the page.
  ZPText* onPage(int code, float x) {
    // The position goes into matrix.e before the glyph boxes are computed, so the boxes agree with
    // the place the tests later compare against. The matrix is passed as a copy, which keeps
    // t->matrix out of reach of the callee.
    ZPText* t = ch(code);
    t->matrix.e = x;
    ZPMatrix m = t->matrix;
    zpTextComputeGlyphBoxes(t, &m);
    zpPageAddVisual(page, &t->header);
    return t;
  }

  // Undoes the newest group; the info (freed by the caller).
  ZPUndoInfo* undo() {
    // A gtest ASSERT cannot be used in a function that returns a value, so a null info is reported
    // here as a failure and still handed back. A test that must stop on it checks again itself.
    ZPUndoInfo* info = zpSelectUndo(select);
    EXPECT_NE(info, nullptr) << dvkErrorGetMessage();
    return info;
  }

  static ZPObj intValue(int64_t v) {
    ZPObj o{};
    o.kind = ZPOBJ_INT;
    o.payload.i = v;
    return o;
  }
};

}  // namespace

TEST_F(TextUndo, WhatIsNotRecorded) {
  ZPText* a = onPage('a', 100);
  // A return of 0 means only that no error arose, both for a stored record and for a skipped one.
  // The undo count is therefore checked as well.
  EXPECT_EQ(zpTLUndoSave(nullptr, &a->header, nullptr, 0, ZPUNDO_TL_CHANGE_ID, 0), 0);
  zpSelectUndoSuspend(select, 1);
  EXPECT_EQ(zpTLUndoSave(select, &a->header, nullptr, 0, ZPUNDO_TL_CHANGE_ID, 0), 0);
  // Recording is switched on again before the next checks, so that their results come from the
  // arguments and not from the suspension.
  zpSelectUndoSuspend(select, 0);
  EXPECT_EQ(zpDocGetUndoCount(doc), 0);
  // Cleared so that the message compared below can only come from the next call.
  dvkErrorClear();
  EXPECT_EQ(zpTLUndoSave(select, nullptr, nullptr, 0, ZPUNDO_TL_CHANGE_ID, 0), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_STREQ(dvkErrorGetMessage(), "No Vis object array for zpTLUndoSave");
  // A paragraph mark's removal is carried by the line snapshot.
  ZPText* mark = ch(10, true);
  zpPageAddVisual(page, &mark->header);
  EXPECT_EQ(zpTLUndoSave(select, &mark->header, nullptr, 0, ZPUNDO_TL_REMOVE, 0), 0);
  EXPECT_EQ(zpDocGetUndoCount(doc), 0);
  // A removal needs its page loaded.
  EXPECT_NE(zpTLUndoSave(select, &a->header, nullptr, 0, ZPUNDO_TL_REMOVE, 7), 0);
  EXPECT_EQ(zpDocGetUndoCount(doc), 0);
}

// One group holds three records, one for each character. A single undo has to bring back all of
// them, with the fields that follow from the size.
TEST_F(TextUndo, FontSizesOfThreeCharactersComeBackWithTheirMatrices) {
  ZPText* chars[] = {onPage('a', 100), onPage('b', 105), onPage('c', 110)};
  ZPRect before{};
  ASSERT_EQ(zpSelectUndoBegin(select, "size"), 0);
  for (ZPText* t : chars) {
    ZPRect box = zpVisualGetBBox(&t->header);
    // The union of the boxes is built before anything moves. The undo info must later cover at
    // least these old places.
    zpUndoRectAdd(&before, &box);
    float size = t->fontSize;
    // Only the old size is passed as data, yet matrix.e is expected back too. The shift of 50
    // below cannot be worked out from a size, so the record has to keep the matrix itself.
    ASSERT_EQ(zpTLUndoSave(select, &t->header, &size, sizeof size, ZPUNDO_TL_FONT_SIZE, 0), 0);
    t->fontSize = 20;
    t->effectiveFontSize = 20;
    t->matrix.a = t->matrix.d = 20;
    t->matrix.e += 50;
    ZPMatrix m = t->matrix;
    zpTextComputeGlyphBoxes(t, &m);
  }
  ASSERT_EQ(zpSelectUndoEndMark(select), 0);
  // Read after the changes, so that only the undo can account for a higher count.
  const uint32_t edits = zpPageGetEditCount(page);
  ZPUndoInfo* info = undo();
  ASSERT_NE(info, nullptr);
  // The page is written again by the next save, or the file would keep the undone sizes.
  EXPECT_GT(zpPageGetEditCount(page), edits);
  // The expected positions are 100, 105 and 110, the places before the shift of 50.
  float x = 100;
  for (ZPText* t : chars) {
    EXPECT_FLOAT_EQ(t->fontSize, 10);
    EXPECT_FLOAT_EQ(t->effectiveFontSize, 10);
    EXPECT_FLOAT_EQ(t->matrix.a, 10);
    EXPECT_FLOAT_EQ(t->matrix.e, x);
    x += 5;
  }
  EXPECT_EQ(info->textChanged, 1);
  EXPECT_LE(info->rect.left, before.left);
  EXPECT_GE(info->rect.right, before.right);
  EXPECT_EQ(zpDocGetUndoCount(doc), 0);
  zpUndoInfoFree(info);
}

TEST_F(TextUndo, RemovedCharacterGoesBackInItsPlace) {
  ZPText* a = onPage('a', 100);
  ZPText* b = onPage('b', 105);
  ZPText* c = onPage('c', 110);
  ASSERT_EQ(zpSelectUndoBegin(select, "delete"), 0);
  // Recorded while b is still linked between a and c, when its place in the list can be read.
  // After the unlink, a leads straight to c.
  ASSERT_EQ(zpTLUndoSave(select, &b->header, nullptr, 0, ZPUNDO_TL_REMOVE, 0), 0);
  zpPageUnlinkVisual(page, &b->header);
  ASSERT_EQ(zpVisualGetNext(&a->header), &c->header);
  ZPUndoInfo* info = undo();
  EXPECT_EQ(zpVisualGetNext(&a->header), &b->header);
  EXPECT_EQ(zpVisualGetNext(&b->header), &c->header);
  zpUndoInfoFree(info);
}

// The two halves differ in where a->textAttribs points at undo time. If it has moved on from
// entry.dict to a new dictionary, the old pointer comes back; if it is still entry.dict, the old
// value is written into that dictionary.
TEST_F(TextUndo, AttributeChangeThatMadeADictionaryGivesTheParentBack) {
  ZPText* a = onPage('a', 100);
  ZPDict* parent = zpDictCreate(doc);
  a->textAttribs = parent;
  ZPObj bold = intValue(1);
  // The change made the character a dictionary of its own under the parent.
  ZPUndoAttribEntry entry{};
  ZPObj none{};
  // The old value is held as raw bytes, hence the memcpy. A zeroed object stands for a key that
  // had no value before.
  memcpy(entry.oldValue, &none, sizeof none);
  entry.dict = parent;
  entry.key = zpNameIntern("Bold");
  ASSERT_EQ(zpSelectUndoBegin(select, "bold"), 0);
  ASSERT_EQ(zpTLUndoSave(select, &a->header, &entry, sizeof entry, ZPUNDO_TL_ATTRIB, 0), 0);
  ZPDict* own = zpDictCreate(doc);
  ZPObj link{};
  link.kind = ZPOBJ_DICT;
  link.payload.dict = parent;
  zpDictPut(own, zpNameIntern("Parent"), &link);
  zpDictPut(own, zpNameIntern("Bold"), &bold);
  a->textAttribs = own;
  zpUndoInfoFree(undo());
  EXPECT_EQ(a->textAttribs, parent);

  // A change in the character's own dictionary puts the old value back there.
  ZPObj old = intValue(3);
  // After the first undo the character uses parent directly again. entry.dict therefore stays as
  // it is, and only the old value and the key are replaced.
  zpDictPut(parent, zpNameIntern("Size"), &old);
  memcpy(entry.oldValue, &old, sizeof old);
  entry.key = zpNameIntern("Size");
  ASSERT_EQ(zpSelectUndoBegin(select, "size"), 0);
  ASSERT_EQ(zpTLUndoSave(select, &a->header, &entry, sizeof entry, ZPUNDO_TL_ATTRIB, 0), 0);
  ZPObj changed = intValue(9);
  zpDictPut(parent, zpNameIntern("Size"), &changed);
  zpUndoInfoFree(undo());
  ZPObj* size = zpDictGetNumber(parent, "Size");
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->payload.i, 3);
}

// Seven kinds of record share one group and are undone by one call. All are saved before the first
// change, so each holds an original value.
TEST_F(TextUndo, ValuesOfCharactersComeBack) {
  ZPText* a = onPage('a', 100);
  ZPText* b = onPage('b', 105);
  ZPDict* paraDict = zpDictCreate(doc);
  a->ci = 7;
  a->paraStyle = paraDict;
  a->charSpacing = 1;
  b->horizontalScale = 100;
  ZPColour fill = a->fillColour;
  ASSERT_EQ(zpSelectUndoBegin(select, "values"), 0);
  ASSERT_EQ(zpTLUndoSave(select, &a->header, nullptr, 0, ZPUNDO_TL_CHANGE_ID, 0), 0);
  ASSERT_EQ(zpTLUndoSave(select, &a->header, nullptr, 0, ZPUNDO_TL_PARA_DICT, 0), 0);
  ASSERT_EQ(zpTLUndoSave(select, &a->header, nullptr, 0, ZPUNDO_TL_COLOURS, 0), 0);
  float rise = a->rise;
  ASSERT_EQ(zpTLUndoSave(select, &a->header, &rise, sizeof rise, ZPUNDO_TL_RISE, 0), 0);
  // The entry holds the spacing in effect, then the character's own spacing, then the character.
  // The last argument of the save call counts entries, not bytes.
  ZPUndoSpacingEntry spacing{a->charSpacing, 0, &a->header};
  ASSERT_EQ(zpTLUndoSaveCharSpacing(select, &spacing, 1), 0);
  ZPUndoScaleEntry scale{b->horizontalScale, &b->header};
  ASSERT_EQ(zpTLUndoSaveHorizScale(select, &scale, 1), 0);
  ZPVisual* run[] = {&a->header, &b->header};
  // For this kind the data is an array of visuals and the size argument is their number, 2,
  // whereas the rise record above passes a size in bytes.
  ASSERT_EQ(zpTLUndoSave(select, run[0], run, 2, ZPUNDO_TL_MATRICES, 0), 0);
  a->ci = 9;
  a->paraStyle = nullptr;
  a->fillColour.components[0] = 0.5f;
  a->rise = 0.3f;
  a->charSpacing = 4;
  b->horizontalScale = 50;
  a->matrix.e = b->matrix.e = 0;
  ZPUndoInfo* info = undo();
  EXPECT_EQ(a->ci, 7);
  EXPECT_EQ(a->paraStyle, paraDict);
  EXPECT_FLOAT_EQ(a->fillColour.components[0], fill.components[0]);
  EXPECT_FLOAT_EQ(a->rise, rise);
  EXPECT_FLOAT_EQ(a->charSpacing, 1);
  EXPECT_FLOAT_EQ(b->horizontalScale, 100);
  EXPECT_FLOAT_EQ(a->matrix.e, 100);
  EXPECT_FLOAT_EQ(b->matrix.e, 105);
  EXPECT_EQ(info->textChanged, 1);
  zpUndoInfoFree(info);
}

// A character keeps each spacing as a pair (the spacing in effect and its own): the records that
// change spacing give both values of each pair back.
TEST_F(TextUndo, SpacingRecordsGiveBothValuesOfEachPairBack) {
  // Each case pairs a record function with the change it must precede. The lambdas capture
  // nothing, so they convert to these plain function pointers.
  struct Case {
    const char* name;
    int (*record)(ZPSelect*, ZPText*);
    void (*change)(ZPText*);
  };
  const Case cases[] = {
      {"character spacing",
       [](ZPSelect* s, ZPText* t) {
         ZPUndoSpacingEntry entry{t->charSpacing, t->ownCharSpacing, &t->header};
         return zpTLUndoSaveCharSpacing(s, &entry, 1);
       },
       [](ZPText* t) { t->charSpacing = t->ownCharSpacing = 4; }},
      {"word spacing",
       [](ZPSelect* s, ZPText* t) {
         // The spacing in effect comes first and the character's own second, the same order as in
         // the character spacing entry.
         float pair[2] = {t->wordSpacing, t->ownWordSpacing};
         return zpTLUndoSave(s, &t->header, pair, sizeof pair, ZPUNDO_TL_WORD_SPACING, 0);
       },
       [](ZPText* t) { t->wordSpacing = t->ownWordSpacing = 4; }},
      // A size change scales all four with the size.
      {"font size",
       [](ZPSelect* s, ZPText* t) {
         float size = t->fontSize;
         return zpTLUndoSave(s, &t->header, &size, sizeof size, ZPUNDO_TL_FONT_SIZE, 0);
       },
       [](ZPText* t) { zpCharSetFontSize(t, 2 * t->fontSize); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPText* t = onPage('a', 100);
    // The four values all differ, so a record that swaps a pair, or writes one value to both
    // halves, fails the checks below.
    t->charSpacing = 1;
    t->ownCharSpacing = 0.5f;
    t->wordSpacing = 2;
    t->ownWordSpacing = 1.5f;
    ASSERT_EQ(zpSelectUndoBegin(select, c.name), 0);
    ASSERT_EQ(c.record(select, t), 0) << dvkErrorGetMessage();
    c.change(t);
    ASSERT_EQ(zpSelectUndoEndMark(select), 0);
    zpUndoInfoFree(undo());
    EXPECT_FLOAT_EQ(t->charSpacing, 1);
    EXPECT_FLOAT_EQ(t->ownCharSpacing, 0.5f);
    EXPECT_FLOAT_EQ(t->wordSpacing, 2);
    EXPECT_FLOAT_EQ(t->ownWordSpacing, 1.5f);
  }
}

// A colour change records each character on its own; undoing them all redraws every character,
// not only the one undone last.
TEST_F(TextUndo, UndoneColoursRedrawEveryCharacter) {
  // The characters stand 100 apart, so the box of one cannot stand in for the union. With only a's
  // box, for example, the right edge would fall far short of c at 300.
  ZPText* chars[] = {onPage('a', 100), onPage('b', 200), onPage('c', 300)};
  ZPRect boxes{};
  ASSERT_EQ(zpSelectUndoBegin(select, "change colour"), 0);
  for (ZPText* t : chars) {
    ZPRect box = zpVisualGetBBox(&t->header);
    zpUndoRectAdd(&boxes, &box);
    ASSERT_EQ(zpTLUndoSave(select, &t->header, nullptr, 0, ZPUNDO_TL_COLOURS, 0), 0);
    t->fillColour.components[0] = 0.5f;
  }
  ASSERT_EQ(zpSelectUndoEndMark(select), 0);
  ZPUndoInfo* info = undo();
  ASSERT_NE(info, nullptr);
  EXPECT_LE(info->rect.left, boxes.left);
  EXPECT_GE(info->rect.right, boxes.right);
  EXPECT_EQ(info->page, 0);
  zpUndoInfoFree(info);
}

// A blanked character's record that kept nothing of it (a damaged or foreign record) undoes as
// nothing: the character stays as it is.
TEST_F(TextUndo, ARedactionRecordWithoutItsBlockChangesNothing) {
  ZPText* a = onPage('a', 100);
  ASSERT_EQ(zpSelectUndoBegin(select, "lines"), 0);
  // The record is accepted with null data and size 0. The undo must then still return an info and
  // leave the character's code alone.
  ASSERT_EQ(zpTLUndoSave(select, &a->header, nullptr, 0, ZPUNDO_TL_REDACT, 0), 0);
  ZPUndoInfo* info = zpSelectUndo(select);
  EXPECT_NE(info, nullptr) << dvkErrorGetMessage();
  zpUndoInfoFree(info);
  EXPECT_EQ(a->chars->chars[0].code, 'a');
}

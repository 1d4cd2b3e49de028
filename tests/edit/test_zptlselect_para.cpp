// Paragraph attributes of a text selection: setting a key across paragraphs (shared styles, equal
// values, undo), common values, indents, the drawing of marks, translation segments, and the line
// settings that go through the selection walks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "edit/test_zptlselect_fixture.h"
#include "edit/zptlselect_para.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpstring.h"
#include "runtime/ichar.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zptlfield.h"
#include "text/zptline.h"
#include "text/zptlstyle.h"

namespace {

class TextPara : public TextSelectTest {
 protected:
  ZPText* markOf(ZPTLine* l) { return zpVisualAsText(l->chars[l->count - 1]); }

  // A shared paragraph style (no Parent) of that alignment.
  ZPDict* sharedStyle(const char* align) {
    ZPDict* d = zpDictCreate(doc);
    zpDictPutName(d, "Type", "Para");
    zpDictPutName(d, "Name", "Body");
    zpDictPutName(d, "TextAlign", align);
    return d;
  }

  static ZPObj nameValue(const char* text) {
    ZPObj v{};
    v.kind = ZPOBJ_NAME;
    v.payload.name = zpNameIntern(text);
    return v;
  }

  static std::string alignOf(ZPTLine* l) {
    ZPObj* v = zpTLGetParaAttr(l, "TextAlign");
    return v && v->kind == ZPOBJ_NAME ? zpNameGetStr(v->payload.name) : "(none)";
  }
};

TEST_F(TextPara, SettingAKeyDerivesFromSharedStylesAndIsUndone) {
  std::vector<ZPTLine*> c = placedChain({"ab\n", "cd\n", "ef\n", "gh\n"});
  ZPDict* shared = sharedStyle("Left");
  ZPDict* own = zpStyleDeriveFromPara(shared);
  ASSERT_NE(own, nullptr);
  markOf(c[0])->paraStyle = shared;  // a shared style
  markOf(c[1])->paraStyle = shared;  // the same shared style again
  markOf(c[2])->paraStyle = own;     // a dictionary of its own, held twice
  markOf(c[3])->paraStyle = own;
  Sel s(zpTLSelectRange(c[0], 1, c[3], 0));
  ZPObj centre = nameValue("Center");
  ASSERT_EQ(zpSelectUndoBegin(select, "align"), 0);
  ASSERT_EQ(zpTLSelectSetParaAttr(s.get(), "TextAlign", &centre, 1), 0) << dvkErrorGetMessage();
  zpSelectUndoEndMark(select);
  for (ZPTLine* l : c) EXPECT_EQ(alignOf(l), "Center");
  // Each paragraph on the shared style got a dictionary of its own; the style is unchanged.
  EXPECT_NE(markOf(c[0])->paraStyle, shared);
  EXPECT_NE(markOf(c[1])->paraStyle, shared);
  EXPECT_NE(markOf(c[0])->paraStyle, markOf(c[1])->paraStyle);
  EXPECT_EQ(zpStyleGetObj(shared, "TextAlign")->payload.name, zpNameIntern("Left"));
  EXPECT_EQ(markOf(c[2])->paraStyle, own);

  // Undo gives the shared paragraphs their style back.
  ASSERT_TRUE(undo());
  EXPECT_EQ(markOf(c[0])->paraStyle, shared);
  EXPECT_EQ(markOf(c[1])->paraStyle, shared);
  EXPECT_EQ(alignOf(c[0]), "Left");
  EXPECT_EQ(alignOf(c[1]), "Left");
}

// Undoing a key written into a paragraph's own dictionary needs the attribute record's replay to
// take the paragraph mark's dictionary, not only a character's own attributes.
TEST_F(TextPara, UndoRestoresAKeyOfAParagraphsOwnDictionary) {
  ZPTLine* l = placed("ab\n");
  ZPDict* own = zpStyleDeriveFromPara(sharedStyle("Left"));
  markOf(l)->paraStyle = own;
  Sel s(zpTLSelectRange(l, 0, l, 0));
  ZPObj centre = nameValue("Center");
  ASSERT_EQ(zpSelectUndoBegin(select, "align"), 0);
  ASSERT_EQ(zpTLSelectSetParaAttr(s.get(), "TextAlign", &centre, 0), 0);
  zpSelectUndoEndMark(select);
  EXPECT_EQ(alignOf(l), "Center");
  ASSERT_TRUE(undo());
  EXPECT_EQ(alignOf(l), "Left");
}

TEST_F(TextPara, AnEqualValueChangesNothing) {
  std::vector<ZPTLine*> c = placedChain({"ab\n", "cd\n"});
  ZPDict* shared = sharedStyle("Center");
  markOf(c[0])->paraStyle = shared;
  markOf(c[1])->paraStyle = shared;
  Sel s(zpTLSelectRange(c[0], 0, c[1], 0));
  ZPObj centre = nameValue("Center");
  ASSERT_EQ(zpTLSelectSetParaAttr(s.get(), "TextAlign", &centre, 1), 0);
  EXPECT_EQ(markOf(c[0])->paraStyle, shared);  // not derived: nothing was written
  EXPECT_EQ(markOf(c[1])->paraStyle, shared);
}

TEST_F(TextPara, CommonValuesAndStyles) {
  std::vector<ZPTLine*> c = placedChain({"ab\n", "cd\n", "ef\n"});
  for (ZPTLine* l : c) markOf(l)->paraStyle = zpStyleDeriveFromPara(sharedStyle("Left"));
  zpStyleSetReal(markOf(c[0])->paraStyle, "SpaceAfter", 6.001f);
  zpStyleSetReal(markOf(c[1])->paraStyle, "SpaceAfter", 6.004f);
  zpStyleSetReal(markOf(c[2])->paraStyle, "SpaceAfter", 7);
  zpStyleSetName(markOf(c[2])->paraStyle, "TextAlign", zpNameIntern("Right"));
  Sel two(zpTLSelectRange(c[0], 0, c[1], 0));  // the end's paragraph counts whole
  EXPECT_NE(zpTLSelectGetCommonParaAttrib(two.get(), "SpaceAfter", "%.2f"), nullptr);
  EXPECT_EQ(zpTLSelectGetCommonParaAttrib(two.get(), "SpaceAfter", nullptr), nullptr);
  ZPObj* align = zpTLSelectGetCommonParaAttrib(two.get(), "TextAlign", nullptr);
  ASSERT_NE(align, nullptr);
  EXPECT_EQ(align->payload.name, zpNameIntern("Left"));
  EXPECT_EQ(zpTLSelectGetCommonParaStyle(two.get()), markOf(c[0])->paraStyle);  // same style name

  Sel all(zpTLSelectRange(c[0], 0, c[2], 0));
  EXPECT_EQ(zpTLSelectGetCommonParaAttrib(all.get(), "TextAlign", nullptr), nullptr);
  EXPECT_EQ(zpTLSelectGetCommonParaAttrib(all.get(), "SpaceAfter", "%.2f"), nullptr);
}

TEST_F(TextPara, IndentsNeverGoBelowZero) {
  ZPTLine* l = placed("ab\n");
  markOf(l)->paraStyle = zpStyleDeriveFromPara(sharedStyle("Left"));
  zpStyleSetReal(markOf(l)->paraStyle, "StartIndent", 10);
  ASSERT_EQ(zpTLShiftIndent(l, 15), 0) << dvkErrorGetMessage();
  EXPECT_FLOAT_EQ(zpTLGetParaReal(l, "StartIndent"), 25);
  ASSERT_EQ(zpTLShiftIndent(l, -40), 0);
  EXPECT_FLOAT_EQ(zpTLGetParaReal(l, "StartIndent"), 0);
}

TEST_F(TextPara, MarksAreHiddenAndShownAcrossTheChain) {
  std::vector<ZPTLine*> c = placedChain({"a\r", "b\n"});
  zpTLSetMarksRenderMode(c[1], 3);
  EXPECT_EQ(zpVisualAsText(c[0]->chars[1])->renderMode & 0x0f, 3);
  EXPECT_EQ(zpVisualAsText(c[1]->chars[1])->renderMode & 0x0f, 3);
  EXPECT_EQ(zpVisualAsText(c[0]->chars[0])->renderMode & 0x0f, 0);  // letters are left alone
  zpTLSetMarksRenderMode(c[0], 0);
  EXPECT_EQ(zpVisualAsText(c[1]->chars[1])->renderMode & 0x0f, 0);
}

TEST_F(TextPara, EveryParagraphToTheChainsEndBecomesASegment) {
  std::vector<ZPTLine*> c = placedChain({"ab\n", "c\td\n", "ef\n"});
  Sel s(zpTLSelectRange(c[1], 0, c[1], 0));  // the end does not limit the walk
  ASSERT_EQ(zpTLSelectMakeTransSegments(s.get()), 0) << dvkErrorGetMessage();
  Sel first(zpTLSelectRange(c[0], 0, c[0], 1));
  EXPECT_EQ(zpTLSelectGetFieldDict(first.get()), nullptr);
  Sel second(zpTLSelectRange(c[1], 0, c[1], 2));
  Sel third(zpTLSelectRange(c[2], 0, c[2], 1));
  ZPDict* f2 = zpTLSelectGetFieldDict(second.get());
  ZPDict* f3 = zpTLSelectGetFieldDict(third.get());
  ASSERT_NE(f2, nullptr);
  ASSERT_NE(f3, nullptr);
  EXPECT_NE(f2, f3);
  ZPObj* description = zpDictProbe(f2, "Description");
  ASSERT_NE(description, nullptr);
  ASSERT_EQ(description->kind, ZPOBJ_STRING);
  ichar* d = zpString2ichar(description->payload.str);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(d)), u"c d\n");  // the tab reads as a space
  free(d);
}

// The line settings go through the selection's line and paragraph walks.
TEST_F(TextPara, LimitsAndRunaroundGoThroughTheSelectionWalks) {
  std::vector<ZPTLine*> c = placedChain({"aaaa", "aaaa", "a\n"});
  for (ZPTLine* l : c) l->box = ZPRect{0, 100, 0, 140};
  c[2]->box.right = 110;
  Sel s(zpTLSelectRange(c[0], 0, c[2], 1));
  ASSERT_EQ(zpTLSelectSetLeftLimit(s.get(), 120), 0);
  for (ZPTLine* l : c) EXPECT_FLOAT_EQ(l->left, 120);
  ASSERT_EQ(zpTLSelectSetRunaround(s.get(), 1), 0);
  EXPECT_FLOAT_EQ(c[2]->right, 140);  // the short last line keeps the right edge of the lines above
  EXPECT_FLOAT_EQ(c[1]->right, 140);
  // Only a paragraph with an attribute dictionary is walked.
  ASSERT_EQ(zpTLSelectSetParaReal(s.get(), "SpaceAfter", 4), 0);
  EXPECT_FLOAT_EQ(zpTLGetParaReal(c[0], "SpaceAfter"), 0);
  markOf(c[2])->paraStyle = sharedStyle("Left");
  ASSERT_EQ(zpTLSelectSetParaReal(s.get(), "SpaceAfter", 4), 0);
  EXPECT_FLOAT_EQ(zpTLGetParaReal(c[0], "SpaceAfter"), 4);
}

// Run-around keeps a paragraph's last line to the right edge of the lines above it also when the
// lines compared stand in linked boxes side by side: box A spans x 100..240, box B x 300..440, and
// every edge is compared in the last line's box coordinates.
TEST_F(TextPara, RunaroundComparesLinesOfSideBySideBoxesInOneSpace) {
  struct Case {
    const char* name;
    std::vector<std::string> texts;
    std::vector<int> inB;          // which lines stand in box B
    std::vector<float> rights;     // the lines' own right edges
    int last;                      // the paragraph's last line
    float expected;                // its right limit afterwards
  };
  const Case cases[] = {
      // No next line: the line before the previous one is the reference, in the same box as it.
      {"LastLineInTheNextBox", {"aaaa", "aaaa", "a\n"}, {0, 0, 1}, {240, 240, 310}, 2, 440},
      // The next line stands in the other box at the same place in its column.
      {"NextLineInTheNextBox", {"aaaa", "a\n", "aaaa"}, {0, 0, 1}, {240, 150, 440}, 1, 240},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<ZPTLine*> c = placedChain(k.texts);
    std::vector<ZPTLine*> a, b;
    for (size_t i = 0; i < c.size(); i++) (k.inB[i] ? b : a).push_back(c[i]);
    ZPTextGalley* boxA = box(a);
    ZPTextGalley* boxB = box(b);
    boxA->group.header.bbox = ZPRect{300, 100, 100, 240};
    boxB->group.header.bbox = ZPRect{300, 300, 100, 440};
    for (size_t i = 0; i < c.size(); i++)
      c[i]->box = ZPRect{210, k.inB[i] ? 300.0f : 100.0f, 190, k.rights[i]};
    EXPECT_FLOAT_EQ(zpTLGetGalleyOffsetX(a[0], b[0]), 200);
    EXPECT_FLOAT_EQ(zpTLGetGalleyOffsetX(b[0], a[0]), -200);
    EXPECT_FLOAT_EQ(zpTLGetGalleyOffsetX(a[0], a.back()), 0);
    Sel s(zpTLSelectRange(c.front(), 0, c.back(), 0));
    ASSERT_EQ(zpTLSelectSetRunaround(s.get(), 1), 0);
    EXPECT_FLOAT_EQ(c[k.last]->right, k.expected);
  }
}

}  // namespace

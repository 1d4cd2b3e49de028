// Attribute changes of the selection on display lists read from small content streams: paint
// removed and set, arrow heads, widths, hiding, locking, opacity and colour replacement, each
// undone as one step.
#include <gtest/gtest.h>

#include <string>

#include "annots/zparrow.h"
#include "content/zpcolour.h"
#include "content/zppath.h"
#include "content/zpvisual_style.h"
#include "edit/test_textedit_fixture.h"
#include "edit/test_zpselect_fixture.h"
#include "edit/zpselect.h"
#include "edit/zpselect_arrange.h"
#include "edit/zpselect_common.h"
#include "edit/zpselect_style.h"
#include "edit/zpselectundo.h"
#include "runtime/diag.h"
#include "text/zptlgalley.h"

namespace {

class SelectStyleTest : public SelectPageTest {
 protected:
  void choose(std::initializer_list<ZPVisual*> visuals) {
    zpSelectClear(sel());
    for (ZPVisual* v : visuals) ASSERT_EQ(zpSelectAppend(sel(), page, v), 0);
  }
  static uint16_t paintOf(ZPVisual* v) { return reinterpret_cast<ZPPath*>(v)->paintType; }
  // Undoes the newest step, which must carry the label.
  void undo(const char* label) {
    EXPECT_STREQ(zpSelectUndoGetLabel(sel()), label);
    ZPUndoInfo* info = zpSelectUndo(sel());
    ASSERT_NE(info, nullptr) << dvkErrorGetMessage();
    zpUndoInfoFree(info);
  }
  static ZPColour rgb(float r, float g, float b) {
    ZPColour c{};
    zpColourSetRGB(&c, r, g, b);
    return c;
  }
};

}  // namespace

TEST_F(SelectStyleTest, RemovingPaintLeavesWhatElseThePathDoes) {
  // A filled square, a stroked line, a square that fills and strokes, and a square clipped by a
  // larger one (the clip step makes the frontmost one the clipping path) that also fills.
  ASSERT_NE(loadContent("0 0 5 5 re f 10 0 m 15 0 l S 20 0 5 5 re B 32 0 5 5 re f 30 0 9 9 re f"), nullptr);
  ZPVisual *filled = at(0), *line = at(10), *clipped = at(32), *clip = at(30);
  ASSERT_TRUE(filled && line && clipped && clip);
  ZPVisual* both = zpVisualGetNext(line);
  ASSERT_EQ(paintOf(both), ZPPAINT_FILL_STROKE);
  choose({clipped, clip});
  ASSERT_EQ(zpSelectMakeClip(sel(), 0, nullptr), 0) << dvkErrorGetMessage();
  ZPVisual* clipGroup = zpVisualGetParent(clipped);
  ASSERT_NE(clipGroup, nullptr);
  ASSERT_EQ(zpGroupGetFirstChild(clipGroup), clip);
  // A clip that also paints its fill.
  zpPathSetPaintType(clip, ZPPAINT_CLIP_FILL);

  choose({filled, both, clipGroup});
  ASSERT_EQ(zpSelectRemoveFill(sel(), 0), 0);
  EXPECT_EQ(paintOf(filled), ZPPAINT_NONE);
  EXPECT_EQ(paintOf(both), ZPPAINT_STROKE);
  // The clip keeps cutting, and what it clips is the user's content, not its paint.
  EXPECT_EQ(paintOf(clip), ZPPAINT_CLIP);
  EXPECT_EQ(paintOf(clipped), ZPPAINT_FILL);
  EXPECT_EQ(zpVisualGetParent(clipped), clipGroup);
  choose({line});
  ASSERT_EQ(zpSelectRemoveStroke(sel(), 0), 0);
  EXPECT_EQ(paintOf(line), ZPPAINT_NONE);

  undo("remove stroke");
  undo("remove fill");
  EXPECT_EQ(paintOf(filled), ZPPAINT_FILL);
  EXPECT_EQ(paintOf(line), ZPPAINT_STROKE);
  EXPECT_EQ(paintOf(both), ZPPAINT_FILL_STROKE);
  EXPECT_EQ(paintOf(clip), ZPPAINT_CLIP_FILL);
}

TEST_F(SelectStyleTest, ColourWidthAndOpacityAreSetAndUndone) {
  ASSERT_NE(loadContent("0 0 1 rg 0 0 5 5 re f 2 w 10 0 m 15 0 l S 20 0 5 5 re n"), nullptr);
  ZPVisual *square = at(0), *line = at(10), *unpainted = at(20);
  ASSERT_TRUE(square && line && unpainted);
  choose({square, line, unpainted});
  ZPColour red = rgb(1, 0, 0);
  ASSERT_EQ(zpSelectUndoBegin(sel(), "fill colour"), 0);
  ASSERT_EQ(zpSelectSetColour(sel(), &red, 0, ZPSELECT_PAINT_FILL, 0), 0);
  ASSERT_EQ(zpSelectUndoEndMark(sel()), 0);
  ASSERT_EQ(zpSelectApplyLineWidth(sel(), 3, 0), 0);
  ASSERT_EQ(zpSelectSetOpacity(sel(), 0.5f, 0), 0);

  ZPColour fill{}, stroke{};
  int32_t fillState = 0, strokeState = 0, stroked = 0;
  float width = 0;
  zpSelectGetCommonPaint(sel(), 0, &fill, &stroke, &fillState, &strokeState, &width, &stroked);
  EXPECT_EQ(fillState, 0);
  EXPECT_TRUE(zpColourIsSame(&fill, &red));
  EXPECT_FLOAT_EQ(width, 3);
  EXPECT_FLOAT_EQ(zpSelectGetOpacity(sel(), 0), 0.5f);
  EXPECT_EQ(paintOf(square), ZPPAINT_FILL);  // it filled already: its winding rule stays

  undo("set opacity");
  EXPECT_FLOAT_EQ(zpSelectGetOpacity(sel(), 0), 1.0f);
  undo("change line width");
  EXPECT_FLOAT_EQ(zpVisualGetLineWidth(line), 2);
  undo("fill colour");
  ZPColour back{};
  zpVisualGetFillColour(square, &back);
  EXPECT_FLOAT_EQ(back.components[2], 1);
  EXPECT_FLOAT_EQ(back.components[0], 0);
  EXPECT_EQ(paintOf(line), ZPPAINT_STROKE);
  // The path ended without painting is no longer filled.
  EXPECT_EQ(paintOf(unpainted), ZPPAINT_NONE);

  EXPECT_EQ(zpSelectSetOpacity(sel(), 1.5f, 0), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(zpSelectApplyLineWidth(sel(), 3, 5), DVK_ERR_OUT_OF_RANGE);  // no such page
}

TEST_F(SelectStyleTest, ArrowHeadsChangeOnlyTheEndsAsked) {
  ASSERT_NE(loadContent("2 w 10 10 m 60 10 l S", "0 0 100 100"), nullptr);
  ZPVisual* line = at(10);
  ASSERT_NE(line, nullptr);
  choose({line});
  ASSERT_EQ(zpSelectSetArrows(sel(), 0, -1, 3), 0);
  int start = -5, end = -5;
  ASSERT_EQ(zpPathGetArrowEnds(line, &start, &end), 0);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 3);
  // The new Arrows group stands in the line's place in the selection.
  ZPVisual* group = zpPathGetArrowGroup(line);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(zpSelectGetFirst(sel()), group);
  int32_t s = 0, e = 0;
  zpSelectGetCommonArrows(sel(), &s, &e, 0);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 3);

  // A kind out of range changes no head; its group stays open for the caller to drop.
  for (auto [kinds, says] : {std::pair{std::pair{0, 11}, "End Arrow head"}, {{11, 0}, "Start Arrow head"}}) {
    EXPECT_EQ(zpSelectSetArrows(sel(), 0, kinds.first, kinds.second), DVK_ERR_OUT_OF_RANGE);
    EXPECT_NE(std::string(dvkErrorGetMessage()).find(says), std::string::npos) << dvkErrorGetMessage();
    zpSelectUndoDiscardOpenGroup(sel());
    ASSERT_EQ(zpPathGetArrowEnds(line, &start, &end), 0);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 3);
  }
}

TEST_F(SelectStyleTest, HiddenAndLockedObjectsComeBack) {
  ASSERT_NE(loadContent("0 0 5 5 re f 10 0 5 5 re f 20 0 5 5 re f"), nullptr);
  ZPVisual *a = at(0), *b = at(10), *c = at(20);
  ZPVisual* group = groupOf(a, b);
  ASSERT_TRUE(group && c);
  choose({group});
  ASSERT_EQ(zpSelectHide(sel(), 0), 0);
  EXPECT_TRUE(zpVisualIsHidden(page, a) && zpVisualIsHidden(page, b));
  EXPECT_EQ(zpSelectCount(sel()), 1u);
  ASSERT_EQ(zpPageShowAll(sel(), 0), 0);
  EXPECT_FALSE(zpVisualIsHidden(page, a) || zpVisualIsHidden(page, b));
  undo("show all");
  EXPECT_TRUE(zpVisualIsHidden(page, a));
  undo("hide selection");
  EXPECT_FALSE(zpVisualIsHidden(page, a));

  choose({group, c});
  EXPECT_EQ(zpSelectLock(sel(), 0), 0);
  EXPECT_TRUE(zpVisualIsLocked(a) && zpVisualIsLocked(c));
  EXPECT_EQ(zpSelectCount(sel()), 0u);
  EXPECT_EQ(zpPageUnlockAll(sel(), page), 0);
  EXPECT_FALSE(zpVisualIsLocked(a) || zpVisualIsLocked(c));
  EXPECT_EQ(zpSelectCount(sel()), 2u);
}

// The find colour matches each RGB byte within 12: pure red finds (243, 12, 12) and not (242, 0, 0).
TEST_F(SelectStyleTest, ReplacingColoursTakesNearOnesOnly) {
  ASSERT_NE(loadContent("0.952941 0.047059 0.047059 rg 0 0 5 5 re f 0.949020 0 0 rg 10 0 5 5 re f "
                        "1 0 0 RG 20 0 m 25 0 l S 0 0 1 rg 30 0 5 5 re f"),
            nullptr);
  ZPVisual *near = at(0), *far = at(10), *line = at(20), *blue = at(30);
  ASSERT_TRUE(near && far && line && blue);
  int32_t r = 0, g = 0, b = 0;
  ZPColour nearColour{};
  zpVisualGetFillColour(near, &nearColour);
  zpColourGetRGBBytes(page, &nearColour, &r, &g, &b);
  ASSERT_EQ(r, 243);
  ASSERT_EQ(g, 12);
  ZPColour red = rgb(1, 0, 0), green = rgb(0, 1, 0);
  ZPColourReplace request{};
  request.findColour = &red;
  request.findRed = 255;
  request.replaceFill = 1;
  request.newColour = &green;
  request.includePaths = 1;
  int32_t count = 0;
  ASSERT_EQ(zpPageReplaceColours(page, sel(), &request, 1, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(request.total, 1);
  EXPECT_FLOAT_EQ(request.changed.left, 0);
  EXPECT_FLOAT_EQ(request.changed.right, 5);
  ZPColour got{};
  zpVisualGetFillColour(near, &got);
  EXPECT_TRUE(zpColourIsSame(&got, &green));
  zpVisualGetFillColour(far, &got);
  EXPECT_FLOAT_EQ(got.components[1], 0);
  // Strokes only when asked; the line's stroke is red itself.
  request.replaceStroke = 1;
  ASSERT_EQ(zpPageReplaceColours(page, sel(), &request, 0, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(request.total, 2);
  zpVisualGetStrokeColour(line, &got);
  EXPECT_TRUE(zpColourIsSame(&got, &green));

  EXPECT_EQ(zpPageReplaceColours(nullptr, sel(), &request, 0, &count), DVK_ERR_MISSING_ARGS);
  EXPECT_STREQ(dvkErrorGetMessage(), "missing arguments for zpPageReplaceColours");
}

namespace {

class SelectGalleyMarkTest : public TextEditTest {};

}  // namespace

// Toggling twice gives each box its first value back, and a box inside a selected group counts.
TEST_F(SelectGalleyMarkTest, MarkForExportTogglesEverySelectedBox) {
  ZPTextGalley* first = box({placed("first\n", nullptr, 300)});
  ZPTextGalley* second = box({placed("second\n", nullptr, 100)});
  ZPVisual* group = zpPageCreateTransparencyGroup(page, &second->group.header, &second->group.header, 1.0f, 0, 0);
  ASSERT_NE(group, nullptr);
  zpSelectClear(select);
  ASSERT_EQ(zpSelectAppend(select, page, &first->group.header), 0);
  ASSERT_EQ(zpSelectAppend(select, page, group), 0);
  ASSERT_EQ(zpGalleyGetAttrInt(first, "MarkForExport"), 0);
  ASSERT_EQ(zpSelectToggleMarkForExport(select), 0) << dvkErrorGetMessage();
  EXPECT_NE(zpGalleyGetAttrInt(first, "MarkForExport"), 0);
  EXPECT_NE(zpGalleyGetAttrInt(second, "MarkForExport"), 0);
  ASSERT_EQ(zpSelectToggleMarkForExport(select), 0);
  EXPECT_EQ(zpGalleyGetAttrInt(first, "MarkForExport"), 0);
  EXPECT_EQ(zpGalleyGetAttrInt(second, "MarkForExport"), 0);
}

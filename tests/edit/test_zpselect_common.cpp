// The selection's common attributes as the panes read them: shared colours or the markers for mixed
// and none, the colour space to offer and the refusal of large selections, the line width, the
// opacity, and the walk over the text of selected boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "content/zpcolour.h"
#include "content/zpvisual_style.h"
#include "edit/test_textedit_fixture.h"
#include "edit/test_zpselect_fixture.h"
#include "edit/zpselect.h"
#include "edit/zpselect_common.h"
#include "edit/zpselectundo.h"
#include "edit/zpselectundo_objects.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"

namespace {

class SelectCommonTest : public SelectPageTest {
 protected:
  void chooseAll() {
    zpSelectClear(sel());
    ASSERT_EQ(zpSelectAll(sel(), 0), 0);
  }
  struct Paint {
    ZPColour fill{}, stroke{};
    int32_t fillState = 0, strokeState = 0, stroked = 99;
    float width = 0;
  };
  Paint paint() {
    Paint p;
    zpSelectGetCommonPaint(sel(), 0, &p.fill, &p.stroke, &p.fillState, &p.strokeState, &p.width, &p.stroked);
    return p;
  }
};

}  // namespace

TEST_F(SelectCommonTest, CommonPaintGivesTheSharedColourOrAMarker) {
  struct Case {
    const char* content;
    int32_t fillState, strokeState, stroked;
    float red;  // the fill's red when it is common
  } cases[] = {
      {"1 0 0 rg 0 0 5 5 re f", 0, -1, 0, 1},
      {"1 0 0 rg 0 0 5 5 re f 0.5 0 0 rg 10 0 5 5 re f", -2, -1, 0, 0},
      {"1 0 0 rg 0 0 5 5 re f 0 0 1 RG 10 0 m 15 0 l S", -2, 0, -2, 0},
      {"0 0 1 RG 2 w 10 0 m 15 0 l S 20 0 m 25 0 l S", -1, 0, 1, 0},
      {"0 0 1 RG 10 0 m 15 0 l S 1 0 0 RG 20 0 m 25 0 l S", -1, -2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    ASSERT_NE(loadContent(c.content), nullptr);
    chooseAll();
    ASSERT_GT(zpSelectCount(sel()), 0u);
    Paint p = paint();
    EXPECT_EQ(p.fillState, c.fillState);
    EXPECT_EQ(p.strokeState, c.strokeState);
    EXPECT_EQ(p.stroked, c.stroked);
    if (c.fillState == 0) {
      EXPECT_EQ(p.fill.kind, ZP_CS_DEVICE_RGB);
      EXPECT_FLOAT_EQ(p.fill.components[0], c.red);
    }
  }
  // The background of a Border group belongs to the group, not to what the user selected: a red
  // background behind a blue square leaves the blue fill common.
  ASSERT_NE(loadContent("1 0 0 rg 0 0 5 5 re f 0 0 1 rg 10 0 5 5 re f"), nullptr);
  ZPVisual* border = groupOf(at(0), at(10));
  ASSERT_NE(border, nullptr);
  zpGroupSetKind(border, ZPGROUP_BORDER);
  ZPDict* attributes = zpDictCreate(doc);
  ASSERT_NE(attributes, nullptr);
  ASSERT_EQ(zpDictPutInt(attributes, "Background", 2), 0);
  reinterpret_cast<ZPGroup*>(border)->attributes = attributes;
  chooseAll();
  Paint p = paint();
  EXPECT_EQ(p.fillState, 0);
  EXPECT_FLOAT_EQ(p.fill.components[2], 1);
  EXPECT_FLOAT_EQ(p.fill.components[0], 0);

  // Nothing selected: none of anything.
  zpSelectClear(sel());
  p = paint();
  EXPECT_EQ(p.fillState, -1);
  EXPECT_EQ(p.strokeState, -1);
  EXPECT_EQ(p.width, -1);
}

TEST_F(SelectCommonTest, LineWidthIsSharedOrMinusOne) {
  struct Case {
    const char* content;
    float width;
  } cases[] = {
      {"2 w 0 0 m 5 0 l S 10 0 m 15 0 l S", 2},
      {"2 w 0 0 m 5 0 l S 3 w 10 0 m 15 0 l S", -1},
      // A filled square keeps the width it was given though it draws none.
      {"3 w 0 0 5 5 re f 10 0 m 15 0 l S", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    ASSERT_NE(loadContent(c.content), nullptr);
    chooseAll();
    float width = 0;
    zpSelectGetCommonLineWidth(sel(), 0, &width);
    EXPECT_FLOAT_EQ(width, c.width);
  }
}

// The paint queries refuse more leaves than their limits instead of walking them; at the limit
// they still answer.
TEST_F(SelectCommonTest, LargeSelectionsAreRefusedAboveTheLimits) {
  for (int n : {int(ZPSELECT_KIND_LEAF_LIMIT), ZPSELECT_KIND_LEAF_LIMIT + 1, int(ZPSELECT_PAINT_LEAF_LIMIT),
                ZPSELECT_PAINT_LEAF_LIMIT + 1}) {
    SCOPED_TRACE(n);
    std::string content = "q 0.5 g 2 w ";
    for (int i = 0; i < n; i++) content += "0 0 1 1 re B ";
    ASSERT_NE(loadContent(content + "Q"), nullptr);
    chooseAll();
    ASSERT_EQ(zpSelectCount(sel()), uint32_t(n));
    int32_t count = 99;
    int32_t kind = zpSelectGetColourKind(sel(), &count, 0);
    bool kindRefused = n > ZPSELECT_KIND_LEAF_LIMIT;
    EXPECT_EQ(kind, kindRefused ? ZP_CS_DEVICE_RGB : ZP_CS_DEVICE_GRAY);
    EXPECT_EQ(count, kindRefused ? 99 : 1);
    Paint p = paint();
    bool paintRefused = n > ZPSELECT_PAINT_LEAF_LIMIT;
    EXPECT_EQ(p.fillState, paintRefused ? -1 : 0);
    EXPECT_FLOAT_EQ(p.width, paintRefused ? -1 : 2);
    int32_t start = 7, end = 7;
    zpSelectGetCommonArrows(sel(), &start, &end, 0);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
  }
}

TEST_F(SelectCommonTest, ColourKindOffersTheSpaceAllShapesPaintIn) {
  struct Case {
    const char* content;
    int32_t kind, count;
  } cases[] = {
      {"0 0 0 1 k 0 0 5 5 re f 1 0 0 0 k 10 0 5 5 re f", ZP_CS_DEVICE_CMYK, 4},
      {"1 0 0 rg 0 0 5 5 re f 0.5 g 10 0 5 5 re f", ZP_CS_DEVICE_RGB, 3},
      {"0.5 g 0 0 5 5 re f", ZP_CS_DEVICE_GRAY, 1},
      {"0.5 g 0 0 1 RG 0 0 5 5 re B", ZP_CS_DEVICE_RGB, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    ASSERT_NE(loadContent(c.content), nullptr);
    chooseAll();
    int32_t count = 99;
    EXPECT_EQ(zpSelectGetColourKind(sel(), &count, 0), c.kind);
    EXPECT_EQ(count, c.count);
  }
}

TEST_F(SelectCommonTest, OpacityIsSharedExactlyOrOne) {
  ASSERT_NE(loadContent("0 0 5 5 re f 10 0 5 5 re f 20 0 5 5 re f 30 0 5 5 re n"), nullptr);
  ZPVisual *a = at(0), *b = at(10), *c = at(20);
  ASSERT_TRUE(a && b && c);
  ASSERT_EQ(zpVisualSetOpacity(page, a, 0.5f), 0);
  ASSERT_EQ(zpVisualSetOpacity(page, b, 0.5f), 0);
  ASSERT_EQ(zpVisualSetOpacity(page, c, 0.6f), 0);
  auto opacityOf = [&](std::initializer_list<ZPVisual*> visuals) {
    zpSelectClear(sel());
    for (ZPVisual* v : visuals) EXPECT_EQ(zpSelectAppend(sel(), page, v), 0);
    return zpSelectGetOpacity(sel(), 0);
  };
  EXPECT_FLOAT_EQ(opacityOf({a, b}), 0.5f);
  EXPECT_FLOAT_EQ(opacityOf({a, c}), 1.0f);
  ZPVisual* unpainted = at(30);
  ASSERT_NE(unpainted, nullptr);
  EXPECT_FLOAT_EQ(opacityOf({unpainted}), -1.0f);
  // A group answers for its members; members that differ make the whole answer 1.
  ZPVisual* group = groupOf(a, b);
  ASSERT_NE(group, nullptr);
  EXPECT_FLOAT_EQ(opacityOf({group}), 0.5f);
  EXPECT_FLOAT_EQ(zpVisualListCommonOpacity(zpGroupGetFirstChild(group)), 0.5f);
  ASSERT_EQ(zpVisualSetOpacity(page, b, 0.25f), 0);
  EXPECT_FLOAT_EQ(zpVisualListCommonOpacity(zpGroupGetFirstChild(group)), -1.0f);
  EXPECT_FLOAT_EQ(opacityOf({group}), 1.0f);
  EXPECT_FLOAT_EQ(opacityOf({}), 1.0f);
}

namespace {

class SelectGalleysTest : public TextEditTest {
 protected:
  ZPTextGalley* first = nullptr;
  ZPTextGalley* second = nullptr;
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TextEditTest::SetUp());
    first = box({placed("first box\n", nullptr, 300)});
    second = box({placed("second\n", nullptr, 100)});
    zpSelectClear(select);
    ASSERT_EQ(zpSelectAppend(select, page, &first->group.header), 0);
    ASSERT_EQ(zpSelectAppend(select, page, &second->group.header), 0);
  }
};

struct Seen {
  std::vector<ZPText*> firsts;
  ZPSelect* select;
  ZPPage* page;
};

// Records the box's first character as an added visual, and fails on the second box.
int recordThenFailSecond(ZPTLSelect* text, void* data) {
  auto* seen = static_cast<Seen*>(data);
  seen->firsts.push_back(text->start);
  if (seen->firsts.size() == 2) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "second box refused");
    return DVK_ERR_INVALID_ARG;
  }
  return zpSelectUndoSaveAdd(seen->select, zpPageGetIndex(seen->page), &text->start->header, "test");
}

}  // namespace

// A failing operation on the second box closes the group and reports its error; the first box's
// record stays in the closed group.
TEST_F(SelectGalleysTest, ForEachGalleyClosesItsGroupWhenTheOperationFails) {
  Seen seen{{}, select, page};
  int32_t before = zpDocGetUndoCount(doc);
  EXPECT_EQ(zpSelectForEachGalley(select, 0, recordThenFailSecond, u"Box Change", 0, &seen), DVK_ERR_INVALID_ARG);
  ASSERT_EQ(seen.firsts.size(), 2u);
  EXPECT_EQ(select->undoLevel, 0);
  // Begin mark, the first box's record, end mark.
  EXPECT_EQ(zpDocGetUndoCount(doc) - before, 3);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Box Change");

  // The text of the first selected box; nothing selected gives nothing.
  char16_t* text = zpSelectGetGalleyText(select, 0);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text).substr(0, 9), u"first box");
  free(text);
  EXPECT_EQ(zpSelectGetCommonFont(select, 0), font);
  zpSelectClear(select);
  EXPECT_EQ(zpSelectForEachGalley(select, 0, recordThenFailSecond, u"Box Change", 0, &seen), 0);
  EXPECT_EQ(zpSelectGetGalleyText(select, 0), nullptr);
  EXPECT_EQ(zpSelectGetCommonFont(select, 0), nullptr);
  EXPECT_FLOAT_EQ(zpSelectGetCommonFontSize(select, 0), -1);
}

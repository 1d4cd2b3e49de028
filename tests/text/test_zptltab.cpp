#include <gtest/gtest.h>

#include <cmath>

#include "document/doc_testutil.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "test_zptline_fixture.h"
#include "text/zptltab.h"

namespace {

float posOf(ZPObj* tab) { return zpObjGetReal(zpDictGetNumber(tab->payload.dict, "Pos")); }
const char* typeOf(ZPObj* tab) { return zpNameGetStr(zpDictGet(tab->payload.dict, "Type", ZPOBJ_NAME)->payload.name); }

TEST(TabStops, DefaultTabsAreFiftyLeftStopsAnInchApart) {
  ScopedGlobal global;
  ScopedZpd zpd;
  MemDoc m;
  ASSERT_EQ(zpDocBuildDefaultTabs(m.doc), 0);
  ZPArray* tabs = zpDictGet(m.doc->defaultTabs, "Tabs", ZPOBJ_ARRAY)->payload.array;
  ASSERT_EQ(tabs->count, 50);
  for (int i = 0; i < 50; i++) {
    EXPECT_FLOAT_EQ(posOf(&tabs->items[i]), 72.0f * (i + 1));
    EXPECT_STREQ(typeOf(&tabs->items[i]), "Left");
  }
}

TEST(TabStops, AStopNearAnExistingOneRetypesIt) {
  ScopedGlobal global;
  ScopedZpd zpd;
  MemDoc m;
  ZPDict* style = zpDictCreate(m.doc);
  ZPDict* first = zpStyleAddTab(style, ZPTAB_LEFT, 100.0f);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(zpStyleAddTab(style, ZPTAB_DECIMAL, 100.005f), first);
  EXPECT_NE(zpStyleAddTab(style, ZPTAB_RIGHT, 100.02f), first);
  ZPArray* tabs = zpDictGet(style, "Tabs", ZPOBJ_ARRAY)->payload.array;
  ASSERT_EQ(tabs->count, 2);
  EXPECT_STREQ(typeOf(&tabs->items[0]), "Decimal");
  EXPECT_STREQ(typeOf(&tabs->items[1]), "Right");
  EXPECT_EQ(zpStyleAddTab(nullptr, ZPTAB_LEFT, 1), nullptr);
}

TEST(TabStops, NextStopLiesBeyondTheGivenPlace) {
  ScopedGlobal global;
  ScopedZpd zpd;
  MemDoc m;
  ZPDict* style = zpDictCreate(m.doc);
  ASSERT_NE(zpStyleAddTab(style, ZPTAB_CENTER, 120), nullptr);
  ASSERT_NE(zpStyleAddTab(style, ZPTAB_RIGHT, 50), nullptr);
  struct Case {
    float x;
    float pos;  // 0: none
  } cases[] = {{0, 50}, {49.9f, 50}, {49.96f, 120}, {119, 120}, {120, 0}, {4000, 0}};
  for (const Case& c : cases) {
    ZPDict* tab = zpStyleGetNextTab(style, c.x);
    EXPECT_FLOAT_EQ(tab ? zpTabGetPos(tab) : 0.0f, c.pos) << "after " << c.x;
  }
  EXPECT_EQ(zpTabGetType(zpStyleGetNextTab(style, 0)), ZPTAB_RIGHT);
  EXPECT_EQ(zpTabGetType(zpStyleGetNextTab(style, 60)), ZPTAB_CENTER);
  EXPECT_EQ(zpStyleGetTabInheritsFID(zpStyleGetNextTab(style, 0)), 1);
  EXPECT_EQ(zpStyleGetTabLeader(zpStyleGetNextTab(style, 0)), 0);

  // Without stops of its own a paragraph uses the document's default stops.
  ZPDict* plain = zpDictCreate(m.doc);
  ZPDict* tab = zpStyleGetNextTab(plain, 100);
  ASSERT_NE(tab, nullptr);
  EXPECT_FLOAT_EQ(zpTabGetPos(tab), 144);
  EXPECT_EQ(zpTabGetType(tab), ZPTAB_LEFT);
  EXPECT_EQ(zpStyleGetNextTab(plain, 3600), nullptr);
  EXPECT_EQ(zpStyleGetNextTab(nullptr, 0), nullptr);
}

class TabLineTest : public TextLineTest {
 protected:
  // A line ending with a paragraph mark that holds the paragraph dict.
  ZPTLine* paraLine(const std::string& text, ZPDict* para, ZPTLine* after = nullptr, ZPTextGalley* box = nullptr) {
    ZPTLine* l = line(text + "\n", after, box);
    zpVisualAsText(l->chars[l->count - 1])->paraStyle = para;
    return l;
  }
};

TEST_F(TabLineTest, ScalingABoxScalesEachParagraphsStopsOnce) {
  auto* box = static_cast<ZPTextGalley*>(calloc(1, sizeof(ZPTextGalley)));
  ZPDict* para = zpDictCreate(doc);
  ASSERT_NE(zpStyleAddTab(para, ZPTAB_LEFT, 40), nullptr);
  ZPDict* plain = zpDictCreate(doc);
  ZPTLine* a = line("ab", nullptr, box);
  ZPTLine* b = paraLine("cd", para, a, box);
  paraLine("ef", plain, b, box);
  box->firstLine = a;
  EXPECT_EQ(zpGalleyScaleTabs(box, 1.5f), 0);
  EXPECT_FLOAT_EQ(zpTabGetPos(zpStyleGetNextTab(para, 0)), 60);
  EXPECT_EQ(zpDictProbe(plain, "Tabs"), nullptr);  // default stops stay the document's
  EXPECT_FLOAT_EQ(zpTabGetPos(zpStyleGetNextTab(plain, 0)), 72);
  free(box);
}

TEST_F(TabLineTest, LeadersAreTakenOutAndLaidOutOnlyWhereBuilt) {
  ZPDict* para = zpDictCreate(doc);
  ZPDict* stop = zpStyleAddTab(para, ZPTAB_LEFT, 300);
  ASSERT_NE(stop, nullptr);
  ZPTLine* l = paraLine("a", para);
  ASSERT_EQ(zpTLPutCharPtr(l, 1, &ch(9, true)->header), 0);
  EXPECT_EQ(zpTLCollapseLeaders(l), 0);  // a plain tab has nothing to collapse

  // A stale leader mark on a tab whose stop has no leader is cleared.
  ZPText* t = zpVisualAsText(l->chars[1]);
  t->textAttribs = zpDictCreate(doc);
  ASSERT_EQ(zpDictPutInt(t->textAttribs, "TabLeader", 1), 0);
  ASSERT_EQ(zpDictPutInt(t->textAttribs, "FID", 7), 0);
  l->needsReflow = 0;
  EXPECT_EQ(zpTLApplyTabLeaders(l), 0);
  EXPECT_EQ(zpDictProbe(t->textAttribs, "TabLeader"), nullptr);
  EXPECT_NE(zpDictProbe(t->textAttribs, "FID"), nullptr);
  EXPECT_EQ(l->needsReflow, 1);

  // Spelling and collapsing spelled leaders are not built: the caller hears so.
  ASSERT_EQ(zpDictPutInt(stop, "TabLeader", '.'), 0);
  EXPECT_EQ(zpTLApplyTabLeaders(l), DVK_ERR_NOT_IN_VERSION);
  ASSERT_EQ(zpDictPutInt(t->textAttribs, "Len", 8), 0);
  EXPECT_EQ(zpTLCollapseLeaders(l), -1);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NOT_IN_VERSION);
}

}  // namespace


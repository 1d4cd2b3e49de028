#include <gtest/gtest.h>

#include <cmath>

#include "document/doc_testutil.h"
#include "pdf/zpfarray.h"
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

}  // namespace

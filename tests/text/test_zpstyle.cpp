#include <gtest/gtest.h>

#include "document/doc_testutil.h"
#include "pdf/zpfarray.h"
#include "text/zpstyle.h"

namespace {

class StyleTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  MemDoc m;
  void setPrivate(const std::string& text) {
    ZPObj v = m.value(text, ZPOBJ_DICT);
    zpDictPut(m.doc->catalog, zpNameIntern("Pallex"), &v);
  }
  void setInfoModDate(const char* date) {
    zpDictSetString(zpDocGetInfoDict(m.doc)->payload.dict, "ModDate", date);
  }
};

TEST_F(StyleTest, LayoutStampNeedsEqualModDates) {
  EXPECT_EQ(zpDocEditorStructureValid(m.doc), 0);  // no private dictionary
  setPrivate("<< /ModDate (D:20240101) >>");
  EXPECT_EQ(zpDocLayoutStampIsCurrent(m.doc), 0);  // Info has none
  setInfoModDate("D:20240102");
  EXPECT_EQ(zpDocLayoutStampIsCurrent(m.doc), 0);
  setInfoModDate("D:20240101");
  EXPECT_EQ(zpDocLayoutStampIsCurrent(m.doc), 1);
  EXPECT_EQ(zpDocEditorStructureValid(m.doc), 1);
}

TEST_F(StyleTest, NamedStylesAreTakenFromThePrivateDictionary) {
  zpDocLoadNamedStyles(m.doc);
  EXPECT_EQ(m.doc->namedStyles, nullptr);
  setPrivate("<< /NamedStyles << /Para [] /Galley [<< /ID 7 >> << /ID 12 >> 5] >> >>");
  m.doc->maxGalleyId = 9;
  zpDocLoadNamedStyles(m.doc);
  ASSERT_NE(m.doc->namedStyles, nullptr);
  EXPECT_NE(zpDictGet(m.doc->namedStyles, "Para", ZPOBJ_ARRAY), nullptr);
  EXPECT_EQ(m.doc->maxGalleyId, 12);
  EXPECT_EQ(zpDictGet(m.doc->namedStyles, "Galley", ZPOBJ_ARRAY)->payload.array->count, 0);
}

}  // namespace

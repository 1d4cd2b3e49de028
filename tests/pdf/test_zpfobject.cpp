// Value tests that look up the interpreter's operators beyond the object layer's; the rest are the
// object layer's (objects/test_zpfobject.cpp).
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpoptable.h"
#include "pdf/zpstring.h"
#include "pdf_testutil.h"

namespace {

class ValueTest : public DocTest {
 protected:
  // zpObjToStr hands over a buffer that is released with free once it has been copied. A null
  // pointer comes out as "(null)", which can't be mistaken for "<null>", the text expected for a
  // missing value.
  std::string text(const ZPObj* v) {
    char* t = zpObjToStr(v);
    std::string out = t ? t : "(null)";
    free(t);
    return out;
  }
};

}  // namespace

TEST_F(ValueTest, TextOfValues) {
  ZPObj v;
  EXPECT_EQ(text(nullptr), "<null>");
  EXPECT_EQ(text(zpObjSetInt(-5, &v)), "-5");
  EXPECT_EQ(text(zpObjSetInt64(-9999999999, &v)), "-9999999999");
  EXPECT_EQ(text(zpObjSetReal(1.5f, &v)), "1.500000");
  EXPECT_EQ(text(zpObjSetBool(1, &v)), "true");
  EXPECT_EQ(text(zpObjSetName("Type", &v)), "/Type");
  EXPECT_EQ(text(zpObjSetRef(zpRefPack(12, 0), &v)), "12 0 R");
  // The newline is byte 10, octal 012, and comes out as a slash and three digits, so three bytes
  // give six characters.
  EXPECT_EQ(text(zpObjSetString(zpStringCreate(doc->file.pool, "a\nb", 3), &v)), "a/012b");
  ZPObj d = ofKind(ZPOBJ_DICT, zpDictCreate(doc));
  EXPECT_EQ(text(&d), "<<dict>>");
  // These kinds have a fixed text. ZPOBJ_OPERATOR is among them because no operator is set in its
  // payload here; with one set, as below, the text holds the operator's name.
  struct {
    uint8_t kind;
    const char* text;
  } fixed[] = {{ZPOBJ_ARRAYMARK, "<array mark>"},
               {ZPOBJ_DICTMARK, "<dict mark>"},
               {ZPOBJ_MARK, "<mark>"},
               {ZPOBJ_SIGPOS, "Digital signature insertion position"},
               {ZPOBJ_STREAM, "<stream>"},
               {ZPOBJ_STOP, "<stop>"},
               {ZPOBJ_LOOPMARK, "<loop mark>"},
               {ZPOBJ_UNKNOWN, "** Unknown **"},
               {ZPOBJ_OPERATOR, "<UNKNOWN FUNCTION>"}};
  for (const auto& f : fixed) {
    ZPObj k = ofKind(f.kind);
    EXPECT_EQ(text(&k), f.text);
  }
  ZPObj op = ofKind(ZPOBJ_OPERATOR);
  op.payload.op = zpFindOperator("exch");
  ASSERT_NE(op.payload.op, nullptr);
  EXPECT_EQ(text(&op), "<exch>");

  // The items are filled in place. Each one is written with a space before it, hence "[ 1 2]".
  ZPArray* a = zpArrayCreate(doc, 2);
  zpObjSetInt(1, &a->items[0]);
  zpObjSetInt(2, &a->items[1]);
  ZPObj av;
  EXPECT_EQ(text(zpObjSetArray(a, &av)), "[ 1 2]");
}

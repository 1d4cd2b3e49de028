#include <gtest/gtest.h>
#include <string>
#include "content/zpdocencoding.h"
#include "content/zpmarked.h"
#include "document/zpdoc.h"
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpoptable.h"
#include "pdf/zpparsecontext.h"
#include "testutil.h"

namespace {
class MarkedTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  void SetUp() override { ASSERT_EQ(zpdInit(), 0); }
  void TearDown() override { zpdTerm(); }
};
}  // namespace

TEST_F(MarkedTest, DocEncodingTableHoldsTheBytesThatDifferFromLatin1) {
  ichar** table = zpGetDocEncodingTable();
  ASSERT_NE(table, nullptr);
  const std::pair<int, char16_t> cases[] = {
      {0x18, 0x02D8}, {0x1A, 0x02C6}, {0x1F, 0x02DC}, {0x80, 0x2022}, {0x8A, 0x2212},
      {0x93, 0xFB01}, {0x9E, 0x017E}, {0xA0, 0x20AC},
  };
  for (const auto& [code, unicode] : cases) {
    ASSERT_NE(table[code], nullptr) << code;
    EXPECT_EQ(std::u16string(table[code]), std::u16string(1, unicode)) << code;
    EXPECT_EQ(zpPDFDocToUnicodeEntry(code), table[code]);
  }
  int filled = 0;
  for (int code = 0; code < ZP_DOC_ENCODING_SLOTS; code++) filled += table[code] != nullptr;
  EXPECT_EQ(filled, 8 + 31 + 1);
  for (int code : {0x17, 0x41, 0x9F, 0xA1, 0xFF}) EXPECT_EQ(table[code], nullptr) << code;
  EXPECT_EQ(zpPDFDocToUnicodeEntry(256), nullptr);
  EXPECT_EQ(zpPDFDocToUnicodeEntry(-1), nullptr);

  // Filling again replaces the texts without leaking them (checked under the sanitizers).
  ASSERT_EQ(zpDocEncodingInit(), 0);
  EXPECT_EQ(std::u16string(table[0x80]), u"\u2022");
  zpDocEncodingFree();
  EXPECT_EQ(table[0x80], nullptr);
}

TEST(Marked, DocEncodingNeedsAContext) {
  ScopedGlobal global;
  EXPECT_NE(zpDocEncodingInit(), 0);
  zpDocEncodingFree();
  EXPECT_EQ(zpPDFDocToUnicodeEntry(0x80), nullptr);
}

TEST_F(MarkedTest, BooleanLiteralsPushTheirValues) {
  ZPDoc* doc = zpDocCreate();
  ASSERT_NE(doc, nullptr);
  ZPParseContext* context = doc->parseContext;
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(zpFindOperator("true"), zpfTrue);
  EXPECT_EQ(zpFindOperator("false"), zpfFalse);
  ASSERT_EQ(zpfTrue(context, nullptr), 0);
  ASSERT_EQ(zpfFalse(context, nullptr), 0);
  ASSERT_EQ(zpParseContextCount(context), 2);
  ZPObj* top = zpParseContextPop(context);
  EXPECT_EQ(top->kind, ZPOBJ_BOOL);
  EXPECT_EQ(top->payload.i, 0);
  top = zpParseContextPop(context);
  EXPECT_EQ(top->kind, ZPOBJ_BOOL);
  EXPECT_EQ(top->payload.i, 1);
  zpDocClose(doc);
}

TEST_F(MarkedTest, LayersArePushedWithTheirParents) {
  ZPDoc* doc = zpDocCreate();
  ASSERT_NE(doc, nullptr);
  ZPParseContext* context = doc->parseContext;
  auto dict = [&](const char* text) {
    ZPObj out{};
    EXPECT_EQ(zpDocEvalString(doc, context, &out, text, ZPOBJ_DICT), 0);
    return out.payload.dict;
  };
  ZPDict* outer = zpDocAddIndirectDict(doc, dict("<< /Type /OCG /Name (A) >>"));
  ZPDict* inner = dict("<< /Type /OCMD >>");
  ZPDict* other = dict("<< /Type /Pattern >>");
  ASSERT_NE(outer, nullptr);
  int32_t top = context->layerTop;

  EXPECT_EQ(zpMCPushLayer(context, other), 0);
  EXPECT_EQ(zpDictFind(other, zpNameFind("Is_OCG")), nullptr);
  EXPECT_EQ(zpMCPushLayer(context, outer), 1);
  EXPECT_NE(zpDictFind(outer, zpNameFind("Is_OCG")), nullptr);
  EXPECT_EQ(zpDictFind(outer, zpNameFind("Parent")), nullptr);
  EXPECT_EQ(zpMCPushLayer(context, inner), 1);
  EXPECT_EQ(context->layerTop, top + 2);
  ZPDictEntry* parent = zpDictFind(inner, zpNameFind("Parent"));
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->value.kind, ZPOBJ_REF);  // the indirect layer by reference
  EXPECT_EQ(parent->value.payload.ref, zpDictGetID(outer));
  EXPECT_EQ(zpParseContextGetLayer(context), inner);

  // A layer already on the stack is not pushed again.
  EXPECT_EQ(zpMCPushLayer(context, outer), 1);
  EXPECT_EQ(context->layerTop, top + 2);

  // The stack holds 100 layers; further ones are taken but not pushed.
  while (context->layerTop + 1 < ZP_LAYERSTACK_SIZE) ASSERT_EQ(zpMCPushLayer(context, dict("<< /Type /OCG >>")), 1);
  EXPECT_EQ(zpMCPushLayer(context, dict("<< /Type /OCG >>")), 1);
  EXPECT_EQ(context->layerTop, ZP_LAYERSTACK_SIZE - 1);
  EXPECT_EQ(zpMCPushLayer(nullptr, outer), 0);
  context->layerTop = -1;
  zpDocClose(doc);
}

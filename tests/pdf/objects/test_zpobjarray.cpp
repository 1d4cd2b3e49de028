#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "pdf/objects/file_testutil.h"
#include "testutil.h"

namespace {

// A seekable feed over bytes held in memory, standing in for the document's file.
struct FileLikeFeed {
  ZPFeed header;
  std::string bytes;
  int64_t pos;
};

ZPFeed* fileLikeFeed(const std::string& bytes) {
  auto* f = new FileLikeFeed{};
  zpFeedInit(&f->header, ZPFEED_FILE);
  f->bytes = bytes;
  f->pos = 0;
  f->header.getc = [](ZPFeed* feed) {
    auto* m = reinterpret_cast<FileLikeFeed*>(feed);
    return m->pos < static_cast<int64_t>(m->bytes.size()) ? static_cast<unsigned char>(m->bytes[m->pos++]) : -1;
  };
  f->header.eof = [](ZPFeed* feed) {
    auto* m = reinterpret_cast<FileLikeFeed*>(feed);
    return m->pos >= static_cast<int64_t>(m->bytes.size()) ? 1 : 0;
  };
  f->header.seek = [](ZPFeed* feed, int64_t offset, int) { reinterpret_cast<FileLikeFeed*>(feed)->pos = offset; };
  f->header.tell = [](ZPFeed* feed) { return reinterpret_cast<FileLikeFeed*>(feed)->pos; };
  f->header.reset = [](ZPFeed* feed) {
    reinterpret_cast<FileLikeFeed*>(feed)->pos = 0;
    return 0;
  };
  f->header.free = [](ZPFeed* feed) { delete reinterpret_cast<FileLikeFeed*>(feed); };
  return &f->header;
}

class ObjTableTest : public FileTest {
 protected:

  // Gives the document a "file" held in memory and cross-reference entries for objects in it.
  void attachFile(const std::string& bytes) {
    zpDocFile(doc)->stream = zpStreamCreate(doc, zpDocFile(doc)->pool);
    zpStreamSetFeed(zpDocFile(doc)->stream, fileLikeFeed(bytes));
  }
  // A cross-reference entry of the file (numbers must come in ascending order).
  ZPXRefEntry& addEntry(int32_t number, int64_t offset) {
    ZPXRefEntry& e = zpDocFile(doc)->xref->entries[zpDocFile(doc)->xref->count++];
    e = ZPXRefEntry{};
    e.number = number;
    e.inUse = 1;
    e.type = 1;
    e.offset = offset;
    e.ref = zpRefPack(static_cast<uint32_t>(number), 0);
    return e;
  }
  int runOp(ZPOpHandler op, std::initializer_list<ZPObj> operands) {
    zpParseContextClear(ctx);
    for (const ZPObj& v : operands) zpParseContextPush(ctx, &v);
    return op(ctx, nullptr);
  }
};

ZPObj integer(int32_t n) {
  ZPObj v;
  return *zpObjSetInt(n, &v);
}

}  // namespace

TEST_F(ObjTableTest, TableGrowsBy500AndOrdersUnsigned) {
  ZPObjArray* fresh = zpObjArrayCreate();
  ZPObjArray* saved = zpDocFile(doc)->objects;
  zpDocFile(doc)->objects = fresh;
  ZPObj v = integer(1);
  ASSERT_EQ(zpDocSetObj(doc, 1, 0, &v), 0);
  EXPECT_EQ(fresh->capacity, 500);
  for (uint32_t n = 2; n <= 499; n++) zpDocSetObj(doc, n, 0, &v);
  EXPECT_EQ(fresh->capacity, 500);
  zpDocSetObj(doc, 500, 0, &v);  // the 500th insertion
  EXPECT_EQ(fresh->capacity, 1000);

  // Numbers from 2097152 on pack above 2^31 and still sort after the small ones.
  ZPObj big = integer(77);
  ASSERT_EQ(zpDocSetObj(doc, 3000000, 0, &big), 0);
  ASSERT_EQ(zpDocSetObj(doc, 2097152, 1, &big), 0);
  for (int32_t i = 1; i < fresh->count; i++) ASSERT_LT(fresh->entries[i - 1].ref, fresh->entries[i].ref);
  EXPECT_EQ(zpDocGetObj(doc, zpRefPack(3000000, 0))->payload.i, 77);
  EXPECT_EQ(zpDocFindObjIndex(doc, zpRefPack(5, 1)), -1);  // generations are different entries
  EXPECT_EQ(zpDocSetObj(doc, 0x400000, 0, &big), DVK_ERR_OUT_OF_RANGE);

  zpDocFile(doc)->objects = saved;
  zpObjArrayFree(doc);
  zpDocFile(doc)->objects = fresh;
}

// Objects come in falling numbers (a page tree numbered downwards), in rising ones and in between;
// the table stays ordered and gives each its own value, whichever end it grew at.
TEST_F(ObjTableTest, TableKeepsOrderWhereverObjectsGoIn) {
  ZPObjArray* fresh = zpObjArrayCreate();
  ZPObjArray* saved = zpDocFile(doc)->objects;
  zpDocFile(doc)->objects = fresh;
  std::vector<uint32_t> numbers;
  for (uint32_t n = 3000; n >= 2000; n--) numbers.push_back(n);      // at the front
  for (uint32_t n = 3001; n <= 4000; n++) numbers.push_back(n);      // at the end
  for (uint32_t n = 1; n < 2000; n += 2) numbers.push_back(n);       // at the front again
  for (uint32_t n = 1998; n >= 2; n -= 2) numbers.push_back(n);      // between the odd ones
  for (uint32_t n : numbers) {
    ZPObj v = integer(static_cast<int32_t>(n) * 7);
    ASSERT_EQ(zpDocSetObj(doc, n, 0, &v), 0) << n;
  }
  ASSERT_EQ(fresh->count, 4000);
  for (int32_t i = 1; i < fresh->count; i++) ASSERT_LT(fresh->entries[i - 1].ref, fresh->entries[i].ref);
  for (uint32_t n = 1; n <= 4000; n++) {
    ZPObj* v = zpDocGetObj(doc, zpRefPack(n, 0));
    ASSERT_NE(v, nullptr) << n;
    EXPECT_EQ(v->payload.i, int64_t(n) * 7) << n;
  }
  EXPECT_EQ(zpDocFindObjIndex(doc, zpRefPack(4001, 0)), -1);

  zpDocFile(doc)->objects = saved;
  zpObjArrayFree(doc);
  zpDocFile(doc)->objects = fresh;
}

TEST_F(ObjTableTest, LazyLoadingFromTheFile) {
  const std::string file = "%PDF-1.7\n7 0 obj << /K 5 >> endobj\n8 0 obj [1 2] endobj\n";
  attachFile(file);
  ZPXRefEntry& e = addEntry(7, static_cast<int64_t>(file.find("7 0 obj")));
  ZPXRefEntry& e8 = addEntry(8, static_cast<int64_t>(file.find("8 0 obj")));

  ZPObj* seven = zpDocGetObj(doc, zpRefPack(7, 0));
  ASSERT_NE(seven, nullptr);
  ASSERT_EQ(seven->kind, ZPOBJ_DICT);
  EXPECT_EQ(seven->payload.dict->id, zpRefPack(7, 0));  // stamped by the table
  EXPECT_EQ(zpDictGet(seven->payload.dict, "K", ZPOBJ_INT)->payload.i, 5);
  EXPECT_EQ(zpDocGetObj(doc, zpRefPack(7, 0)), seven);  // loaded once
  ZPObj* eight = zpDocGetObj(doc, zpRefPack(8, 0));
  ASSERT_NE(eight, nullptr);
  EXPECT_EQ(eight->payload.array->id, zpRefPack(8, 0));

  zpDocForgetObj(doc, zpRefPack(7, 0));
  EXPECT_EQ(zpDocFindObjIndex(doc, zpRefPack(7, 0)), -1);
  ZPObj* again = zpDocGetObj(doc, zpRefPack(7, 0));
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, seven);

  // A free entry is absent without an error; an entry pointing at another object is an error
  // once the table has been rebuilt.
  zpDocFile(doc)->xrefRebuilt = 1;
  zpDocForgetObj(doc, zpRefPack(8, 0));
  e8.inUse = 0;
  dvkErrorClear();
  EXPECT_EQ(zpDocGetObj(doc, zpRefPack(8, 0)), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  e8.inUse = 1;
  e8.offset = e.offset;  // really object 7
  EXPECT_EQ(zpDocGetObj(doc, zpRefPack(8, 0)), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_STREQ(dvkErrorGetMessage(), "Error finding object [8 0]");
  EXPECT_EQ(ctx->objNum, 0);
}

TEST_F(ObjTableTest, AddForgetStatesAndSimpleValues) {
  ZPObj v = integer(3);
  uint32_t ref = 0;
  ZPObj* stored = zpDocAddObj(doc, &v, &ref);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(zpDocGetObj(doc, ref), stored);
  zpDocSetObjState(doc, ref, 2);
  EXPECT_EQ(zpDocGetObjState(doc, ref), 2);
  zpDocClearObjStates(doc);
  EXPECT_EQ(zpDocGetObjState(doc, ref), 0);
  zpDocFreeObj(doc, ref);
  // Nothing to load it from: a created document has no file.
  EXPECT_EQ(zpDocGetObj(doc, ref), nullptr);
  EXPECT_EQ(zpDocGetObj(nullptr, ref), nullptr);
  EXPECT_EQ(zpDocPutObj(nullptr, 1, 0, &v), 0);

  ZPObj d{};
  d.kind = ZPOBJ_DICT;
  EXPECT_FALSE(zpObjIsSimple(&d));
  EXPECT_TRUE(zpObjIsSimple(&v));
  EXPECT_TRUE(zpObjIsSimple(nullptr));
}

TEST_F(ObjTableTest, ReferenceOperator) {
  ASSERT_EQ(runOp(zpRefOp, {integer(5), integer(0)}), 0);
  EXPECT_EQ(zpParseContextPop(ctx)->payload.ref, 5120u);
  EXPECT_EQ(runOp(zpRefOp, {integer(4194304), integer(0)}), DVK_ERR_OUT_OF_RANGE);
  EXPECT_STREQ(dvkErrorGetMessage(), "Object id [4194304]");
  EXPECT_EQ(runOp(zpRefOp, {integer(-1), integer(0)}), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(runOp(zpRefOp, {integer(5), integer(1024)}), DVK_ERR_OUT_OF_RANGE);
  ZPObj r;
  EXPECT_EQ(runOp(zpRefOp, {*zpObjSetReal(1.5f, &r), integer(0)}), DVK_ERR_SYNTAX);
  EXPECT_STREQ(dvkErrorGetMessage(), "'R' expects integer arguments");
  EXPECT_EQ(runOp(zpRefOp, {integer(0)}), DVK_ERR_STACK_UNDERFLOW);
  EXPECT_STREQ(dvkErrorGetMessage(), "'R' keyword");
}

// Cross-reference stream rows and object streams, over streams whose data is held in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpoptable.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "pdf/objects/file_testutil.h"
#include "testutil.h"

namespace {

ZPFeed* bytesFeed(const std::string& bytes) {
  return zpMemFeedCreate(zpStringCreate(nullptr, bytes.data(), bytes.size()), 1);
}

std::string hex(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

class XRefStreamsTest : public FileTest {
 protected:
  ZPXRef* table = nullptr;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FileTest::SetUp());
    table = zpDocFile(doc)->xref;
    // A table as a file gives it: entry 0 and nothing else.
    table->count = 1;
    table->entries[0] = ZPXRefEntry{};
    table->entries[0].type = 1;
    dvkErrorClear();
  }
  void TearDown() override {
    for (ZPStream* s : streams) zpStreamCloseFeeds(s);
    FileTest::TearDown();
  }

  // A stream of the document over the bytes, with the dictionary text's entries.
  ZPStream* stream(const std::string& data, std::initializer_list<std::pair<const char*, ZPObj>> entries) {
    ZPStream* s = zpStreamCreate(doc, zpDocFile(doc)->pool);
    s->dict = zpDictCreate(doc);
    for (auto& [key, value] : entries) zpDictPut(s->dict, zpNameIntern(key), &value);
    zpStreamSetFeed(s, bytesFeed(data));
    streams.push_back(s);
    return s;
  }
  ZPObj integer(int32_t n) {
    ZPObj v;
    return *zpObjSetInt(n, &v);
  }
  ZPObj array(std::initializer_list<int32_t> items) {
    ZPArray* a = zpArrayCreateInPool(doc, 0, zpDocFile(doc)->pool);
    for (int32_t n : items) {
      ZPObj v = integer(n);
      zpArrayAppend(a, &v);
    }
    ZPObj v;
    return *zpObjSetArray(a, &v);
  }
  ZPXRefEntry* entry(int32_t number) {
    int32_t i = zpXRefFind(table, zpRefPack(static_cast<uint32_t>(number), 0));
    return i < 0 ? nullptr : &table->entries[i];
  }
  // Stores the stream as object number (generation 0), as the loader would.
  void storeStream(uint32_t number, ZPStream* s) {
    ZPObj v{};
    v.kind = ZPOBJ_STREAM;
    v.payload.stream = s;
    ASSERT_EQ(zpDocSetObj(doc, number, 0, &v), 0);
  }
  void addCompressed(int32_t number, int32_t objStream, int32_t index) {
    ZPXRefEntry& e = table->entries[table->count++];
    e = ZPXRefEntry{};
    e.number = number;
    e.ref = zpRefPack(static_cast<uint32_t>(number), 0);
    e.inUse = 1;
    e.type = 2;
    e.objStream = objStream;
    e.index = index;
  }
  std::vector<ZPStream*> streams;
};

}  // namespace

TEST_F(XRefStreamsTest, RowsOfEachTypeAndWidth) {
  // W [1 2 1]: type, offset or stream number, generation or index.
  std::string rows = hex({1, 0, 16, 0,  2, 0, 5, 3,  0, 0, 9, 1,  7, 0, 0, 0,  1, 1, 0, 2});
  ZPFeed* feed = bytesFeed(rows);
  int widths[] = {1, 2, 1};
  ASSERT_EQ(zpXRefReadStreamEntries(doc, table, feed, 1, 5, widths, 3), 0);
  zpFeedFree(feed);
  ASSERT_NE(entry(1), nullptr);
  EXPECT_EQ(entry(1)->offset, 16);
  EXPECT_EQ(entry(1)->inUse, 1);
  EXPECT_EQ(entry(1)->type, 1);
  EXPECT_EQ(entry(2)->type, 2);
  EXPECT_EQ(entry(2)->objStream, 5);
  EXPECT_EQ(entry(2)->index, 3);
  EXPECT_EQ(entry(3)->type, 0);
  EXPECT_EQ(entry(3)->inUse, 0);
  EXPECT_EQ(entry(3)->offset, 9);
  EXPECT_EQ(entry(4), nullptr);  // type 7 is skipped
  EXPECT_EQ(entry(5)->offset, 256);
  EXPECT_EQ(entry(5)->generation, 2);
  EXPECT_EQ(zpXRefGetOffset(doc, zpRefPack(5, 2)), 256);

  // A row that is cut short ends the rows; numbers already held are skipped.
  feed = bytesFeed(hex({1, 0, 99, 0,  1, 0, 77, 0,  1, 0}));
  ASSERT_EQ(zpXRefReadStreamEntries(doc, table, feed, 1, 100, widths, 3), 0);
  zpFeedFree(feed);
  EXPECT_EQ(entry(1)->offset, 16);
  EXPECT_EQ(entry(2)->type, 2);
  EXPECT_EQ(entry(3)->offset, 9);
  EXPECT_EQ(table->count, 5);
}

// The stream's dictionary decides the widths and the ranges: defaults, widths above 8, Index
// ranges checked against Size, pairs in order with earlier pairs consulted.
TEST_F(XRefStreamsTest, WidthsIndexAndSizeComeFromTheDictionary) {
  // No W: widths 1, 3, 1. No Index: [0 capacity] is stored, and Size 3 limits the rows.
  std::string rows = hex({0, 0, 0, 0, 0,  1, 0, 0, 20, 0,  1, 0, 0, 30, 0,  1, 0, 0, 40, 0});
  ZPStream* s = stream(rows, {{"Size", integer(3)}});
  ASSERT_EQ(zpXRefReadStream(doc, table, s), 0);
  zpStreamCloseFeeds(s);
  ZPObj* index = zpDictGet(s->dict, "Index", ZPOBJ_ARRAY);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(zpArrayGet(index->payload.array, 1)->payload.i, table->capacity);
  EXPECT_EQ(entry(1)->offset, 20);
  EXPECT_EQ(entry(2)->offset, 30);
  EXPECT_EQ(entry(3), nullptr);
  EXPECT_TRUE(zpDocHasXRefStream(doc));

  // Widths above 8 are 8; pairs out of range or not integers are skipped; a later pair of the
  // same stream sees the numbers of the earlier ones.
  std::string wide(9, '\0');
  wide[0] = 1;
  wide[7] = 1;  // offset 256 in the 8-byte field
  s = stream(wide + wide + wide, {{"Size", integer(20)}, {"W", array({1, 12, 0})},
                                   {"Index", array({-1, 5, 10, 1, 25, 3, 10, 1, 11, 1})}});
  ASSERT_EQ(zpXRefReadStream(doc, table, s), 0);
  zpStreamCloseFeeds(s);
  EXPECT_EQ(entry(10)->offset, 256);
  EXPECT_EQ(entry(11)->offset, 256);
  EXPECT_EQ(entry(25), nullptr);

  // Zero widths describe nothing; huge ranges read only the rows that are there.
  s = stream(std::string(10, '\1'), {{"Size", integer(2147483647)}, {"W", array({0, 0, 0})}});
  ASSERT_EQ(zpXRefReadStream(doc, table, s), 0);
  zpStreamCloseFeeds(s);
  int32_t before = table->count;
  s = stream(hex({1, 0, 50, 0}), {{"Size", integer(2147483647)}, {"W", array({1, 2, 1})},
                                  {"Index", array({100, 2147483647})}});
  ASSERT_EQ(zpXRefReadStream(doc, table, s), 0);
  zpStreamCloseFeeds(s);
  EXPECT_EQ(table->count, before + 1);
  EXPECT_EQ(entry(100)->offset, 50);
}

TEST_F(XRefStreamsTest, ObjectsInsideAnObjectStream) {
  // Offsets out of order are allowed: each object runs to the next larger offset.
  const std::string header = "10 0 11 20 12 11 ";
  const std::string body = "<< /A 1 >> (string)  [ 1 2 3 ]";
  ZPStream* s = stream(header + body, {{"Type", ZPObj{}}, {"N", integer(3)},
                                       {"First", integer(static_cast<int32_t>(header.size()))}});
  storeStream(5, s);
  addCompressed(10, 5, 0);
  addCompressed(11, 5, 1);
  addCompressed(12, 5, 2);
  addCompressed(13, 5, 3);  // beyond N

  ZPObj* ten = zpDocGetObj(doc, zpRefPack(10, 0));
  ASSERT_NE(ten, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(ten->kind, ZPOBJ_DICT);
  EXPECT_EQ(zpDictGet(ten->payload.dict, "A", ZPOBJ_INT)->payload.i, 1);
  EXPECT_EQ(ten->payload.dict->id, zpRefPack(10, 0));
  ZPObj* eleven = zpDocGetObj(doc, zpRefPack(11, 0));
  ASSERT_NE(eleven, nullptr);
  EXPECT_EQ(eleven->kind, ZPOBJ_ARRAY);
  EXPECT_EQ(zpObjGetArrayCount(eleven), 3);
  ZPObj* twelve = zpDocGetObj(doc, zpRefPack(12, 0));
  ASSERT_NE(twelve, nullptr);
  EXPECT_EQ(std::string(twelve->payload.str->bytes, twelve->payload.str->length), "string");
  EXPECT_EQ(zpDocGetObj(doc, zpRefPack(13, 0)), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_EQ(zpDocFile(doc)->parseContext->objNum, 0);
  EXPECT_EQ(zpParseContextCount(zpDocFile(doc)->parseContext), 0);

  // The pair table is made once and kept with the stream.
  ZPObjStreamOffsets* offsets = zpObjStreamGetOffsets(s);
  ASSERT_NE(offsets, nullptr);
  EXPECT_EQ(offsets->count, 3);
  EXPECT_EQ(zpObjStreamGetOffsets(s), offsets);
  int64_t length = 0;
  EXPECT_EQ(zpObjStreamGetIndex(s, 2, &length), static_cast<int64_t>(header.size()) + 11);
  EXPECT_EQ(length, 9);
  EXPECT_EQ(zpObjStreamGetIndex(s, 3, &length), -1);
  EXPECT_EQ(zpObjStreamGetIndex(s, -1, &length), -1);

  // The public fetch pushes the number and generation 0 for the value parsed next.
  ZPFeed* feed = zpXRefGetStreamObj(doc, zpRefPack(11, 0), &length);
  ASSERT_NE(feed, nullptr);
  EXPECT_EQ(length, 10);  // to the end of the data
  EXPECT_EQ(zpParseContextCount(zpDocFile(doc)->parseContext), 2);
  zpFeedFree(feed);
  zpParseContextClear(zpDocFile(doc)->parseContext);
  zpDocFile(doc)->parseContext->objNum = 0;
}

// Pair tables from hostile dictionaries: never larger than the data, never trusted from the file.
TEST_F(XRefStreamsTest, HostilePairTables) {
  ZPObj fake{};
  fake.kind = ZPOBJ_OPERATOR;
  fake.payload.op = zpFindOperator("add");
  ZPStream* s = stream("1 0 2 2 7 8", {{"N", integer(2147483647)}, {"First", integer(4)}, {"IndexArray", fake}});
  ZPObjStreamOffsets* offsets = zpObjStreamGetOffsets(s);
  ASSERT_NE(offsets, nullptr);
  EXPECT_EQ(offsets->count, 1);  // only the pairs before First
  EXPECT_EQ(offsets->pairs[0].offset, 4);

  s = stream("1 -5 2 99999999999 3", {{"N", integer(3)}});
  offsets = zpObjStreamGetOffsets(s);
  ASSERT_NE(offsets, nullptr);
  EXPECT_EQ(offsets->count, 2);
  EXPECT_EQ(zpObjStreamGetIndex(s, 0, nullptr), -1);
  EXPECT_EQ(zpObjStreamGetIndex(s, 1, nullptr), -1);
  EXPECT_EQ(zpObjStreamGetOffsets(stream("1 0", {})), nullptr);  // no N
  EXPECT_EQ(zpObjStreamGetOffsets(nullptr), nullptr);
}

// Object streams that hold themselves or each other give no object, and no hang; one object
// stream may need an object of another.
TEST_F(XRefStreamsTest, ObjectStreamsContainingThemselves) {
  zpDocFile(doc)->xrefRebuilt = 1;  // nothing to rebuild from: the document has no file
  addCompressed(5, 5, 0);   // stream 5 inside itself
  addCompressed(6, 5, 1);
  addCompressed(7, 8, 0);   // streams 8 and 9 inside each other
  addCompressed(8, 9, 0);
  addCompressed(9, 8, 1);
  for (uint32_t n : {5u, 6u, 7u, 8u, 9u}) {
    dvkErrorClear();
    EXPECT_EQ(zpDocGetObj(doc, zpRefPack(n, 0)), nullptr) << n;
    EXPECT_NE(dvkErrorGetCode(), 0);
  }
  // An object stream whose N needs one of its own objects.
  ZPObj ref;
  ZPStream* s = stream("20 0 5", {{"N", *zpObjSetRef(zpRefPack(20, 0), &ref)}});
  storeStream(19, s);
  addCompressed(20, 19, 0);
  EXPECT_EQ(zpDocGetObj(doc, zpRefPack(20, 0)), nullptr);
  EXPECT_EQ(zpDocFile(doc)->parseContext->objNum, 0);

  // An object stream whose N is an object of another object stream is read.
  s = stream("40 0 (forty)", {{"N", *zpObjSetRef(zpRefPack(41, 0), &ref)}, {"First", integer(5)}});
  storeStream(30, s);
  storeStream(31, stream("41 0 1", {{"N", integer(1)}, {"First", integer(5)}}));
  addCompressed(40, 30, 0);
  addCompressed(41, 31, 0);
  ZPObj* forty = zpDocGetObj(doc, zpRefPack(40, 0));
  ASSERT_NE(forty, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(std::string(forty->payload.str->bytes, forty->payload.str->length), "forty");
  // An object stream stored inside another object stream gives no object.
  storeStream(52, stream("51 0 << /N 1 >>", {{"N", integer(1)}, {"First", integer(5)}}));
  addCompressed(50, 51, 0);
  addCompressed(51, 52, 0);
  dvkErrorClear();
  EXPECT_EQ(zpDocGetObj(doc, zpRefPack(50, 0)), nullptr);
  EXPECT_NE(dvkErrorGetCode(), 0);
  EXPECT_EQ(zpDocFile(doc)->parseContext->objNum, 0);
}

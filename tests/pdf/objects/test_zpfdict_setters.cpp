// The typed dictionary puts: each writes its key with the right kind and value, and refuses what it
// cannot store.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "pdf/objects/file_testutil.h"

namespace {

class DictSetterTest : public FileTest {};

// One row of the table. The dictionary is an argument of `put` and not captured, so the same rows
// can run a second time with a null dictionary.
struct PutCase {
  const char* key;
  uint8_t kind;
  std::function<int(ZPDoc*, ZPDict*, const char*)> put;
  // Receives the value as stored in the entry, after its kind has been compared.
  std::function<void(ZPDoc*, const ZPObj&)> check;
};

TEST_F(DictSetterTest, EachPutWritesItsKindAndValue) {
  ZPDict* inner = zpDictCreate(doc);
  // Array, string and stream are made in the document's main pool. From another pool they would be
  // copied on the put, and the pointer comparisons in the array and stream rows would fail.
  ZPArray* array = zpArrayCreateInPool(doc, 2, zpDocFile(doc)->pool);
  ZPString* text = zpStringCreate(zpDocFile(doc)->pool, "abc", 3);
  ZPStream* stream = zpStreamCreate(doc, zpDocFile(doc)->pool);
  ASSERT_TRUE(inner && array && text && stream);
  // Some inputs are picked to expose a wrong conversion: the truth value 42 must be stored as 1,
  // and 5 << 32 is 21474836480, whose low 32 bits are all zero, so a cut value would read 0.
  const PutCase cases[] = {
      {"Name", ZPOBJ_NAME, [](ZPDoc*, ZPDict* d, const char* k) { return zpDictPutName(d, k, "Catalog"); },
       [](ZPDoc*, const ZPObj& v) { EXPECT_STREQ(zpNameGetStr(v.payload.name), "Catalog"); }},
      {"Int", ZPOBJ_INT, [](ZPDoc*, ZPDict* d, const char* k) { return zpDictPutInt(d, k, -7); },
       [](ZPDoc*, const ZPObj& v) { EXPECT_EQ(v.payload.i, -7); }},
      // Beyond 32 bits: offsets and lengths of large files keep their value.
      {"Int64", ZPOBJ_INT, [](ZPDoc*, ZPDict* d, const char* k) { return zpDictPutInt64(d, k, int64_t(5) << 32); },
       [](ZPDoc*, const ZPObj& v) { EXPECT_EQ(v.payload.i, int64_t(5) << 32); }},
      {"Real", ZPOBJ_REAL, [](ZPDoc*, ZPDict* d, const char* k) { return zpDictPutReal(d, k, 1.5f); },
       [](ZPDoc*, const ZPObj& v) { EXPECT_FLOAT_EQ(v.payload.f, 1.5f); }},
      {"Bool", ZPOBJ_BOOL, [](ZPDoc*, ZPDict* d, const char* k) { return zpDictPutBool(d, k, 42); },
       [](ZPDoc*, const ZPObj& v) { EXPECT_EQ(v.payload.i, 1); }},
      {"Ref", ZPOBJ_REF, [](ZPDoc*, ZPDict* d, const char* k) { return zpDictPutRef(d, k, zpRefPack(12, 3)); },
       [](ZPDoc*, const ZPObj& v) { EXPECT_EQ(v.payload.ref, zpRefPack(12, 3)); }},
      {"Dict", ZPOBJ_DICT, [inner](ZPDoc*, ZPDict* d, const char* k) { return zpDictPutDict(d, k, inner); },
       [inner](ZPDoc*, const ZPObj& v) { EXPECT_EQ(v.payload.dict, inner); }},
      {"Array", ZPOBJ_ARRAY, [array](ZPDoc*, ZPDict* d, const char* k) { return zpDictPutArray(d, k, array); },
       [array](ZPDoc*, const ZPObj& v) { EXPECT_EQ(v.payload.array, array); }},
      {"String", ZPOBJ_STRING, [text](ZPDoc*, ZPDict* d, const char* k) { return zpDictPutString(d, k, text); },
       [](ZPDoc*, const ZPObj& v) {
         ASSERT_NE(v.payload.str, nullptr);
         // Built from pointer and length, so the check does not depend on a terminating zero.
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.payload.str->bytes), v.payload.str->length), "abc");
       }},
      {"Stream", ZPOBJ_STREAM, [stream](ZPDoc*, ZPDict* d, const char* k) { return zpDictPutStream(d, k, stream); },
       [stream](ZPDoc*, const ZPObj& v) { EXPECT_EQ(v.payload.stream, stream); }},
  };
  ZPDict* dict = zpDictCreate(doc);
  ASSERT_NE(dict, nullptr);
  for (const PutCase& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_EQ(c.put(doc, dict, c.key), 0);
    // Fetches the entry itself, so the reference row is seen as a reference. Object 12 was never
    // added here, and a lookup that resolves it would find nothing.
    ZPDictEntry* entry = zpDictFind(dict, zpNameIntern(c.key));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->value.kind, c.kind);
    c.check(doc, entry->value);
  }
  // The rows use ten different keys, so ten entries must exist; a key used twice in the table
  // would break this count.
  EXPECT_EQ(zpDictGetCount(dict), static_cast<int32_t>(std::size(cases)));
  // A second put under a key replaces the value and adds no entry.
  ASSERT_EQ(zpDictPutInt(dict, "Int", 9), 0);
  EXPECT_EQ(zpDictGetCount(dict), static_cast<int32_t>(std::size(cases)));
  EXPECT_EQ(zpObjGetInt(zpDictProbe(dict, "Int")), 9);

  // Every put refuses a missing dictionary with error 24, recorded, and writes nothing.
  for (const PutCase& c : cases) {
    SCOPED_TRACE(c.key);
    // Cleared in each round, so the recorded code can only come from the put being checked.
    dvkErrorClear();
    EXPECT_EQ(c.put(doc, nullptr, c.key), DVK_ERR_INVALID_ARG);
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
  }
}

TEST_F(DictSetterTest, RefusesWhatCannotBeStored) {
  ZPDict* dict = zpDictCreate(doc);
  ASSERT_NE(dict, nullptr);
  // One character over the limit for names. It serves both as a key and as a name value, since
  // both are stored as names.
  const std::string longText(ZPNAME_MAX + 1, 'k');
  struct Refusal {
    const char* what;
    // Takes no arguments: the rows capture `dict` and `longText` by reference, and both outlive
    // the loop that calls them.
    std::function<int()> put;
    int code;
  };
  // In the rows for missing values the key is valid, so the refusal comes from the value alone.
  // The last row shows that the general put by key is as strict as the typed ones, where zpDictPut
  // would return 0 for a null value.
  const Refusal refusals[] = {
      {"key too long", [&] { return zpDictPutInt(dict, longText.c_str(), 1); }, DVK_ERR_LIMIT_CHECK},
      {"no key", [&] { return zpDictPutInt(dict, nullptr, 1); }, DVK_ERR_INVALID_ARG},
      {"name value too long", [&] { return zpDictPutName(dict, "N", longText.c_str()); }, DVK_ERR_LIMIT_CHECK},
      {"no name value", [&] { return zpDictPutName(dict, "N", nullptr); }, DVK_ERR_INVALID_ARG},
      {"no dictionary value", [&] { return zpDictPutDict(dict, "D", nullptr); }, DVK_ERR_INVALID_ARG},
      {"no array value", [&] { return zpDictPutArray(dict, "A", nullptr); }, DVK_ERR_INVALID_ARG},
      {"no string value", [&] { return zpDictPutString(dict, "S", nullptr); }, DVK_ERR_INVALID_ARG},
      {"no stream value", [&] { return zpDictPutStream(dict, "T", nullptr); }, DVK_ERR_INVALID_ARG},
      {"no value", [&] { return zpDictPutKey(dict, "V", nullptr); }, DVK_ERR_INVALID_ARG},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    dvkErrorClear();
    EXPECT_EQ(r.put(), r.code);
    // The code has to be recorded as well as returned, for callers that look at the error state
    // later.
    EXPECT_EQ(dvkErrorGetCode(), r.code);
  }
  // No refused put may leave a half-made entry behind, not even under a valid key such as "N".
  EXPECT_EQ(zpDictGetCount(dict), 0);
}

// A value from a page's pool put into a dictionary of the document is copied into the document, as
// with the untyped put, so the entry outlives the page's pool.
TEST_F(DictSetterTest, PutOfAForeignPoolValueCopiesIt) {
  ZPDict* dict = zpDictCreate(doc);
  // Stands in for a page's pool, with a lifetime separate from the document's.
  DVKChain* pool = dvkChainCreate(4096);
  ASSERT_TRUE(dict && pool);
  ZPString* text = zpStringCreate(pool, "kept", 4);
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(zpDictPutString(dict, "S", text), 0);
  // Freed before the entry is read: had the put kept the original pointer, it would now point into
  // released memory.
  dvkChainFree(pool);
  size_t n = 0;
  char* bytes = zpObjGetString(zpDictProbe(dict, "S"), &n);
  ASSERT_NE(bytes, nullptr);
  // The length comes back through `n`, so exactly the four bytes of "kept" are compared.
  EXPECT_EQ(std::string(bytes, n), "kept");
}

}  // namespace

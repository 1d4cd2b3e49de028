/*
 * Checks the value layer of the PDF library: packed references, equality, typed access, interned
 * names, printed text, and the operators that open and store objects. Small helpers build number
 * values, while the fixture supplies the document and its pool. The first tests work on single
 * values, and the later ones run short PDF fragments or call the operators directly on a parse
 * context's stack. Many checks read the error state left by the call just before, so the order of
 * calls and the clears between them matter.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject.h"
#include "pdf/zpoptable.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "pdf/objects/file_testutil.h"
#include "testutil.h"

namespace {

class ValueTest : public FileTest {
 protected:
  // Takes over the string that zpObjToStr allocates and frees it here, so tests can compare a
  // std::string. A null result becomes "(null)" because constructing a std::string from a null
  // pointer is undefined.
  std::string text(const ZPObj* v) {
    char* t = zpObjToStr(v);
    std::string out = t ? t : "(null)";
    free(t);
    return out;
  }
};

// The setter returns the pointer it was given, so the value is filled and copied out in one
// expression, before the local ends.
ZPObj real(float x) {
  ZPObj v;
  return *zpObjSetReal(x, &v);
}
ZPObj integer(int32_t n) {
  ZPObj v;
  return *zpObjSetInt(n, &v);
}

}  // namespace

TEST(ZPObjLayout, SixteenBytesAndPackedReferences) {
  EXPECT_EQ(sizeof(ZPObj), 16u);
  // The number sits above a 10-bit generation: 12 * 1024 + 0 = 12288, and 7 * 1024 + 3 = 7171.
  // Changing the split would break every literal here.
  EXPECT_EQ(zpRefPack(12, 0), 12288u);
  EXPECT_EQ(zpRefPack(7, 3), 7171u);
  EXPECT_EQ(zpRefNumber(7171), 7u);
  EXPECT_EQ(zpRefGen(7171), 3u);
  // The largest object number still packs without wrapping, and orders unsigned above small ones.
  uint32_t big = zpRefPack(ZP_REF_MAX_NUMBER, ZP_REF_MAX_GEN);
  EXPECT_EQ(zpRefNumber(big), ZP_REF_MAX_NUMBER);
  EXPECT_GT(big, zpRefPack(1, 0));
}

// Table of value pairs with the expected answer. ab1 and ab2 are separate string objects with
// equal bytes, so they tell comparison by content from comparison by pointer; d1 and d2 do the
// opposite for dictionaries.
TEST_F(ValueTest, EqualityRules) {
  ZPString* ab1 = zpStringCreate(zpDocFile(doc)->pool, "ab", 2);
  ZPString* ab2 = zpStringCreate(zpDocFile(doc)->pool, "ab", 2);
  ZPString* ac = zpStringCreate(zpDocFile(doc)->pool, "ac", 2);
  ZPDict* d1 = zpDictCreate(doc);
  ZPDict* d2 = zpDictCreate(doc);
  ZPObj s1, s2, s3;
  zpObjSetString(ab1, &s1);
  zpObjSetString(ab2, &s2);
  zpObjSetString(ac, &s3);
  ZPObj nul = ofKind(ZPOBJ_NULL);
  ZPObj mark = ofKind(ZPOBJ_MARK);
  ZPObj b1, b0;
  // Any nonzero number means true, so 7 must differ from a false value in the table below.
  zpObjSetBool(7, &b1);
  zpObjSetBool(0, &b0);
  float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    ZPObj a, b;
    int equal;
    const char* what;
  } cases[] = {
      {integer(1), real(1.0004f), 1, "1 and 1.0004"},
      {real(1.0004f), integer(1), 1, "either order"},
      {integer(1), real(1.0006f), 0, "1 and 1.0006"},
      {real(1.0f), real(1.0f), 1, "equal reals"},
      {real(1.0f), real(1.0001f), 0, "reals compare exactly"},
      {real(nan), real(nan), 0, "NaN"},
      {s1, s2, 1, "distinct strings with the same bytes"},
      {s1, s3, 0, "different bytes"},
      {ofKind(ZPOBJ_DICT, d1), ofKind(ZPOBJ_DICT, d2), 0, "dictionaries by identity"},
      {ofKind(ZPOBJ_DICT, d1), ofKind(ZPOBJ_DICT, d1), 1, "same dictionary"},
      {mark, mark, 0, "marks never equal"},
      {nul, nul, 1, "null kinds"},
      {integer(5), ofKind(ZPOBJ_REF), 0, "different kinds"},
      {b1, ofKind(ZPOBJ_BOOL), 0, "true and false"},
      {b0, ofKind(ZPOBJ_BOOL), 1, "false and false"},
  };
  // An integer and a real match within a small tolerance, between 0.0004 and 0.0006 by these
  // cases, yet two reals must match exactly. Equality is therefore not transitive and cannot serve
  // as a key for sorting or hashing.
  for (const Case& c : cases) EXPECT_EQ(zpObjEqual(&c.a, &c.b), c.equal) << c.what;
  // The same address on both sides: a shortcut that returns equal for identical pointers would
  // break the rule for marks.
  EXPECT_EQ(zpObjEqual(&mark, &mark), 0);
  EXPECT_EQ(zpObjEqual(nullptr, nullptr), 1);
  // A missing value (null pointer) differs from a present value of the null kind, though two
  // missing ones are equal.
  EXPECT_EQ(zpObjEqual(nullptr, &nul), 0);
  EXPECT_EQ(zpObjEqual(&s1, nullptr), 0);
}

TEST_F(ValueTest, EqualityAsPrintedText) {
  ZPObj a = real(1.004f), b = integer(1), c = real(1.006f);
  EXPECT_EQ(zpObjEqualAsText(&a, &b, "%.2f"), 1);
  EXPECT_EQ(zpObjEqualAsText(&c, &b, "%.2f"), 0);
  EXPECT_EQ(zpObjEqualAsText(nullptr, nullptr, "%.2f"), 1);
  EXPECT_EQ(zpObjEqualAsText(&b, nullptr, "%.2f"), 0);
  ZPObj n1, n2;
  zpObjSetName("A", &n1);
  zpObjSetName("A", &n2);
  EXPECT_EQ(zpObjEqualAsText(&n1, &n2, "%.2f"), 0);  // only numbers compare here
}

TEST_F(ValueTest, TypedAccessorsAndTheirErrors) {
  ZPObj r = real(-2.7f);
  // Conversion truncates toward zero; rounding or flooring would give -3.
  EXPECT_EQ(zpObjGetInt(&r), -2);
  ZPObj huge = real(1e30f);
  EXPECT_EQ(zpObjGetInt(&huge), INT32_MAX);  // never an undefined conversion
  EXPECT_EQ(zpObjGetInt64(&huge), INT64_MAX);
  // Integers are 64-bit; 32-bit callers get them clamped.
  ZPObj big;
  for (int64_t n : {int64_t{9999999999}, int64_t{-9999999999}, int64_t{INT64_MIN}}) {
    zpObjSetInt64(n, &big);
    EXPECT_EQ(zpObjGetInt64(&big), n);
    EXPECT_EQ(zpObjGetInt(&big), n > 0 ? INT32_MAX : INT32_MIN);
  }
  ZPObj same;
  // 4294967297 is 2^32 + 1, whose low 32 bits are 1. A comparison that narrowed its operands would
  // wrongly call it equal to 1.
  EXPECT_EQ(zpObjEqual(zpObjSetInt64(4294967297, &big), zpObjSetInt(1, &same)), 0);
  EXPECT_EQ(zpObjEqual(zpObjSetInt64(4294967297, &big), zpObjSetInt64(4294967297, &same)), 1);
  ZPObj i = integer(3);
  EXPECT_FLOAT_EQ(zpObjGetReal(&i), 3.0f);

  ZPObj nul = ofKind(ZPOBJ_NULL);
  // Starts at a nonzero value to prove that the call writes the length even when there is no
  // string. A null value counts as an absent string, so no error is raised.
  size_t length = 99;
  EXPECT_EQ(zpObjGetString(&nul, &length), nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(dvkErrorGetCode(), 0);

  EXPECT_EQ(zpObjGetDict(nullptr), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_TYPE_CHECK);
  EXPECT_STREQ(dvkErrorGetMessage(), "Not a dict object");
  dvkErrorClear();

  EXPECT_EQ(zpObjGetName(&i), nullptr);
  EXPECT_STREQ(dvkErrorGetMessage(), "Not a name object");
  dvkErrorClear();
  // A null pointer is simply no name and leaves the error state clear, unlike zpObjGetDict above,
  // which reports a type error for it.
  EXPECT_EQ(zpObjGetName(nullptr), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 0);

  EXPECT_EQ(zpObjGetBool(&i), 0);
  EXPECT_STREQ(dvkErrorGetMessage(), "Not a boolean");

  // A procedure is stored as an array and must be readable through the array accessor.
  ZPObj proc = ofKind(ZPOBJ_PROC, zpArrayCreate(doc, 1));
  EXPECT_NE(zpObjGetArray(&proc), nullptr);
  EXPECT_EQ(zpObjGetArray(&i), nullptr);

  // A reference resolved through the document to a dictionary; an unknown object is absent.
  ZPDict* d = zpDictCreateIndirect(doc);
  ZPObj ref;
  zpObjSetRef(d->id, &ref);
  EXPECT_EQ(zpDocGetDict(doc, &ref), d);
  // The id comes out the same from a reference and from the dictionary it points to, so callers
  // need not resolve first.
  EXPECT_EQ(zpObjGetID(&ref), d->id);
  ZPObj dv = ofKind(ZPOBJ_DICT, d);
  EXPECT_EQ(zpObjGetID(&dv), d->id);
  zpObjSetRef(zpRefPack(999, 0), &ref);
  dvkErrorClear();
  EXPECT_EQ(zpDocGetDict(doc, &ref), nullptr);
}

// The bytes are a UTF-16 big-endian string with its byte order mark. The mark is dropped, and the
// length counts bytes, not characters: two characters of two bytes give 4. The caller frees the
// result.
TEST_F(ValueTest, IStringOfAValue) {
  const unsigned char bytes[] = {0xFE, 0xFF, 0x00, 'A', 0x00, 'B'};
  ZPObj v;
  zpObjSetString(zpStringCreate(zpDocFile(doc)->pool, bytes, sizeof(bytes)), &v);
  size_t n = 0;
  ichar* t = zpObjGetIString(&v, &n);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::u16string(t), u"AB");
  EXPECT_EQ(n, 4u);
  free(t);
}

TEST_F(ValueTest, RandomIDIsSixteenHexBytesAndDiffers) {
  ZPObj a, b;
  ASSERT_NE(zpObjSetRandomID(zpDocFile(doc)->pool, &a), nullptr);
  ASSERT_NE(zpObjSetRandomID(zpDocFile(doc)->pool, &b), nullptr);
  ASSERT_EQ(a.kind, ZPOBJ_STRING);
  EXPECT_EQ(a.payload.str->length, 16u);
  EXPECT_EQ(a.payload.str->hex, 1);
  EXPECT_EQ(zpObjEqual(&a, &b), 0);
}

// ---- Names ------------------------------------------------------------------------------------

TEST_F(ValueTest, NameLengthLimitAndIdentity) {
  std::string n255(255, 'x'), n256(256, 'x');
  ZPName* a = zpNameIntern(n255.c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::string(zpNameGetStr(a)), n255);
  EXPECT_EQ(zpNameIntern(n256.c_str()), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 28);
  EXPECT_STREQ(dvkErrorGetMessage(), "Name too long");
  // A find looks at the first 255 characters only.
  EXPECT_EQ(zpNameFind(n256.c_str()), a);
  EXPECT_EQ(zpNameIntern("Type"), zpNameIntern("Type"));
  EXPECT_NE(zpNameIntern("Type"), zpNameIntern("Typ"));
  EXPECT_EQ(zpNameFind("NeverInternedAnywhere"), nullptr);
  // One buffer asked again with another text gets that text's name (a scanner reuses its buffer).
  char buffer[8] = "Abc";
  ZPName* abc = zpNameIntern(buffer);
  strcpy(buffer, "Ab");
  // The address is unchanged but the text is not, so a lookup cache keyed on the pointer alone
  // would return the stale name.
  EXPECT_NE(zpNameIntern(buffer), abc);
  EXPECT_STREQ(zpNameGetStr(zpNameFind(buffer)), "Ab");
  strcpy(buffer, "Zq9x");
  EXPECT_EQ(zpNameFind(buffer), nullptr);
  strcpy(buffer, "Abc");
  EXPECT_EQ(zpNameFind(buffer), abc);
  // Many texts through that buffer, twice (more than any cache holds, prefixes of one another):
  // each gets its own name, the same both times.
  std::vector<ZPName*> first;
  for (int round = 0; round < 2; round++) {
    for (int i = 0; i < 600; i++) {
      snprintf(buffer, sizeof buffer, "N%d", i);
      ZPName* n = zpNameIntern(buffer);
      ASSERT_NE(n, nullptr);
      ASSERT_STREQ(zpNameGetStr(n), buffer);
      if (round == 0) first.push_back(n);
      else ASSERT_EQ(n, first[static_cast<size_t>(i)]) << buffer;
    }
  }
  EXPECT_STREQ(zpNameGetStr(nullptr), "<NULL>");
  // Repeated creation hands back one shared tree, which is what lets names be compared by pointer.
  EXPECT_EQ(zpNameTreeCreate(), zpNameTreeCreate());

  ZPObj v;
  zpObjSetName(n256.c_str(), &v);
  EXPECT_EQ(v.kind, ZPOBJ_NULL);  // a refused name gives null
}

TEST(ZPNames, SharedAcrossThreadsAndOutliveTheirThread) {
  // Many threads intern the same new texts at once: all get the same nodes.
  constexpr int kThreads = 8, kNames = 200;
  // All rows are sized before the threads start, and each thread writes only its own row, so the
  // results need no lock.
  std::vector<std::vector<ZPName*>> got(kThreads, std::vector<ZPName*>(kNames));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++)
    threads.emplace_back([t, &got] {
      for (int i = 0; i < kNames; i++) got[t][i] = zpNameIntern(("Shared" + std::to_string(i)).c_str());
    });
  for (auto& th : threads) th.join();
  for (int i = 0; i < kNames; i++)
    for (int t = 0; t < kThreads; t++) ASSERT_EQ(got[t][i], got[0][i]);

  // A name made by a thread that has ended stays valid and is found by identity.
  ZPName* fromWorker = nullptr;
  // The join comes before the read of fromWorker, so the worker has ended and its write is
  // visible.
  std::thread([&] { fromWorker = zpNameIntern("MadeByAWorkerThatEnds"); }).join();
  ASSERT_NE(fromWorker, nullptr);
  EXPECT_STREQ(zpNameGetStr(fromWorker), "MadeByAWorkerThatEnds");
  EXPECT_EQ(zpNameIntern("MadeByAWorkerThatEnds"), fromWorker);
}

// ---- Text of a value -----------------------------------------------------------------------

TEST_F(ValueTest, TextStaysWithin255CharactersAndEndsOnCycles) {
  // Each of the 400 unprintable bytes needs at least one character of text, so the result must be
  // cut. The lower bound checks that the cut comes close to the limit.
  std::string bytes(400, '\x01');
  ZPObj v;
  std::string t = text(zpObjSetString(zpStringCreate(zpDocFile(doc)->pool, bytes.data(), bytes.size()), &v));
  EXPECT_LE(t.size(), 255u);
  EXPECT_GE(t.size(), 253u);

  ZPArray* many = zpArrayCreate(doc, 200);
  // Two hundred four-digit numbers need 800 digits alone, far over the limit, so the printed array
  // must end in the ellipsis and a closing bracket.
  for (int i = 0; i < 200; i++) zpObjSetInt(1000 + i, &many->items[i]);
  t = text(zpObjSetArray(many, &v));
  EXPECT_LE(t.size(), 255u);
  EXPECT_NE(t.find(" ...]"), std::string::npos);

  // An array that holds itself.
  ZPArray* self = zpArrayCreate(doc, 1);
  // Printing follows the array into itself, as the two opening brackets show, and only ends if the
  // output is bounded.
  zpObjSetArray(self, &self->items[0]);
  t = text(zpObjSetArray(self, &v));
  EXPECT_LE(t.size(), 255u);
  EXPECT_EQ(t.substr(0, 4), "[ [ ");
}

// ---- obj / endobj -----------------------------------------------------------------------------

TEST_F(ValueTest, EndObjStoresOnceAndStopsTheRun) {
  EXPECT_EQ(exec("5 0 obj 42 endobj 6 0 obj 7 endobj"), 0);
  ZPObj* five = zpDocGetObj(doc, zpRefPack(5, 0));
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(five->payload.i, 42);
  EXPECT_EQ(zpDocFile(doc)->parseContext->lastObjId, zpRefPack(5, 0));
  // No object is open once endobj has run.
  EXPECT_EQ(zpDocFile(doc)->parseContext->objNum, 0);
  // The run stopped after the first object.
  EXPECT_EQ(zpDocFindObjIndex(doc, zpRefPack(6, 0)), -1);

  EXPECT_EQ(exec("5 0 obj 43 endobj"), 0);
  EXPECT_EQ(zpDocGetObj(doc, zpRefPack(5, 0))->payload.i, 42);  // the earlier definition stays
}

TEST_F(ValueTest, EndObjOutsideTheDocumentsPoolDefinesNothing) {
  // As a page's content would: a parse context whose values live in a pool of their own.
  DVKChain* pagePool = dvkChainCreate(4096);
  ZPParseContext* pageContext = zpParseContextCreate(doc, nullptr, pagePool);
  ASSERT_NE(pageContext, nullptr);
  // There is no obj keyword: endobj takes the number, the generation and the value from the stack.
  // The count 23 is the exact length of the text.
  ZPString* s = zpStringCreate(nullptr, "900 0 << /A 1 >> endobj", 23);
  ZPStream* stream = zpStreamCreate(doc, nullptr);
  zpStreamSetFeed(stream, zpMemFeedCreate(s, 1));
  EXPECT_EQ(zpStreamExec(pageContext, stream, 0), 0);
  zpStreamCloseFeeds(stream);
  zpStreamFree(stream);
  EXPECT_EQ(zpDocFindObjIndex(doc, zpRefPack(900, 0)), -1);
  // The context goes before the pool, since its values live there.
  zpParseContextFree(pageContext);
  dvkChainFree(pagePool);
}

TEST_F(ValueTest, EndObjInTheWritersScratchPoolDefinesAndNotes) {
  // The writer loads into a pool it empties after each object: what endobj defines there is noted.
  DVKChain* scratchPool = dvkChainCreate(4096);
  ZPParseContext* context = zpParseContextCreate(doc, nullptr, scratchPool);
  ASSERT_NE(context, nullptr);
  DVKBuffer* defined = dvkBufferCreateX();
  // The scratch record is a local that the library points to until the previous one is put back,
  // so the restore below must come before this scope ends.
  ZPObjScratch scratch{doc, scratchPool, defined};
  ZPObjScratch* previous = zpObjSetScratch(&scratch);
  ZPString* s = zpStringCreate(nullptr, "901 0 << /A 1 >> endobj", 23);
  ZPStream* stream = zpStreamCreate(doc, nullptr);
  zpStreamSetFeed(stream, zpMemFeedCreate(s, 1));
  EXPECT_EQ(zpStreamExec(context, stream, 0), 0);
  EXPECT_EQ(zpObjSetScratch(previous), &scratch);
  zpStreamCloseFeeds(stream);
  zpStreamFree(stream);
  EXPECT_GE(zpDocFindObjIndex(doc, zpRefPack(901, 0)), 0);
  // One object was defined, so the buffer holds one 4-byte packed id.
  ASSERT_EQ(defined->length, 4);
  EXPECT_EQ(*reinterpret_cast<int32_t*>(defined->data), static_cast<int32_t>(zpRefPack(901, 0)));
  // The value lives in the scratch pool; the document must drop its entry before that pool is
  // freed, or it would keep a dangling one.
  zpDocForgetObj(doc, zpRefPack(901, 0));
  dvkBufferFree(defined);
  zpParseContextFree(context);
  dvkChainFree(scratchPool);
}

TEST_F(ValueTest, EndObjRejectsBadNumbers) {
  ZPParseContext* ctx = zpDocFile(doc)->parseContext;
  zpParseContextClear(ctx);
  EXPECT_EQ(zpEndObjOp(ctx, nullptr), DVK_ERR_STACK_UNDERFLOW);
  EXPECT_STREQ(dvkErrorGetMessage(), "endobj");
  struct {
    // Out-of-range parts would alias other objects once packed: 0x400000 * 1024 is 2^32 and wraps
    // to 0, and number 5 with generation 1024 packs to 6144, the reference of object 6. The last
    // two rows are placeholders filled in below.
    ZPObj n, g;
  } bad[] = {{real(5.0f), integer(0)}, {integer(-1), integer(0)}, {integer(0x400000), integer(0)},
             {integer(5), integer(1024)}, {integer(0), integer(0)}, {integer(0), integer(0)}};
  // Numbers beyond 32 bits must not alias a small number.
  zpObjSetInt64((int64_t{1} << 32) + 5, &bad[4].n);
  zpObjSetInt64((int64_t{1} << 32), &bad[5].g);
  bad[5].n = integer(5);
  for (const auto& b : bad) {
    zpParseContextClear(ctx);
    ZPObj value = integer(1);
    zpParseContextPush(ctx, &b.n);
    zpParseContextPush(ctx, &b.g);
    zpParseContextPush(ctx, &value);
    EXPECT_EQ(zpEndObjOp(ctx, nullptr), DVK_ERR_SYNTAX);
    EXPECT_STREQ(dvkErrorGetMessage(), "Invalid parameter for 'endobj'");
  }
}

// When the second obj runs, the stack holds 8 0 42 9 0. Taking the top three entries as an object
// would store 0 under number 42, generation 9, which the last check rules out.
TEST_F(ValueTest, ObjInsideAnOpenObjectClosesItUnderItsOwnNumber) {
  // A missing endobj: the open object is stored as itself, not under numbers taken from the next one.
  EXPECT_EQ(exec("8 0 obj 42 9 0 obj 43 endobj"), 0);
  ZPObj* eight = zpDocGetObj(doc, zpRefPack(8, 0));
  ASSERT_NE(eight, nullptr);
  EXPECT_EQ(eight->payload.i, 42);
  EXPECT_EQ(zpDocFindObjIndex(doc, zpRefPack(42, 9)), -1);
}

TEST_F(ValueTest, ObjOfAnEncryptedDocumentRecordsTheNumbers) {
  // The file's holder says that it is encrypted.
  ZPFileHooks encrypted{};
  encrypted.encrypted = [](ZPDoc*) { return true; };
  // The hooks are a local, so the pointer is reset at the end of the test, before the fixture's
  // document could use it again.
  zpDocFile(doc)->hooks = &encrypted;
  ZPParseContext* ctx = zpDocFile(doc)->parseContext;
  zpParseContextClear(ctx);
  ZPObj n = integer(12), g = integer(3);
  zpParseContextPush(ctx, &n);
  // With one operand the call fails but leaves it on the stack, so pushing the generation
  // completes the pair.
  EXPECT_EQ(zpObjOp(ctx, nullptr), DVK_ERR_STACK_UNDERFLOW);
  zpParseContextPush(ctx, &g);
  EXPECT_EQ(zpObjOp(ctx, nullptr), 0);
  EXPECT_EQ(ctx->objNum, 12);
  EXPECT_EQ(ctx->objGen, 3);
  EXPECT_EQ(zpParseContextCount(ctx), 2);  // the numbers stay for endobj
  ctx->objNum = 0;
  ZPObj r = real(1.0f);
  // The stack now ends in 3 and 1.0, and a real is not accepted as a generation.
  zpParseContextPush(ctx, &r);
  EXPECT_EQ(zpObjOp(ctx, nullptr), DVK_ERR_SYNTAX);
  zpDocFile(doc)->hooks = nullptr;
}

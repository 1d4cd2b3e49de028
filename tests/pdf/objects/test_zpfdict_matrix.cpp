/*
 * Checks how zpDictGetMatrix turns a dictionary entry into six floats, and what it leaves in the
 * output when it cannot. A table of dictionary texts is parsed, patched where needed, and read
 * back one by one; a second test builds the array by hand to put references in it. An absent or
 * null entry counts as success and gives the identity, while a malformed one gives the identity
 * together with a recorded error.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "runtime/zpmatrix.h"
#include "pdf/objects/file_testutil.h"
#include "testutil.h"

namespace {

class DictMatrixTest : public FileTest {
 protected:
  // The dictionary that the text makes.
  ZPDict* dictOf(const std::string& text) {
    // Leftover operands from an earlier text would make the count differ from 1, so the stack is
    // emptied first.
    zpParseContextClear(ctx);
    if (exec(text) != 0 || zpParseContextCount(ctx) != 1) return nullptr;
    ZPObj* top = zpParseContextPop(ctx);
    return top && top->kind == ZPOBJ_DICT ? top->payload.dict : nullptr;
  }
};

struct MatrixCase {
  const char* dict;
  int patchIndex;  // -1: none; otherwise the item set to patchValue (values the scanner cannot write)
  float patchValue;
  bool needInverse;
  int rc;
  ZPMatrix expected;  // the identity on every failure
};

constexpr ZPMatrix kIdentity{1, 0, 0, 1, 0, 0};

TEST_F(DictMatrixTest, ReadsSixFiniteNumbersAndReportsEveryOtherShape) {
  // Just below the largest float, about 3.4e38, so it is still finite.
  const float huge = 3e38f;
  const MatrixCase cases[] = {
      {"<< >>", -1, 0, false, 0, kIdentity},
      {"<< /Matrix null >>", -1, 0, false, 0, kIdentity},
      {"<< /Matrix [2 0.5 -1 3 4 5] >>", -1, 0, false, 0, {2, 0.5f, -1, 3, 4, 5}},
      {"<< /Matrix [2 0.5 -1 3 4 5] >>", -1, 0, true, 0, {2, 0.5f, -1, 3, 4, 5}},
      {"<< /Matrix [1 0 0 1 0] >>", -1, 0, false, DVK_ERR_OUT_OF_RANGE, kIdentity},
      {"<< /Matrix [2 0 0 2 3 4 7 /x] >>", -1, 0, false, 0, {2, 0, 0, 2, 3, 4}},
      {"<< /Matrix [] >>", -1, 0, false, DVK_ERR_OUT_OF_RANGE, kIdentity},
      {"<< /Matrix [1 0 /x 1 0 0] >>", -1, 0, false, DVK_ERR_TYPE_CHECK, kIdentity},
      {"<< /Matrix [1 0 (0) 1 0 0] >>", -1, 0, false, DVK_ERR_TYPE_CHECK, kIdentity},
      {"<< /Matrix 1 >>", -1, 0, false, DVK_ERR_TYPE_CHECK, kIdentity},
      {"<< /Matrix << /A 1 >> >>", -1, 0, false, DVK_ERR_TYPE_CHECK, kIdentity},
      {"<< /Matrix [1 0 0 1 0 0] >>", 4, NAN, false, DVK_ERR_INVALID_ARG, kIdentity},
      {"<< /Matrix [1 0 0 1 0 0] >>", 0, INFINITY, false, DVK_ERR_INVALID_ARG, kIdentity},
      {"<< /Matrix [1 0 0 1 0 0] >>", 3, -INFINITY, false, DVK_ERR_INVALID_ARG, kIdentity},
      // Huge but finite items are kept as read: the callers check what they make of them.
      {"<< /Matrix [1 0 0 1 0 0] >>", 0, huge, false, 0, {huge, 0, 0, 1, 0, 0}},
      {"<< /Matrix [1 0 0 1 0 0] >>", 0, huge, true, 0, {huge, 0, 0, huge, 0, 0}},
      {"<< /Matrix [0 0 0 0 5 5] >>", -1, 0, false, 0, {0, 0, 0, 0, 5, 5}},
      {"<< /Matrix [0 0 0 0 5 5] >>", -1, 0, true, DVK_ERR_INVALID_ARG, kIdentity},
      {"<< /Matrix [1 2 2 4 0 0] >>", -1, 0, true, DVK_ERR_INVALID_ARG, kIdentity},
  };
  for (const MatrixCase& c : cases) {
    SCOPED_TRACE(std::string(c.dict) + " patch " + std::to_string(c.patchIndex) + " inverse " +
                 std::to_string(c.needInverse));
    ZPDict* d = dictOf(c.dict);
    ASSERT_NE(d, nullptr);
    if (c.patchIndex >= 0) {
      ZPObj* m = zpDictProbe(d, "Matrix");
      ASSERT_NE(m, nullptr);
      ZPObj v;
      // NaN and the infinities have no spelling in the text, so they are set in the parsed array,
      // replacing the item already there.
      ASSERT_EQ(zpArraySet(m->payload.array, c.patchIndex, zpObjSetReal(c.patchValue, &v)), 0);
      if (c.patchIndex == 0 && c.needInverse) {
        // With both items at 3e38 their product is about 9e76, far beyond a float, yet the matrix
        // has an inverse and must be accepted.
        ASSERT_EQ(zpArraySet(m->payload.array, 3, &v), 0);  // a = d
      }
    }
    dvkErrorClear();
    // The nines match no expected result, so an identity found afterwards was written by the call
    // and is not a leftover.
    ZPMatrix out{9, 9, 9, 9, 9, 9};
    EXPECT_EQ(zpDictGetMatrix(d, "Matrix", &out, c.needInverse), c.rc);
    EXPECT_EQ(dvkErrorGetCode(), c.rc);  // a failure is recorded, success leaves nothing behind
    const float got[6] = {out.a, out.b, out.c, out.d, out.e, out.f};
    const float want[6] = {c.expected.a, c.expected.b, c.expected.c, c.expected.d, c.expected.e, c.expected.f};
    // Exact comparison works here because the values are copied and not computed.
    for (int i = 0; i < 6; i++) EXPECT_EQ(got[i], want[i]) << "item " << i;
  }
}

TEST_F(DictMatrixTest, IndirectArrayAndIndirectItemsAreResolved) {
  ZPObj four;
  uint32_t fourRef = 0;
  ASSERT_NE(zpDocAddObj(doc, zpObjSetInt(4, &four), &fourRef), nullptr);
  ZPArray* array = zpArrayCreate(doc, 6);
  ASSERT_NE(array, nullptr);
  // Item 4 starts as 0 and is replaced below by a reference to the integer 4, so reading 4 for `e`
  // proves that the item was resolved.
  const int items[6] = {1, 0, 0, 2, 0, 3};
  for (int i = 0; i < 6; i++) {
    ZPObj v;
    ASSERT_EQ(zpArraySet(array, i, zpObjSetInt(items[i], &v)), 0);
  }
  ZPObj ref;
  ASSERT_EQ(zpArraySet(array, 4, zpObjSetRef(fourRef, &ref)), 0);  // e is "4 0 R"
  ZPObj arrayValue;
  uint32_t arrayRef = 0;
  ASSERT_NE(zpDocAddObj(doc, zpObjSetArray(array, &arrayValue), &arrayRef), nullptr);
  ZPDict* d = zpDictCreate(doc);
  ZPObj v;
  // The array is itself stored by reference, so two levels have to be followed: the entry first,
  // then the item inside it.
  ASSERT_EQ(zpDictPut(d, zpNameIntern("Matrix"), zpObjSetRef(arrayRef, &v)), 0);
  ASSERT_EQ(zpDictPut(d, zpNameIntern("Gone"), zpObjSetRef(zpRefPack(4000, 0), &v)), 0);

  ZPMatrix out{};
  ASSERT_EQ(zpDictGetMatrix(d, "Matrix", &out), 0);
  EXPECT_EQ(out.a, 1);
  EXPECT_EQ(out.d, 2);
  EXPECT_EQ(out.e, 4);
  EXPECT_EQ(out.f, 3);
  // A reference to an object the file does not hold is an absent entry.
  EXPECT_EQ(zpDictGetMatrix(d, "Gone", &out), 0);
  EXPECT_EQ(out.a, 1);
  // `out.e` was 4 after the previous read, so 0 shows that the absent entry reset the output to
  // the identity.
  EXPECT_EQ(out.e, 0);
}

}  // namespace

// A reference names one generation of an object number: once the number is handed to a new
// object, references to the deleted one must not reach the new one.
#include <gtest/gtest.h>

#include "pdf/zpxref.h"
#include "pdf/objects/file_testutil.h"

namespace {

class XRefGenerations : public FileTest {};

TEST_F(XRefGenerations, AReferenceToADeletedObjectNeverNamesTheObjectThatTookItsNumber) {
  uint32_t old = zpXRefNewRef(doc);
  ASSERT_NE(old, 0u);
  ASSERT_EQ(zpXRefDeleteObj(doc, old), 0);
  uint32_t fresh = zpXRefNewRef(doc);
  ASSERT_EQ(zpRefNumber(fresh), zpRefNumber(old));  // the freed number is reused
  ASSERT_NE(zpRefGen(fresh), zpRefGen(old));

  EXPECT_TRUE(zpXRefIsUsed(doc, fresh));
  EXPECT_FALSE(zpXRefIsUsed(doc, old));
  // The writer marks what a stale reference leads to as left out; that must not touch the new
  // object, nor may the stale reference read the new object's state.
  zpXRefSetState(doc, old, 2);
  EXPECT_EQ(zpXRefGetState(doc, fresh), 0);
  EXPECT_NE(zpXRefGetState(doc, old), 0);
  zpXRefSetState(doc, fresh, 2);
  EXPECT_EQ(zpXRefGetState(doc, fresh), 2);
}

}  // namespace

/*
 * Checks the user restrictions kept in a document's private dictionary. A question must not create
 * that dictionary, a set marks the document modified only when it changes the value, and the
 * Template mark is told apart from real restrictions. The tests use an in-memory document, and
 * reset its modified flag by hand where they need a clean start.
 */
#include <gtest/gtest.h>

#include "doc_testutil.h"
#include "document/zpdoc_restrict.h"
#include "document/zpprivdict.h"
#include "document/zpdoc_state.h"

namespace {

using RestrictTest = MemDocTest;

// A question leaves the document as it is (a save-final write must find no private dictionary
// made while it ran); the dictionary itself is made when it is asked for.
TEST_F(RestrictTest, AskingAnswersNoAndLeavesTheDocumentAsItIs) {
  EXPECT_EQ(zpDocHasPrivateDict(m.doc), 0);
  EXPECT_EQ(zpDocGetUserRestriction(m.doc, "LockLeft"), 0);
  EXPECT_EQ(zpDocIsTemplate(m.doc), 0);
  EXPECT_EQ(zpDocHasUserRestrictions(m.doc), 0);
  EXPECT_EQ(zpDocHasPrivateDict(m.doc), 0);
  ZPDict* dict = zpDocGetUserRestrictions(m.doc);
  ASSERT_NE(dict, nullptr);
  EXPECT_NE(zpDictGetID(dict), 0u);  // indirect
  EXPECT_EQ(zpDictGetCount(dict), 0);
  // A second request finds the dictionary made by the first instead of making another.
  EXPECT_EQ(zpDocGetUserRestrictions(m.doc), dict);
  EXPECT_EQ(zpDocGetUserRestriction(nullptr, "LockLeft"), 0);
}

TEST_F(RestrictTest, OnlyAChangeMarksTheDocumentModified) {
  ASSERT_EQ(zpDocSetUserRestriction(m.doc, "LockLeft", 1), 0);
  EXPECT_EQ(zpDocGetUserRestriction(m.doc, "LockLeft"), 1);
  EXPECT_TRUE(zpDocIsModified(m.doc));
  // Cleared by hand, so the next check shows what setting the same value again does.
  zpDocChanges(m.doc)->modified = 0;
  ASSERT_EQ(zpDocSetUserRestriction(m.doc, "LockLeft", 1), 0);
  EXPECT_FALSE(zpDocIsModified(m.doc));
  ASSERT_EQ(zpDocSetUserRestriction(m.doc, "LockLeft", 0), 0);
  EXPECT_TRUE(zpDocIsModified(m.doc));
  EXPECT_EQ(zpDocGetUserRestriction(m.doc, "LockLeft"), 0);
}

TEST_F(RestrictTest, TemplateMarkIsNoRestriction) {
  ZPDict* dict = zpDocGetUserRestrictions(m.doc);
  ZPObj value;
  // Template is stored as false and still counts, because its presence is the mark. Restrictions
  // go by value: NoSystemFonts at false is none, NoTextResize at true is one.
  zpDictPut(dict, zpNameIntern("Template"), zpObjSetBool(0, &value));
  EXPECT_EQ(zpDocIsTemplate(m.doc), 1);
  EXPECT_EQ(zpDocHasUserRestrictions(m.doc), 0);
  zpDictPut(dict, zpNameIntern("NoSystemFonts"), zpObjSetBool(0, &value));
  EXPECT_EQ(zpDocHasUserRestrictions(m.doc), 0);
  zpDictPut(dict, zpNameIntern("NoTextResize"), zpObjSetBool(1, &value));
  EXPECT_EQ(zpDocHasUserRestrictions(m.doc), 1);
  zpDocClearTemplate(m.doc);
  EXPECT_EQ(zpDocIsTemplate(m.doc), 0);
  EXPECT_EQ(zpDocHasUserRestrictions(m.doc), 1);
}

}  // namespace

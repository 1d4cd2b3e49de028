/*
 * Tests the per-thread FreeType library, the glyph data kept in the context, and the table of
 * encoding names read from ecnames.txt. The fixture brackets its tests with zpdInit and zpdTerm
 * inside one ScopedGlobal; the test of a missing context leaves both calls out.
 */
#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include <thread>
#include "fonts/zpecnames.h"
#include "fonts/zpft.h"
#include "pdf/zpd.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "pdf/setup/zpsetup.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {
class FontsTest : public ::testing::Test {
 protected:
  // As a member it is built before SetUp and destroyed after TearDown, so zpdInit and zpdTerm both
  // run while it exists.
  ScopedGlobal global;
  void SetUp() override { ASSERT_EQ(zpdInit(), 0); }
  void TearDown() override { zpdTerm(); }
};
}  // namespace

TEST_F(FontsTest, EachThreadHasItsOwnFreeTypeLibrary) {
  if (!zpFtAvailable()) GTEST_SKIP() << "built without FreeType";
  FT_LibraryRec_* mine = zpGetFTLibrary();
  ASSERT_NE(mine, nullptr);
  FT_LibraryRec_* theirs = nullptr;
  std::thread worker([&] {
    dvkGlobalAttach(global.global);
    if (zpdInit() != 0) return;
    // The pointer is only compared after the join, not followed: zpdTerm has run on the worker by
    // then.
    theirs = zpGetFTLibrary();
    zpdTerm();
  });
  worker.join();
  EXPECT_NE(theirs, nullptr);
  EXPECT_NE(theirs, mine);
}

TEST_F(FontsTest, GlyphDataIsCreatedOncePerContext) {
  EXPECT_EQ(zpGetGlobal()->ftGlyphData, nullptr);  // only on first use
  ZPFtGlyphData* data = zpFtGlyphDataCreate();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(zpFtGlyphDataCreate(), data);
  EXPECT_EQ(data->glyph, nullptr);
  EXPECT_EQ(data->rows, 0u);
}

TEST(Fonts, GlyphDataNeedsAContext) {
  ScopedGlobal global;
  EXPECT_EQ(zpFtGlyphDataCreate(), nullptr);
}

TEST_F(FontsTest, EncodingNamesFileForms) {
  TempDir dir;
  // A line without a colon is skipped (it does not swallow the next one); leading blanks and the
  // blanks after the colon are dropped; a last line without a line end counts.
  writeFile(dir.file("ecnames.txt"), "\n\n  Batang:\xeb\xb0\x94\xed\x83\x95\nno colon here\nMS Mincho:\t Local2\r\n\r\nLast:L3");
  ASSERT_EQ(zpSetCMapFolder(dir.path.c_str()), 0);
  // The look-up goes from the text after the colon to the name before it.
  EXPECT_STREQ(zpECNamesFind("\xeb\xb0\x94\xed\x83\x95"), "Batang");
  EXPECT_STREQ(zpECNamesFind("Local2"), "MS Mincho");
  EXPECT_STREQ(zpECNamesFind("L3"), "Last");
  EXPECT_EQ(zpECNamesFind("here"), nullptr);
  EXPECT_EQ(zpECNamesFind(nullptr), nullptr);
  int pairs = 0;
  // The table ends with a pair whose first is null, so an empty file still gives a table that
  // holds just this end.
  for (const ZPECNamePair* p = zpGetEncodingNames(); p->first; p++) pairs++;
  EXPECT_EQ(pairs, 3);

  TempDir empty;
  writeFile(empty.file("ecnames.txt"), "");
  ASSERT_EQ(zpSetCMapFolder(empty.path.c_str()), 0);
  ASSERT_NE(zpGetEncodingNames(), nullptr);
  EXPECT_EQ(zpGetEncodingNames()->first, nullptr);
}

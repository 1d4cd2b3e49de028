// Characters of a selection that their fonts cannot show: the check after a run of typing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "edit/test_textedit_fixture.h"
#include "text/zptlchars.h"
#include "edit/zptlmissing.h"
#include "text/zptyping.h"
#include "text/zptlselect.h"

namespace {

using FontMissingChars = TextEditTest;

// A selection of the line's characters first to last (inclusive); freed by the caller.
ZPTLSelect* range(ZPTLine* l, int32_t first, int32_t last) { return zpTLSelectRange(l, first, l, last); }

}  // namespace

TEST_F(FontMissingChars, OnlyACharacterItsFontLacksIsMissing) {
  ZPTLine* l = placed("ab\n");
  // A private-use code stored as its Unicode value in the line's font, which has no glyph for it.
  {
    ZPEditOptions unicode;
    unicode.unicodeChars = 1;
    ZPTypingScope typing(&unicode);
    ASSERT_EQ(zpTLInsertChar(l, 2, ichar(0xE000), nullptr, 0, nullptr, nullptr), 0) << dvkErrorGetMessage();
  }
  ASSERT_EQ(text(l), u"ab\uE000\n");

  const struct {
    int32_t first, last;
    int missing;
    ichar code;
  } cases[] = {
      {0, 1, 0, 0},       // a b: codes of their font
      {0, 2, 1, 0xE000},  // the private-use code is not shown
      {2, 3, 1, 0xE000},  // with the paragraph mark after it, which counts for nothing
      {3, 3, 0, 0},       // the paragraph mark alone
  };
  for (const auto& c : cases) {
    ZPTLSelect* s = range(l, c.first, c.last);
    ASSERT_NE(s, nullptr) << c.first;
    ichar first = 0xFFFF;
    EXPECT_EQ(zpTLSelectHasMissingChars(s, &first), c.missing) << c.first << "-" << c.last;
    EXPECT_EQ(first, c.code) << c.first << "-" << c.last;
    free(s);
  }
  EXPECT_EQ(zpTLSelectHasMissingChars(nullptr, nullptr), 0);
}

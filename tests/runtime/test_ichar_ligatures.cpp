// The letters that text output gives for the typographic ligatures U+FB00-FB06, one unit at a time
// and over a whole text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"

TEST(IcharLigatureLetters, EachLigatureAndItsNeighbours) {
  struct Case {
    int unit;
    const char* letters;  // null: the unit is written as it is
  } cases[] = {
      {0xFB00, "ff"}, {0xFB01, "fi"}, {0xFB02, "fl"}, {0xFB03, "ffi"}, {0xFB04, "ffl"},
      // Long s + t reads as plain "st", as other readers give it.
      {0xFB05, "st"}, {0xFB06, "st"},
      // Just outside the range, the Armenian ligatures, and what the search table expands but a
      // reader's text keeps.
      {0xFAFF, nullptr}, {0xFB07, nullptr}, {0xFB13, nullptr}, {0x2153, nullptr}, {0x0132, nullptr}, {'f', nullptr},
      {0, nullptr}, {-1, nullptr},
  };
  for (const Case& c : cases) {
    const char* got = icharLigatureLetters(c.unit);
    if (c.letters)
      EXPECT_STREQ(got, c.letters) << std::hex << c.unit;
    else
      EXPECT_EQ(got, nullptr) << std::hex << c.unit;
  }
}

TEST(IcharLigatureLetters, WholeTexts) {
  ichar* out = istrExpandLigatureLetters(u"o\uFB03ce \uFB01rst \uFB05\uFB06 \u2153 \uFB13");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::u16string(out), u"office first stst \u2153 \uFB13");
  free(out);
  out = istrExpandLigatureLetters(u"");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out[0], 0);
  free(out);
  EXPECT_EQ(istrExpandLigatureLetters(nullptr), nullptr);
  // Out of memory: no text, and the failure recorded.
  dvkErrorClear();
  dvkMallocFailAfter(1);
  EXPECT_EQ(istrExpandLigatureLetters(u"\uFB00"), nullptr);
  dvkMallocFailAfter(0);
  EXPECT_NE(dvkErrorGetCode(), 0);
}

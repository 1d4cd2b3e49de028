// The text of a page-number field.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/pagenumber.h"

namespace {

TEST(PageNumberText, NumberPlusOffsetInEachStyle) {
  struct Case {
    int32_t page, offset;
    int style;
    const char16_t* text;  // nullptr: no text
  } cases[] = {
      {4, 1, DVK_PAGENUM_ROMAN_LOWER, u"v"},
      {4, 1, DVK_PAGENUM_ROMAN_UPPER, u"V"},
      {1994, 0, DVK_PAGENUM_ROMAN_UPPER, u"MCMXCIV"},
      {12, 0, DVK_PAGENUM_DECIMAL, u"12"},
      {2, -5, DVK_PAGENUM_DECIMAL, u"-3"},  // written with its sign
      {3, -3, DVK_PAGENUM_DECIMAL, u"0"},
      {3, -3, DVK_PAGENUM_ROMAN_LOWER, nullptr},  // no Roman numeral for 0
      {2147483647, 1, DVK_PAGENUM_DECIMAL, u"2147483648"},  // the sum does not wrap
      {1, 0, 7, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + " " + std::to_string(c.offset) + " " + std::to_string(c.style));
    ichar* text = dvkFormatPageNumber(c.page, c.style, c.offset, nullptr);
    if (!c.text) {
      EXPECT_EQ(text, nullptr);
    } else {
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(std::u16string(text), std::u16string(c.text));
    }
    free(text);
  }
}

}  // namespace

/*
 * Adds the offset to a page number and writes the sum as 8-bit text, which is widened into a new
 * text at the end.
 */
#include "runtime/pagenumber.h"

#include <cctype>
#include <cstdio>

#include "runtime/ichar.h"
#include "runtime/roman.h"

ichar* dvkFormatPageNumber(int32_t pageNumber, int style, int32_t offset, void*) {
  // Added in 64 bits, so 2147483647 plus 1 gives 2147483648.
  const int64_t number = int64_t(pageNumber) + offset;
  char text[40];
  if (style == DVK_PAGENUM_DECIMAL) {
    snprintf(text, sizeof text, "%lld", static_cast<long long>(number));
  } else if (style == DVK_PAGENUM_ROMAN_LOWER || style == DVK_PAGENUM_ROMAN_UPPER) {
    // Tested before the cast to unsigned, which would turn -1 into 4294967295.
    if (number < 1 || number > 3999999) return nullptr;
    char buffer[32];
    const char* roman = dvkToRoman(static_cast<uint32_t>(number), buffer);
    if (!roman) return nullptr;
    snprintf(text, sizeof text, "%s", roman);
    if (style == DVK_PAGENUM_ROMAN_UPPER)
      for (char* p = text; *p; p++) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
  } else {
    return nullptr;
  }
  return utf8toistrAlloc(text);
}

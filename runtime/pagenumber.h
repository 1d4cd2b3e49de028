// The text of a page-number field: the page number plus an offset, in decimal or as a Roman numeral.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

enum {
  DVK_PAGENUM_DECIMAL = 0,
  DVK_PAGENUM_ROMAN_LOWER = 1,
  DVK_PAGENUM_ROMAN_UPPER = 2,
};

// A new text (free()) of pageNumber (from 1) + offset in the style: decimal with its sign, or a Roman
// numeral. NULL when there is no such text: a Roman numeral of a number below 1 or above 3,999,999,
// an unknown style, or no memory (recorded).
ichar* dvkFormatPageNumber(int32_t pageNumber, int style, int32_t offset, void* unused);

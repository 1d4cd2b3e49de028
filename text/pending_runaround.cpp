/*
 * Holds two independent lookups without state: the number of values per path segment kind, and a
 * test of a text's last meaningful unit.
 */
#include "text/pending_runaround.h"

#include <initializer_list>

#include "content/zppath.h"
#include "runtime/ichar.h"

// Callers must test for -1 before using the result as a count; 0 is a valid answer, for a closing
// segment.
int zpPathSegValuesNeeded(uint8_t kind) {
  switch (kind) {
    case ZPSEG_MOVE:
    case ZPSEG_LINE: return 2;
    case ZPSEG_CURVE: return 6;
    case ZPSEG_CURVE_V:
    case ZPSEG_CURVE_Y:
    case ZPSEG_RECT:
    case ZPSEG_TWO_POINT: return 4;
    case ZPSEG_CIRCLE: return 3;
    case ZPSEG_CLOSE: return 0;
    default: return -1;
  }
}

// "Wait... " is trimmed to 7 units and gives 0, while "a..." has only 4 and gives 1.
int istrEndsPhrase(const ichar* text) {
  size_t n = istrlen(text);
  while (n > 0 && (icharIsSpace(text[n - 1]) || text[n - 1] == 0xE000)) n--;
  if (n == 0) return text && text[0] ? 1 : 0;  // white space alone closes; an empty text does not
  const ichar last = text[n - 1];
  if (icharIsAlnum(last) || last == 0x00AD) return 0;
  for (char c : {'#', '$', '&', '(', '*', '+', ',', '-', '<', '[', '{', '~', '@'})
    if (last == ichar(c)) return 0;
  // An ellipsis after some text leaves the phrase open.
  if (last == u'.' && n >= 5 && text[n - 2] == u'.' && text[n - 3] == u'.') return 0;
  return 1;
}

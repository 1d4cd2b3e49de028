// Roman numerals: for page labels and for numbering.
#include <cstdio>
#include <cstring>

#include "runtime/global.h"
#include "runtime/roman.h"

namespace {
// One, five and ten of each decimal place; thousands go on in capitals.
constexpr char kLetters[7][3] = {{'i', 'v', 'x'}, {'x', 'l', 'c'}, {'c', 'd', 'm'}, {'m', 'V', 'X'},
                                 {'X', 'L', 'C'}, {'C', 'D', 'M'}, {'M', 0, 0}};

// The plain letters of digit d (1 to 9) at a place: subtractive 4 and 9.
int placeLetters(int d, int place, char* out) {
  char one = kLetters[place][0], five = kLetters[place][1], ten = kLetters[place][2];
  int len = 0;
  if (d == 9) {
    out[len++] = one;
    out[len++] = ten;
  } else if (d == 4) {
    out[len++] = one;
    out[len++] = five;
  } else {
    if (d >= 5) out[len++] = five;
    for (int i = 0; i < d % 5; i++) out[len++] = one;
  }
  return len;
}
}  // namespace

char* dvkToRoman(uint32_t n, char* buffer) {
  if (!buffer || n > 3999999) return nullptr;
  char* pos = buffer + 31;
  *pos = 0;
  for (int place = 0; n; place++, n /= 10) {
    char digit[5];
    int len = n % 10 ? placeLetters(static_cast<int>(n % 10), place, digit) : 0;
    pos -= len;
    memcpy(pos, digit, static_cast<size_t>(len));
  }
  return pos;
}


int dvkRomanDigit(char digit, int position, char* out) {
  if (!out) return -1;
  out[0] = 0;
  if (digit < '1' || digit > '9') return 0;  // 0 and a sign write nothing
  int d = digit - '0';
  if (position < 0 || position > 6 || (position == 6 && d >= 5)) return -1;
  char one = kLetters[position][0], five = kLetters[position][1], ten = kLetters[position][2];
  if (position == 3 && d >= 6) one = 'I';
  int n = 0;
  switch (d) {
    case 4:
      if (position == 3 || position == 6) {
        for (int i = 0; i < 4; i++) out[n++] = one;
      } else {
        out[n++] = one;
        out[n++] = five;
      }
      break;
    case 9:
      out[n++] = one;
      out[n++] = ten;
      break;
    default:
      if (d >= 5) out[n++] = five;
      for (int i = 0; i < d % 5; i++) out[n++] = one;
      break;
  }
  out[n] = 0;
  return n;
}

const char* dvkRomanNumeral(int32_t number) {
  char* out = dvkGlobalScratch()->roman;
  out[0] = 0;
  char decimal[16];
  snprintf(decimal, sizeof decimal, "%d", number);
  int digits = 0;
  for (const char* p = decimal; *p; p++)
    if (*p >= '0' && *p <= '9') digits++;
  size_t o = 0;
  for (const char* p = decimal; *p; p++) {
    int position = (*p >= '0' && *p <= '9') ? --digits : digits;
    char letters[8];
    int n = dvkRomanDigit(*p, position, letters);
    if (n < 0) {
      out[0] = 0;  // beyond the letters of the table
      return out;
    }
    memcpy(out + o, letters, static_cast<size_t>(n));
    o += static_cast<size_t>(n);
  }
  out[o] = 0;
  return out;
}

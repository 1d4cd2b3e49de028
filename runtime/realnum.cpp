// Real numbers for file output, independent of the process locale.
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <ctime>
#include <locale.h>

#include "runtime/diag.h"
#include "runtime/global.h"
#include "runtime/clocale.h"
#include "runtime/realnum.h"

namespace {
bool isRealFormat(const char* format) { return dvkFormatHasOneConversion(format, "fFeEgGaA", true); }

void trimNumber(char* text) {
  char* point = strchr(text, '.');
  if (point && !strpbrk(text, "eEnNiI")) {
    size_t len = strlen(text);
    while (len > 0 && text[len - 1] == '0') text[--len] = 0;
    if (len > 0 && text[len - 1] == '.') {
      text[--len] = 0;
      // Only a sign, padding and zeros before the point: the value is zero.
      bool zero = true;
      for (char* p = text; *p && zero; p++) zero = *p == '0' || *p == '-' || *p == '+' || *p == ' ';
      if (zero) strcpy(text, "0");
    }
  }
  if (strcmp(text, "-0") == 0) strcpy(text, "0");
}

// The precision of a plain "%.Nf" (or "%.Nlf") format, or -1 for any other format.
int plainFixedPrecision(const char* format) {
  if (format[0] != '%' || format[1] != '.') return -1;
  const char* p = format + 2;
  int precision = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9' && digits < 3; p++, digits++) precision = precision * 10 + (*p - '0');
  if (digits == 0) return -1;
  if (*p == 'l') p++;
  return p[0] == 'f' && p[1] == 0 ? precision : -1;
}

// The next of the thread's number-text slots (per thread, so the index needs no lock).
char* nextSlot() {
  DVKScratch* scratch = dvkGlobalScratch();
  scratch->numberSlot = (scratch->numberSlot + 1) % 100;
  if (scratch->numberSlot < 0) scratch->numberSlot = 0;
  return scratch->numberText[scratch->numberSlot];
}

}  // namespace

namespace {

constexpr double kPow10[] = {1, 10, 100, 1000, 1e4, 1e5, 1e6};

// dvkFixedToChars for the numbers a content stream is made of (up to 6 decimals, under 2^31 once
// scaled), in integers: the digits of to_chars without its exact-decimal machinery. The scaled
// value is off by at most 2^-22, so the rounding is the exact value's unless the scaled value lies
// that close to a half, where it gives way (0) to to_chars. The text reads back as its digits over a
// power of ten, both exact doubles, so as their correctly rounded quotient (*asRead).
size_t smallFixed(char* out, size_t size, double x, int precision, double* asRead) {
  if (precision > 6) return 0;
  double scaled = x * kPow10[precision];
  if (!(std::fabs(scaled) < 2147483648.0)) return 0;
  double whole = std::floor(scaled);
  double rest = scaled - whole;
  if (std::fabs(rest - 0.5) < 1e-6) return 0;
  int64_t n = static_cast<int64_t>(whole) + (rest > 0.5 ? 1 : 0);
  char digits[24];
  char* d = digits + sizeof digits;
  uint64_t u = n < 0 ? uint64_t(-n) : uint64_t(n);
  // The decimals, their trailing zeros left out, then the whole part.
  int places = precision;
  while (places > 0 && u % 10 == 0) {
    u /= 10;
    places--;
  }
  for (int i = 0; i < places; i++) {
    *--d = char('0' + u % 10);
    u /= 10;
  }
  if (places > 0) *--d = '.';
  do {
    *--d = char('0' + u % 10);
    u /= 10;
  } while (u);
  if (n < 0) *--d = '-';
  size_t length = static_cast<size_t>(digits + sizeof digits - d);
  if (length >= size) return 0;
  memcpy(out, d, length);
  out[length] = 0;
  if (asRead) {
    uint64_t kept = n < 0 ? uint64_t(-n) : uint64_t(n);
    for (int i = places; i < precision; i++) kept /= 10;
    double value = double(kept) / kPow10[places];
    *asRead = n < 0 ? -value : value;
  }
  return length;
}

}  // namespace

size_t dvkFixedToChars(char* out, size_t size, double x, int precision, double* asRead) {
  if (!out || size == 0) return 0;
  *out = 0;
  if (!std::isfinite(x) || precision < 0) return 0;
  if (size_t length = smallFixed(out, size, x, precision, asRead)) return length;
  auto result = std::to_chars(out, out + size - 1, x, std::chars_format::fixed, precision);
  if (result.ec != std::errc()) return 0;
  char* end = result.ptr;
  if (precision > 0) {
    while (end[-1] == '0') end--;
    if (end[-1] == '.') end--;
  }
  *end = 0;
  // Only a sign and zeros left: the value is zero.
  if (out[0] == '-' && out[1] == '0' && out[2] == 0) {
    out[0] = '0';
    out[1] = 0;
    end = out + 1;
  }
  if (asRead) {
    double value = 0;
    auto back = std::from_chars(out, end, value);
    *asRead = back.ec == std::errc() ? value : x;
  }
  return static_cast<size_t>(end - out);
}

const char* dvkFloatToStrFmt(double x, const char* format) {
  char* out = nextSlot();
  const size_t size = sizeof dvkGlobalScratch()->numberText[0];
  // A plain "%.Nf" is a real format: only another one is checked (for every number written).
  int plain = format ? plainFixedPrecision(format) : -1;
  if (plain < 0 && !isRealFormat(format)) {
    format = "%.3f";
    plain = 3;
  }
  // The common plain form goes through std::to_chars, which gives printf's digits (both round the
  // exact binary value) without its cost or the locale switch; anything else, or a number too long
  // for the slot, takes printf.
  int precision = std::isfinite(x) ? plain : -1;
  if (precision >= 0 && dvkFixedToChars(out, size, x, precision)) return out;
  {
    DVKCLocaleScope scope;
    int n = snprintf(out, size, format, x);
    // Never hand out a truncated number: fall back to whole units, then to the shortest exact form.
    if (n < 0 || static_cast<size_t>(n) >= size) n = snprintf(out, size, "%.0f", x);
    if (n < 0 || static_cast<size_t>(n) >= size) snprintf(out, size, "%.17g", x);
  }
  trimNumber(out);
  return out;
}

const char* dvkFloatToStr(double x) {
  const char* format = dvkGlobalGetRealFormat();
  if (!format || !*format) format = "%.3f";
  const char* text = dvkFloatToStrFmt(x, format);
  if (x != 0 && strcmp(text, "0") == 0) text = dvkFloatToStrFmt(x, "%f");
  return text;
}

const char* dvkRealToStr(double x) { return dvkFloatToStr(x); }

const char* dvkRealToShortest(float x) {
  if (!std::isfinite(x)) return nullptr;
  const size_t size = sizeof dvkGlobalScratch()->numberText[0];
  // Whole numbers below 2^24 are exact in a float, so their shortest digits are the integer's own
  // (minus zero is "0"): most operands of a content stream are, and they skip the digit search.
  if (std::fabs(x) < 16777216.0f && x == std::trunc(x)) {
    char* out = nextSlot();
    auto whole = std::to_chars(out, out + size - 1, static_cast<int32_t>(x));
    *whole.ptr = 0;
    return out;
  }
  // The shortest digits come in exponent form ("1e+20", "4.2e-03"), which is then written out in
  // plain notation: fixed form would print all the digits of a large float (100000002004087734272).
  char scientific[32];
  auto result = std::to_chars(scientific, scientific + sizeof scientific, x, std::chars_format::scientific);
  if (result.ec != std::errc()) return nullptr;
  *result.ptr = 0;
  const char* p = scientific;
  bool negative = *p == '-';
  if (negative) p++;
  char digits[32];
  int count = 0;
  bool nonZero = false;
  for (; *p && *p != 'e'; p++) {
    if (*p == '.') continue;
    nonZero = nonZero || *p != '0';
    digits[count++] = *p;
  }
  int exponent = *p == 'e' ? atoi(p + 1) : 0;
  // The longest text (the smallest subnormal, negative) is 48 characters: a slot holds it.
  char text[128];
  size_t n = 0;
  if (!nonZero) {
    text[n++] = '0';  // also minus zero
  } else {
    if (negative) text[n++] = '-';
    int point = exponent + 1;  // digits before the decimal point
    if (point < -64 || point > 64) return nullptr;
    if (point >= count) {
      memcpy(text + n, digits, size_t(count));
      n += size_t(count);
      for (int i = count; i < point; i++) text[n++] = '0';
      // Beyond the integers a reader must take, a whole number keeps its point: read as an
      // integer it overflows, and some readers then drop the object that holds it.
      if (std::fabs(x) >= 2147483648.0f) {
        text[n++] = '.';
        text[n++] = '0';
      }
    } else if (point <= 0) {
      text[n++] = '0';
      text[n++] = '.';
      for (int i = 0; i < -point; i++) text[n++] = '0';
      memcpy(text + n, digits, size_t(count));
      n += size_t(count);
    } else {
      memcpy(text + n, digits, size_t(point));
      n += size_t(point);
      text[n++] = '.';
      memcpy(text + n, digits + point, size_t(count - point));
      n += size_t(count - point);
    }
  }
  if (n >= size) return nullptr;
  char* out = nextSlot();
  memcpy(out, text, n);
  out[n] = 0;
  return out;
}

bool dvkFormatHasOneConversion(const char* format, const char* conversions, bool allowLong) {
  if (!format || !*format || !conversions) return false;
  int count = 0;
  for (const char* p = format; *p; p++) {
    if (*p != '%') continue;
    p++;
    if (*p == '%') continue;
    while (*p && strchr("-+ #0", *p)) p++;
    while (*p >= '0' && *p <= '9') p++;
    if (*p == '.') {
      p++;
      while (*p >= '0' && *p <= '9') p++;
    }
    if (allowLong && *p == 'l') p++;  // 'L' (long double) would read the wrong argument
    if (!*p || !strchr(conversions, *p)) return false;
    count++;
  }
  return count == 1;
}

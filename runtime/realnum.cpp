// Real numbers for file output, independent of the process locale.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <locale.h>

#include "runtime/diag.h"
#include "runtime/global.h"
#include "runtime/clocale.h"
#include "runtime/realnum.h"

namespace {
// A format is accepted when it holds exactly one floating-point conversion (with flags, width,
// precision and an optional 'l') and otherwise only literal text or "%%": the format reaches printf.
bool isRealFormat(const char* format) {
  if (!format || !*format) return false;
  int conversions = 0;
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
    if (*p == 'l' || *p == 'L') {
      if (*p == 'L') return false;  // long double would read the wrong argument
      p++;
    }
    if (!*p || !strchr("fFeEgGaA", *p)) return false;
    conversions++;
  }
  return conversions == 1;
}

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

}  // namespace

const char* dvkFloatToStrFmt(double x, const char* format) {
  DVKScratch* scratch = dvkGlobalScratch();
  // The slots are per thread, so the index needs no lock.
  scratch->numberSlot = (scratch->numberSlot + 1) % 100;
  if (scratch->numberSlot < 0) scratch->numberSlot = 0;
  char* out = scratch->numberText[scratch->numberSlot];
  const size_t size = sizeof scratch->numberText[0];
  if (!isRealFormat(format)) format = "%.3f";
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

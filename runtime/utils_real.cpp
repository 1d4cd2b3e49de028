// Real numbers for file output and PDF dates, independent of the process locale.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <locale.h>

#include "runtime/diag.h"
#include "runtime/global.h"
#include "runtime/utils.h"

namespace {

// One "C" locale object for the process; locale objects are read-only, so threads share it.
locale_t cLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// Switches the calling thread to the C locale for the lifetime of the object.
struct CLocaleScope {
  locale_t previous = static_cast<locale_t>(0);
  bool active = false;
  CLocaleScope() {
    if (locale_t loc = cLocale()) {
      previous = uselocale(loc);
      active = previous != static_cast<locale_t>(0);
    }
  }
  ~CLocaleScope() {
    if (active) uselocale(previous);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;
};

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
    CLocaleScope scope;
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

// ---- Dates ----------------------------------------------------------------------------------

namespace {

// The value of up to count leading decimal digits (0 when there are none).
int digitsValue(const char* p, int count) {
  int value = 0;
  for (int i = 0; i < count && p[i] >= '0' && p[i] <= '9'; i++) value = value * 10 + (p[i] - '0');
  return value;
}

// dvkPdfDateParse; *zoned tells whether a zone was applied (the fields are then universal time).
int parsePdfDate(struct tm* out, const char* text, char* work, bool* zoned) {
  *zoned = false;
  if (!out || !text) return -1;
  char local[200];
  char* buffer = work ? work : local;
  size_t n = 0;
  while (n < 199 && text[n]) {
    buffer[n] = text[n];
    n++;
  }
  buffer[n] = 0;
  const char* s = buffer;
  if (s[0] == 'D' && s[1] == ':') s += 2;
  for (int i = 0; i < 14; i++)
    if (s[i] < '0' || s[i] > '9') return -1;
  size_t len = strlen(s);

  struct tm t = {};
  t.tm_year = digitsValue(s, 4) - 1900;
  t.tm_mon = digitsValue(s + 4, 2) - 1;
  t.tm_mday = digitsValue(s + 6, 2);
  t.tm_hour = digitsValue(s + 8, 2);
  t.tm_min = digitsValue(s + 10, 2);
  t.tm_sec = digitsValue(s + 12, 2);
  t.tm_wday = 0;
  t.tm_yday = 0;
  t.tm_isdst = -1;

  if ((s[14] == '+' || s[14] == '-') && len > 16) {
    int hours = digitsValue(s + 15, 2);
    int minutes = 0;
    if (s[17] == '\'' && len >= 20) minutes = digitsValue(s + 18, 2);
    if (s[14] == '+') {
      hours = -hours;
      minutes = -minutes;
    }
    t.tm_hour += hours;
    t.tm_min += minutes;
    // Normalised as universal time, so no daylight-saving rule of the local zone moves the fields.
    t.tm_isdst = 0;
    timegm(&t);
    t.tm_isdst = 0;
    *zoned = true;
  }
  *out = t;
  return 0;
}

}  // namespace

const char* dvkPdfDateNow() {
  char* out = dvkGlobalScratch()->pdfDate;
  time_t now = time(nullptr);
  struct tm t;
  if (!localtime_r(&now, &t) || strftime_l(out, sizeof dvkGlobalScratch()->pdfDate, "D:%Y%m%d%H%M%S", &t, cLocale()) == 0)
    out[0] = 0;
  return out;
}

int dvkPdfDateParse(struct tm* out, const char* text, char* work) {
  bool zoned;
  return parsePdfDate(out, text, work, &zoned);
}

int pdDate2Str(char* out, const char* format, const char* date) {
  if (!out || !format || !date) {
    DVKERR(DVK_ERR_MISSING_ARGS, "pdDate2Str");
    return DVK_ERR_MISSING_ARGS;
  }
  out[0] = 0;
  struct tm t;
  bool zoned;
  if (parsePdfDate(&t, date, nullptr, &zoned) != 0) {
    DVKERR(DVK_ERR_BAD_DATE, "pdDate2Str");
    return DVK_ERR_BAD_DATE;
  }
  // Out-of-range fields (month 13, second 60 ...) are carried over, so strftime sees a real date.
  t.tm_isdst = 0;
  timegm(&t);
  if (!*format) return 0;
  if (strftime_l(out, 199, format, &t, cLocale()) == 0) {
    out[0] = 0;
    DVKERR(DVK_ERR_BAD_DATE, "pdDate2Str");
    return DVK_ERR_BAD_DATE;
  }
  return 0;
}

time_t dvkPdfDateToTime(const char* text) {
  if (!text) return -1;
  struct tm t;
  bool zoned;
  if (parsePdfDate(&t, text, nullptr, &zoned) != 0) return 0;
  // A date with a zone names one instant; without one it is read as local time.
  time_t result = zoned ? timegm(&t) : mktime(&t);
  return result == static_cast<time_t>(-1) ? 0 : result;
}

// PDF dates ("D:YYYYMMDDHHmmSSOHH'mm"), independent of the process locale.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "runtime/clocale.h"
#include "runtime/diag.h"
#include "runtime/global.h"
#include "runtime/pdfdate.h"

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
  if (!localtime_r(&now, &t) || strftime_l(out, sizeof dvkGlobalScratch()->pdfDate, "D:%Y%m%d%H%M%S", &t, dvkCLocale()) == 0)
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
  if (strftime_l(out, 199, format, &t, dvkCLocale()) == 0) {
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

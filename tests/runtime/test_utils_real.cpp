// Real-number texts and PDF dates: exact output, whatever the process locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <thread>

#include "platform/process.h"
#include "runtime/diag.h"
#include "runtime/global.h"
#include "runtime/pdfdate.h"
#include "runtime/realnum.h"
#include "runtime/utils.h"
#include "testutil.h"

// glibc keeps the LOCPATH list it parses in setlocale for good; that is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace {

struct RealText : ::testing::Test {
  ScopedGlobal global;
  void SetUp() override { dvkErrorClear(); }
};

TEST_F(RealText, FloatToStrTrimsZeros) {
  struct Case {
    double x;
    const char* text;
  } cases[] = {{2.5, "2.5"},        {3.0, "3"},          {0.0004, "0.0004"}, {0.0000001, "0"},
               {0.0, "0"},          {-0.0, "0"},         {-0.0001, "-0.0001"}, {100.0, "100"},
               {-12.125, "-12.125"}, {1234567.5, "1234567.5"}, {10.0, "10"}, {-0.0000001, "0"}};
  for (const Case& c : cases) EXPECT_STREQ(dvkFloatToStr(c.x), c.text) << c.x;
  EXPECT_STREQ(dvkRealToStr(0.5), "0.5");
}

TEST_F(RealText, FloatToStrFmtWithOtherFormats) {
  EXPECT_STREQ(dvkFloatToStrFmt(1.23456, "%.2f"), "1.23");
  EXPECT_STREQ(dvkFloatToStrFmt(0.001, "%.2f"), "0");
  EXPECT_STREQ(dvkFloatToStrFmt(-0.001, "%.2f"), "0");
  EXPECT_STREQ(dvkFloatToStrFmt(20.0, "%.0f"), "20");  // no point: the zeros are digits
  EXPECT_STREQ(dvkFloatToStrFmt(-0.3, "%.0f"), "0");
  // Formats that are not one floating-point conversion never reach printf.
  EXPECT_STREQ(dvkFloatToStrFmt(1.5, "%s"), "1.5");
  EXPECT_STREQ(dvkFloatToStrFmt(1.5, "%f %f"), "1.5");
  EXPECT_STREQ(dvkFloatToStrFmt(1.5, nullptr), "1.5");
}

TEST_F(RealText, FixedFormatsRoundAsPrintfDoes) {
  // Exact binary ties, values just off a tie, the float values the writers pass, signs near zero,
  // and numbers whose digits nearly fill a slot: the text is C printf's, trimmed.
  const double values[] = {0.125, 0.375, 2.5, -2.5, 1.0005, 0.0005, 1e-7, -1e-7, 0.1f, 612.3f, -71.4f,
                           0.30000000000000004, 1234567.8905, 123456789012345678.0, 1e40, -1e40, 1e300};
  const char* formats[] = {"%.0f", "%.2f", "%.3f", "%.4f", "%.5f", "%.3lf", "%f", "%.17f"};
  for (const char* format : formats) {
    for (double x : values) {
      SCOPED_TRACE(std::string(format) + " " + std::to_string(x));
      char expected[64];
      int n = snprintf(expected, sizeof expected, format, x);
      if (n < 0 || n >= 50) continue;  // longer than a slot: its own fallbacks, tested above
      std::string trimmed = expected;
      if (trimmed.find('.') != std::string::npos) {
        while (trimmed.back() == '0') trimmed.pop_back();
        if (trimmed.back() == '.') trimmed.pop_back();
      }
      if (trimmed == "-0" || trimmed.empty()) trimmed = "0";
      EXPECT_EQ(std::string(dvkFloatToStrFmt(x, format)), trimmed);
    }
  }
}

TEST_F(RealText, GlobalFormatIsHonoured) {
  dvkGlobalSetRealFormat("%.1f");
  EXPECT_STREQ(dvkFloatToStr(2.46), "2.5");
  EXPECT_STREQ(dvkFloatToStr(0.04), "0.04");  // 0.0 at one digit, so printed again with %f
  dvkGlobalSetRealFormat("%.3f");
}

TEST_F(RealText, HugeValuesAreNotTruncated) {
  std::string text = dvkFloatToStr(1e40);
  EXPECT_EQ(text, "10000000000000000303786028427003666890752");
  EXPECT_EQ(strtod(dvkFloatToStr(1e300), nullptr), 1e300);
}

TEST_F(RealText, HundredSlotsStayValid) {
  const char* results[100];
  for (int i = 0; i < 100; i++) results[i] = dvkFloatToStr(i + 0.5);
  for (int i = 0; i < 100; i++) EXPECT_EQ(std::string(results[i]), std::to_string(i) + ".5");
  const char* again = dvkFloatToStr(7.25);
  EXPECT_EQ(again, results[0]);  // the 101st call reuses the first slot
}

TEST_F(RealText, SlotsArePerThread) {
  const char* mine = dvkFloatToStr(1.5);
  std::thread worker([] {
    for (int i = 0; i < 1000; i++) dvkFloatToStrFmt(9.75, "%.2f");
  });
  worker.join();
  EXPECT_STREQ(mine, "1.5");
}

// A locale whose decimal point is a comma: an installed one, or one built for the test run with
// localedef (LOCPATH points at it). Empty when neither can be had.
std::string commaLocale() {
  static std::string name = [] {
    auto hasComma = [](const char* candidate) {
      locale_t loc = newlocale(LC_NUMERIC_MASK, candidate, static_cast<locale_t>(0));
      if (!loc) return false;
      bool comma = strcmp(nl_langinfo_l(RADIXCHAR, loc), ",") == 0;
      freelocale(loc);
      return comma;
    };
    for (const char* candidate : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "ru_RU.UTF-8"})
      if (hasComma(candidate)) return std::string(candidate);
    static TempDir dir;
    std::string target = dir.file("de_DE.UTF-8");
    const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", target.c_str(), nullptr};
    int status = -1;
    if (platformRunProcess(argv, 60000, nullptr, &status, nullptr) != PLATFORM_PROCESS_EXITED || status != 0)
      return std::string();
    setenv("LOCPATH", dir.path.c_str(), 1);
    return hasComma("de_DE.UTF-8") ? std::string("de_DE.UTF-8") : std::string();
  }();
  return name;
}

// A process locale with a decimal comma must not change what goes into files.
TEST_F(RealText, ProcessLocaleWithCommaDoesNotChangeOutput) {
  std::string comma = commaLocale();
  if (comma.empty()) GTEST_SKIP() << "no locale with a decimal comma can be had";
  std::string old = setlocale(LC_ALL, nullptr);
  ASSERT_NE(setlocale(LC_ALL, comma.c_str()), nullptr);
  char check[16];
  snprintf(check, sizeof check, "%.1f", 1.5);
  EXPECT_STREQ(check, "1,5");  // the locale is really in force
  EXPECT_STREQ(dvkFloatToStr(2.5), "2.5");
  EXPECT_STREQ(dvkFloatToStrFmt(1234.5678, "%.2f"), "1234.57");
  EXPECT_STREQ(dvkFloatToStrFmt(-0.001, "%.2f"), "0");
  char out[200];
  EXPECT_EQ(pdDate2Str(out, "%a %d %b", "D:20240115153000"), 0);
  EXPECT_STREQ(out, "Mon 15 Jan");
  setlocale(LC_ALL, old.c_str());
}

// The thread's own locale (uselocale) is left as it was, and a comma there changes nothing either.
TEST_F(RealText, ThreadLocaleIsRestoredAndIgnored) {
  locale_t base = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (!base) base = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  ASSERT_TRUE(base);
  locale_t previous = uselocale(base);
  EXPECT_STREQ(dvkFloatToStr(0.125), "0.125");
  EXPECT_EQ(uselocale(static_cast<locale_t>(0)), base);  // our switch to "C" was undone
  std::string comma = commaLocale();
  if (!comma.empty()) {
    locale_t commaBased = newlocale(LC_NUMERIC_MASK, comma.c_str(), duplocale(base));
    ASSERT_TRUE(commaBased);
    uselocale(commaBased);
    char check[16];
    snprintf(check, sizeof check, "%.1f", 1.5);
    EXPECT_STREQ(check, "1,5");
    EXPECT_STREQ(dvkFloatToStr(1.5), "1.5");
    EXPECT_STREQ(dvkFloatToStrFmt(0.25, "%.3f"), "0.25");
    EXPECT_EQ(uselocale(static_cast<locale_t>(0)), commaBased);
    uselocale(base);
    freelocale(commaBased);
  }
  uselocale(previous);
  freelocale(base);
}

// ---- Dates ----------------------------------------------------------------------------------

struct Dates : RealText {
  std::string oldTz;
  bool hadTz = false;
  void SetUp() override {
    RealText::SetUp();
    if (const char* tz = getenv("TZ")) {
      hadTz = true;
      oldTz = tz;
    }
  }
  void TearDown() override {
    if (hadTz)
      setenv("TZ", oldTz.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  void useZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
};

TEST_F(Dates, ParseFields) {
  struct tm t;
  char work[200];
  ASSERT_EQ(dvkPdfDateParse(&t, "D:20240229153045", work), 0);
  EXPECT_EQ(t.tm_year, 124);
  EXPECT_EQ(t.tm_mon, 1);
  EXPECT_EQ(t.tm_mday, 29);
  EXPECT_EQ(t.tm_hour, 15);
  EXPECT_EQ(t.tm_min, 30);
  EXPECT_EQ(t.tm_sec, 45);
  ASSERT_EQ(dvkPdfDateParse(&t, "20240229153045Z", nullptr), 0);  // "Z" is no zone
  EXPECT_EQ(t.tm_hour, 15);
  EXPECT_EQ(dvkPdfDateParse(&t, "D:2024022915304", nullptr), -1);
  EXPECT_EQ(dvkPdfDateParse(&t, "D:2024-02-29", nullptr), -1);
  EXPECT_EQ(dvkPdfDateParse(&t, nullptr, nullptr), -1);
  EXPECT_EQ(dvkPdfDateParse(nullptr, "D:20240229153045", nullptr), -1);
}

TEST_F(Dates, ParseAppliesZone) {
  struct tm t;
  ASSERT_EQ(dvkPdfDateParse(&t, "D:20231231233000-05'30", nullptr), 0);
  EXPECT_EQ(t.tm_year, 124);  // 23:30 at -05:30 is 05:00 on the next day, universal time
  EXPECT_EQ(t.tm_mon, 0);
  EXPECT_EQ(t.tm_mday, 1);
  EXPECT_EQ(t.tm_hour, 5);
  EXPECT_EQ(t.tm_min, 0);
  ASSERT_EQ(dvkPdfDateParse(&t, "D:20230601120000+02", nullptr), 0);  // hours only
  EXPECT_EQ(t.tm_hour, 10);
  ASSERT_EQ(dvkPdfDateParse(&t, "D:20230601120000+2", nullptr), 0);  // too short for a zone
  EXPECT_EQ(t.tm_hour, 12);
}

TEST_F(Dates, ZoneNormalisationIgnoresLocalDaylightSaving) {
  useZone("Europe/Berlin");
  struct tm t;
  // 02:30 UTC on the night clocks go forward in Berlin; the fields stay as written.
  ASSERT_EQ(dvkPdfDateParse(&t, "D:20240331033000+01'00", nullptr), 0);
  EXPECT_EQ(t.tm_hour, 2);
  EXPECT_EQ(t.tm_min, 30);
}

TEST_F(Dates, DateToStr) {
  char out[200];
  ASSERT_EQ(pdDate2Str(out, "%H:%M", "D:20240115153000+01'00"), 0);
  EXPECT_STREQ(out, "14:30");
  ASSERT_EQ(pdDate2Str(out, "%Y-%m-%d", "D:20240115"
                                        "000000"),
            0);
  EXPECT_STREQ(out, "2024-01-15");
  EXPECT_EQ(pdDate2Str(out, "%H", "not a date"), DVK_ERR_BAD_DATE);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_BAD_DATE);
  EXPECT_STREQ(dvkErrorGetMessage(), "pdDate2Str");
  EXPECT_EQ(pdDate2Str(nullptr, "%H", "D:20240115153000"), DVK_ERR_MISSING_ARGS);
  EXPECT_EQ(pdDate2Str(out, nullptr, "D:20240115153000"), DVK_ERR_MISSING_ARGS);
  // An output longer than 198 characters is refused, not cut.
  std::string longFormat(150, 'x');
  longFormat += "%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y";  // 202 characters
  EXPECT_EQ(pdDate2Str(out, longFormat.c_str(), "D:20240115153000"), DVK_ERR_BAD_DATE);
}

TEST_F(Dates, DateToTime) {
  useZone("UTC");
  EXPECT_EQ(dvkPdfDateToTime("D:19700101000100"), 60);
  EXPECT_EQ(dvkPdfDateToTime("bad"), 0);
  EXPECT_EQ(dvkPdfDateToTime(nullptr), -1);
  useZone("America/New_York");
  // Without a zone: local time (EST is UTC-5 in January).
  EXPECT_EQ(dvkPdfDateToTime("D:20240115120000"), 1705338000);
  // With a zone: that instant, whatever the local zone.
  EXPECT_EQ(dvkPdfDateToTime("D:20240115120000+01'00"), 1705316400);
}

TEST_F(Dates, NowHasTheFormAndParses) {
  const char* now = dvkPdfDateNow();
  ASSERT_EQ(strlen(now), 16u);
  EXPECT_EQ(std::string(now, 2), "D:");
  for (int i = 2; i < 16; i++) EXPECT_TRUE(now[i] >= '0' && now[i] <= '9');
  EXPECT_EQ(now, dvkGlobalScratch()->pdfDate);
  time_t parsed = dvkPdfDateToTime(now);
  EXPECT_LE(std::llabs(static_cast<long long>(parsed - time(nullptr))), 5);
}

}  // namespace

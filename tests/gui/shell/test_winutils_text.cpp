// The locale and text helpers: patterns, code pages, error texts, fields and names.
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "gui/view/dravikwinutils.h"
#include "platform/gui/strings.h"
#include "runtime/ichar.h"
#include "testutil.h"

namespace {

// Checks the text helpers by comparing tables of inputs with literal results. The pattern tests
// take a fixed time from at() and fixed names from englishNames(), so neither the clock nor the
// machine's locale affects them. The test of the user's own patterns goes through ICU instead and
// wraps each block in ScopedTimeLocale, which changes the locale and time zone for the whole
// process and puts both back at the end of the block. The remaining tests cover code pages,
// decoding, error texts, delimited fields and field type names.
std::tm at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 2024 and 3 are stored as 124 and 2.
  t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
  t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second;
  // timegm reads the fields as UTC, whatever TZ says. Without this step tm_wday would stay 0 and
  // "ddd" would name each date a Sunday.
  std::time_t seconds = timegm(&t);  // fills the week day
  gmtime_r(&seconds, &t);
  return t;
}

// The arrays are in the order of tm_wday (0 is Sunday) and tm_mon (0 is January). Abbreviations
// are the first three letters, so "Tuesday" gives "Tue".
LocaleNames englishNames() {
  LocaleNames n;
  const char* days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                          "July",    "August",   "September", "October", "November", "December"};
  for (int i = 0; i < 7; ++i) n.day[i] = days[i], n.dayAbbrev[i] = wxString(days[i]).Left(3);
  for (int i = 0; i < 12; ++i) n.month[i] = months[i], n.monthAbbrev[i] = wxString(months[i]).Left(3);
  n.am = "AM", n.pm = "PM";
  return n;
}

// Sets the ICU locale and the time zone (UTC) for one test.
struct ScopedTimeLocale {
  // Members are destroyed in reverse order, so this one must be declared before tz: its tzset()
  // then runs last and rereads the restored TZ.
  struct TzReset {
    ~TzReset() { tzset(); }  // after TZ is put back
  } reset;
  ScopedEnv tz{"TZ", "UTC"};
  // Initialised before the constructor body runs, so it holds the default from before the switch.
  icu::Locale previous = icu::Locale::getDefault();
  explicit ScopedTimeLocale(const char* locale) {
    tzset();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(locale), status);
  }
  ~ScopedTimeLocale() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(previous, status);
  }
};

// Quotes behave differently by place: inside quoted text a doubled quote vanishes ("It''s" gives
// "Its"), outside it gives one apostrophe. A single y is the year's last digit, 4 for 2024.
TEST(WinUtilsText, DatePatterns) {
  const LocaleNames names = englishNames();
  const std::tm march5 = at(2024, 3, 5);  // a Tuesday
  struct Case {
    const char* pattern;
    const char* want;
  } cases[] = {
      {"dd/MM/yyyy", "05/03/2024"},
      {"d.M.yy", "5.3.24"},
      {"d.M.yyy", "5.3."},  // three y letters give nothing
      {"y", "4"},
      {"ddd d MMM", "Tue 5 Mar"},
      {"dddd, MMMM d", "Tuesday, March 5"},
      {"ddddd|MMMMM|yyyyy", "||"},  // longer runs give nothing
      {"d 'de' MMMM", "5 de March"},  // quoted text is literal
      {"'It''s' d", "Its 5"},
      {"yyyy''MM", "2024'03"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDatePattern(c.pattern, &march5, names), wxString::FromUTF8(c.want)) << c.pattern;
  // A time that cannot be converted: numbers 0, no names.
  EXPECT_EQ(FormatDatePattern("dd/MM/yyyy ddd", nullptr, names), "00/00/0 ");
}

// On the 12-hour clock hours 0 and 12 both show as 12, and 13 as 1. A single t gives only the
// first letter of the marker, and runs of three letters give nothing.
TEST(WinUtilsText, TimePatterns) {
  const LocaleNames names = englishNames();
  struct Case {
    const char* pattern;
    int hour, minute, second;
    const char* want;
  } cases[] = {
      {"h:mm tt", 0, 7, 0, "12:07 AM"},
      {"h:mm tt", 12, 30, 0, "12:30 PM"},
      {"hh:mm:ss t", 13, 5, 9, "01:05:09 P"},
      {"H:m:s", 9, 5, 3, "9:5:3"},
      {"HH:mm", 23, 59, 0, "23:59"},
      {"HHH|ttt", 8, 0, 0, "|"},
      {"H 'h' mm", 8, 4, 0, "8 h 04"},
  };
  for (const Case& c : cases) {
    const std::tm t = at(2024, 3, 5, c.hour, c.minute, c.second);
    EXPECT_EQ(FormatTimePattern(c.pattern, &t, names), c.want) << c.pattern;
  }
  // Without a time the hour and minute come out as -1 and the marker as PM, unlike the date
  // formatter, whose numbers are 0.
  EXPECT_EQ(FormatTimePattern("HH:mm tt", nullptr, names), "-1:-1 PM");
}

TEST(WinUtilsText, UserLocalePatternsComeFromIcu) {
  {
    ScopedTimeLocale locale("en_GB");
    EXPECT_EQ(GetLocaleShortDatePattern(), "dd/MM/yyyy");
    EXPECT_EQ(GetLocaleTimePattern(), "HH:mm:ss");
    wxString text;
    FormatLocaleDate(text, 1709597220);  // 2024-03-05 00:07:00 UTC
    EXPECT_EQ(text, "05/03/2024");
    FormatLocaleTime(text, 1709597220);
    EXPECT_EQ(text, "00:07:00");
  }
  {
    ScopedTimeLocale locale("en_US");
    EXPECT_EQ(GetLocaleNames().month[2], "March");
    wxString text;
    FormatLocaleDate(text, 1709597220);
    EXPECT_EQ(text, "3/5/24");
    FormatLocaleTime(text, 1709597220);
    // Start and end are checked apart because the space before AM differs between ICU versions.
    EXPECT_TRUE(text.StartsWith("12:07:00")) << text;
    EXPECT_TRUE(text.EndsWith("AM")) << text;
  }
  {
    ScopedTimeLocale locale("de_DE");
    EXPECT_EQ(GetLocaleNames().month[2], wxString::FromUTF8("März"));
    wxString text;
    FormatLocaleDate(text, 1709597220);
    EXPECT_EQ(text, "05.03.24");
  }
}

// The encoding suffix does not change the result, but a modifier can: sr_RS.UTF-8 gives 1251 and
// sr_RS@latin 1250. The result 0 stands for a language without an ANSI code page, such as Hindi.
TEST(WinUtilsText, CodePagesOfLocales) {
  struct Case {
    const char* locale;
    unsigned codePage;
  } cases[] = {
      {"C", 1252},          {"POSIX", 1252},       {"C.UTF-8", 1252},      {"en_US.UTF-8", 1252},
      {"de_DE", 1252},      {"ru_RU.UTF-8", 1251}, {"uk_UA.UTF-8", 1251},  {"sr_RS.UTF-8", 1251},
      {"sr_RS@latin", 1250}, {"pl_PL.UTF-8", 1250}, {"cs_CZ", 1250},        {"el_GR", 1253},
      {"tr_TR.UTF-8", 1254}, {"he_IL", 1255},       {"ar_EG", 1256},        {"lt_LT", 1257},
      {"vi_VN", 1258},       {"th_TH", 874},        {"ja_JP.UTF-8", 932},   {"ko_KR", 949},
      {"zh_CN.UTF-8", 936},  {"zh_TW.UTF-8", 950},  {"zh_HK", 950},         {"hi_IN", 0},
      {"ka_GE.UTF-8", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GetLocaleAnsiCodePage(c.locale), c.codePage) << c.locale;
}

// Characters below U+0100 are taken as the bytes of a narrow text: U+00C0 becomes byte C0, which
// is the Cyrillic А in 1251 and À again in 1252.
TEST(WinUtilsText, NarrowTextsAreDecodedWithTheCodePage) {
  const wxString bytes = wxString::FromUTF8("\xC3\x80\xC3\x81\xC3\x82 1");  // U+00C0 U+00C1 U+00C2
  EXPECT_EQ(RecodeNarrowText(bytes, 1251), wxString::FromUTF8("АБВ 1"));
  EXPECT_EQ(RecodeNarrowText(bytes, 1252), bytes);
  EXPECT_EQ(RecodeNarrowText(wxString::FromUTF8("\xC3\xC4"), 1253), wxString::FromUTF8("\xC3\xC4"))
      << "not a text of bytes: left alone";
  const wxString wide = wxString::FromUTF8("Привет");  // already Unicode: left alone
  EXPECT_EQ(RecodeNarrowText(wide, 1251), wide);
  EXPECT_EQ(RecodeNarrowText("", 1251), "");
  EXPECT_EQ(RecodeNarrowText(bytes, 99999), bytes) << "no converter";
}

TEST(WinUtilsText, SystemErrorTexts) {
  wxString text;
  FormatSystemMessage(ENOENT, text);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.Find('\r'), wxNOT_FOUND);
  wxString unknown;
  FormatSystemMessage(123456, unknown);
  // An unknown code still gets a text: string 2000 if it is there, else the English sentence.
  EXPECT_EQ(unknown, LoadString(2000).empty() ? wxString("An unknown error has occurred.") : LoadString(2000));

  errno = 0;
  EXPECT_EQ(GetLastErrorText(), nullptr);
  errno = EACCES;
  // The caller owns the returned text and must free it, so it is copied into a wxString first.
  ichar* last = GetLastErrorText();
  ASSERT_NE(last, nullptr);
  const wxString lastText = wxStringFromIstr(last);
  free(last);
  EXPECT_TRUE(lastText.EndsWith("\n"));
  FormatSystemMessage(EACCES, text);
  EXPECT_EQ(lastText, text + "\n");
  errno = 123456;
  EXPECT_EQ(GetLastErrorText(), nullptr) << "no text for the code";
}

TEST(WinUtilsText, Utf8DecodingIsChecked) {
  struct Case {
    const char* utf8;
    std::u32string want;
  } cases[] = {
      {"", U""},
      {"Gr\xC3\xBC\xC3\x9F" "e", U"Grüße"},
      {"\xF0\x9F\x98\x80!", U"\U0001F600!"},  // a 4-byte sequence is one character
      {"a\xC3(", U"a\uFFFD("},                  // cut-off sequence
      {"\xFF", U"\uFFFD"},
  };
  for (const Case& c : cases) {
    // The old content shows that the result is replaced, even by an empty input.
    wxString result = "old";
    Utf8ToString(result, c.utf8);
    std::u32string got;
    for (wxUniChar ch : result) got += char32_t(ch.GetValue());
    EXPECT_EQ(got, c.want) << c.utf8;
  }
  wxString result = "old";
  Utf8ToString(result, nullptr);
  EXPECT_EQ(result, "");
}

TEST(WinUtilsText, DelimitedFields) {
  // The closing delimiter ends field 4, so index 5 is already past the last text and gives an
  // empty field.
  const wxString text = "%d;%d of %d;%d/%d;Page %d;Page %d of %d;";
  struct Case {
    int index;
    const char* want;
  } cases[] = {{0, "%d"}, {1, "%d of %d"}, {4, "Page %d of %d"}, {5, ""}, {6, ""}, {-1, ""}};
  for (const Case& c : cases) {
    wxString field = "old";
    GetDelimitedField(field, c.index, text, ";");
    EXPECT_EQ(field, c.want) << c.index;
  }
  wxString field;
  // Empty fields count: "a", "" and "c" are 0, 1 and 2.
  GetDelimitedField(field, 2, "a;;c", ";");
  EXPECT_EQ(field, "c");
  GetDelimitedField(field, 0, "whole", ";");
  EXPECT_EQ(field, "whole");
}

TEST(WinUtilsText, FieldTypeNamesAreLocalisedOnlyForTheSeven) {
  const char* const english[] = {"Text", "Button", "Check Box", "Combo", "Group", "List Box", "Choice"};
  for (unsigned i = 0; i < 7; ++i) {
    const char* result = LocaliseFieldTypeName(english[i]);
    // The order of the english array matters, as "Text" must match string 822 and "Choice" 828.
    EXPECT_STREQ(result, LoadString(822 + i).utf8_str().data()) << english[i];
    EXPECT_NE(result, english[i]) << "the localised copy, not the input";
  }
  const char* lower = "text";
  // Matching is case-sensitive, and an unmatched name comes back as the same pointer.
  EXPECT_EQ(LocaliseFieldTypeName(lower), lower);
  const char* other = "Signature";
  EXPECT_EQ(LocaliseFieldTypeName(other), other);
  EXPECT_EQ(LocaliseFieldTypeName(nullptr), nullptr);
}

TEST(WinUtilsText, WindowTextAndEngineTextConvert) {
  const char16_t units[] = {u'a', 0xD83D, 0xDE00, 0xD800, u'b', 0};  // a pair and a lone surrogate
  const wxString text = wxStringFromIstr(units);
  ASSERT_EQ(text.length(), 4u);
  // The pair joins as 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, so five units make four
  // characters.
  EXPECT_EQ(text[1].GetValue(), 0x1F600u);
  EXPECT_EQ(text[2].GetValue(), 0xFFFDu);
  ichar* back = istrFromWxStringAlloc(text);
  // The lone surrogate does not survive the round trip: it was already replaced by U+FFFD on the
  // way in.
  EXPECT_EQ(std::u16string(back), std::u16string(u"a\U0001F600\uFFFDb"));
  free(back);
}

}  // namespace
